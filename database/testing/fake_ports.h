#pragma once
// Recording fakes of the database's ports for tests. Each installs itself for its lifetime.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/access/basic_vectoriser.h"
#include "database/access/entity_access.h"
#include "database/layers/layer_name_lookup.h"
#include "database/layers/layers.h"
#include "database/ports/annotation.h"
#include "database/ports/automation.h"
#include "database/ports/building.h"
#include "database/ports/catalogue.h"
#include "database/ports/display.h"
#include "database/ports/engine.h"
#include "database/ports/files.h"
#include "database/ports/render.h"
#include "database/ports/seams.h"
#include "database/ports/shell.h"
#include "database/ports/symbols.h"
#include "database/ports/walls.h"
#include "database/records/entity_init.h"
#include "database/records/entity_record.h"
#include "database/records/wall_items.h"
#include "database/undo/entity_journal.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"
#include "foundation/text/text_builders.h"
#include "geometry/wall_axis.h"

namespace kv::testing {

// Fonts by name (compared as the real table does: lower-cased, cut to 8 characters, and the
// caller's name changed so); every glyph of font n is widths[n] wide, 0 for a font not given.
class FakeVectorFonts final : public testing::TPortFake<TVectorFontPort> {
 public:
  std::int16_t FindVectorFont(TShortString& name) override {
    ChangeStringCase(name, false);
    if (name.len > 8) name.len = 8;
    calls.push_back("find " + name.Str());
    const auto found = fonts.find(name.Str());
    return found == fonts.end() ? 0 : found->second;
  }
  void GetVectorFontWidths(std::int16_t font, std::int16_t (&table)[256]) override {
    calls.push_back("widths " + std::to_string(font));
    const auto found = widths.find(font);
    for (std::int16_t& w : table) w = found == widths.end() ? 0 : found->second;
  }
  // Every font has the same two metrics.
  void GetVectorFontMetrics(std::int16_t font, std::int16_t& height, std::int16_t& blank) override {
    calls.push_back("metrics " + std::to_string(font));
    height = cellHeight;
    blank = blankWidth;
  }
  std::int16_t cellHeight = 0;
  std::int16_t blankWidth = 0;
  std::map<std::string, std::int16_t> fonts;
  std::map<std::int16_t, std::int16_t> widths;
  std::vector<std::string> calls;
};

// Definitions by name; every lookup is recorded as "store block:offset name".
class FakeSymbolDefs final : public testing::TPortFake<TSymbolDefPort> {
 public:
  TEntityAddress FindSymbolDefByLongName(TRecordStore& store, TEntityAddress start,
                                         const TShortString& name) override {
    stores.push_back(&store);
    calls.push_back(std::to_string(start.block) + ":" + std::to_string(start.offset) + " " + name.Str());
    const auto found = definitions.find(name.Str());
    return found == definitions.end() ? TEntityAddress{} : found->second;
  }
  TEntityAddress FirstSymbolDef(TRecordStore&) override { return first; }
  TEntityAddress first;
  std::map<std::string, TEntityAddress> definitions;
  std::vector<std::string> calls;
  std::vector<TRecordStore*> stores;
};

// Widens the box by the entity's pt1 and pt2 (enough for lines) and records the types asked.
class FakeExtents final : public testing::TPortFake<TExtentsPort> {
 public:
  void ExtendExtents(const TEntityRecord& record, TExtentsBox& box, bool start) override {
    types.push_back(static_cast<int>(record.type));
    if (start) box.min = box.max = record.pt1;
    for (const TVec3& p : {record.pt1, record.pt2}) {
      box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
      box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
    }
  }
  std::vector<int> types;
};

// Lengths as "L" and angles as "A" followed by the value's digits (and "+" / "-" for the two
// options of an angle), so that a test sees which formatter made a text.
class FakeValueText final : public testing::TPortFake<TValueTextPort> {
 public:
  void FormatCurrentLength(TShortString& text, float length) override {
    text = TShortString("L" + std::to_string(static_cast<long long>(length)));
  }
  void FormatAngle(float angle, bool first, bool second, TShortString& text) override {
    text = TShortString(std::string("A") + (first ? "+" : "-") + (second ? "+" : "-") +
                        std::to_string(static_cast<long long>(angle)));
  }
};

// Window and polygon tests answered by a set of entity addresses ("block:offset" of those inside)
// and recorded as "box" or "polygon" with the entity's address.
class FakeEntityWindows final : public testing::TPortFake<TEntityWindowPort> {
 public:
  bool IsEntityInsideBox(const TEntityRecord& record, const TVec3& a, const TVec3& b, bool crossing,
                         bool ordered) override {
    calls.push_back("box " + Key(record.addr) + (crossing ? " crossing" : "") + (ordered ? "" : " unordered"));
    boxes.push_back({a, b});
    return inside.count(Key(record.addr)) > 0;
  }
  bool IsEntityInWindow(const TEntityRecord& record, const TVec3* points, std::int16_t count, bool crossing,
                        const TVec3& reference, const TVec3& bound) override {
    calls.push_back("polygon " + Key(record.addr) + " " + std::to_string(count) + (crossing ? " crossing" : ""));
    polygon.assign(points, points + count);
    boxes.push_back({reference, bound});
    return inside.count(Key(record.addr)) > 0;
  }
  static std::string Key(TEntityAddress a) { return std::to_string(a.block) + ":" + std::to_string(a.offset); }
  std::map<std::string, bool> inside;
  std::vector<std::string> calls;
  std::vector<std::pair<TVec3, TVec3>> boxes;
  std::vector<TVec3> polygon;
};

// Symbol definitions by address ("block:offset"), each with the first member of its chain.
class FakeSymbolMembers final : public testing::TPortFake<TSymbolMembersPort> {
 public:
  bool ReadSymbolDefFirstMember(TRecordStore&, TEntityAddress definition, TEntityAddress& first) override {
    const auto found = members.find(FakeEntityWindows::Key(definition));
    if (found == members.end()) return false;
    first = found->second;
    return true;
  }
  std::map<std::string, TEntityAddress> members;
};

// A symbol folder ("SYM\" for the paths below `folder`, compared without case) and a record of
// the screen areas selected.
class FakeSymbolServices final : public testing::TPortFake<TSymbolServicesPort> {
 public:
  TShortString RelativeSymbolPath(std::string_view path) override {
    TShortString relative(path);
    TShortString head(path.substr(0, std::min(path.size(), folder.size())));
    ChangeStringCase(head, true);
    TShortString wanted(folder);
    ChangeStringCase(wanted, true);
    if (!folder.empty() && head == wanted) relative = TShortString("SYM\\" + std::string(path.substr(folder.size())));
    UpperCaseOem(relative);
    return relative;
  }
  void SelectScreenArea(int area) override { areas.push_back(area); }
  std::string folder;
  std::vector<int> areas;
};

// Records every event as "131 block:offset" ("133 CANCELLED" for a click given up), "drawing
// closed NAME", "drawing saved and closed NAME", "quit" or "121 LAYERNAM" (a layer's 8 characters).
class FakeAutomation final : public testing::TPortFake<TAutomationPort> {
 public:
  bool HasAutomationClients() override { return clients; }
  void FireEntityEvent(const TEntityRecord& record, std::int16_t event, bool cancelled) override {
    if (cancelled) {
      events.push_back(std::to_string(event) + " CANCELLED");
      return;
    }
    events.push_back(std::to_string(event) + " " + std::to_string(record.addr.block) + ":" +
                     std::to_string(record.addr.offset));
  }
  void FireDrawingClosed(bool saved, std::string_view name) override {
    events.push_back(std::string(saved ? "drawing saved and closed " : "drawing closed ") + std::string(name));
  }
  void FireQuit() override { events.push_back("quit"); }
  void FireLayerStateChanged(std::string_view name, std::int16_t event) override {
    events.push_back(std::to_string(event) + " " + std::string(name));
  }
  bool clients = true;
  std::vector<std::string> events;
};

// Records "status NAME" (the 8 stored characters) and "switches".
class FakeLayerStatus final : public testing::TPortFake<TLayerStatusPort> {
 public:
  void ShowLayerStatus(const TLayerRecord& layer) override {
    calls.push_back("status " + std::string(layer.name, kLayerNameSize));
  }
  void UpdateSwitchesBar() override { calls.push_back("switches"); }
  std::vector<std::string> calls;
};

// Records "<chain> <type>" for every child chain asked to be freed.
class FakeChildChains final : public testing::TPortFake<TChildChainPort> {
 public:
  void FreeHoleChain(TEntityRecord& r) override { Record("holes", r); }
  void FreeVertexChain(TEntityRecord& r) override { Record("vertices", r); }
  void FreeVoidContours(TEntityRecord& r) override { Record("voids", r); }
  void FreeWallItems(TEntityRecord& r) override { Record("items", r); }
  void FreeWallDimensionChains(TEntityRecord& r) override { Record("subrecords", r); }
  std::vector<std::string> calls;

 private:
  void Record(const char* what, const TEntityRecord& r) {
    calls.push_back(std::string(what) + " " + std::to_string(static_cast<int>(r.type)));
  }
};

// Long names by layer address.
class FakeLayerNames final : public testing::TPortFake<TLayerNamePort> {
 public:
  bool GetLayerLongName(TEntityAddress layer, TShortString& text) override {
    const auto found = names.find(Key(layer));
    text = found == names.end() ? TShortString() : TShortString(found->second);
    return found != names.end();
  }
  static long Key(TEntityAddress a) { return long(a.block) * 65536 + a.offset; }
  std::map<long, std::string> names;
};

// The current view's grid height.
class FakeView final : public testing::TPortFake<TViewPort> {
 public:
  float GridOriginZ() override { return z; }
  float z = 0;
};

// The catalogue's quantity mode as set; records "clear key" and "component info".
class FakeCatalogue final : public testing::TPortFake<TCataloguePort> {
 public:
  std::uint8_t QuantityMode() override { return mode; }
  void ClearCurrentQuantityKey() override { calls.push_back("clear key"); }
  void ShowCurrentComponentInfo() override { calls.push_back("component info"); }
  bool SelectComponentKind(std::string_view code) override {
    calls.push_back("select kind " + std::string(code));
    if (unknownKinds.contains(std::string(code))) return false;
    kind = std::string(code);
    return true;
  }
  void RestoreComponentKind(std::string_view code) override {
    calls.push_back("restore kind " + std::string(code));
    kind = std::string(code);
  }
  std::int32_t GetNamedAttributeInt(TEntityAddress, TRecordStore&, std::string_view name) override {
    calls.push_back("attribute int " + std::string(name));
    const auto found = namedInts.find(std::string(name));
    return found == namedInts.end() ? namedInt : found->second;
  }
  bool GetDrawingAttributeText(std::string_view name, std::string& text) override {
    calls.push_back("drawing attribute " + std::string(name));
    text = drawingText;
    return !drawingText.empty();
  }
  bool GetCatalogueSymbolNames(std::int32_t key, TRecordStore&, TCatalogueSymbolNames& names) override {
    const auto found = symbols.find(key);
    names = found == symbols.end() ? TCatalogueSymbolNames{} : found->second;
    return found != symbols.end();
  }
  // Lengths by "kind/field"; jamb keys by opening kind; pairs by "kind/jamb/wall".
  bool GetLinkedLength(std::string_view kindCode, std::string_view field, float& value) override {
    const auto found = lengths.find(std::string(kindCode) + "/" + std::string(field));
    if (found == lengths.end()) return false;
    value = found->second;
    return true;
  }
  bool GetDefaultJambKey(std::int16_t openingKind, std::string& key) override {
    const auto found = jambKeys.find(openingKind);
    key = found == jambKeys.end() ? std::string() : found->second;
    return !key.empty();
  }
  void SetDefaultJambKey(std::int16_t openingKind, std::string_view key) override {
    calls.push_back("default jamb " + std::to_string(openingKind) + " " + std::string(key));
    jambKeys[openingKind] = std::string(key);
  }
  bool GetCurrentWallLinkKey(std::string& key) override {
    key = wallKey.empty() ? defaultWallKey : wallKey;
    return !key.empty();
  }
  void SetCurrentWallLinkKey(std::string_view key) override { wallKey = std::string(key); }
  bool JambFitsWall(std::int16_t openingKind, std::string_view jamb, std::string_view wall) override {
    return pairs.contains(std::to_string(openingKind) + "/" + std::string(jamb) + "/" + std::string(wall));
  }
  bool FirstJambForWall(std::int16_t openingKind, std::string_view wall, std::string& jamb) override {
    const std::string prefix = std::to_string(openingKind) + "/";
    for (const std::string& p : pairs) {
      if (p.rfind(prefix, 0) != 0 || !p.ends_with("/" + std::string(wall))) continue;
      jamb = p.substr(prefix.size(), p.size() - prefix.size() - wall.size() - 1);
      return true;
    }
    jamb.clear();
    return false;
  }
  // Kind names by "32", "33/k" or "25/k"; without an entry walls and openings get the walls'
  // attribute names (messages 2396 and 2737 to 2740), polylines none.
  bool ElementKindText(const TEntityRecord& element, std::string& name) override {
    const int type = static_cast<int>(element.type);
    const std::string key = type == 32 ? "32" : std::to_string(type) + "/" +
                                                    std::to_string(type == 25 ? element.Typ : element.Kind);
    const auto found = kindNames.find(key);
    if (found != kindNames.end()) {
      name = found->second;
    } else {
      static constexpr int kOpeningKindMessages[7] = {0, 2738, 2738, 2737, 2739, 2740, 2740};
      const int n = type == 32 ? 2396 : type == 33 && element.Kind >= 1 && element.Kind <= 6
                                            ? kOpeningKindMessages[element.Kind] : 0;
      name = n != 0 ? MessageText(n) : std::string();
    }
    return !name.empty();
  }
  // Catalogue kinds by name; records by "kind/key".
  std::int16_t CatalogueKindFromName(std::string_view name) override {
    calls.push_back("catalogue kind " + std::string(name));
    const auto found = catalogueKinds.find(std::string(name));
    return found == catalogueKinds.end() ? 0 : found->second;
  }
  bool CatalogueFieldByKey(std::int16_t kindIndex, std::string_view key, std::string& value) override {
    const auto found = catalogueFields.find(std::to_string(kindIndex) + "/" + std::string(key));
    value = found == catalogueFields.end() ? std::string() : found->second;
    return found != catalogueFields.end();
  }
  std::map<std::string, std::string> kindNames;
  std::map<std::string, std::int16_t> catalogueKinds;
  std::map<std::string, std::string> catalogueFields;
  std::uint8_t mode = 0;
  std::set<std::string> unknownKinds;
  std::map<std::string, float> lengths;
  std::map<std::int16_t, std::string> jambKeys;
  std::string wallKey, defaultWallKey;
  std::set<std::string> pairs;  // "kind/jamb/wall", in the table's order by their text
  std::string kind;
  std::int32_t namedInt = 0;
  std::map<std::string, std::int32_t> namedInts;  // by attribute name, before namedInt
  std::map<std::int32_t, TCatalogueSymbolNames> symbols;
  std::string drawingText;
  std::vector<std::string> calls;
  bool ComponentKindShortName(std::string_view code, std::string& name) override {
    const auto found = shortNames.find(std::string(code));
    name = found == shortNames.end() ? std::string() : found->second;
    return found != shortNames.end();
  }
  std::map<std::string, std::string> shortNames;
};

// The display's view matrices and camera as plain values; records "scale" and "refresh".
class FakeViewDisplay final : public testing::TPortFake<TViewDisplayPort> {
 public:
  FakeViewDisplay() {
    for (TMat4* m : {&matrices.parallel, &matrices.perspective, &matrices.effective, &matrices.inverse}) {
      *m = TMat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    }
  }
  void GetViewMatrices(TViewMatrices& m) override { m = matrices; }
  void SetViewMatrices(const TViewMatrices& m) override { matrices = m; }
  void GetViewCamera(TViewCamera& c) override { c = camera; }
  void SetViewCamera(const TViewCamera& c) override { camera = c; }
  void UpdateScaleStatus() override { calls.push_back("scale"); }
  void RefreshDisplay() override { calls.push_back("refresh"); }
  TViewMatrices matrices;
  TViewCamera camera;
  std::vector<std::string> calls;
};

// The vectorisers: a type given points or segments is drawn with them (each with the matrix
// given for it), every other type by the basic vectoriser. Contexts are handed out with the
// projection set here; calls are recorded as "init <kind>", "probe <type>", "vectorise <type>",
// "draw <type>" and "draw untransformed <type>".
class FakeVectoriser final : public testing::TPortFake<TVectoriserPort> {
 public:
  void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) override {
    calls.push_back("init " + std::to_string(static_cast<int>(kind)));
    context = TDisplayContext();
    context.kind = kind;
    context.projKind = projKind;
    context.secondProjection = secondProjection;
  }
  void ProbeEntity(const TDisplayContext&, const TEntityRecord& record, const TProbePointSink& point) override {
    const int type = static_cast<int>(record.type);
    calls.push_back("probe " + std::to_string(type));
    if (!Given(type)) return BasicProbeEntity(record, point);
    for (const TVec3& p : points[type]) point(p, Matrix(type));
    for (const auto& s : segments[type]) {
      point(s.first, Matrix(type));
      point(s.second, Matrix(type));
    }
  }
  void VectoriseEntity(const TDisplayContext&, const TEntityRecord& record, const TSegmentSink& segment) override {
    const int type = static_cast<int>(record.type);
    calls.push_back("vectorise " + std::to_string(type));
    if (!Given(type)) return BasicVectoriseEntity(record, segment);
    for (const auto& s : segments[type]) segment(s.first, s.second, Matrix(type));
  }
  void DrawEntityInContext(const TDisplayContext&, const TEntityRecord& record) override {
    calls.push_back("draw " + std::to_string(static_cast<int>(record.type)));
  }
  void DrawEntityUntransformed(const TEntityRecord& record, int mode) override {
    calls.push_back((mode == kDrawErase ? "erase untransformed " : "draw untransformed ") +
                    std::to_string(static_cast<int>(record.type)));
  }
  std::int16_t projKind = 0;
  bool secondProjection = false;
  std::map<int, std::vector<TVec3>> points;
  std::map<int, std::vector<std::pair<TVec3, TVec3>>> segments;
  std::map<int, TMat4> matrices;  // the identity for a type not given
  std::vector<std::string> calls;

 private:
  bool Given(int type) const { return points.count(type) > 0 || segments.count(type) > 0; }
  TMat4 Matrix(int type) const {
    const auto found = matrices.find(type);
    return found == matrices.end() ? TMat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}} : found->second;
  }
};

// A display list in the given state that answers every pick window with the hits in order (then
// the end, block -1); device coordinates are world coordinates. Records "stop", "window x1 y1 x2
// y2" and "pick".
class FakeDisplayList final : public testing::TPortFake<TDisplayListPort> {
 public:
  std::int16_t DisplayListState() override { return state; }
  bool WorldToDevice(float x, float y, float& dx, float& dy) override {
    dx = x;
    dy = y;
    return true;
  }
  void DisplayListStop() override { calls.push_back("stop"); }
  void DisplayListSelectWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) override {
    calls.push_back("window " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                    std::to_string(y2));
    next = 0;
  }
  void DisplayListPick(TEntityAddress& address) override {
    address = next < hits.size() ? hits[next++] : TEntityAddress{-1, 0};
  }
  std::int16_t state = kDisplayListActive;
  std::vector<TEntityAddress> hits;
  std::vector<std::string> calls;

 private:
  std::size_t next = 0;
};

// Images by their corners (two for each), and the pixel-image pick switch.
class FakeRasterImages final : public testing::TPortFake<TRasterImagePort> {
 public:
  void ExtendExtentsByImages(bool& first, TVec3& min, TVec3& max) override {
    for (const TVec3& p : corners) {
      if (first) {
        min = max = p;
        first = false;
        continue;
      }
      min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
      max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
  }
  bool PixelImagePickSwitch() override { return pickSwitch; }
  std::vector<TVec3> corners;
  bool pickSwitch = false;
};

// Heights kept in base and hite whatever the type; every call is recorded as "get base 7",
// "set top 7 12.5" (the type code, then the value).
class FakeEntityHeights final : public testing::TPortFake<TEntityHeightsPort> {
 public:
  float GetEntityBaseZ(const TEntityRecord& record) override { return Get("base", record, record.base); }
  void SetEntityBaseZ(TEntityRecord& record, float z) override { Set("base", record, record.base, z); }
  float GetEntityTopZ(const TEntityRecord& record) override { return Get("top", record, record.hite); }
  void SetEntityTopZ(TEntityRecord& record, float z) override { Set("top", record, record.hite, z); }
  std::vector<std::string> calls;

 private:
  float Get(const char* what, const TEntityRecord& record, float value) {
    calls.push_back(std::string("get ") + what + " " + std::to_string(static_cast<int>(record.type)));
    return value;
  }
  void Set(const char* what, const TEntityRecord& record, float& field, float z) {
    char value[32];
    std::snprintf(value, sizeof value, "%g", static_cast<double>(z));
    calls.push_back(std::string("set ") + what + " " + std::to_string(static_cast<int>(record.type)) + " " + value);
    field = z;
  }
};

// Records the type and the matrix of every hatch header it is asked to carry.
class FakeHatchHeaders final : public testing::TPortFake<THatchHeaderPort> {
 public:
  void TransformHatchHeader(const TEntityRecord& record, const TMat4& matrix) override {
    types.push_back(static_cast<int>(record.type));
    matrices.push_back(matrix);
  }
  std::vector<int> types;
  std::vector<TMat4> matrices;
};

// Records the name and the definition address of every reference drawing it is asked to load.
class FakeReferenceReload final : public testing::TPortFake<TReferenceReloadPort> {
 public:
  void ReloadReferenceDrawing(TEntityRecord& record) override {
    calls.push_back(record.symname.Str() + " " + std::to_string(record.defAddr.block) + ":" +
                    std::to_string(record.defAddr.offset));
  }
  std::vector<std::string> calls;
};

// Records what the layer list asks of the display: "draw L0 1", "repaint 0", "highlight 3:1 on"
// (the layer's name, or the entity's address).
class FakeLayerDisplay final : public testing::TPortFake<TLayerDisplayPort> {
 public:
  int DrawLayerEntities(TEntityAddress layer, int mode) override {
    TLayerRecord record;
    std::string name = ReadLayer(layer, record) ? std::string(record.name, kLayerNameSize) : std::string("?");
    name.erase(name.find_last_not_of(' ') + 1);
    calls.push_back("draw " + name + " " + std::to_string(mode));
    return breakCode;
  }
  void RepaintDrawing(int flag) override { calls.push_back("repaint " + std::to_string(flag)); }
  void DrawEntityHighlight(const TEntityRecord& record, bool on) override {
    calls.push_back("highlight " + std::to_string(record.addr.block) + ":" + std::to_string(record.addr.offset) +
                    (on ? " on" : " off"));
  }
  bool RedrawSwitch() override { return redrawSwitch; }
  std::vector<std::string> calls;
  int breakCode = 0;
  bool redrawSwitch = true;
};

// Records the coordinate window's updates and keeps the hint pause it is given. With clearsInfo,
// the coordinate update empties the info line, as the shell's does while the heights are not shown.
class FakeLayerShell final : public testing::TPortFake<TLayerShellPort> {
 public:
  void ShowCoordinateStatus() override {
    calls.push_back("coordinates");
    if (clearsInfo) ShowInfoText("");
  }
  bool clearsInfo = false;
  int HintPause() override { return hintPause; }
  void SetHintPause(int milliseconds) override {
    hintPause = milliseconds;
    calls.push_back("hint pause " + std::to_string(milliseconds));
  }
  std::vector<std::string> calls;
  int hintPause = 500;
};

// Records what the undo journal and the journalled edits ask of the display: "begin", "end",
// "draw 2/5" and "erase 2/5" (type and number of the entity), "file error 112 NAME" and
// "entity error 98 1".
class FakeEditDisplay final : public testing::TPortFake<TEditDisplayPort> {
 public:
  void BeginDeviceDraw() override { calls.push_back("begin"); }
  void EndDeviceDraw() override { calls.push_back("end"); }
  void DrawEntity(const TEntityRecord& record, int mode) override {
    calls.push_back(std::string(mode == kDrawDraw ? "draw " : "erase ") +
                    std::to_string(static_cast<int>(record.type)) + "/" + std::to_string(record.index));
  }
  void FormatFileErrorText(std::int32_t code, std::string_view fileName) override {
    calls.push_back("file error " + std::to_string(code) + " " + std::string(fileName));
  }
  void ReportEntityError(std::int16_t code, TEntityType type) override {
    calls.push_back("entity error " + std::to_string(code) + " " + std::to_string(static_cast<int>(type)));
  }
  // The calls that begin with the text.
  int Count(const std::string& prefix) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }
  std::vector<std::string> calls;
};

// Undo buttons that exist and record "undo on", "redo off", "undo hint TEXT", ...; the instance
// number is `instance`.
class FakeUndoShell final : public testing::TPortFake<TUndoShellPort> {
 public:
  bool HasUndoState() override { return hasState; }
  void SetUndoAvailable(bool on) override { calls.push_back(on ? "undo on" : "undo off"); }
  void SetRedoAvailable(bool on) override { calls.push_back(on ? "redo on" : "redo off"); }
  void SetUndoHint(std::string_view hint) override { calls.push_back("undo hint " + std::string(hint)); }
  void SetRedoHint(std::string_view hint) override { calls.push_back("redo hint " + std::string(hint)); }
  std::int16_t GetSwapInstanceNumber() override { return instance; }
  bool hasState = true;
  std::int16_t instance = 7;
  std::vector<std::string> calls;
};

// The face store: "begin <type>" or "begin <type> extruded", "finish", "clear holes", "begin edges
// <type>" and "end edges".
class FakeFaceSink final : public testing::TPortFake<TFaceSinkPort> {
 public:
  void BeginFaceEntity(const TEntityRecord& entity, bool extruded) override {
    calls.push_back("begin " + std::to_string(static_cast<int>(entity.type)) + (extruded ? " extruded" : ""));
  }
  void FinishFaceEntity() override { calls.push_back("finish"); }
  void ClearHoleList() override { calls.push_back("clear holes"); }
  void BeginEdgeEntity(const TEntityRecord& entity) override {
    calls.push_back("begin edges " + std::to_string(static_cast<int>(entity.type)));
  }
  void EndEdgeEntity() override { calls.push_back("end edges"); }
  std::vector<std::string> calls;
};

// The walls' and the dimensioning's services done plainly on the drawing store, every call
// recorded: "find dim NAME 3", "update NAME 3 0", "find NAME 2", "unlink dim", "link dim",
// "partner", "partner back", "key", "junctions 12", "stretch wall 3 trial 5 2". A wall dimension
// is found by walking its layer; UpdateWallDimension deletes it with journalling for mode 0, journals it for mode 1 and
// answers whether it still stands; a junction's partner is the wall its key names, with the
// junction whose key names the junction's own wall.
class FakeWallServices final : public testing::TPortFake<TWallServicesPort> {
 public:

  bool FindWallDimension(TEntityRecord& record, const char (&name)[kLayerNameLength],
                         std::int32_t number) override {
    calls.push_back("find dim " + Name(name) + " " + std::to_string(number));
    return Find(record, name, number, TEntityType::wallDim);
  }
  bool UpdateWallDimension(const char (&name)[kLayerNameLength], std::int32_t number,
                           std::int16_t mode) override {
    calls.push_back("update " + Name(name) + " " + std::to_string(number) + " " + std::to_string(mode));
    TEntityRecord dim;
    if (!Find(dim, name, number, TEntityType::wallDim)) return false;
    if (mode == kDimUpdateWallDeleted) {
      JournalEntityDeletion(dim);
      DeleteEntity(dim);
      return false;
    }
    if (mode == kDimUpdateWallChanged) JournalEntityBeforeChange(dim);
    return true;
  }
  bool FindEntityByLayerAndIndex(TEntityRecord& record, const char (&name)[kLayerNameLength],
                                 std::int32_t number) override {
    calls.push_back("find " + Name(name) + " " + std::to_string(number));
    return Find(record, name, number, TEntityType::none);
  }
  void RemoveWallDimLink(TEntityRecord& wall, const TEntityRecord& dimension) override {
    calls.push_back("unlink dim");
    char name[kLayerNameLength];
    if (!LayerName(dimension.layer, name)) return;
    std::vector<TEntityRecord> links;
    ForEachWallItem(wall, [&](const TEntityRecord& item) {
      if (item.type == TEntityType::wallDimLink && item.Index == dimension.index &&
          std::string(item.LyrNm, kLayerNameLength) == std::string(name, kLayerNameLength)) {
        links.push_back(item);
      }
      return true;
    });
    for (TEntityRecord& link : links) UnlinkWallItem(link, wall);
    UpdateEntity(wall);
  }
  void AddWallDimLink(TEntityRecord& wall, const TEntityRecord& dimension) override {
    calls.push_back("link dim");
    TEntityRecord link;
    InitEntityRecord(link, TEntityType::wallDimLink);
    if (!LayerName(dimension.layer, link.LyrNm)) return;
    link.Index = dimension.index;
    if (AddWallItem(link, wall)) UpdateEntity(wall);
  }
  bool FindJunctionPartner(const TEntityRecord& junction, TEntityRecord& partner, TEntityRecord& back) override {
    calls.push_back("partner");
    TEntityRecord own;
    char ownName[kLayerNameLength];
    if (!ReadEntity(own, junction.ownerWall) || !LayerName(own.layer, ownName)) return false;
    if (!Find(partner, junction.LyrNm, junction.Index, TEntityType::wall)) return false;
    bool found = false;
    ForEachWallItem(partner, [&](const TEntityRecord& item) {
      if (item.type != TEntityType::walljunc || item.Index != own.index ||
          std::string(item.LyrNm, kLayerNameLength) != std::string(ownName, kLayerNameLength)) {
        return true;
      }
      back = item;
      found = true;
      return false;
    });
    return found;
  }
  bool FindJunctionBack(const TEntityRecord&, const TEntityRecord&, TEntityRecord&, TEntityRecord&) override {
    calls.push_back("partner back");
    return false;
  }
  void SetJunctionPartnerKey(TEntityRecord& junction, TEntityRecord& wall) override {
    calls.push_back("key");
    if (LayerName(wall.layer, junction.LyrNm)) junction.Index = wall.index;
  }
  // Journals the wall when asked, as the upkeep does before it changes one.
  void UpdateWallJunctions(TEntityRecord& wall, std::int16_t level, std::int16_t journal, std::int16_t) override {
    calls.push_back("wall junctions " + std::to_string(wall.index) + " " + std::to_string(level));
    if (journal != 0) JournalEntityBeforeChange(wall);
  }
  bool RelinkMirroredWall(TEntityRecord& wall) override {
    calls.push_back("relink " + std::to_string(wall.index));
    return true;
  }
  void UpdateAllWallJunctions(std::int16_t set) override { calls.push_back("junctions " + std::to_string(set)); }
  bool JoinWallsAtCorner(TEntityRecord& a, TEntityRecord& b, const TVec3&, std::int16_t, std::int16_t) override {
    calls.push_back("join " + std::to_string(a.index) + " " + std::to_string(b.index));
    return joinSucceeds;
  }
  bool joinSucceeds = true;
  void NumberNewWall(TEntityRecord& wall) override {
    calls.push_back("number wall");
    EnsureEntityNumber(wall);
  }
  // Records "stretch wall 3 trial 5 2" (or "write"), the area asked kept in stretchArea; moves
  // nothing and answers stretchAnswers.
  bool StretchWall(TEntityRecord& wall, const TStretchArea& area, const TVec3& vector, bool write) override {
    calls.push_back("stretch wall " + std::to_string(wall.index) + (write ? " write " : " trial ") +
                    std::to_string(static_cast<int>(vector.x)) + " " + std::to_string(static_cast<int>(vector.y)));
    stretchArea = area;
    return stretchAnswers;
  }
  bool stretchAnswers = false;
  TStretchArea stretchArea{};
  // The measures answer the values set below (false while measures is off): "mean length",
  // "volume", "opening area".
  bool WallMeanLength(const TEntityRecord&, float& length) override { return Measure("mean length", meanLength, length); }
  bool WallVolume(const TEntityRecord&, float& volume) override { return Measure("volume", wallVolume, volume); }
  bool OpeningArea(const TEntityRecord&, float& area) override { return Measure("opening area", openingArea, area); }
  bool measures = false;
  float meanLength = 0, wallVolume = 0, openingArea = 0;
  // The outline of a straight wall is its box: the four sides of the body around the axis, as
  // lines counter-clockwise from the back corner on the minimum side. A curved wall has none.
  void BeginWallOutline(const TEntityRecord&, TWallOutlineIterator& iterator) override { iterator = {}; }
  bool NextWallBoxSegment(const TEntityRecord& wall, TWallOutlineIterator& iterator, TEntityRecord& piece) override {
    const TWallAxis& axis = wall.Bound;
    if (wall.type != TEntityType::wall || axis.curved != 0 || iterator.step >= 4) return false;
    const float lo = axis.dis - axis.width / 2, hi = axis.dis + axis.width / 2;
    const TVec3 corners[4] = {{lo, axis.back, 0}, {hi, axis.back, 0}, {hi, axis.front, 0}, {lo, axis.front, 0}};
    InitEntityRecord(piece, TEntityType::line);
    piece.pt1 = AxisLocalToWorld(axis, corners[iterator.step]);
    piece.pt2 = AxisLocalToWorld(axis, corners[(iterator.step + 1) % 4]);
    piece.pt1.z = piece.pt2.z = 0;
    ++iterator.step;
    return true;
  }
  // The full outline of the fake is the box.
  void ForEachWallOutlineSegment(const TEntityRecord& wall, std::uint8_t,
                                 const std::function<bool(const TEntityRecord&)>& visit) override {
    TWallOutlineIterator iterator;
    TEntityRecord piece;
    while (NextWallBoxSegment(wall, iterator, piece) && visit(piece)) {
    }
  }

  static std::string Name(const char (&name)[kLayerNameLength]) {
    std::string text(name, kLayerNameLength);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::vector<std::string> calls;

 private:
  bool Measure(const char* what, float given, float& value) {
    calls.push_back(what);
    value = measures ? given : 0;
    return measures;
  }
  static bool LayerName(TEntityAddress address, char (&name)[kLayerNameLength]) {
    TLayerRecord layer;
    if (!ReadLayer(address, layer)) return false;
    std::copy(layer.name, layer.name + kLayerNameLength, name);
    return true;
  }
  static bool Find(TEntityRecord& record, const char (&name)[kLayerNameLength], std::int32_t number,
                   TEntityType type) {
    TEntityAddress address;
    TLayerRecord layer;
    if (number == 0 || !FindLayerByNameCaseless(std::string_view(name, kLayerNameLength), address) ||
        !ReadLayer(address, layer)) {
      return false;
    }
    TEntityAddress at = layer.first;
    for (int i = 0; i < 1000000 && !IsNilAddress(at); ++i) {
      if (!ReadEntity(record, at)) return false;
      if (record.index == number && (type == TEntityType::none || record.type == type)) return true;
      at = record.next;
    }
    return false;
  }
};

}  // namespace kv::testing
