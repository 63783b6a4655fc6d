/*
 * Moves storeys, walls, openings, roofs and columns between the drawing and an HLI file through
 * two loadable modules; an import also takes in lines and texts. The reader module calls back with
 * one raw record at a time, and these plain functions share the running import through Run(). The
 * header has to come first, as it sets the length factor, and a wall before its openings, which
 * find it by its file key. The export walks the construction layers floor by floor and hands
 * filled byte records to the writer module, whose name callbacks read the shared Counters().
 */
#include "links/hli/hli_link.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <tuple>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/message_attributes.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/text_records.h"
#include "database/records/wall_items.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_file.h"
#include "foundation/text/text_builders.h"
#include "geometry/planes.h"
#include "geometry/wall_axis.h"
#include "links/office/office_link.h"
#include "platform/text/codepages.h"
#include "walls/core/wall_joins.h"

namespace kv {
namespace {
namespace hli_link {

namespace abi = hliabi;

struct TModuleNames {
  std::string reader = kHliReaderModuleName;
  std::string writer = kHliWriterModuleName;
};
TModuleNames& Names() {
  static TModuleNames names;
  return names;
}

// The messages are OEM texts; the modules take ANSI.
std::string AnsiMessage(std::int16_t n) { return platform::OemToAnsi(FetchMessage(n, false)); }
// Strips spaces only, at both ends; tabs and inner spaces stay. A text of nothing but spaces
// becomes empty.
std::string Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

// ---- The import ---------------------------------------------------------------------------------

// A wall of this import by (wall number, floor number, second number): the first one added is the
// first in layer order, as walls are appended.
using TWallKey = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// Lives on the stack of ImportHli for one file. The cached zone, kind and layers serve
// ActivateRecordZone, the wall map serves ElementCallback, and the factor stays 1 until the header
// has been read.
struct TImport {
  // The zone and kind made current last: records of one floor follow each other, and activating a
  // zone walks every layer.
  std::string zone, kind;
  TEntityAddress conLayer, layer;
  std::unique_ptr<THliDll> dll;
  HliImportContext context;
  std::map<TWallKey, std::pair<TEntityAddress, TEntityAddress>> walls;  // layer, wall
  double factor = 1;
};
// Holds the reader module between LoadHliDll and UnloadHliDll. During an import it is empty,
// because ImportHli moves the module into its run and moves it back for the unloading.
std::unique_ptr<THliDll>& ReaderBinding() {
  static std::unique_ptr<THliDll> dll;
  return dll;
}
// The callbacks get nothing but the record and a result, so they reach the import through this
// pointer. It is null outside ImportHli, and Factor then answers 1.
TImport*& Run() {
  static TImport* run = nullptr;
  return run;
}

// A record built from the file's numbers is stored only when the integrity check would accept its
// reals: a file must not leave the drawing damaged.
bool Storable(const TEntityRecord& r) { return CheckEntityReals(r) == 0; }

double Factor() { return Run() != nullptr ? Run()->factor : 1; }
double D(const std::uint8_t* r, int at) { return abi::GetDouble(r + at); }
std::int32_t I(const std::uint8_t* r, int at) { return abi::GetInt(r + at); }
// Reads a length in file units and turns it into drawing units. The division is done in double and
// only the quotient is narrowed to float.
float L(const std::uint8_t* r, int at) { return static_cast<float>(D(r, at) / Factor()); }
// Infinity, NaN and magnitudes from 1e12 upwards are refused. Callers test the raw file value with
// it before they convert or store anything.
bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e12; }

// Makes the floor's zone current and its layer of the kind the current layer.
bool ActivateRecordZone(const std::uint8_t* r, std::string_view kind) {
  // Returns with the wanted layer current and the working heights set, which the callbacks rely on
  // for their base. The quick way needs the same zone, the same kind and an unchanged current
  // layer; the last test matters because FloorCallback switches layers without touching this
  // cache.
  const std::string zone = MakeFloorZoneName(I(r, abi::kFloorNumber), I(r, abi::kSecondNumber));
  TImport* run = Run();
  if (run != nullptr && run->zone == zone && run->kind == kind &&
      SameAddress(DrawingSettings().CurrentLayer(), run->layer)) {
    // The same layers as the record before: only the working heights the activation gives.
    TLayerRecord con;
    float base = 0, top = 0;
    if (ReadLayer(run->conLayer, con) && GetLayerWorkspace(con, base, top)) {
      // WallCallback sets the defaults to each wall's own bottom and top. Without this reset a
      // column or roof on the same layer would stand on the base of the last wall instead of the
      // storey's.
      DrawingSettings().SetDefaultBase(base);
      DrawingSettings().SetDefaultHeight(top);
    }
    return true;
  }
  // The cached zone is dropped before anything is switched, so an activation that fails halfway
  // cannot pass for the current state at the next record.
  if (run != nullptr) run->zone.clear();
  if (!ActivateZoneConstructionLayer(zone)) return false;
  SwitchZoneLayers(false);
  // The construction layer is noted before a layer of another kind is made current, because the
  // storey's heights are read from it even when the record itself goes to a floor layer.
  const TEntityAddress con = DrawingSettings().CurrentLayer();
  if (kind != LayerKindCON() && !ActivateCurrentZoneLayer(kind)) return false;
  if (run != nullptr) {
    run->zone = zone;
    run->kind = std::string(kind);
    run->conLayer = con;
    run->layer = DrawingSettings().CurrentLayer();
  }
  return true;
}

TEntityAddress CurrentLayerAddress() { return DrawingSettings().CurrentLayer(); }

// Marks the current layer with its zone name, so that ImportHli can later find the layers it
// filled by this message. Construction layers get the same mark with the floor's name in
// FloorCallback.
void MarkCurrentLayer() {
  TShortString zone, kind;
  GetCurrentZone(zone, kind);
  SetLayerTextAttribute(kHliMarkMessage, CurrentLayerAddress(), zone.View());
}

// Keeps the unit and angle codes and derives the length factor from the unit. Later callbacks
// divide by that factor, so a record delivered before the header would be converted with factor 1.
void HeaderCallback(const std::uint8_t* r, std::int32_t* result) {
  ShowInfoText(platform::AnsiToOem(abi::GetText(r + abi::kHeaderName)));
  TImport* run = Run();
  if (run != nullptr) {
    run->context.unitCode = I(r, abi::kHeaderUnit);
    run->context.angleCode = I(r, abi::kHeaderAngle);
    run->context.third = I(r, abi::kHeaderThird);
    run->factor = HliLengthFactor(run->context.unitCode);
  }
  *result = 0;
}

void ProjectCallback(const std::uint8_t*, std::int32_t* result) { *result = 0; }

// Makes the storey's construction layer current and marks it with the floor's name. The mark is
// what JoinWallsOnMarkedLayers and ShowMarkedLayers look for at the end of the import. The result
// is 0 even when the layer could not be activated.
void FloorCallback(const std::uint8_t* r, std::int32_t* result) {
  const std::string zone = MakeFloorZoneName(I(r, abi::kFloorNumber), I(r, abi::kSecondNumber));
  if (ActivateZoneConstructionLayer(zone))
    SetLayerTextAttribute(kHliMarkMessage, CurrentLayerAddress(), abi::GetText(r + abi::kFloorName));
  *result = 0;
}

// Turns a wall record into a wall entity and remembers it for the openings that follow. The result
// starts at -1 and becomes 0 only once the wall is stored, so every early return reports a
// failure.
void WallCallback(const std::uint8_t* r, std::int32_t* result) {
  *result = -1;
  const double f = Factor();
  const double sx = D(r, abi::kWallStart), sy = D(r, abi::kWallStart + 8), sz = D(r, abi::kWallStart + 16);
  const double ex = D(r, abi::kWallEnd), ey = D(r, abi::kWallEnd + 8);
  const double width = D(r, abi::kWallWidth), height = D(r, abi::kWallHeight);
  const double offset = D(r, abi::kWallAxisOffset);
  for (double v : {sx, sy, sz, ex, ey, width, height, offset})
    if (!Finite(v)) return;
  // A wall without width or without length has no usable axis. These tests come before the
  // activation, so a refused record does not change the current layer.
  if (width <= 0 || (sx == ex && sy == ey) || !ActivateRecordZone(r, LayerKindCON())) return;
  const auto bottom = static_cast<float>(sz / f);
  const auto top = static_cast<float>((sz + height) / f);
  TDrawingSettings& settings = DrawingSettings();
  // The defaults follow the wall's own bottom and top, and are written only when they differ.
  // ActivateRecordZone puts the storey's heights back for the next record.
  if (settings.DefaultBase() != bottom) settings.SetDefaultBase(bottom);
  if (settings.DefaultHeight() != top) settings.SetDefaultHeight(top);
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = InitAxis();
  MakeLineAxis(wall.Bound, {static_cast<float>(sx / f), static_cast<float>(sy / f), bottom},
               {static_cast<float>(ex / f), static_cast<float>(ey / f), top});
  wall.Bound.width = static_cast<float>(width / f);
  // The file's line is shifted sideways to the axis the drawing uses. With width 300 and offset
  // -150, the pair ExportWalls writes, the shift is 150 - 150 = 0; with offset 0 it is -150
  // divided by the factor.
  wall.Bound = OffsetAxis(wall.Bound, static_cast<float>((-offset - 0.5 * width) / f));
  wall.Bound.width = static_cast<float>(width / f);
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  const TEntityAddress layer = CurrentLayerAddress();
  if (!Storable(wall) || !AddEntity(wall, CurrentEntityStyle(), layer)) return;
  const std::int32_t number = I(r, abi::kWallNumber), floor = I(r, abi::kFloorNumber),
                     second = I(r, abi::kSecondNumber);
  // The key attribute is temporary and is removed at the end of ImportHli. The join group stays on
  // the wall.
  SetEntityPointAttribute(wall, kHliWallKeyMessage, number, floor, second);
  SetEntityPointAttribute(wall, kHliJoinGroupMessage, I(r, abi::kWallGroup), 0, 0);
  // emplace leaves an existing key alone, so when a file repeats a wall number on one floor, the
  // openings go to the first wall.
  if (Run() != nullptr) Run()->walls.emplace(TWallKey{number, floor, second}, std::make_pair(layer, wall.addr));
  *result = 0;
}

// Maps the file's element type to an opening kind; 0 means that the type is not imported. Several
// types share kind 1, so the exact type is not kept: 450 comes in as kind 1 and would go out as
// 200.
std::int16_t OpeningKindOfType(std::int32_t type) {
  switch (type) {
    case 100: return 3;
    case 200: case 250: case 400: case 450: return 1;
    case 500: return 4;
    default: return 0;
  }
}

// The swing value the file's attributes give, or -1 when none names it.
std::int32_t ReadSwing() {
  THliDll* dll = Run() != nullptr ? Run()->dll.get() : nullptr;
  if (dll == nullptr || TDllCase::CallEntry(dll->HLI_AttributeOpen, 0) == 0) return -1;
  const std::string name = Trimmed(AnsiMessage(kHliSwingNameMessage));
  const std::string values[] = {Trimmed(AnsiMessage(kHliSwingValueMessage)),
                                Trimmed(AnsiMessage(kHliSwingValueMessage2))};
  std::int32_t swing = -1;
  std::uint8_t attribute[abi::kAttributeSize];
  while (swing < 0 && TDllCase::CallEntry(dll->HLI_GetAttribute, 0, attribute) != 0) {
    if (Trimmed(abi::GetText(attribute + abi::kAttributeName)) != name) continue;
    const std::string value = Trimmed(abi::GetText(attribute + abi::kAttributeValue));
    if (value == values[0] || value == values[1]) swing = TDllCase::CallEntry(dll->HLI_GetAttributeInt, 0);
  }
  TDllCase::CallEntry(dll->HLI_AttributeClose);
  return swing;
}

// Adds an opening to a wall that this import has already stored. An element whose wall is unknown,
// lies on another layer or can no longer be read is refused with -1.
void ElementCallback(const std::uint8_t* r, std::int32_t* result) {
  *result = -1;
  TImport* run = Run();
  const std::int16_t kind = OpeningKindOfType(I(r, abi::kElementType));
  if (run == nullptr || kind == 0 || I(r, abi::kElementPlacement) == 107) return;
  // Has to run before the wall is looked up, because the layer found in the map is compared with
  // the current layer just below.
  if (!ActivateRecordZone(r, LayerKindCON())) return;
  const auto found = run->walls.find(
      TWallKey{I(r, abi::kElementWall), I(r, abi::kFloorNumber), I(r, abi::kSecondNumber)});
  if (found == run->walls.end() || !SameAddress(found->second.first, CurrentLayerAddress())) return;
  TEntityRecord wall;
  if (!ReadEntity(wall, found->second.second) || wall.type != TEntityType::wall) return;
  for (int at : {abi::kElementStart, abi::kElementSill, abi::kElementDepth, abi::kElementWidth, abi::kElementHeight})
    if (!Finite(D(r, at))) return;
  TEntityRecord item;
  item.type = TEntityType::wallOpen;
  ApplyEntityStyle(CurrentEntityStyle(), item);
  item.Kind = kind;
  // The opening starts as a copy of the wall's bounds and then narrows them. With a placement
  // other than 2 it keeps the wall's own back and front, and only the heights and depth come from
  // the record.
  item.Bound = wall.Bound;
  if (I(r, abi::kElementPlacement) == 2) {
    item.Bound.back = wall.Bound.back + L(r, abi::kElementStart);
    // Start and width are added in file units before the conversion, so the far edge is rounded
    // once. In millimetres, start 793.75 and width 793.75 put the edges 1000 and 2000 units from
    // the wall's back.
    item.Bound.front = wall.Bound.back + static_cast<float>((D(r, abi::kElementStart) + D(r, abi::kElementWidth)) / Factor());
  }
  item.Bound.base = wall.Bound.base + L(r, abi::kElementSill);
  item.Bound.hite = item.Bound.base + L(r, abi::kElementHeight);
  item.Depth = L(r, abi::kElementDepth);
  item.Bound.hinge = 0;
  // A swing value of 1 says that the element carries attributes, so the attribute list is opened
  // only then. Values outside 0 to 3 leave the hinge at 0.
  if (kind <= 3 && I(r, abi::kElementSwing) == 1) {
    const std::int32_t swing = ReadSwing();
    if (swing >= 0 && swing <= 3) item.Bound.hinge = static_cast<std::uint16_t>(HliSwingSideCode(kind, swing));
  }
  // AddWallItem is given the wall record as well, and the wall is stored again afterwards. The
  // opening counts as imported only when both steps succeed.
  if (!Storable(item) || !AddWallItem(item, wall) || !UpdateEntity(wall)) return;
  *result = 0;
}

// The layer named by the record's number, made when there is none.
bool NumberedLayer(std::int32_t number, TEntityAddress& address) {
  const std::string name = std::to_string(number);
  if (FindLayerByName(name, address)) return true;
  TLayerRecord layer;
  if (CreateLayer(layer) != kCreateLayerOk) return false;
  std::memset(layer.name, ' ', sizeof layer.name);
  std::memcpy(layer.name, name.data(), std::min<std::size_t>(name.size(), sizeof layer.name));
  if (!WriteLayer(layer)) return false;
  address = layer.addr;
  return true;
}

// Lines go to the layer of their number, not to the storey's layer, but lie at the current default
// base. A colour outside 1 to 255 leaves the current style's colour in place.
void LineCallback(const std::uint8_t* r, std::int32_t* result) {
  *result = -1;
  TEntityAddress layer;
  for (int at : {abi::kLineStart, abi::kLineStart + 8, abi::kLineEnd, abi::kLineEnd + 8})
    if (!Finite(D(r, at))) return;
  if (!NumberedLayer(I(r, abi::kLineLayer), layer)) return;
  TEntityRecord line;
  line.type = TEntityType::line;
  const float z = DrawingSettings().DefaultBase();
  line.pt1 = {L(r, abi::kLineStart), L(r, abi::kLineStart + 8), z};
  line.pt2 = {L(r, abi::kLineEnd), L(r, abi::kLineEnd + 8), z};
  TEntityStyle style = CurrentEntityStyle();
  const std::int32_t colour = I(r, abi::kLineColour);
  if (colour >= 1 && colour <= 255) style.color = static_cast<std::int16_t>(colour);
  if (Storable(line) && AddEntity(line, style, layer)) *result = 0;
}

// Places the text like a line, on the layer of its number at the default base. The value is turned
// from ANSI into OEM, the reverse of what AnsiMessage does for the modules.
void TextCallback(const std::uint8_t* r, std::int32_t* result) {
  *result = -1;
  TEntityAddress layer;
  if (!Finite(D(r, abi::kTextPosition)) || !Finite(D(r, abi::kTextPosition + 8))) return;
  if (!NumberedLayer(I(r, abi::kTextLayer), layer)) return;
  TEntityRecord text;
  text.type = TEntityType::chars;
  InitTextStyle(text, 0);
  text.txt = TShortString(platform::AnsiToOem(abi::GetText(r + abi::kTextValue)));
  text.start = {L(r, abi::kTextPosition), L(r, abi::kTextPosition + 8), DrawingSettings().DefaultBase()};
  text.base = DrawingSettings().DefaultBase();
  text.hite = DrawingSettings().DefaultHeight();
  if (Storable(text) && AddEntity(text, CurrentEntityStyle(), layer)) *result = 0;
}

// One corner of a contour. The bulge describes the segment that leaves this corner: 0 is a
// straight line and 1 is half a circle.
struct TVertex {
  float x, y, bulge;
};

// A closed polyline of the vertices on the current layer, at the storey base; sub-contours as given.
bool AddClosedPolyline(const std::vector<TVertex>& outline, const std::vector<std::vector<TVertex>>& holes,
                       float base, float top, std::int16_t kind, TEntityRecord& out) {
  // Appends the vertices one by one to a path in the store. The head and tail begin as nil and are
  // filled in by the appending, so the caller gets both ends for its record.
  const auto chain = [](const std::vector<TVertex>& vertices, TEntityAddress& head, TEntityAddress& tail, float z) {
    SetNilAddress(head);
    SetNilAddress(tail);
    for (const TVertex& v : vertices) {
      TPathCursor cursor;
      InitPathCursor(cursor);
      cursor.pnt = {v.x, v.y, z};
      cursor.bulge = v.bulge;
      cursor.kind = v.bulge != 0 ? kSegmentArc : kSegmentStraight;
      if (!AppendPathVertex(cursor, head, tail)) return false;
    }
    return true;
  };
  // Outline and sub-contours are all checked before the first vertex is written, so a bad number
  // in the last hole still leaves the store untouched.
  const auto storable = [](const std::vector<TVertex>& vertices) {
    for (const TVertex& v : vertices)
      if (!IsValidReal(v.x) || !IsValidReal(v.y) || !IsValidReal(v.bulge)) return false;
    return true;
  };
  if (!storable(outline) || !IsValidReal(base) || !IsValidReal(top)) return false;
  for (const auto& hole : holes)
    if (!storable(hole)) return false;
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polyline);
  // The path has to exist before the entity is added, since the record carries the addresses of
  // its first and last vertex.
  if (!chain(outline, r.firstVertex, r.lastVertex, base)) return false;
  r.pclos = true;
  r.Typ = kind;
  r.base = base;
  r.hite = top;
  if (!AddEntity(r, CurrentEntityStyle(), CurrentLayerAddress())) return false;
  // Sub-contours can be added only now, when their owner is in the drawing. The owner is then
  // stored once more, as its sub-contours are reached from its record.
  for (const auto& hole : holes) {
    TEntityRecord sub;
    if (!AddSubContour(r, sub)) return false;
    if (!chain(hole, sub.firstVertex, sub.lastVertex, base) || !WriteSubContour(sub)) return false;
  }
  if (!holes.empty()) UpdateEntity(r);
  out = r;
  return true;
}

// Collects the start point of each edge; the end is left out because the next edge starts there.
// Edges count from 1, and opening 0 means the surface's own outline. One missing edge or bad
// number empties the whole list, so that no contour with a gap is built.
std::vector<TVertex> EdgeVertices(THliDll& dll, std::int32_t surface, std::int32_t opening, std::int32_t count) {
  std::vector<TVertex> out;
  std::uint8_t edge[abi::kEdgeSize];
  for (std::int32_t j = 1; j <= count; ++j) {
    if (TDllCase::CallEntry(dll.HLI_GetRoofEdge, 0, surface, opening, j, edge) == 0) return {};
    if (!Finite(D(edge, abi::kEdgeStart)) || !Finite(D(edge, abi::kEdgeStart + 8))) return {};
    out.push_back({L(edge, abi::kEdgeStart), L(edge, abi::kEdgeStart + 8), 0});
  }
  return out;
}

// Builds a surface as a closed polyline on the storey's floor layer, from the storey base up by
// the thickness. The claimed edge count is checked before the edges are fetched.
bool RoofOutline(THliDll& dll, std::int32_t i, const std::uint8_t* surface, const std::uint8_t* roof) {
  const std::int32_t count = I(surface, abi::kSurfaceEdges);
  if (count < 3 || count > abi::kContourMaxVertices) return false;
  if (!ActivateRecordZone(roof, LayerKindFLO())) return false;
  const std::vector<TVertex> outline = EdgeVertices(dll, i, 0, count);
  if (outline.empty()) return false;
  std::vector<std::vector<TVertex>> holes;
  const std::int32_t openings = I(surface, abi::kSurfaceOpenings);
  std::uint8_t opening[abi::kOpeningSize];
  for (std::int32_t k = 1; k <= openings && k <= abi::kContourMaxVertices; ++k) {
    // An opening that cannot be read or has an impossible number of edges is skipped, and the roof
    // is still built without it.
    if (TDllCase::CallEntry(dll.HLI_GetRoofOpening, 0, i, k, opening) == 0) continue;
    const std::int32_t n = I(opening, abi::kOpeningEdges);
    if (n < 3 || n > abi::kContourMaxVertices) continue;
    std::vector<TVertex> hole = EdgeVertices(dll, i, k, n);
    if (!hole.empty()) holes.push_back(std::move(hole));
  }
  const float base = DrawingSettings().DefaultBase();
  const float top = base + L(surface, abi::kSurfaceThickness);
  TEntityRecord polyline;
  if (!AddClosedPolyline(outline, holes, base, top, kRoofPolylineKind, polyline)) return false;
  MarkCurrentLayer();
  return true;
}

// Fills the record's fixed vertex arrays, so the count is checked against their limits first. All
// vertices get the same height z.
bool FillSlab(TEntityRecord& slab, const std::vector<TVertex>& vertices, float z) {
  const int n = static_cast<int>(vertices.size());
  if (n < abi::kSlabMinVertices || n > abi::kSlabMaxVertices) return false;
  slab.npnts = static_cast<std::int16_t>(n);
  for (int k = 0; k < n; ++k) {
    slab.poly[k] = {vertices[static_cast<std::size_t>(k)].x, vertices[static_cast<std::size_t>(k)].y, z};
    slab.isln[k] = true;
  }
  return true;
}

// Builds a surface as a slab on the HRF layer of the storey. Openings become hole records and are
// added only after the slab itself is stored; one that fails is left out without failing the slab.
bool RoofSlab(THliDll& dll, std::int32_t i, const std::uint8_t* surface, const std::uint8_t* roof) {
  const std::int32_t count = I(surface, abi::kSurfaceEdges);
  // The slab record holds 36 vertices: a surface claiming more is refused before any is read.
  if (count < abi::kSlabMinVertices || count > abi::kSlabMaxVertices) return false;
  if (!ActivateRecordZone(roof, "HRF")) return false;
  const float base = DrawingSettings().DefaultBase();
  TEntityRecord slab;
  InitEntityRecord(slab, TEntityType::slab3d);
  slab.slab = true;
  if (!FillSlab(slab, EdgeVertices(dll, i, 0, count), base)) return false;
  const float thickness = L(surface, abi::kSurfaceThickness);
  if (D(surface, abi::kSurfaceDirection) == 1.0) {
    slab.thick = {0, 0, thickness};
  } else {
    // The normal is scaled to the thickness, so the size of the polygon plays no part: a normal of
    // (0, 0, 50) and a thickness of 10 give (0, 0, 10).
    const TVec3 normal = PolygonNormal(slab.poly, slab.npnts);
    const float length = VecLength(normal);
    // Written as a negated comparison so that NaN is refused together with zero. Zero comes from a
    // polygon without area and would be divided by below.
    if (!(length > 0)) return false;
    slab.thick = {normal.x * thickness / length, normal.y * thickness / length, normal.z * thickness / length};
  }
  if (!Storable(slab) || !AddEntity(slab, CurrentEntityStyle(), CurrentLayerAddress())) return false;
  const std::int32_t openings = I(surface, abi::kSurfaceOpenings);
  std::uint8_t opening[abi::kOpeningSize];
  for (std::int32_t k = 1; k <= openings && k <= abi::kContourMaxVertices; ++k) {
    if (TDllCase::CallEntry(dll.HLI_GetRoofOpening, 0, i, k, opening) == 0) continue;
    const std::int32_t n = I(opening, abi::kOpeningEdges);
    if (n < abi::kSlabMinVertices || n > abi::kSlabMaxVertices) continue;
    TEntityRecord hole;
    if (!FillSlab(hole, EdgeVertices(dll, i, k, n), base)) continue;
    InitHoleFromOwner(slab, hole);
    if (Storable(hole)) AddHoleRecord(slab, hole);
  }
  MarkCurrentLayer();
  return true;
}

// Fetches the roof's surfaces by number, counting from 1, while the reader stands on this roof.
// One failed surface turns the result to -1, but the others are still tried; surfaces of a kind
// other than 1, 2 and 4 are passed over without an error.
void RoofCallback(const std::uint8_t* r, std::int32_t* result) {
  *result = 0;
  TImport* run = Run();
  if (run == nullptr) return;
  THliDll& dll = *run->dll;
  const std::int32_t count = I(r, abi::kRoofSurfaces);
  std::uint8_t surface[abi::kSurfaceSize];
  for (std::int32_t i = 1; i <= count; ++i) {
    if (TDllCase::CallEntry(dll.HLI_GetRoofSurface, 0, i, surface) == 0) break;
    const std::int32_t kind = I(surface, abi::kSurfaceKind);
    bool built = true;
    if (kind == 1 || kind == 4) built = RoofOutline(dll, i, surface, r);
    if (kind == 2) built = RoofSlab(dll, i, surface, r);
    if (!built) *result = -1;
  }
}

// A column on the current storey base reaching the record's height above it.
void AddColumn(const std::uint8_t* r, const std::vector<TVertex>& outline, std::int32_t* result) {
  *result = -1;
  for (const TVertex& v : outline)
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
  if (!Finite(D(r, abi::kColumnTop)) || !Finite(D(r, abi::kColumnPoint + 16))) return;
  if (!ActivateRecordZone(r, LayerKindCON())) return;
  const float base = DrawingSettings().DefaultBase();
  // Only the difference between the record's top and its point's height is used, placed on the
  // storey base. In millimetres, a top of 2540 over a point at 0 gives 2540 / 0.79375 = 3200 units
  // above the base.
  const float top = base + static_cast<float>((D(r, abi::kColumnTop) - D(r, abi::kColumnPoint + 16)) / Factor());
  TEntityRecord column;
  if (AddClosedPolyline(outline, {}, base, top, kColumnPolylineKind, column)) *result = 0;
}

// Turns an offset about the point (cx, cy) and adds it. At a quarter turn the offset (w, 0) lands
// at (cx, cy + w).
TVertex Turned(float cx, float cy, double angle, double dx, double dy, float bulge = 0) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {static_cast<float>(cx + dx * c - dy * s), static_cast<float>(cy + dx * s + dy * c), bulge};
}

double ColumnAngle(const std::uint8_t* r, int at) {
  const std::int32_t code = Run() != nullptr ? Run()->context.angleCode : 0;
  return HliAngleToRadians(code, D(r, at));
}

// The record's point is one corner of the rectangle and also the centre of the turn; the other
// corners follow at the width, at both sizes and at the depth.
void RectColumnCallback(const std::uint8_t* r, std::int32_t* result) {
  const float x = L(r, abi::kColumnPoint), y = L(r, abi::kColumnPoint + 8);
  const double w = L(r, abi::kColumnSize1), d = L(r, abi::kColumnSize2), a = ColumnAngle(r, abi::kColumnAngle);
  *result = -1;
  // The sizes are tested as a negated condition, so NaN is refused as well as zero and negative
  // values.
  if (!(w > 0 && d > 0 && std::isfinite(a))) return;
  AddColumn(r, {Turned(x, y, a, 0, 0), Turned(x, y, a, w, 0), Turned(x, y, a, w, d), Turned(x, y, a, 0, d)}, result);
}

void CircleColumnCallback(const std::uint8_t* r, std::int32_t* result) {
  const float x = L(r, abi::kColumnPoint), y = L(r, abi::kColumnPoint + 8), radius = L(r, abi::kColumnSize1);
  *result = -1;
  if (!(radius > 0)) return;
  // Two vertices at opposite ends of a diameter, each with bulge 1, make two half circles.
  // ExportColumns recognises a circle by just this shape.
  AddColumn(r, {{x - radius, y, 1}, {x + radius, y, 1}}, result);
}

void OvalColumnCallback(const std::uint8_t* r, std::int32_t* result) {
  const float x = L(r, abi::kColumnPoint), y = L(r, abi::kColumnPoint + 8);
  const double length = L(r, abi::kColumnSize1), radius = L(r, abi::kColumnSize2);
  const double a = ColumnAngle(r, abi::kColumnAngle);
  *result = -1;
  if (!(length >= 0 && radius > 0 && std::isfinite(a))) return;
  // Two straight sides of the given length are joined by half circles at the ends. The bulge sits
  // on the second and fourth vertices, where the two arcs begin.
  AddColumn(r,
            {Turned(x, y, a, 0, -radius), Turned(x, y, a, length, -radius, 1), Turned(x, y, a, length, radius),
             Turned(x, y, a, 0, radius, 1)},
            result);
}

void PolygonColumnCallback(const std::uint8_t* r, std::int32_t* result) {
  // The count is of single coordinates, not of points: 8 values are 4 corners, and 6 is the least
  // that makes a contour. Pair i lies 16 * i bytes into the list, with y 8 bytes after x.
  const std::int32_t values = I(r, abi::kColumnValueCount);
  // The record holds 100 pairs: a count beyond them is refused, never read past.
  if (values < 6 || values > 2 * abi::kColumnMaxPairs || values % 2 != 0) {
    *result = -1;
    return;
  }
  std::vector<TVertex> outline;
  for (int i = 0; i < values / 2; ++i)
    outline.push_back({L(r, abi::kColumnPairs + 16 * i), L(r, abi::kColumnPairs + 16 * i + 8), 0});
  AddColumn(r, outline, result);
}

// The position in this table is the number passed to HLI_SetCallBack, so the order is part of the
// agreement with the module and must not be changed.
constexpr abi::THliCallback* kCallbacks[abi::kHliCallbackCount] = {
    HeaderCallback, ProjectCallback, FloorCallback,      WallCallback,         ElementCallback,     LineCallback,
    TextCallback,   RoofCallback,    RectColumnCallback, CircleColumnCallback, OvalColumnCallback, PolygonColumnCallback,
};

// ---- The export ---------------------------------------------------------------------------------

template <std::size_t N>
struct TRecord {
  // The bytes start at zero, so a field that is never written reaches the module as zero.
  std::uint8_t b[N] = {};
  void Int(int at, std::int32_t v) { abi::PutInt(b + at, v); }
  void Dbl(int at, double v) { abi::PutDouble(b + at, v); }
  void Text(int at, std::string_view t) { abi::PutText(b + at, t); }
  // Scales drawing units to the file's lengths itself, while Dbl writes its value as it is. A
  // length passed to Dbl must therefore be multiplied by the caller.
  void Point(int at, const TVec3& p) {
    Dbl(at, p.x * kHliExportFactor);
    Dbl(at + 8, p.y * kHliExportFactor);
    Dbl(at + 16, p.z * kHliExportFactor);
  }
};

std::int32_t RoundMm(double v) { return static_cast<std::int32_t>(std::lround(v)); }

std::string NumberedName(std::int16_t message, std::int32_t n) { return AnsiMessage(message) + std::to_string(n); }

// The running names the writer asks for while it writes a roof.
struct TNameCounters {
  std::int32_t roof = 0, surfaces = 0, edges = 0, openings = 0;
};
TNameCounters& Counters() {
  static TNameCounters c;
  return c;
}
// Cuts long names so that the closing zero still fits. The buffer must hold kTextSize bytes.
void CopyName(const std::string& name, char* out) {
  const std::size_t n = std::min<std::size_t>(name.size(), abi::kTextSize - 1);
  std::memcpy(out, name.data(), n);
  out[n] = 0;
}
// For number 1 this is the roof number plus the surfaces already written, as in ExportRoofs. For
// the second roof, after one surface, both give 2 + 1 = 3.
void SurfaceName(std::int32_t number, char* out) {
  CopyName(NumberedName(kHliSurfaceNameMessage, Counters().roof + Counters().surfaces + number - 1), out);
}
void EdgeName(std::int32_t number, char* out) {
  CopyName(NumberedName(kHliEdgeNameMessage, number + Counters().edges), out);
}
void OpeningName(std::int32_t number, char* out) {
  CopyName(NumberedName(kHliOpeningNameMessage, number + Counters().openings), out);
}

// Passes the swing from ExportOpenings to SwingCallback. It has to be set before WriteAttribute,
// as the writer asks for the value through the callback.
std::int32_t& SwingNow() {
  static std::int32_t swing = 0;
  return swing;
}
std::int32_t SwingCallback(const std::uint8_t*) { return SwingNow(); }

// Gives the key of the entity's database link of that message, or an empty text when there is
// none.
std::string EntityLinkText(const TEntityRecord& r, std::int16_t message) {
  TDbLink link;
  if (!ReadEntityDbLink(r, link, FetchMessage(message, false))) return {};
  return link.key.Str();
}

// 10, 20, 21 by the wall kind's position in the word list; 1001 for anything else.
std::int32_t WallKindCode(std::string_view key) {
  std::istringstream words(FetchMessage(kHliWallKindsMessage, false));
  const std::string wanted = Trimmed(key);
  int position = 0;
  for (std::string word; words >> word;) {
    ++position;
    if (wanted.empty() || word != wanted) continue;
    if (position == 1) return 10;
    if (position == 3) return 20;
    if (position == 5) return 21;
    break;
  }
  return 1001;
}

// Visits the entities of one type on one layer. The next address is worked out from the record
// just visited, so a visitor must not delete it; ImportHli collects addresses first for that
// reason.
template <class Visit>
void ForEachOnLayer(TEntityAddress layer, TEntityType type, Visit visit) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer);
  SetFilterSkipMarked(filter);
  FilterAllowType(filter, static_cast<int>(type));
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(r, at); at = NextFilteredEntity(r, filter))
    visit(r);
}

// Carries the writer and the current floor number through the export functions. The flag records
// that at least one column had too many corners to be written.
struct TExport {
  THliWriteDll& dll;
  std::int32_t floor = 0;
  bool columnLeftOut = false;
};

// Writes the wall's openings, numbered from 1 again for each wall. They refer to the wall by the
// number ExportWalls has just written it with.
void ExportOpenings(TExport& x, const TEntityRecord& wall, std::int32_t wallNumber) {
  std::int32_t d = 0;
  for (const TEntityRecord& o : WallItemsOf(wall, TEntityType::wallOpen)) {
    ++d;
    TRecord<abi::kElementSize> e;
    e.Int(abi::kFloorNumber, x.floor);
    e.Int(abi::kSecondNumber, 1);
    e.Text(abi::kObjectName, AnsiMessage(Msg(2155)) + platform::OemToAnsi(EntityLinkText(o, Msg(6065))));
    e.Int(abi::kElementNumber, d);
    // Kinds are grouped into three file types, so a return trip can change them: kind 2 goes out
    // as 200 and comes back as 1, and kinds 5 and 6 come back as 4.
    const std::int32_t type = o.Kind == 1 || o.Kind == 2 ? 200 : o.Kind == 3 ? 100 : o.Kind >= 4 && o.Kind <= 6 ? 500 : 0;
    e.Int(abi::kElementType, type);
    e.Int(abi::kElementWall, wallNumber);
    // Position and sill are measured from the wall's back and base, matching the way
    // ElementCallback adds them to the wall again.
    e.Dbl(abi::kElementStart, (o.Bound.back - wall.Bound.back) * kHliExportFactor);
    e.Dbl(abi::kElementSill, (o.Bound.base - wall.Bound.base) * kHliExportFactor);
    e.Int(abi::kElementPlacement1, 2);
    e.Dbl(abi::kElementDepth, o.Depth * kHliExportFactor);
    e.Int(abi::kElementPlacement, 2);
    e.Dbl(abi::kElementWidth, (o.Bound.front - o.Bound.back) * kHliExportFactor);
    e.Dbl(abi::kElementHeight, (o.Bound.hite - o.Bound.base) * kHliExportFactor);
    // The swing is an attribute attached to the element, so the callback is set first, the element
    // is written with its swing flag, and the attribute follows. If the callback is refused, the
    // element goes out without flag or attribute.
    if (TDllCase::CallEntry(x.dll.SetAttribCallBack, 0, 1, SwingCallback) != 0) {
      e.Int(abi::kElementSwing, 1);
      TDllCase::CallEntry(x.dll.WriteElement, 0, e.b);
      TRecord<abi::kAttributeSize> a;
      a.Text(abi::kAttributeName, AnsiMessage(kHliSwingNameMessage).substr(1, 7));
      a.Text(abi::kAttributeValue, AnsiMessage(kHliSwingValueMessage).substr(1, 1));
      a.Int(abi::kAttributeInts, 1);
      // The two lowest bits of the hinge hold the side code, 0 to 3; the mask drops the rest
      // before the code is turned into the file's swing number.
      SwingNow() = HliSwingOfSide(o.Kind, static_cast<std::int16_t>(o.Bound.hinge & 3));
      TDllCase::CallEntry(x.dll.WriteAttribute, 0, a.b);
      TDllCase::CallEntry(x.dll.EndAttributeWriting, 0);
    } else {
      TDllCase::CallEntry(x.dll.WriteElement, 0, e.b);
    }
  }
}

// Numbers the walls of one floor from 1 and writes each one directly before its openings. An
// import needs that order, because an element looks up its wall when it arrives.
void ExportWalls(TExport& x, TEntityAddress layer) {
  std::int32_t c = 0;
  const std::string kindLink = FetchMessage(Msg(2396), false);
  ForEachOnLayer(layer, TEntityType::wall, [&](const TEntityRecord& wall) {
    ++c;
    TRecord<abi::kWallSize> w;
    w.Int(abi::kFloorNumber, x.floor);
    w.Int(abi::kSecondNumber, 1);
    const std::string key = EntityLinkText(wall, Msg(2396));
    w.Text(abi::kObjectName, AnsiMessage(Msg(2155)) + platform::OemToAnsi(kindLink) + platform::OemToAnsi(key));
    w.Int(abi::kWallNumber, c);
    const TWallAxis& a = wall.Bound;
    // Start and end are the back and front ends of the axis, taken at the wall's base and turned
    // into world coordinates.
    w.Point(abi::kWallStart, AxisLocalToWorld(a, {a.dis, a.back, a.base}));
    w.Point(abi::kWallEnd, AxisLocalToWorld(a, {a.dis, a.front, a.base}));
    w.Dbl(abi::kWallWidth, a.width * kHliExportFactor);
    w.Dbl(abi::kWallHeight, (a.hite - a.base) * kHliExportFactor);
    const std::int32_t kind = WallKindCode(key);
    w.Int(abi::kWallKind, kind);
    w.Dbl(abi::kWallAxisOffset, -a.width * kHliExportFactor / 2);
    w.Int(abi::kWallRoofFlag, WallItemsOf(wall, TEntityType::wallRoof).empty() ? 1 : 2);
    w.Int(abi::kWallOpenings, static_cast<std::int32_t>(WallItemsOf(wall, TEntityType::wallOpen).size()));
    w.Int(abi::kWallValue352, kind == 21 ? 800 : 100);
    // The group depends on the width alone, rounded to whole file units: a width of 300 gives
    // 1700. Walls of equal rounded width therefore share a group.
    w.Int(abi::kWallGroup, 2000 - RoundMm(a.width * kHliExportFactor));
    TDllCase::CallEntry(x.dll.WriteWall, 0, w.b);
    ExportOpenings(x, wall, c);
  });
}

// Reads a path into memory, following the next addresses until nil. The walk limit ends it on a
// chain that loops, and an unreadable vertex ends it early with what has been read so far.
std::vector<TPathCursor> PathOf(TEntityAddress head) {
  std::vector<TPathCursor> out;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  for (TEntityAddress at = head; !IsNilAddress(at) && static_cast<std::int32_t>(out.size()) < limit;) {
    TPathCursor cursor;
    if (!ReadPathVertex(cursor, at, head)) break;
    out.push_back(cursor);
    at = cursor.next;
  }
  return out;
}

// Writes the column polylines of a layer, as circles where the shape allows and as polygons
// otherwise. The number counts every column met, so one that is left out still uses up its number.
void ExportColumns(TExport& x, TEntityAddress layer) {
  std::int32_t c = 0;
  ForEachOnLayer(layer, TEntityType::polyline, [&](const TEntityRecord& p) {
    if (p.Typ != kColumnPolylineKind) return;
    ++c;
    const std::vector<TPathCursor> path = PathOf(p.firstVertex);
    TRecord<abi::kColumnSize> r;
    r.Int(abi::kFloorNumber, x.floor);
    r.Int(abi::kSecondNumber, 1);
    r.Text(abi::kObjectName, AnsiMessage(kHliColumnNameMessage));
    r.Int(abi::kColumnNumber, c);
    // A circle is two arcs with the same bulge of 1 or -1, that is two half circles turning the
    // same way. The vertices are then ends of a diameter, so their middle is the centre and half
    // their distance the radius.
    const bool circle = path.size() == 2 && std::fabs(path[0].bulge) == 1 && path[0].bulge == path[1].bulge &&
                        path[0].kind == kSegmentArc && path[1].kind == kSegmentArc;
    if (circle) {
      const TVec3 centre{(path[0].pnt.x + path[1].pnt.x) / 2, (path[0].pnt.y + path[1].pnt.y) / 2, p.base};
      const double radius = std::hypot(path[1].pnt.x - path[0].pnt.x, path[1].pnt.y - path[0].pnt.y) / 2;
      r.Point(abi::kColumnPoint, centre);
      r.Dbl(abi::kColumnTop, p.hite * kHliExportFactor);
      r.Dbl(abi::kColumnSize1, radius * kHliExportFactor);
      r.Int(abi::kColumnTail, 100);
      r.Int(abi::kColumnTail + 4, 1);
      TDllCase::CallEntry(x.dll.WriteColumnCircle, 0, r.b);
      return;
    }
    // The record has room for a fixed number of pairs. A longer outline is left out as a whole
    // rather than cut, and the flag makes ExportHli tell the user.
    if (path.size() > abi::kColumnMaxPairs) {
      x.columnLeftOut = true;
      return;
    }
    // The pairs hold absolute positions, so the point carries only the base height, which an
    // import subtracts from the top.
    r.Point(abi::kColumnPoint, {0, 0, p.base});
    r.Dbl(abi::kColumnTop, p.hite * kHliExportFactor);
    for (std::size_t i = 0; i < path.size(); ++i) {
      r.Dbl(abi::kColumnPairs + 16 * static_cast<int>(i), path[i].pnt.x * kHliExportFactor);
      r.Dbl(abi::kColumnPairs + 16 * static_cast<int>(i) + 8, path[i].pnt.y * kHliExportFactor);
    }
    r.Int(abi::kColumnValueCount, static_cast<std::int32_t>(2 * path.size()));
    TDllCase::CallEntry(x.dll.WriteColumnPolygon, 0, r.b);
  });
}

// Writes a closed contour as edges, the last one running back to the first point: with 4 vertices,
// edge 4 goes from the fourth to the first. The edge counter grows only at the end, so the names
// go on across outlines and openings.
void ExportContourEdges(TExport& x, const std::vector<TPathCursor>& path) {
  const std::size_t n = path.size();
  for (std::size_t i = 0; i < n; ++i) {
    TRecord<abi::kEdgeSize> e;
    e.Int(abi::kFloorNumber, x.floor);
    e.Int(abi::kSecondNumber, 1);
    e.Text(abi::kObjectName, NumberedName(kHliEdgeNameMessage, static_cast<std::int32_t>(i + 1) + Counters().edges));
    e.Point(abi::kEdgeStart, path[i].pnt);
    e.Point(abi::kEdgeEnd, path[(i + 1) % n].pnt);
    e.Int(abi::kEdgeValue312, 1);
    e.Dbl(abi::kEdgeAngle, 90.0);
    e.Int(abi::kEdgeValue324, 1);
    TDllCase::CallEntry(x.dll.WriteRoofEdge, 0, e.b);
  }
  Counters().edges += static_cast<std::int32_t>(n);
}

// The counters start afresh for each floor. The order of calls is roof, surface, edges of the
// outline, then each opening followed by its own edges, and the names depend on that order.
void ExportRoofs(TExport& x, TEntityAddress layer) {
  Counters() = TNameCounters();
  std::int32_t r = 0;
  ForEachOnLayer(layer, TEntityType::polyline, [&](const TEntityRecord& p) {
    if (p.Typ != kRoofPolylineKind) return;
    ++r;
    Counters().roof = r;
    TRecord<abi::kRoofSize> roof;
    roof.Int(abi::kFloorNumber, x.floor);
    roof.Int(abi::kSecondNumber, 1);
    roof.Text(abi::kObjectName, NumberedName(kHliRoofNameMessage, r));
    roof.Int(abi::kRoofValues, 1);
    TDllCase::CallEntry(x.dll.WriteRoof, 0, roof.b, SurfaceName);
    const std::vector<TPathCursor> outline = PathOf(p.firstVertex);
    if (outline.size() > abi::kContourMaxVertices || outline.size() < 3) return;
    std::vector<std::vector<TPathCursor>> openings;
    TEntityRecord sub;
    const std::int32_t limit = StoreWalkLimit(DrawingStore());
    for (TEntityAddress at = p.firstVoid;
         !IsNilAddress(at) && static_cast<std::int32_t>(openings.size()) < limit &&
         ReadSubContour(sub, at, DrawingStore());
         at = sub.next) {
      std::vector<TPathCursor> hole = PathOf(sub.firstVertex);
      // Unsuitable holes are dropped here, before the surface is written, so the number of
      // openings it announces equals the number that follow.
      if (hole.size() >= 3 && hole.size() <= abi::kContourMaxVertices) openings.push_back(std::move(hole));
    }
    const double thickness = (p.hite - p.base) * kHliExportFactor;
    TRecord<abi::kSurfaceSize> s;
    s.Int(abi::kFloorNumber, x.floor);
    s.Int(abi::kSecondNumber, 1);
    s.Text(abi::kObjectName, NumberedName(kHliSurfaceNameMessage, r + Counters().surfaces));
    s.Int(abi::kSurfaceKind, 1);
    s.Dbl(abi::kSurfaceThickness, thickness);
    s.Int(abi::kSurfaceEdges, static_cast<std::int32_t>(outline.size()));
    s.Int(abi::kSurfaceOpenings, static_cast<std::int32_t>(openings.size()));
    s.Int(abi::kSurfaceValue300, 1);
    TDllCase::CallEntry(x.dll.WriteRoofSurface, 0, s.b, EdgeName, OpeningName);
    Counters().surfaces += 1;
    ExportContourEdges(x, outline);
    for (const auto& hole : openings) {
      TRecord<abi::kOpeningSize> o;
      o.Int(abi::kFloorNumber, x.floor);
      o.Int(abi::kSecondNumber, 1);
      o.Text(abi::kObjectName, NumberedName(kHliOpeningNameMessage, 1 + Counters().openings));
      o.Int(abi::kOpeningKind, 3);
      o.Dbl(abi::kOpeningThickness, thickness);
      o.Int(abi::kOpeningEdges, static_cast<std::int32_t>(hole.size()));
      TDllCase::CallEntry(x.dll.WriteRoofOpening, 0, o.b);
      ExportContourEdges(x, hole);
      // Raised once per opening, so the next one's 1 + openings agrees with the running number
      // that OpeningName was asked for when the surface was written.
      Counters().openings += 1;
    }
  });
}

}  // namespace hli_link
}  // namespace

using namespace hli_link;

THliDll::THliDll(std::string name) { DllName = std::move(name); }

// Pairs each entry pointer with the name looked up in the reader module, so the strings have to
// stay spelled as the module exports them.
void THliDll::BindEntryPoints() {
  Bind(HLI_Open, "HLI_Open", true);
  Bind(HLI_Read, "HLI_Read", true);
  Bind(HLI_Close, "HLI_Close", true);
  Bind(HLI_GetLastError, "HLI_GetLastError", true);
  Bind(HLI_GetErrorMessage, "HLI_GetErrorMessage", true);
  Bind(HLI_SetCallBack, "HLI_SetCallBack", true);
  Bind(HLI_GetRoofSurface, "HLI_GetRoofSurface", true);
  Bind(HLI_GetRoofEdge, "HLI_GetRoofEdge", true);
  Bind(HLI_GetRoofOpening, "HLI_GetRoofOpening", true);
  Bind(HLI_AttributeOpen, "HLI_AttributeOpen", true);
  Bind(HLI_AttributeClose, "HLI_AttributeClose", true);
  Bind(HLI_GetAttribute, "HLI_GetAttribute", true);
  Bind(HLI_GetAttributeInt, "HLI_GetAttributeInt", true);
}

THliWriteDll::THliWriteDll(std::string name) { DllName = std::move(name); }

void THliWriteDll::BindEntryPoints() {
  Bind(HLI_Open, "HLI_Open", true);
  Bind(HLI_Close, "HLI_Close", true);
  Bind(WriteHeader, "WriteHeader", true);
  Bind(WriteProject, "WriteProject", true);
  Bind(WriteFloor, "WriteFloor", true);
  Bind(WriteWall, "WriteWall", true);
  Bind(WriteElement, "WriteElement", true);
  Bind(Write2DLine, "Write2DLine", true);
  Bind(Write2DText, "Write2DText", true);
  Bind(WriteRoof, "WriteRoof", true);
  Bind(WriteRoofSurface, "WriteRoofSurface", true);
  Bind(WriteRoofOpening, "WriteRoofOpening", true);
  Bind(WriteRoofEdge, "WriteRoofEdge", true);
  Bind(WriteColumnSquare, "WriteColumnSquare", true);
  Bind(WriteColumnCircle, "WriteColumnCircle", true);
  Bind(WriteColumnArc, "WriteColumnArc", true);
  Bind(WriteColumnPolygon, "WriteColumnPolygon", true);
  Bind(WriteFooter, "WriteFooter", true);
  Bind(WriteAttribute, "WriteAttribute", true);
  Bind(SetAttribCallBack, "SetAttribCallBack", true);
  Bind(EndAttributeWriting, "EndAttributeWriting", true);
}

// An empty name puts that module's default back. The names are read when a module is loaded, so a
// change takes effect at the next import or export.
void SetHliModuleNames(const std::string& reader, const std::string& writer) {
  Names().reader = reader.empty() ? kHliReaderModuleName : reader;
  Names().writer = writer.empty() ? kHliWriterModuleName : writer;
}

// Gives the file units in one drawing unit, which is 1/32 inch: 25.4 / 32 = 0.79375 millimetres. A
// length of 793.75 millimetres is thus 1000 drawing units. An unknown code leaves the numbers
// unscaled.
double HliLengthFactor(std::int32_t unitCode) {
  switch (unitCode) {
    case abi::kUnitMillimetre: return 0.79375;
    case abi::kUnitTenthMillimetre: return 7.9375;
    case abi::kUnitHundredthMillimetre: return 79.375;
    case abi::kUnitInch: return 0.03125;
    default: return 1;
  }
}

// 90 degrees and 100 gon both give half of pi. With a different code the value is taken as radians
// already.
double HliAngleToRadians(std::int32_t angleCode, double value) {
  if (angleCode == abi::kAngleDegree) return value / 360 * 2 * std::numbers::pi;
  if (angleCode == abi::kAngleGon) return value / 400 * 2 * std::numbers::pi;
  return value;
}

// Writes the first number into characters 1 and 2 of the template and the second into characters 3
// and 4. With 12 and 5 these become 1, 2, the template's own character, and 5. Numbers outside 1
// to 99 leave the template as it is, and the name is cut to 8 characters.
std::string MakeFloorZoneName(std::int32_t first, std::int32_t second) {
  std::string name = FetchMessage(kHliZoneTemplateMessage, false);
  if (name.size() < 4) name.resize(4, ' ');
  const auto put = [&](std::int32_t n, std::size_t last) {
    if (n >= 1 && n <= 9) name[last] = static_cast<char>('0' + n);
    if (n >= 10 && n <= 99) {
      name[last - 1] = static_cast<char>('0' + n / 10);
      name[last] = static_cast<char>('0' + n % 10);
    }
  };
  put(first, 1);
  put(second, 3);
  if (name.size() > 8) name.resize(8);
  return name;
}

// Kinds 1 and 2 use one table and the other kinds a second. Each table gives the four swings four
// different codes, which is what lets HliSwingOfSide turn it round.
std::int16_t HliSwingSideCode(std::int16_t openingKind, std::int32_t swing) {
  const bool f = openingKind == 1 || openingKind == 2;
  switch (swing) {
    case 0: return f ? 1 : 0;
    case 1: return f ? 3 : 2;
    case 2: return f ? 2 : 3;
    case 3: return f ? 0 : 1;
    default: return 0;
  }
}

// Searches for the swing that HliSwingSideCode maps to this code, so the two cannot drift apart.
// For side code 2 it finds swing 2 with kind 1, but swing 1 with kind 3.
std::int32_t HliSwingOfSide(std::int16_t openingKind, std::int16_t sideCode) {
  for (std::int32_t v = 0; v <= 3; ++v)
    if (HliSwingSideCode(openingKind, v) == sideCode) return v;
  return 0;
}

// Replaces whatever binding there was. After a failed load the binding is empty, so UnloadHliDll
// can still be called and does nothing.
bool LoadHliDll() {
  auto& dll = ReaderBinding();
  dll = std::make_unique<THliDll>(Names().reader);
  if (dll->Load()) return true;
  dll.reset();
  return false;
}

void UnloadHliDll() {
  auto& dll = ReaderBinding();
  if (dll) dll->Unload();
  dll.reset();
}

// Returns whether the file could be opened; records refused on the way do not change that. The
// joining, the clean-up of keys and the showing of marked layers run even when the opening failed.
bool ImportHli(const std::string& fileName, std::int32_t maxLength, bool join) {
  if (!LoadHliDll()) {
    ShowInfoMessage(kHliNoReaderMessage);
    return false;
  }
  TImport run;
  run.dll = std::move(ReaderBinding());
  THliDll& dll = *run.dll;
  Run() = &run;
  // The callbacks must be in place before HLI_Read, which delivers the records through them during
  // the call.
  for (std::int32_t i = 0; i < abi::kHliCallbackCount; ++i) TDllCase::CallEntry(dll.HLI_SetCallBack, i, kCallbacks[i]);
  bool opened = false;
  if (TDllCase::CallEntry(dll.HLI_Open, 0, fileName.c_str(), maxLength) == 1) {
    opened = true;
    const std::int32_t read = TDllCase::CallEntry(dll.HLI_Read, 1, 0);
    TDllCase::CallEntry(dll.HLI_Close, read);
    if (OfficeLinkOn()) QueueFileNotice(fileName);
  }
  for (std::int32_t i = 0; i < abi::kHliCallbackCount; ++i)
    TDllCase::CallEntry(dll.HLI_SetCallBack, i, static_cast<abi::THliCallback*>(nullptr));
  // The run is a local object, so the shared pointer is cleared once the module no longer holds
  // the callbacks, and before the module is unloaded.
  Run() = nullptr;
  ReaderBinding() = std::move(run.dll);
  UnloadHliDll();
  if (join) JoinWallsOnMarkedLayers(kHliMarkMessage, 1, true);
  // The walls' file keys served only the elements of this file.
  ForEachListLayer([](TEntityAddress at, const TLayerRecord&) {
    // The addresses are gathered first and the attributes deleted after the walk, so that the
    // entities are not altered while the filter is stepping over them.
    std::vector<TEntityAddress> keyed;
    ForEachOnLayer(at, TEntityType::wall, [&](const TEntityRecord& wall) {
      std::int32_t a = 0, b = 0, c = 0;
      if (GetEntityPointAttribute(wall, kHliWallKeyMessage, a, b, c)) keyed.push_back(wall.addr);
    });
    for (TEntityAddress w : keyed) {
      TEntityRecord wall;
      if (ReadEntity(wall, w)) DeleteEntityAttributeByMessage(wall, kHliWallKeyMessage);
    }
    return true;
  });
  ShowMarkedLayers(kHliMarkMessage);
  return opened;
}

// Writes header, project, floors and footer in that order. The default result is returned when the
// module cannot be loaded or the file cannot be opened.
THliExportResult ExportHli(const std::string& fileName) {
  THliExportResult result;
  THliWriteDll dll(Names().writer);
  if (!dll.Load()) return result;
  if (TDllCase::CallEntry(dll.HLI_Open, 0, fileName.c_str()) == 0) {
    dll.Unload();
    return result;
  }
  // The notice is sent only after the file has been opened, so none goes out for an export that
  // could not start.
  if (OfficeLinkOn()) {
    const TOfficeText drawing = OfficeText(Sys().drawingName.View());
    const TOfficeText id = OfficeText(OfficeLinkState().OfficeProjectId);
    const TOfficeText file = OfficeText(fileName);
    TDllCase::CallEntry(OfficeLinkState().binding->Send_Info_HLIFile, drawing.data(), id.data(), file.data(),
                        static_cast<std::int16_t>(1));
  }
  TRecord<abi::kHeaderSize> header;
  header.Text(abi::kHeaderName, "Kavrel9");
  header.Int(abi::kHeaderUnit, 1);
  header.Int(abi::kHeaderAngle, 3);
  header.Int(abi::kHeaderThird, 1);
  TDllCase::CallEntry(dll.WriteHeader, 0, header.b);
  auto project = std::make_unique<TRecord<abi::kProjectSize>>();
  project->Text(abi::kProjectNumber, "01");
  for (int i = 0; i < abi::kProjectInfoCount; ++i)
    project->Text(abi::kProjectInfo + abi::kTextSize * i, "Info " + std::to_string(i + 1));
  for (int d = 0; d < 2; ++d) {
    project->Int(abi::kProjectDates + 12 * d, 15);
    project->Int(abi::kProjectDates + 12 * d + 4, 6);
    project->Int(abi::kProjectDates + 12 * d + 8, 1998);
  }
  TDllCase::CallEntry(dll.WriteProject, 0, project->b);
  TExport x{dll};
  std::int32_t a = 1;
  // Holds the construction layers of zones that pass IsZoneMenuName. They are listed first and
  // exported afterwards, so the exporting does not run inside the layer walk.
  std::vector<std::pair<TEntityAddress, std::string>> floors;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    TShortString zone, kind, suffix;
    if (GetLayerZone(layer, zone, 8, kind, 8, suffix, kShortStringMax) && IsZoneMenuName(zone.View()) &&
        kind == LayerKindCON())
      floors.emplace_back(at, zone.Str());
    return true;
  });
  for (const auto& [at, zone] : floors) {
    TLayerRecord layer;
    // An unreadable layer is skipped before the floor number is used, so the numbers in the file
    // have no gaps.
    if (!ReadLayer(at, layer)) continue;
    x.floor = a;
    TRecord<abi::kFloorSize> f;
    f.Int(abi::kFloorNumber, a);
    float base = 0, top = 0;
    // The storey height is the distance between the layer's working heights. A layer without them
    // gets 2500, which is already in file units and so is not scaled.
    f.Dbl(abi::kFloorHeight, GetLayerWorkspace(layer, base, top) ? (top - base) * kHliExportFactor : 2500.0);
    f.Int(abi::kFloorFlag, 1);
    f.Text(abi::kFloorName, platform::OemToAnsi(zone.substr(0, 8)));
    TDllCase::CallEntry(dll.WriteFloor, 0, f.b);
    ExportWalls(x, at);
    ExportColumns(x, at);
    TLayerRecord flo;
    // Roofs lie on the zone's floor layer, not on its construction layer. A zone without one
    // simply has no roofs written.
    if (FindZoneLayer(flo, zone, LayerKindFLO(), false)) ExportRoofs(x, flo.addr);
    ++a;
  }
  const std::int32_t footer = TDllCase::CallEntry(dll.WriteFooter, 0);
  // The footer's result is handed to the closing call, and the file counts as written only when
  // that call answers 1.
  result.written = TDllCase::CallEntry(dll.HLI_Close, 0, footer) == 1;
  dll.Unload();
  // The number was raised after each floor, so it stands one past the last: after three floors it
  // is 4, and the result is 3.
  result.floors = a - 1;
  result.columnLeftOut = x.columnLeftOut;
  if (x.columnLeftOut) ShowInfoMessage(kHliColumnLeftOutMessage);
  return result;
}

}  // namespace kv
