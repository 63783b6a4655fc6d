/*
 * Writes the drawing as DXF text in the order HEADER, TABLES, BLOCKS, ENTITIES and end of file,
 * and runs a converter over the result when a DWG was asked for; a ".wrl" name goes to the VRML
 * export instead. The sections depend on one another: TABLES marks the used symbol definitions and
 * looks for dimensions, BLOCKS relies on both and fills the list of block names, and ENTITIES
 * takes its INSERT names from that list. They share one TDxfWriter, which carries divisor,
 * translation, current layer and the stop state that ends the remaining work.
 */
#include "dxf/ownwriter/own_dxf_export.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/line_types.h"
#include "database/symbols/symbol_defs.h"
#include "database/symbols/symbol_walks.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "dxf/converter/converter_dll.h"
#include "dxf/export/export_state.h"
#include "dxf/ownwriter/face_callbacks.h"
#include "dxf/vrml/vrml_export.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"
#include "platform/files/files.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace own_dxf_export {

namespace at = settings_at;

constexpr std::int16_t kDimensionType = 10;
constexpr std::int16_t kWallDimensionType = 35;
constexpr int kMaxLineTypeSegments = 20;

// The 3D entities whose faces go to the file; everything else is written as its lines.
bool HasFaces(TEntityType type) {
  switch (type) {
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::bezsurf:
    case TEntityType::skewbox:
    case TEntityType::trunc3d:
    case TEntityType::revsurf:
      return true;
    default:
      return false;
  }
}

bool EndsExactly(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }
bool IsDwgTarget(std::string_view name) { return EndsExactly(name, ".DWG") || EndsExactly(name, ".dwg"); }
bool IsVrmlTarget(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".wrl";
}

// Changes ASCII letters alone, so the result does not depend on the locale. Both callers pass
// names that DxfNameText has already reduced.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

int Scope(const TDxfWriter& w) { return w.visibleLayersOnly ? kFilterScopeVisibleLayers : kFilterScopeAllLayers; }

// ---- HEADER -----------------------------------------------------------------------------------

void Variable(TDxfWriter& w, int entry) { WriteDxfKeyword(w, 9, entry); }

// The first layer replaces the box instead of joining it, because the callers' start value of
// (0,0,0) would drag the box to the origin: a single layer from 100 to 200 would come out as 0 to
// 200.
void GrowExtents(TVec3& lo, TVec3& hi, const TLayerRecord& layer, bool first) {
  if (first) {
    lo = layer.min;
    hi = layer.max;
    return;
  }
  lo = TVec3{std::min(lo.x, layer.min.x), std::min(lo.y, layer.min.y), std::min(lo.z, layer.min.z)};
  hi = TVec3{std::max(hi.x, layer.max.x), std::max(hi.y, layer.max.y), std::max(hi.z, layer.max.z)};
}

// ---- TABLES -----------------------------------------------------------------------------------

}  // namespace own_dxf_export
}  // namespace

// A line starting with "*" or ">" opens an entry with its name and, optionally, its scale; the
// number rows below it belong to that entry. "*DASH 2" followed by "0 5" and "0 -3" gives scale 2
// and the segments (0, 5) and (0, -3).
std::vector<TDxfLineTypeEntry> ParseDxfLineTypeFile(std::string_view bytes) {
  using TLineTypeEntry = TDxfLineTypeEntry;
  std::vector<TLineTypeEntry> out;
  std::istringstream in{std::string(bytes)};
  bool wantScale = false;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '*' || line[0] == '>') {
      TLineTypeEntry e;
      std::istringstream head(line.substr(1));
      head >> e.name;
      double scale = 0;
      // If the scale is missing here, the first number of the next numeric row is taken as the
      // scale and that row yields no segment. Until then the entry holds scale 1.
      wantScale = !(head >> scale);
      e.scale = wantScale || !std::isfinite(scale) ? 1 : scale;
      out.push_back(std::move(e));
      continue;
    }
    // Rows ahead of the first heading have no entry to go to.
    if (out.empty()) continue;
    std::istringstream row(line);
    double a = 0, b = 0;
    if (!(row >> a)) continue;
    if (wantScale) {
      out.back().scale = std::isfinite(a) ? a : 1;
      wantScale = false;
      continue;
    }
    // A row with one number, or with a value that is not finite, adds no segment.
    if ((row >> b) && std::isfinite(a) && std::isfinite(b)) out.back().segments.emplace_back(a, b);
  }
  return out;
}

namespace {
namespace own_dxf_export {

// Gaps are negative dashes, so the pattern length in group 40 sums absolute values: {6f, -3f}
// gives 9f. An empty list writes count 0 and length 0, which is a continuous line.
void BuiltInLineType(TDxfWriter& w, int entry, std::int16_t description, const std::vector<double>& dashes) {
  WriteDxfKeyword(w, 0, dxfkw::kLType);
  WriteDxfKeyword(w, 2, entry);
  WriteDxfInteger(w, 70, 0);
  WriteDxfString(w, 3, MessageText(description));
  WriteDxfInteger(w, 72, 65);
  WriteDxfInteger(w, 73, static_cast<std::int32_t>(dashes.size()));
  double length = 0;
  for (const double d : dashes) length += std::fabs(d);
  WriteDxfReal(w, 40, false, 0, length);
  for (const double d : dashes) WriteDxfReal(w, 49, false, 0, d);
}

void LoadedLineTypes(TDxfWriter& w) {
  const std::string folder = ReadConfigPath("PATHLANGUAGE");
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += MessageText(kOwnDxfLineTypeFileName) + MessageText(kOwnDxfLineTypeFileExtension);
  std::ifstream file(OemNameToSystem(path), std::ios::binary);
  if (!file) return;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  // Factor from the file's segment lengths to written ones. With a pattern unit of 384 and divisor
  // 32 it is 1200; an entry of scale 2 then has s = 2400, and a segment of 0.5 is written as 1200.
  const double unit = w.patternUnits[0] / w.divisor * 100;
  int number = kFirstLoadedLineType;
  for (const TDxfLineTypeEntry& e : ParseDxfLineTypeFile(bytes.str())) {
    // Entries are matched to the program's loaded types by position alone, so the file must list
    // them in loading order. Entries beyond the loaded count are not written.
    if (number > 4 + LoadedLineTypeCount()) break;
    TShortString loaded;
    GetLineTypeName(loaded, number++);
    std::string name = loaded.Str();
    // The loaded name counts up to its first blank; the name from the file is used only when
    // nothing remains of it.
    name = Upper(DxfNameText(name.substr(0, name.find(' '))));
    if (name.empty()) name = Upper(DxfNameText(e.name));
    const double s = unit * e.scale;
    WriteDxfKeyword(w, 0, dxfkw::kLType);
    WriteDxfString(w, 2, name);
    WriteDxfInteger(w, 70, 0);
    WriteDxfString(w, 3, MessageText(kOwnDxfLineTypeDescription) + "_" + name);
    WriteDxfInteger(w, 72, 65);
    // A pattern with too many segments, or with a segment whose first number is not 0, is still
    // defined by name but without dashes, so entities that refer to it find an entry in the table.
    const bool flat = e.segments.size() <= kMaxLineTypeSegments &&
                      std::all_of(e.segments.begin(), e.segments.end(), [](const auto& g) { return g.first == 0; });
    if (!flat) {
      WriteDxfInteger(w, 73, 0);
      WriteDxfReal(w, 40, false, 0, 0);
      continue;
    }
    double sum = 0;
    for (const auto& g : e.segments) sum += std::fabs(g.second);
    WriteDxfInteger(w, 73, static_cast<std::int32_t>(e.segments.size()));
    WriteDxfReal(w, 40, false, 0, s * sum);
    for (const auto& g : e.segments) WriteDxfReal(w, 49, false, 0, s * g.second);
  }
}

// Whether a used definition holds dimensions (nested definitions are marked used themselves).
bool DefinitionsHoldDimensions() {
  TSymbolDefRecord def;
  // The counter ends the walk even if the chain of definitions runs in a circle.
  std::int32_t guard = 0;
  for (TEntityAddress a = FirstSymbolDef(); !IsNilAddress(a) && ReadSymbolDef(def, a) && guard++ < 1000000;
       a = NextSymbolDef(def)) {
    // refFlag is meaningful only after ClearSymbolDefMarks and MarkUsedSymbolDefs have run, as
    // WriteDxfTablesSection does just before calling this.
    if (!def.refFlag) continue;
    TEntityRecord member;
    std::int32_t n = 0;
    for (TEntityAddress m = def.first; !IsNilAddress(m) && ReadEntity(member, m) && n++ < 10000000; m = member.next) {
      if (member.type == TEntityType::disTxt) return true;
      // Tested after the type, so the last member is examined too; the walk ends there even if
      // that member's next address is not nil.
      if (AddressKey(m) == AddressKey(def.last)) break;
    }
  }
  return false;
}

bool LayersHoldDimensions(const TDxfWriter& w) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, static_cast<std::int16_t>(Scope(w)));
  FilterAllowType(filter, kDimensionType);
  FilterAllowType(filter, kWallDimensionType);
  // One match is enough, so the filter is asked just for its first entity.
  return !IsNilAddress(FirstFilteredEntity(filter));
}

// ---- Entities -----------------------------------------------------------------------------------

void WriteLineSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t,
                      const TDrawAttributes& style, const TMat4& matrix) {
  // Dereferenced without a check: whoever passes this callback to the vectoriser must have put the
  // writer into targetData, as WriteEntity does.
  auto& w = *static_cast<TDxfWriter*>(ctx.targetData);
  if (w.Stopped()) return;
  // A scratch record that carries line type, factor and colour to the header writer. The layer
  // comes from w.layerName, not from here.
  TEntityRecord e;
  e.linetype = style.linetype;
  e.factor = style.factor;
  e.color = style.color;
  WriteDxfKeyword(w, 0, dxfkw::kLine);
  WriteDxfEntityHeader(w, w.layerName, e);
  WriteDxfPoint(w, 10, TransformPoint(from, matrix));
  WriteDxfPoint(w, 11, TransformPoint(to, matrix));
}

// Reads position, scales and rotation back out of the matrix by transforming the origin and the
// three unit axes; subtracting the origin removes the translation. A matrix that doubles and turns
// by 90 degrees sends x to (0,2,0), which gives scale 2 and atan2(2, 0) = 90 degrees.
void WriteInsert(TDxfWriter& w, const TEntityRecord& insert, const std::string& block) {
  const TVec3 o = TransformPoint(TVec3{0, 0, 0}, insert.modmat);
  const TVec3 x = SubVec(TransformPoint(TVec3{1, 0, 0}, insert.modmat), o);
  const TVec3 y = SubVec(TransformPoint(TVec3{0, 1, 0}, insert.modmat), o);
  const TVec3 z = SubVec(TransformPoint(TVec3{0, 0, 1}, insert.modmat), o);
  const double sx = std::hypot(double(x.x), double(x.y), double(x.z));
  double sy = std::hypot(double(y.x), double(y.y), double(y.z));
  const double sz = std::hypot(double(z.x), double(z.y), double(z.z));
  // Lengths lose the sign, so a mirror is recognised by the plan cross product of the x and y
  // axes. With x = (1,0) and y = (0,-1) it is -1, and sy becomes -1.
  if (double(x.x) * y.y - double(x.y) * y.x < 0) sy = -sy;  // mirrored
  const double angle = std::atan2(double(x.y), double(x.x)) * 180 / 3.14159265358979323846;
  WriteDxfKeyword(w, 0, dxfkw::kInsert);
  WriteDxfEntityHeader(w, w.layerName, insert);
  WriteDxfString(w, 2, block);
  WriteDxfPoint(w, 10, o);
  // The factors are not divided by the divisor, because the block's members were already divided
  // when they were written. An axis of length 0 is given scale 1.
  WriteDxfReal(w, 41, false, 0, sx == 0 ? 1 : sx);
  WriteDxfReal(w, 42, false, 0, sy == 0 ? 1 : sy);
  WriteDxfReal(w, 43, false, 0, sz == 0 ? 1 : sz);
  WriteDxfReal(w, 50, false, 0, angle);
}

struct TBlockNames {
  std::vector<std::pair<TEntityAddress, std::string>> byDefinition;
  const std::string* Find(TEntityAddress a) const {
    // Definitions are compared by address key. The returned pointer points into the vector and
    // holds only until the list is changed.
    for (const auto& [def, name] : byDefinition)
      if (AddressKey(def) == AddressKey(a)) return &name;
    return nullptr;
  }
};

// Shared by the BLOCKS and ENTITIES steps. The list is cleared before it is filled and again when
// the export ends, so names of one export do not reach the next.
TBlockNames& BlockNames() {
  static TBlockNames names;
  return names;
}

// One entity as DXF records; the writer's layer is the entity's (or "0" in a block).
void WriteEntity(TDxfWriter& w, const TEntityRecord& e) {
  // Polygons and slabs go straight to the face and slab writers, symbols become an INSERT, the
  // types of HasFaces are vectorised into faces, and the rest is split into LINE records by
  // WriteLineSegment.
  if (w.Stopped()) return;
  switch (e.type) {
    case TEntityType::polygon:
      return WriteVrmlFace(w, e, w.layer);
    case TEntityType::slab3d:
      return WriteVrmlSlab(w, e, w.layer);
    case TEntityType::symbol:
      // A symbol whose definition has no registered block name breaks out of the switch and is
      // vectorised below like an ordinary entity.
      if (const std::string* block = BlockNames().Find(e.defAddr)) return WriteInsert(w, e, *block);
      break;
    default:
      break;
  }
  TDisplayContext ctx;
  InitDisplayContext(ctx);
  ctx.hatching = 0;
  ctx.attributeTexts = 0;
  // Both WriteLineSegment and OwnWriterFaceCallback get the writer from here.
  ctx.targetData = &w;
  TMat4 identity;
  SetIdentity(identity);
  if (HasFaces(e.type)) {
    OpenMeshLists(w.mesh);
    VectoriseEntityFaces(ctx, e, identity, false, &OwnWriterFaceCallback);
    CloseMeshLists(w.mesh);
    return;
  }
  VectoriseEntity(ctx, e, 0, &OwnWriterMarkerCallback, &WriteLineSegment, identity, false);
}

// In DXF, members of a block on layer "0" take the layer of the INSERT. The record is reset along
// with the name because the face and slab writers are passed w.layer.
void UseBlockLayer(TDxfWriter& w) {
  w.layer = TLayerRecord{};
  w.layerName = "0";
}

void WriteMembers(TDxfWriter& w, const TSymbolDefRecord& def) {
  TEntityRecord member;
  std::int32_t n = 0;
  const std::int32_t limit = 10000000;
  for (TEntityAddress m = def.first; !IsNilAddress(m) && !w.Stopped() && n++ < limit && ReadEntity(member, m);
       m = member.next) {
    UseBlockLayer(w);
    WriteEntity(w, member);
    if (AddressKey(m) == AddressKey(def.last)) break;
  }
}

// Writes a block holding the three definition points of a dimension as POINT entities, without z.
// The caller supplies the number and must not repeat it, as it alone makes the name unique.
void PointBlock(TDxfWriter& w, const TEntityRecord& dim, std::int32_t number) {
  WriteDxfKeyword(w, 0, dxfkw::kBlock);
  WriteDxfString(w, 8, "0");
  WriteDxfString(w, 2, "*D" + std::to_string(number));
  // Flag 1 marks an anonymous block, the kind whose name begins with "*"; WriteDxfBlocksSection
  // follows the same rule.
  WriteDxfInteger(w, 70, 1);
  WriteDxfReal(w, 10, false, 0, 0);
  WriteDxfReal(w, 20, false, 0, 0);
  for (const TVec3& p : {dim.dmpt1, dim.dmpt2, dim.dmpt3}) {
    WriteDxfKeyword(w, 0, dxfkw::kPoint);
    WriteDxfString(w, 8, "DEFPOINTS");
    WriteDxfString(w, 6, DxfLineTypeName(w, dim.linetype));
    WriteDxfInteger(w, 62, DxfColour(dim.color));
    WriteDxfPoint(w, 10, p, false);
  }
  WriteDxfKeyword(w, 0, dxfkw::kEndBlk);
}

}  // namespace own_dxf_export
}  // namespace

// Returning a reference lets a caller name another module before ExportDxfDwg loads the converter.
std::string& ConverterModuleName() {
  static std::string name(kConverterDllName);
  return name;
}

// Each header variable is a group 9 name followed by its value groups, so a Variable call and the
// writes after it must stay together.
void WriteDxfHeaderSection(TDxfWriter& w) {
  using namespace own_dxf_export;
  const TDrawingSettings& s = DrawingSettings();
  WriteDxfKeyword(w, 0, dxfkw::kSection);
  WriteDxfKeyword(w, 2, dxfkw::kHeader);
  const TViewWindow& view = ViewWindow();
  Variable(w, 23);
  // Centre of the view, then its height below. A view from x = 0 to 640 has its centre at 320,
  // written as 10 with divisor 32.
  WriteDxfReal(w, 10, true, 0, (double(view.xmin) + view.xmax) / 2);
  WriteDxfReal(w, 20, true, 0, (double(view.ymin) + view.ymax) / 2);
  Variable(w, 24);
  WriteDxfReal(w, 40, true, 0, double(view.ymax) - view.ymin);

  TLayerRecord current;
  const bool haveCurrent = ReadLayer(s.CurrentLayer(), current);
  TVec3 lo{0, 0, 0}, hi{0, 0, 0};
  bool first = true;
  if (haveCurrent) {
    // The current layer starts the extents whether or not it is exported; the loop below adds the
    // exported layers. With neither, the box stays at the origin.
    GrowExtents(lo, hi, current, true);
    first = false;
  }
  // This variable and the namespace alias of the same name can coexist: C++ ignores variables when
  // it looks up a name in front of "::", so at::kDimTextSize below still finds the alias.
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord layer;
  for (int i = 0; i <= DrawingState().layerCount && !IsNilAddress(at) && ReadLayer(at, layer); ++i) {
    if (IsOwnWriterLayerExported(w, layer)) {
      GrowExtents(lo, hi, layer, first);
      first = false;
    }
    at = layer.next;
  }
  Variable(w, 25);
  WriteDxfPoint(w, 10, lo);
  Variable(w, 26);
  WriteDxfPoint(w, 10, hi);
  Variable(w, 29);
  WriteDxfPoint(w, 10, lo, false);
  Variable(w, 30);
  WriteDxfPoint(w, 10, hi, false);
  Variable(w, 27);
  WriteDxfInteger(w, 70, haveCurrent && current.snapgrid ? 1 : 0);
  Variable(w, 28);
  WriteDxfReal(w, 10, true, 0, haveCurrent ? current.snapdivs.x : 0);
  WriteDxfReal(w, 20, true, 0, haveCurrent ? current.snapdivs.y : 0);

  const double textSize = s.Real(at::kDimTextSize);
  // The arrow size is stored as a multiple of the text size: factor 0.5 with text size 96 gives
  // 48, written as 1.5 with divisor 32.
  const double arrow = double(s.Real(at::kDimArrowSize)) * textSize;
  // real writes lengths and divides them by the divisor; flag writes its number unchanged.
  auto real = [&](int entry, double value) {
    Variable(w, entry);
    WriteDxfReal(w, 40, true, 0, value);
  };
  auto flag = [&](int entry, int value) {
    Variable(w, entry);
    WriteDxfInteger(w, 70, value);
  };
  real(48, arrow);
  real(49, s.Real(at::kDimExtOffset));
  real(51, s.Real(at::kDimBaselineIncrement));
  real(52, s.Real(at::kDimExtBeyond));
  real(53, s.Real(at::kDimTolPlus));
  flag(54, s.Byte(at::kDimSuppressExt1));
  flag(55, s.Byte(at::kDimSuppressExt2));
  flag(56, s.Byte(at::kDimTextInsideHorizontal));
  flag(57, s.Byte(at::kDimTextOutsideHorizontal));
  flag(58, s.Byte(at::kDimTextAbove));
  real(59, s.Real(at::kDimTolMinus));
  flag(60, s.Byte(at::kDimTolerance));
  flag(61, s.Byte(at::kDimLimits));
  real(62, s.Real(at::kDimCentreMark));
  if (s.Short(at::kDimTickKind) == 1) real(63, arrow / 2);
  real(64, textSize);
  flag(50, 1);
  // The drawing keeps no unit-format word of its own yet: it reads as 0, the decimal format.
  flag(65, 2);
  const std::int16_t system = s.LengthUnitSystem();
  // Systems 0, 1, 2 and 4 have codes of their own; any other, 3 for example, is written as 2.
  flag(66, system == 0 ? 4 : system == 1 ? 3 : system == 2 ? 1 : system == 4 ? 5 : 2);
  Variable(w, 67);
  // The base is a position in height, so kind 3 adds the z translation. The value after it is a
  // difference of two heights, which a translation does not change, so it uses kind 0.
  WriteDxfReal(w, 40, true, 3, s.DefaultBase());
  Variable(w, 68);
  WriteDxfReal(w, 40, true, 0, double(s.DefaultHeight()) - s.DefaultBase());
  Variable(w, 71);
  WriteDxfReal(w, 40, false, 0, 1.0);
  WriteDxfString(w, 9, "$HANDSEED");
  WriteDxfString(w, 5, "4D");
  WriteDxfString(w, 9, "$DWGCODEPAGE");
  // Matches DxfValueText, which puts Czech letters into CP1250.
  WriteDxfString(w, 3, "ANSI_1250");
  WriteDxfKeyword(w, 0, dxfkw::kEndSec);
}

void WriteDxfTablesSection(TDxfWriter& w) {
  using namespace own_dxf_export;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, static_cast<std::int16_t>(Scope(w)));
  // The order is fixed: old marks are cleared, the definitions used within the scope are marked,
  // and then DefinitionsHoldDimensions reads those marks. WriteDxfBlocksSection uses them again.
  ClearSymbolDefMarks();
  MarkUsedSymbolDefs(filter);
  w.dimensionsOnLayers = LayersHoldDimensions(w);
  w.dimensionsInSymbols = DefinitionsHoldDimensions();
  const bool defpoints = w.dimensionsOnLayers || w.dimensionsInSymbols;

  WriteDxfKeyword(w, 0, dxfkw::kSection);
  WriteDxfKeyword(w, 2, dxfkw::kTables);
  WriteDxfKeyword(w, 0, dxfkw::kTable);
  WriteDxfKeyword(w, 2, dxfkw::kLType);
  WriteDxfInteger(w, 70, 4 + LoadedLineTypeCount());
  // The indexes look swapped because ExportDxfDwg stores the units in the order of line types 3, 2
  // and 4. A unit of 384 with divisor 32 gives 1200, so the long dash of line type 3 is 7200.
  const double a = w.patternUnits[1] / w.divisor * 100;  // line type 2
  const double f = w.patternUnits[0] / w.divisor * 100;  // line type 3
  const double c = w.patternUnits[2] / w.divisor * 100;  // line type 4
  BuiltInLineType(w, dxfkw::kLineType1, Msg(1626), {});
  {
    // A dot: a dash of no length, then the gap.
    WriteDxfKeyword(w, 0, dxfkw::kLType);
    WriteDxfKeyword(w, 2, dxfkw::kLineType2);
    WriteDxfInteger(w, 70, 0);
    WriteDxfString(w, 3, MessageText(Msg(1491)));
    WriteDxfInteger(w, 72, 65);
    WriteDxfInteger(w, 73, 2);
    WriteDxfReal(w, 40, false, 0, 3 * a);
    WriteDxfReal(w, 49, false, 0, 0);
    WriteDxfReal(w, 49, false, 0, -3 * a);
  }
  BuiltInLineType(w, dxfkw::kLineType4, Msg(1493), {6 * c, -3 * c, 0, -3 * c});
  BuiltInLineType(w, dxfkw::kLineType3, Msg(1492), {6 * f, -3 * f});
  LoadedLineTypes(w);
  WriteDxfKeyword(w, 0, dxfkw::kEndTab);

  // Collected first because the table states its entry count before the entries.
  std::vector<TLayerRecord> layers;
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord layer;
  for (int i = 0; i <= DrawingState().layerCount && !IsNilAddress(at) && ReadLayer(at, layer); ++i) {
    if (IsOwnWriterLayerExported(w, layer)) layers.push_back(layer);
    at = layer.next;
  }
  WriteDxfKeyword(w, 0, dxfkw::kTable);
  WriteDxfKeyword(w, 2, dxfkw::kLayer);
  WriteDxfInteger(w, 70, static_cast<std::int32_t>(layers.size()) + (defpoints ? 1 : 0));
  for (const TLayerRecord& l : layers) {
    WriteDxfKeyword(w, 0, dxfkw::kLayer);
    WriteDxfString(w, 2, DxfLayerName(l));
    WriteDxfInteger(w, 70, 0);
    const std::int16_t colour = DxfColour(l.color);
    // A negative colour number is how DXF marks a layer as switched off.
    WriteDxfInteger(w, 62, l.Visible ? colour : -colour);
    WriteDxfKeyword(w, 6, dxfkw::kLayerLineType);
  }
  // The layer on which PointBlock places its points; it is written switched off.
  if (defpoints) {
    WriteDxfKeyword(w, 0, dxfkw::kLayer);
    WriteDxfString(w, 2, "DEFPOINTS");
    WriteDxfInteger(w, 70, 0);
    WriteDxfInteger(w, 62, -7);
    WriteDxfKeyword(w, 6, dxfkw::kLayerLineType);
  }
  WriteDxfKeyword(w, 0, dxfkw::kEndTab);
  WriteDxfKeyword(w, 0, dxfkw::kEndSec);
}

// Returns a name no other block of this export has. A path is cut off first: "C:\LIB\Door" becomes
// "DOOR", and a second definition that ends in the same name gets "CFLCT__1".
std::string RegisterDxfBlockName(TDxfWriter& w, std::string_view definitionName) {
  std::string name(definitionName);
  const std::size_t cut = name.find_last_of("/:\\");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  // Shortened before the test for duplicates, so two long names that differ only past the limit
  // are also told apart.
  name = own_dxf_export::Upper(DxfNameText(name)).substr(0, kDxfBlockNameMax);
  // A generated name is tested as well, since a definition may already bear it. An empty name
  // takes the same path.
  while (name.empty() || w.blockNames.count(name) != 0) {
    std::string counter = std::to_string(++w.conflictCounter);
    // Pads with underscores to three characters: 1 becomes "__1", 12 becomes "_12", and 1234 stays
    // as it is.
    if (counter.size() < 3) counter.insert(0, 3 - counter.size(), '_');
    name = "CFLCT" + counter;
  }
  w.blockNames.insert(name);
  return name;
}

void WriteDxfBlocksSection(TDxfWriter& w) {
  using namespace own_dxf_export;
  WriteDxfKeyword(w, 0, dxfkw::kSection);
  WriteDxfKeyword(w, 2, dxfkw::kBlocks);
  ShowPromptMessage(kOwnDxfBlocksPrompt);

  std::vector<TSymbolDefRecord> used;
  TSymbolDefRecord def;
  std::int32_t guard = 0;
  for (TEntityAddress a = FirstSymbolDef(); !IsNilAddress(a) && ReadSymbolDef(def, a) && guard++ < 1000000;
       a = NextSymbolDef(def))
    if (def.refFlag) used.push_back(def);

  if (w.dimensionsOnLayers || w.dimensionsInSymbols) {
    // One running number serves the dimensions in definitions and those on layers, which keeps the
    // "*D" names distinct.
    std::int32_t number = 0;
    TEntityRecord e;
    for (const TSymbolDefRecord& d : used) {
      std::int32_t n = 0;
      for (TEntityAddress m = d.first; !IsNilAddress(m) && !w.Stopped() && n++ < 10000000 && ReadEntity(e, m);
           m = e.next) {
        if (e.type == TEntityType::disTxt) PointBlock(w, e, number++);
        if (AddressKey(m) == AddressKey(d.last)) break;
      }
    }
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterScope(filter, static_cast<std::int16_t>(Scope(w)));
    FilterAllowType(filter, kDimensionType);
    for (TEntityAddress a = FirstFilteredEntity(filter); !IsNilAddress(a) && !w.Stopped() && ReadEntity(e, a);
         a = NextFilteredEntity(e, filter))
      PointBlock(w, e, number++);
  }

  BlockNames().byDefinition.clear();
  // Names are registered for the whole list before the first member is written, so a symbol nested
  // in a block finds its name even if its own block comes later. The list runs parallel to used,
  // which the loop below relies on.
  for (const TSymbolDefRecord& d : used) BlockNames().byDefinition.emplace_back(d.addr, RegisterDxfBlockName(w, d.name.Str()));
  for (std::size_t i = 0; i < used.size() && !w.Stopped(); ++i) {
    const std::string& name = BlockNames().byDefinition[i].second;
    const long percent = std::lround(double(i) * 100 / double(used.size()));
    SetInputLineText(MessageText(kOwnDxfBlockProgress) + std::to_string(percent) + MessageText(Msg(957)));
    WriteDxfKeyword(w, 0, dxfkw::kBlock);
    WriteDxfString(w, 8, "0");
    WriteDxfString(w, 2, name);
    WriteDxfInteger(w, 70, name.starts_with('*') ? 1 : 0);
    WriteDxfReal(w, 10, false, 0, 0);
    WriteDxfReal(w, 20, false, 0, 0);
    // A block's members are in the definition's own space: no translation.
    const double saved[3] = {w.move[0], w.move[1], w.move[2]};
    w.move[0] = w.move[1] = w.move[2] = 0;
    WriteMembers(w, used[i]);
    // Entities outside blocks need the translation again.
    std::copy(saved, saved + 3, w.move);
    WriteDxfKeyword(w, 0, dxfkw::kEndBlk);
  }
  WriteDxfKeyword(w, 0, dxfkw::kEndSec);
}

void WriteDxfEntitiesSection(TDxfWriter& w) {
  using namespace own_dxf_export;
  WriteDxfKeyword(w, 0, dxfkw::kSection);
  WriteDxfKeyword(w, 2, dxfkw::kEntities);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, static_cast<std::int16_t>(Scope(w)));
  TEntityRecord e;
  TLayerRecord layer;
  TEntityAddress layerAt = NilAddress();
  for (TEntityAddress a = FirstFilteredEntity(filter); !IsNilAddress(a) && !w.Stopped() && ReadEntity(e, a);
       a = NextFilteredEntity(e, filter)) {
    // The layer is read again only when it differs from that of the entity before.
    if (AddressKey(e.layer) != AddressKey(layerAt)) {
      // An entity whose layer cannot be read is left out; the walk can go on because e already
      // holds it.
      if (!ReadLayer(e.layer, layer)) continue;
      layerAt = e.layer;
    }
    w.layer = layer;
    w.layerName = DxfLayerName(layer);
    // An entity on a layer without a name goes to layer "0".
    if (w.layerName.empty()) w.layerName = "0";
    WriteEntity(w, e);
  }
  WriteDxfKeyword(w, 0, dxfkw::kEndSec);
}

void WriteDxfEndOfFile(TDxfWriter& w) { WriteDxfKeyword(w, 0, dxfkw::kEof); }

// Expects a name ending in a four-character extension, which it cuts off. "PLAN.DWG" gives
// "PLAN.dxf" or, if that exists, "PLAN_1.dxf".
std::string DxfNameBesideDwg(std::string_view dwgTarget) {
  const std::string stem(dwgTarget.substr(0, dwgTarget.size() - 4));
  std::string name = stem + ".dxf";
  for (int n = 1; platform::FileExists(OemNameToSystem(name)) && n < 100000; ++n)
    name = stem + "_" + std::to_string(n) + ".dxf";
  return name;
}

TOwnDxfResult ExportDxfDwg(const std::string& fileName, std::int16_t unitSystem, double unit3, double unit2,
                           double unit4) {
  using namespace own_dxf_export;
  if (IsVrmlTarget(fileName)) return ExportVrmlFile(fileName) ? TOwnDxfResult::written : TOwnDxfResult::failed;
  TDxfWriter w;
  w.target = TOwnWriterTarget::dxf;
  LoadDxfKeywords(w);
  const TDxfMoveVector& move = DxfMoveVector();
  if (move.on) {
    w.move[0] = move.x;
    w.move[1] = move.y;
    w.move[2] = move.z;
  }
  // Any value other than the exact text "TRUE" limits the export to visible layers.
  w.visibleLayersOnly = ReadUserRegistryValue("RUDUDO", "DXFOUT_ALL_LAYER", "TRUE") != "TRUE";
  const bool dwg = IsDwgTarget(fileName);
  // The DXF first goes to its own name: under the ".dwg" name only what the converter made.
  const std::string dxfName = dwg ? DxfNameBesideDwg(fileName) : fileName;
  if (!OpenOwnWriterFile(w, dxfName)) {
    ShowInfoMessage(kOwnDxfDoneMessage);
    return TOwnDxfResult::notCreated;
  }
  TDxfWriter* const saved = CurrentDxfWriter();
  // The kernel piece callbacks have no other way to the writer. The previous pointer is put back
  // after the last section, before w goes out of scope.
  CurrentDxfWriter() = &w;
  std::int16_t unitWord = 0;
  // The divisor has to be set before the first section, since scaled values depend on it. A length
  // of 1259.8425 is written as 1, 100 or 1000 by the first three cases and as about 39.37 by the
  // default.
  switch (unitSystem) {
    case 3: case 8: case 9: w.divisor = 1259.8425; unitWord = Msg(2390); break;
    case 6: w.divisor = 12.598425; unitWord = Msg(2391); break;
    case 7: case 10: w.divisor = 1.2598425; unitWord = Msg(2392); break;
    default: w.divisor = 32; unitWord = Msg(2389); break;
  }
  ShowInfoText(MessageText(kOwnDxfUnitMessage) + MessageText(unitWord));
  w.patternUnits[0] = unit3;
  w.patternUnits[1] = unit2;
  w.patternUnits[2] = unit4;
  WriteDxfHeaderSection(w);
  if (!w.Stopped()) WriteDxfTablesSection(w);
  if (!w.Stopped()) WriteDxfBlocksSection(w);
  if (!w.Stopped()) WriteDxfEntitiesSection(w);
  if (!w.Stopped()) WriteDxfEndOfFile(w);
  CurrentDxfWriter() = saved;
  BlockNames().byDefinition.clear();

  // Runs even after a stopped export, and its result decides between written and failed.
  if (!CloseOwnWriterFile(w, dxfName)) {
    ShowInfoMessage(kOwnWriterFailedMessage);
    ShowMessageAndWaitKey(true);
    ShowInfoMessage(kOwnDxfDoneMessage);
    return TOwnDxfResult::failed;
  }
  TOwnDxfResult result = TOwnDxfResult::written;
  if (dwg) {
    // Stays -1 if the module cannot be loaded, which leads to the same branch as a failed
    // conversion and keeps the DXF.
    std::int32_t answer = -1;
    TConverterDll converter;
    converter.SetModuleName(ConverterModuleName());
    if (converter.Load()) {
      answer = converter.Convert(platform::OemToUtf8(dxfName), platform::OemToUtf8(GetConverterFolder()));
      converter.Close();
      converter.Unload();
    }
    // The file takes the DWG name only after the converter has reported success; if the move
    // fails, the result is keptAsDxf as well.
    if (answer == kConverterDone &&
        platform::MoveFile(OemNameToSystem(dxfName), OemNameToSystem(fileName), true)) {
      result = TOwnDxfResult::written;
    } else {
      result = TOwnDxfResult::keptAsDxf;
      if (answer == kConverterNoAdinit) {
        ShowInfoText(" " + MessageText(kConverterFileMessage) + "adinit.dat' " + MessageText(kConverterNotFoundMessage));
      } else {
        ShowInfoText(MessageText(kDwgNotWrittenMessage) + dxfName);
      }
      return result;
    }
  }
  ShowInfoMessage(kOwnDxfDoneMessage);
  return result;
}

// The export runs to its end inside the first handler, which then leaves the mode; the second
// handler has nothing to do but leave.
bool RegisterOwnDxfExportMode() {
  struct TState {
    std::int16_t state;
  };
  static_assert(sizeof(TState) == 2);
  return RegisterMode(kOwnDxfExportMode,
                      DefineMode<TState, TMode572Request*>(
                          [](TState& s, TMode572Request* request) {
                            s.state = 0;
                            // Without a request or a file name the mode leaves and exports
                            // nothing.
                            if (request == nullptr || request->path.len == 0) return kModeLeave;
                            // The block holds the units of line types 4, 2 and 3 in that order.
                            ExportDxfDwg(request->path.Str(), DrawingSettings().LengthUnitSystem(), request->third,
                                         request->second, request->first);
                            return kModeLeave;
                          },
                          [](TState&, TMode572Request*) { return kModeLeave; }));
}

}  // namespace kv
