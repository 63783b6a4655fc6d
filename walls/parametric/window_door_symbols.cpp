/*
 * Runs the design cycle of a window or door symbol and turns an accepted design into symbol files
 * in the work folder. EditWindowDoor3DSymbol looks at the files there and picks the full dialog or
 * the viewer; both alternate a module dialog with the component editor until an answer ends the
 * loop, and loading or starting a definition leads back to that choice. The parameter file carries
 * the state between these steps and is re-read when needed. On acceptance the full dialog hands
 * its window object to GenerateWindowDoorSymbol, which draws the geometry on temporary layers,
 * traces its plan outline and defines the symbols from those layers. The modules must be loaded
 * first, and ModuleSetUp must run before a dialog opens.
 */
#include "walls/parametric/window_door_symbols.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/entity_record.h"
#include "database/records/path_chains.h"
#include "database/regions/contour_trace.h"
#include "database/symbols/symbol_defs.h"
#include "display/pipeline/palette.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "foundation/core/date_time.h"
#include "geometry/tolerance.h"
#include "foundation/files/paths.h"
#include "foundation/ports/seams.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/dialogs/message_box.h"
#include "symbols/library/symbol_define.h"
#include "symbols/library/symbol_files.h"
#include "foundation/modes/prompt_lines.h"
#include "walls/parametric/window_elements.h"
#include "walls/parametric/window_module_bindings.h"
#include "walls/ports/catalogue.h"
#include "walls/ports/links.h"

namespace kv {
namespace {
namespace window_door {

namespace fs = std::filesystem;

constexpr std::int16_t kLoadTitle = Msg(6742);
constexpr std::int16_t kLoadFilter = Msg(6743);
constexpr std::int16_t kGroupsSkipped = Msg(6738);
// The kText numbers go to LoadResourceText, the Msg numbers above to MessageText or
// ShowInfoMessage; the two series are not interchangeable.
constexpr int kTextCaption = 1000;
constexpr int kTextStornoCaption = 3210;
constexpr int kTextStornoQuestion = 3211;
constexpr int kTextNoSymbol = 3212;
constexpr int kTextSymbolName = 3213;
constexpr int kTextHoleName = 3214;
constexpr std::uint8_t kRedrawKey = 117;  // "u": the waiting command redraws
// Upper limit, in drawing coordinates, of how far left of the geometry FindHoleOutline puts its
// probe point.
constexpr double kHoleProbe = 5000;
constexpr std::int16_t kTraceBrokenOff = Msg(3159);
constexpr std::int16_t kTraceNotClosed = Msg(3097);
constexpr std::int16_t kTraceNothingFound = Msg(3028);
constexpr int kLayerNameTries = 100000;
// The folder the construction module is told about; it keeps nothing there.
constexpr const char* kModuleInfoFolder = "C:\\OV\\";

extern "C" std::int32_t WindowCallbackZero() { return 0; }
extern "C" std::int32_t WindowCallbackMinusOne() { return -1; }

// The position in the list decides which callback the module reaches: the third answers -1, the
// other four 0.
winmod::TWindowCallbacks5 Callbacks5() {
  return {{&WindowCallbackZero, &WindowCallbackZero, &WindowCallbackMinusOne, &WindowCallbackZero,
           &WindowCallbackZero}};
}
// Slots 5 and 6, counted from 0, answer 0 and the other seven -1. Both dialog functions pass this
// table by address, so it has to outlive their loops.
winmod::TWindowCallbacks9 Callbacks9() {
  winmod::TWindowCallbacks9 c{};
  for (int i = 0; i < 9; ++i) c.fn[i] = (i == 5 || i == 6) ? &WindowCallbackZero : &WindowCallbackMinusOne;
  return c;
}

// ---- The callbacks the dialogs call -----------------------------------------------------------

extern "C" const char* WindowFormatLength(double value) {
  // The module gets a bare pointer, so the text lives in a static: it stays valid until the next
  // call, which overwrites it, and the caller must not free it.
  static std::string text;
  // The unit symbol switch is shared state. It is turned off for this one formatting and put back
  // to its earlier value, not simply to on.
  const bool off = UnitSymbolsOff();
  SetUnitSymbolsOff(true);
  TShortString s;
  FormatLength(s, static_cast<float>(value));
  SetUnitSymbolsOff(off);
  text = platform::OemToUtf8(s.View());
  return text.c_str();
}

// Returns 1 with the length in value, else 0. The text is first tried as an expression; one that
// evaluates as a plain entry is parsed again as a length with its units.
extern "C" std::uint8_t WindowParseLength(const char* text, double* value) {
  if (text == nullptr || value == nullptr) return 0;
  const std::string oem = platform::Utf8ToOem(text);
  // The expression is cut to what a short string holds, while the ParseLength call further down
  // gets the whole text.
  TShortString expression(std::string_view(oem).substr(0, kShortStringMax));
  double v = 0;
  bool isExpression = false;
  if (EvaluateInputExpression(expression, 0, v, isExpression) != 0) {
    *value = 0;
    return 0;
  }
  // An expression yields a bare number, which is scaled by what "1" means as a length. If "1"
  // parses to 0.1, an expression worth 6 becomes 0.6; if "1" does not parse, the factor is 1.
  if (isExpression) {
    double one = 0;
    if (!ParseLength("1", one)) one = 1;
    *value = v * one;
    return std::isfinite(*value) ? 1 : 0;
  }
  double x = 0;
  // Text that is no finite length leaves value as it was, unlike a failed evaluation, which sets
  // it to 0.
  if (!ParseLength(oem, x) || !std::isfinite(x)) return 0;
  *value = x;
  return 1;
}

extern "C" std::int32_t WindowBuildScene(std::uint32_t* handle, double* width, double* height, double* depth) {
  std::uint32_t h = 0;
  double w = 0, ht = 0, d = 0;
  // A failed build leaves the outputs untouched. On success each result is stored if the caller
  // gave a pointer for it, so null means the value is not wanted.
  if (!LayerScenePort().BuildCurrentLayerVisObject(h, w, ht, d)) return 0;
  if (handle) *handle = h;
  if (width) *width = w;
  if (height) *height = ht;
  if (depth) *depth = d;
  return 1;
}

// The file dialogs pass this text through OemToUtf8, whereas ShowSkipped hands it to the status
// line as it is.
std::string MessageText(std::int16_t n) {
  TShortString s;
  AssignMessageText(s, kShortStringMax, n);
  return std::string(s.View());
}

// Lasts as long as the process and is shared by all edits. It is empty until LoadSymbolDefinition
// first fills it.
std::string& LastLoadFolder() {
  static std::string folder;
  return folder;
}

std::string SystemFolder(std::string_view slot) {
  std::string path;
  // A non-zero answer means the slot did not resolve; the plain system form of the slot then
  // serves as the folder.
  if (platform::ResolvePath(slot, path) != 0) path = platform::SystemForm(slot);
  return path;
}

// Hands the module the name the user picks and copies no file, unlike LoadSymbolDefinition. The
// answer is 1 with a name, else 0.
extern "C" std::int32_t WindowChooseSymbolFile(char* name, std::int32_t size) {
  if (name == nullptr || size <= 0) return 0;
  // Emptied before the dialog runs, so a cancel or a name that is too long leaves an empty string
  // in the buffer.
  name[0] = 0;
  platform::TFileDialogRequest request;
  request.kind = platform::TFileDialogKind::open;
  request.title = platform::OemToUtf8(MessageText(kLoadTitle));
  request.defaultExtension = "SM6";
  request.filter = platform::OemToUtf8(MessageText(kLoadFilter)) + "|*.SM6;*.PAR";
  request.initialFolder = SystemFolder(PathPort().PathSlot(22));
  request.options = platform::kFileDialogFileMustExist;
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(request);
  // The terminating zero has to fit too: a size of 260 takes names of up to 259 bytes. A longer
  // name is refused rather than cut, since a cut path would name another file.
  if (!answer.accepted || answer.fileName.size() + 1 > std::size_t(size)) return 0;
  std::memcpy(name, answer.fileName.c_str(), answer.fileName.size() + 1);
  return 1;
}

winmod::TWindowModuleCallbacks Functions() {
  return {&WindowFormatLength, &WindowParseLength, &WindowBuildScene, &WindowChooseSymbolFile};
}

// Fills a fixed field of a module structure: the rest is zeroed and longer text is cut to size - 1
// bytes, so it ends in a zero. size must be at least 1, because size - 1 is unsigned.
void PutText(char* to, std::size_t size, const std::string& text) {
  std::memset(to, 0, size);
  std::memcpy(to, text.data(), std::min(text.size(), size - 1));
}

// Unit systems without a case here, such as 1 and 6, get an empty suffix.
const char* UnitSuffix(int system) {
  switch (system) {
    case 0:
    case 2: return "\"";
    case 3: return "m";
    case 4: return "'";
    case 5: return "cm";
    case 7: return "mm";
    default: return "";
  }
}

winmod::TWindowModuleEnv MakeEnv(const std::string& workFolder) {
  winmod::TWindowModuleEnv env;
  // Zeroes the whole structure, padding included, so that the module finds no stray bytes in parts
  // that are not set below.
  std::memset(&env, 0, sizeof env);
  const std::string home = HomeDirectory();
  PutText(env.homeFolder, sizeof env.homeFolder, home);
  PutText(env.workFolder, sizeof env.workFolder, workFolder);
  // The parts are simply joined, so the home folder has to end in a separator.
  PutText(env.helpFile, sizeof env.helpFile, home + "LAN/BTE.HLP");
  env.millimetresPerUnit = winmod::kMillimetresPerUnit;
  env.unitSystem = DrawingSettings().LengthUnitSystem();
  PutText(env.unitSuffix, sizeof env.unitSuffix, UnitSuffix(env.unitSystem));
  return env;
}

winmod::TModuleColourTable MakeColourTable() {
  winmod::TModuleColourTable table;
  std::memset(&table, 0, sizeof table);
  for (int n = 0; n < 256; ++n) {
    winmod::TModuleColour& c = table.colours[n];
    std::string name = std::to_string(n);
    // Colours 1 to 15 have names of their own; the others, 0 included, are shown by their number.
    if (n >= 1 && n <= 15) {
      TShortString text;
      GetColourNameText(n, true, text);
      name = platform::OemToUtf8(text.View());
    }
    PutText(c.name, sizeof c.name, name);
    // Multiplying by 257 stretches 0..255 over the full 16-bit range: 0 stays 0 and 255 becomes
    // 65535. A factor of 256 would stop at 65280.
    c.red = std::uint16_t(GetPaletteRed(n) * 257);
    c.green = std::uint16_t(GetPaletteGreen(n) * 257);
    c.blue = std::uint16_t(GetPaletteBlue(n) * 257);
  }
  return table;
}

// Both dialog functions run this before they open a dialog. The three numbers FensterHoleInfos
// returns are needed for the call but not used.
void ModuleSetUp() {
  TOvDlg& dlg = WindowDialogModule();
  TOvAusb& ausb = WindowConstructionModule();
  TDllCase::CallEntry(dlg.DialogSetzeMassEinheit, 2);
  const winmod::TWindowCallbacks5 callbacks = Callbacks5();
  std::int32_t a = 0, b = 0, c = 0;
  TDllCase::CallEntry(ausb.FensterHoleInfos, &callbacks, kModuleInfoFolder, &a, &b, &c);
}

// The cancel question: true when the user confirms the cancel.
bool ConfirmCancel() {
  // No is the default button, so a stray Enter keeps the design.
  const int answer = MessageBoxPort().ShowMessageBox(LoadResourceText(kTextStornoQuestion),
                                                     LoadResourceText(kTextStornoCaption),
                                                     platform::kMbYesNo | platform::kMbIconQuestion |
                                                         platform::kMbDefButton2);
  return answer != platform::kIdNo;
}

// The 2D component editor's step: absent, it counts as accepted.
int RunEditorStep(const std::string& workFolder, int kind) {
  TComponentEditorPort& editor = ComponentEditorPort();
  if (!editor.ComponentEditorPresent()) return 1;
  // The answer steers both dialog loops: 1 finishes, 2 goes back to the dialog, 0 ends the cycle
  // as cancelled, and other values run the editor again.
  return editor.RunComponentEditor(kind, workFolder);
}

bool FileExists(const std::string& path) {
  std::error_code error;
  // With the error code overload a path that can't be examined counts as no file instead of
  // throwing.
  return fs::is_regular_file(path, error);
}

platform::TIniFile LoadPar(const std::string& workFolder) {
  platform::TIniFile ini;
  // Loaded afresh on each call, because the dialogs and the editor may have changed the file since
  // the last step.
  ini.Load(WindowParameterFile(workFolder));
  return ini;
}

// ---- Generation -------------------------------------------------------------------------------

struct TColours {
  // These defaults match the fallbacks in ReadColours. element and type decide in
  // GenerateWindowDoorSymbol whether one plain slab replaces the detailed geometry, and thick is
  // the measure that slab's height comes from.
  std::int16_t frame = 7, glass = 13, panel = 9;
  int element = 1, type = 0;
  double thick = 5;
};

int IniInt(const platform::TIniFile& ini, std::string_view section, std::string_view key, int fallback) {
  std::string v;
  if (!ini.ReadValue(section, key, v)) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  // Leading digits are enough: "12 mm" gives 12. A value that starts with no number, or is empty,
  // gives the fallback.
  return end == v.c_str() ? fallback : int(n);
}

// Checks the range before narrowing, so that a number such as 65543 does not wrap round to colour
// 7.
std::int16_t ColourNumber(int n, std::int16_t fallback) { return n >= 0 && n <= 255 ? std::int16_t(n) : fallback; }

TColours ReadColours(const std::string& workFolder) {
  const platform::TIniFile ini = LoadPar(workFolder);
  TColours c;
  c.frame = ColourNumber(IniInt(ini, "Colors", "Frame", 7), 7);
  c.glass = ColourNumber(IniInt(ini, "Colors", "Glas", 13), 13);
  c.panel = ColourNumber(IniInt(ini, "Colors", "Panel", 9), 9);
  c.element = IniInt(ini, "Basics", "Element", 1);
  c.type = IniInt(ini, "Basics", "Type", 0);
  // Element 2 has one material for its whole filling, so glass and panel get the same colour. With
  // the defaults 13 and 9, a non-zero Material makes both 9, and 0 makes both 13.
  if (c.element == 2) {
    if (IniInt(ini, "Colors", "Material", 0) != 0) {
      c.glass = c.panel;
    } else {
      c.panel = c.glass;
    }
  }
  // The measure may be written with a decimal comma: "4,5" is turned into "4.5" before it is read.
  // Text without a number, or an infinite one, gives 5.
  std::string thick = ini.ReadString("Measures", "Thick", "5");
  for (char& ch : thick)
    if (ch == ',') ch = '.';
  char* end = nullptr;
  const double t = std::strtod(thick.c_str(), &end);
  c.thick = end != thick.c_str() && std::isfinite(t) ? t : 5;
  return c;
}

// Materials other than glass and the two panel kinds take the frame colour, unknown numbers
// included.
std::int16_t MaterialColour(const TColours& c, std::int32_t material) {
  if (material == winmod::kMaterialGlass) return c.glass;
  if (material == winmod::kMaterialPanel || material == winmod::kMaterialPanel2) return c.panel;
  return c.frame;
}

TVec3 Single(const double* p) { return MakeVec(float(p[0]), float(p[1]), float(p[2])); }

// Takes the current style with the colour replaced and puts the entity on the given layer,
// whatever layer is current.
bool AddStyled(TEntityRecord& e, std::int16_t colour, TEntityAddress layer) {
  TEntityStyle style = CurrentEntityStyle();
  style.color = colour;
  return AddEntity(e, style, layer);
}

// Draws one group as a single slab if it is a prism, otherwise as a closed shell of polygons. Each
// pair joins a point b of one face to its counterpart a on the other. The group needs at least one
// pair and no more than a record's poly array holds.
void AddGroupEntities(const TWindowGroup& g, bool prism, std::int16_t colour, TEntityAddress layer) {
  const int n = int(g.pairs.size());
  if (prism) {
    TEntityRecord slab;
    InitEntityRecord(slab, TEntityType::slab3d);
    slab.npnts = std::int16_t(n);
    slab.slab = true;
    // thick is a point, not an offset: the far end of the edge that rises from the first base
    // vertex. The whole slab follows that one edge, which is why a group that is no prism can't be
    // drawn this way.
    slab.thick = Single(g.pairs[0].a);
    for (int i = 0; i < n; ++i) {
      slab.poly[i] = Single(g.pairs[i].b);
      slab.isln[i] = true;
    }
    AddStyled(slab, colour, layer);
    return;
  }
  const auto polygon = [&](const std::vector<TVec3>& points) {
    TEntityRecord p;
    InitEntityRecord(p, TEntityType::polygon);
    p.npnts = std::int16_t(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      p.poly[i] = points[i];
      p.isln[i] = true;
    }
    AddStyled(p, colour, layer);
  };
  std::vector<TVec3> b, a;
  for (const TWindowPointPair& pair : g.pairs) {
    b.push_back(Single(pair.b));
    a.push_back(Single(pair.a));
  }
  // The shell is made of both faces and one four-sided polygon for each edge, so a group of 6
  // pairs gives 8 polygons.
  polygon(b);
  polygon(a);
  for (int i = 0; i < n; ++i) {
    // Wraps round to close the ring: with 4 pairs the last side joins vertex 3 to vertex 0.
    const int j = (i + 1) % n;
    polygon({b[i], b[j], a[j], a[i]});
  }
}

// A layer appended to the drawing with the current layer's properties, named by the time counter
// counted on until no layer has the name: it is never one of the user's layers.
class TTemporaryLayer {
 public:
  // The address stays nil until the layer has been appended. A failure on the way therefore leaves
  // Made() false and the destructor with nothing to do.
  TTemporaryLayer() {
    TLayerRecord current;
    if (!ReadCurrentLayer(current)) return;
    TLayerRecord layer;
    if (!CreateLayerRecord(layer)) return;
    CopyLayerProperties(layer, current.addr);
    std::int64_t ticks = GetTimeTicks();
    char name[kLayerNameSize + 1] = {};
    for (int tries = 0; tries < kLayerNameTries; ++tries, ++ticks) {
      // The remainder keeps the number within 8 digits and the format pads it with blanks: a tick
      // count of 100000042 gives "42" and six blanks.
      std::snprintf(name, sizeof name, "%-8lld", static_cast<long long>(ticks % 100000000));
      TEntityAddress found;
      if (!FindLayerByName(std::string_view(name, kLayerNameSize), found)) break;
    }
    std::memcpy(layer.name, name, kLayerNameSize);
    // Set after the properties were copied, so that the layer is visible whatever the current
    // layer's state is.
    layer.Visible = true;
    if (!WriteLayer(layer) || !AppendLayer(layer)) {
      // The record was created but did not join the drawing, so it has to be released here.
      FreeLayerRecord(layer);
      return;
    }
    address_ = layer.addr;
  }
  // The entities go first, then the layer that holds them. A symbol has to be defined and written
  // while the object is still in scope.
  ~TTemporaryLayer() {
    if (IsNilAddress(address_)) return;
    DeleteAllLayerEntities(address_);
    RemoveLayer(address_);
  }
  TTemporaryLayer(const TTemporaryLayer&) = delete;
  TTemporaryLayer& operator=(const TTemporaryLayer&) = delete;
  bool Made() const { return !IsNilAddress(address_); }
  TEntityAddress Address() const { return address_; }

 private:
  TEntityAddress address_;
};

// Defines the symbol from every entity of the layer about the base point and writes it; with
// version, the definition carries "SYMVERSION".
bool WriteLayerSymbol(TEntityAddress layer, const TVec3& base, const std::string& name, const std::string& file,
                      bool version) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer);
  TDefineSymbolOptions options;
  options.setExtents = true;
  options.replaceAttributes = true;
  // The definition is a by-product of writing the file, so it is kept out of the journal.
  options.journal = false;
  TSymbolDefRecord def;
  if (!DefineSymbolFromEntities(def, filter, base, name, options)) return false;
  // The stored record is read back first, because the attribute is chained to its head and tail.
  // If the attribute can't be added, the symbol is still written, without it.
  if (version && ReadSymbolDef(def, def.addr)) {
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString("SYMVERSION");
    a.Int = 1;
    if (AddAttribute(a, def.attrHead, def.attrTail)) WriteSymbolDef(def);
  }
  // Read once more so that the file is written from the definition as it is stored now, with the
  // attribute when there is one.
  if (!ReadSymbolDef(def, def.addr)) return false;
  return WriteSymbolFile(def, file) == kSymbolFileWritten;
}

// Snaps in double precision and narrows afterwards. Base points and outline vertices both pass
// through here, so equal places get equal coordinates.
TVec3 SnapSingle(double x, double y, double z) {
  return MakeVec(float(SnapWindowCoordinate(x)), float(SnapWindowCoordinate(y)), float(SnapWindowCoordinate(z)));
}

// The plan edges of the groups as lines on the layer: both faces and the edges between them. A
// slab traced by its base polygon alone would show an upright face as a stroke without area.
void AddPlanEdges(const std::vector<TWindowGroup>& groups, TEntityAddress layer) {
  // Each edge once: faces seen edge-on give the same stroke many times, which the trace would
  // take for spikes.
  std::set<std::array<float, 4>> edges;
  const auto line = [&](const double* p, const double* q) {
    std::array<float, 4> e{float(p[0]), float(p[1]), float(q[0]), float(q[1])};
    // Puts the smaller end point first, so that an edge met in both directions is one entry:
    // (5,0)-(0,0) is stored as (0,0)-(5,0).
    if (std::make_pair(e[2], e[3]) < std::make_pair(e[0], e[1])) e = {e[2], e[3], e[0], e[1]};
    // An edge that is upright in space shrinks to a point in plan and is left out. An upright box
    // of 4 pairs offers 12 edges: the 4 uprights vanish, the two faces coincide, and 4 lines
    // remain.
    if (e[0] != e[2] || e[1] != e[3]) edges.insert(e);
  };
  for (const TWindowGroup& g : groups) {
    const std::size_t n = g.pairs.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      line(g.pairs[i].b, g.pairs[j].b);
      line(g.pairs[i].a, g.pairs[j].a);
      line(g.pairs[i].b, g.pairs[i].a);
    }
  }
  for (const std::array<float, 4>& e : edges) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    // Flattened to z = 0, since the trace works on the plan.
    r.pt1 = MakeVec(e[0], e[1], 0);
    r.pt2 = MakeVec(e[2], e[3], 0);
    AddEntity(r, CurrentEntityStyle(), layer);
  }
}

// The outline around the geometry, traced from a point left of it: its vertices (at most 36,
// snapped) with the extents widened by them. The messages of a failed trace are the boundary
// command's.
bool FindHoleOutline(TEntityAddress layer, const TVec3& base, double middleY, std::vector<TVec3>& outline,
                     TWindowExtents& extents) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer);
  // Admits the edge lines of this one layer, so the user's own drawing can't become part of the
  // outline.
  FilterAllowType(filter, static_cast<int>(TEntityType::line));
  // Left of the geometry at half its depth: the base point itself lies on the outline's lowest
  // edge, where a ray along that edge crosses nothing. The trace's rays reach 2000 pixels, so a
  // close zoom brings the point nearer.
  const double distance = std::min(kHoleProbe, 1000.0 * GeometryState().WorldPixelSize);
  const TVec3 probe = MakeVec(float(base.x - distance), float(middleY), base.z);
  TEntityAddress head, tail;
  const std::int16_t result = TraceOuterBoundary(probe, head, tail, filter);
  if (result != kTraceClosed) {
    ShowInfoMessage(result == kTraceBroken ? kTraceBrokenOff : result == kTraceOpen ? kTraceNotClosed : kTraceNothingFound);
    return false;
  }
  WalkPath(DrawingStore(), head, [&](const TPathCursor& v) {
    if (outline.size() >= std::size_t(kMaxPolygonVertices)) return false;
    const TVec3 p = SnapSingle(v.pnt.x, v.pnt.y, v.pnt.z);
    outline.push_back(p);
    // The three limits widened here are the ones the caller builds the hole's base point from.
    extents.minX = std::min(extents.minX, double(p.x));
    extents.minY = std::min(extents.minY, double(p.y));
    extents.maxZ = std::max(extents.maxZ, double(p.z));
    return true;
  });
  // The traced path belongs to this function once it is closed. Its vertices have been copied by
  // now, so it is freed even if there turn out to be too few.
  FreePathChain(DrawingStore(), head, tail);
  // Fewer than three vertices enclose no area, and the caller makes a polygon or slab from them.
  return outline.size() >= 3;
}

void ShowSkipped(int skipped) {
  ShowStatusText(kStatusError, MessageText(kGroupsSkipped) + std::to_string(skipped));
}

}  // namespace window_door
}  // namespace

using namespace window_door;

// The folder name is joined as it stands and must end in "/". Code that checks for the symbol file
// adds ".SM6" itself.
std::string WindowSymbolPath(const std::string& workFolder) { return workFolder + "SYM_3D"; }
std::string WindowHolePath(const std::string& workFolder) { return workFolder + "SYM_LOCH"; }
std::string WindowParameterFile(const std::string& workFolder) { return workFolder + "SYM_3D.PAR"; }

// RunSymbolViewer erases this section, so a definition edited there counts as one without full
// parameters afterwards.
bool HasModuleParameters(const std::string& workFolder) {
  return LoadPar(workFolder).SectionExists("mb-Params");
}

void ResetParameterFile(const std::string& workFolder) {
  platform::TIniFile ini = LoadPar(workFolder);
  ini.EraseSection("mb-Params");
  ini.EraseSection("Colors");
  ini.EraseSection("Measures");
  // Removes single keys here, because other entries of "Basics" have to survive the reset.
  for (const char* key : {"Version", "Element", "Elementname", "Type", "Typename"}) ini.DeleteKey("Basics", key);
  ini.Save();
}

bool LoadSymbolDefinition(const std::string& workFolder) {
  platform::TFileDialogRequest request;
  request.kind = platform::TFileDialogKind::save;
  request.title = platform::OemToUtf8(MessageText(kLoadTitle));
  request.defaultExtension = "SM6";
  request.filter = platform::OemToUtf8(MessageText(kLoadFilter)) + "|*.SM6;*.PAR";
  // The first call starts in the symbols folder; later ones start where the user last chose a
  // file.
  if (LastLoadFolder().empty()) LastLoadFolder() = SystemFolder(PathPort().PathSlot(kPathSlotSymbols));
  request.initialFolder = LastLoadFolder();
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(request);
  if (!answer.accepted || answer.fileName.empty()) return false;
  const fs::path chosen(answer.fileName);
  LastLoadFolder() = chosen.parent_path().string();
  std::error_code error;
  const std::string symbol = WindowSymbolPath(workFolder) + ".SM6";
  // The old symbol goes first. If the chosen definition has no .SM6, the folder is then left
  // without a symbol, and EditWindowDoor3DSymbol opens the full dialog.
  fs::remove(symbol, error);
  // Both files are found by the stem, so choosing door.PAR brings in door.SM6 as well, and the
  // other way round.
  const fs::path stem = chosen.parent_path() / chosen.stem();
  // Both spellings are tried for file systems that tell upper from lower case; the first that
  // exists is taken.
  for (const char* ext : {".SM6", ".sm6"}) {
    const fs::path from = stem.string() + ext;
    if (fs::is_regular_file(from, error)) {
      fs::copy_file(from, symbol, fs::copy_options::overwrite_existing, error);
      break;
    }
  }
  for (const char* ext : {".PAR", ".par"}) {
    const fs::path from = stem.string() + ext;
    if (fs::is_regular_file(from, error)) {
      fs::copy_file(from, WindowParameterFile(workFolder), fs::copy_options::overwrite_existing, error);
      break;
    }
  }
  // True says that a name was chosen, not which files were copied. The edit loop looks at the
  // folder again to decide how to go on.
  return true;
}

int RunWindowDoorDialog(const std::string& workFolder, int kind) {
  TOvDlg& dlg = WindowDialogModule();
  TOvAusb& ausb = WindowConstructionModule();
  BeginWaitCursor();
  ModuleSetUp();
  EndWaitCursor();
  winmod::THandle handle = 0;
  // Handed to the module when the window object is made. It lives until this function returns,
  // which covers the dialogs and the generation that use the handle.
  std::vector<std::uint8_t> work(winmod::kWindowWorkBufferSize);
  if (TDllCase::CallEntry(ausb.FensterErzeuge, 0, 2, &handle, 0.32f, 2.5f, static_cast<void*>(work.data())) == 0)
    return 0;
  const winmod::TWindowCallbacks9 callbacks = Callbacks9();
  const winmod::TWindowModuleEnv env = MakeEnv(workFolder);
  const winmod::TWindowModuleCallbacks functions = Functions();
  const winmod::TModuleColourTable colours = MakeColourTable();
  bool inDialog = true, done = false;
  int result = -1;
  // An answer of 1 or 2 moves on from the dialog to the editor, which may send control back with 2
  // or finish with 1. Answer 3 leaves the loop, so that the caller can judge the newly loaded
  // files.
  do {
    if (inDialog) {
      // Any kind other than kDoorSymbol opens the window dialog.
      result = TDllCase::CallEntry(kind == kDoorSymbol ? dlg.KV_TuerDialog : dlg.KV_FensterDialog, 0,
                                   std::uintptr_t(0), &handle, &callbacks, &env, &functions, &colours);
      if (result == 1 || result == 2) inDialog = false;
      // If no file was chosen, -1 keeps the loop going and the dialog opens again.
      if (result == 3 && !LoadSymbolDefinition(workFolder)) result = -1;
    }
    if (result == 0 && !ConfirmCancel()) result = 1;  // back to the dialog
    // A refused cancel has set result to 1 but left inDialog true, so it skips the editor and
    // shows the dialog again.
    if (!inDialog && result != 0) {
      result = RunEditorStep(workFolder, kind);
      if (result == 2) inDialog = true;
      if (result == 1) done = true;
    }
  } while (!done && result != 0 && result != 3);
  // result can be 1 here only through the editor's acceptance, because a refused cancel does not
  // end the loop. The handle is still valid at this point.
  if (result == 1) GenerateWindowDoorSymbol(handle, workFolder);
  return result;
}

int RunSymbolViewer(const std::string& workFolder, int kind) {
  TOvDlg& dlg = WindowDialogModule();
  BeginWaitCursor();
  ModuleSetUp();
  EndWaitCursor();
  const winmod::TWindowCallbacks9 callbacks = Callbacks9();
  const winmod::TWindowModuleEnv env = MakeEnv(workFolder);
  const winmod::TWindowModuleCallbacks functions = Functions();
  bool inViewer = true, done = false;
  int result = -1;
  for (;;) {
    {
      // The module's full parameters would not describe a symbol handled in the viewer, so they
      // are dropped on each round. After answer 3 the loop ends before the next round, and a
      // loaded definition keeps its own.
      platform::TIniFile ini = LoadPar(workFolder);
      if (ini.EraseSection("mb-Params")) ini.Save();
    }
    if (inViewer) {
      result = TDllCase::CallEntry(dlg.KV_ViewerDialog, 0, std::uintptr_t(0), &callbacks, &env, &functions);
      if (result == 1 || result == 2) inViewer = false;
      if (result == 3 && !LoadSymbolDefinition(workFolder)) result = -1;
      // Clears the old definition's parameters. The answer 4 then ends the loop and makes
      // EditWindowDoor3DSymbol open the full dialog.
      if (result == 4) ResetParameterFile(workFolder);
    }
    if (result == 0 && !ConfirmCancel()) result = 1;
    if (!inViewer && result != 0) {
      result = RunEditorStep(workFolder, kind);
      if (result == 2) inViewer = true;
      if (result == 1) done = true;
    }
    // A refused cancel leaves result at 1 with done false, so it does not end the loop and the
    // viewer returns.
    if (done || result == 0 || result == 3 || result == 4) break;
  }
  return result;
}

// Reads the module's elements, draws them, and writes the outline symbol and then the 3D symbol.
// The result speaks for the 3D symbol alone.
bool GenerateWindowDoorSymbol(winmod::THandle handle, const std::string& workFolder) {
  TOvAusb& ausb = WindowConstructionModule();
  float v[7] = {};
  double height = 0;
  // Of the seven values the third is used, as the height for TransformGroup. If the call fails or
  // the number is not finite, the height stays 0.
  if (TDllCase::CallEntry(ausb.FensterKonstHoleWerte, 0, handle, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) != 0 &&
      std::isfinite(v[2]))
    height = v[2];
  TWindowExtents extents;
  winmod::TPolyElementList list{};
  if (TDllCase::CallEntry(ausb.FensterGetPolyElemente, 0, handle, &list) == 0) return false;
  const auto* block = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(list.block));
  TWindowElements elements = ReadWindowElements(block, list.blockSize, list);
  if (elements.skipped > 0) ShowSkipped(elements.skipped);
  bool written = false;
  {
    // The block around this layer ends before the redraw key is sent, so the temporary entities
    // are gone by the time the waiting command redraws.
    TTemporaryLayer layer;
    if (layer.Made()) {
      const TColours colours = ReadColours(workFolder);
      for (TWindowGroup& group : elements.groups) {
        bool prism = IsPrismGroup(group);
        // A group of four pairs that is no prism as it stands may become one when its points are
        // reordered; it is then drawn as one slab instead of six polygons.
        if (!prism && group.pairs.size() == 4) prism = ReorderBoxGroup(group);
        // Must come before drawing and before the base point is taken: the extents are complete
        // only after the last group, and the plan edges further down use the transformed points.
        TransformGroup(group, height, extents);
        AddGroupEntities(group, prism, MaterialColour(colours, group.material), layer.Address());
      }
      const TVec3 base = SnapSingle(float(extents.minX), float(extents.minY), float(extents.maxZ));
      std::vector<TVec3> outline;
      // A copy, so that widening by the outline moves the hole's base point but not that of the
      // detailed symbol.
      TWindowExtents holeExtents = extents;
      bool haveOutline = false;
      if (!elements.groups.empty()) {
        TTemporaryLayer plan;
        if (plan.Made()) {
          AddPlanEdges(elements.groups, plan.Address());
          // The extents are read here only for their lower y, so the upper one is gathered from
          // both faces. Depths from 0 to 20 put the probe at y = 10.
          double maxY = -1e120;
          for (const TWindowGroup& g : elements.groups)
            for (const TWindowPointPair& p : g.pairs) maxY = std::max({maxY, p.a[1], p.b[1]});
          haveOutline = FindHoleOutline(plan.Address(), base, (extents.minY + maxY) / 2, outline, holeExtents);
        }
      }
      const TVec3 holeBase = SnapSingle(float(holeExtents.minX), float(holeExtents.minY), float(holeExtents.maxZ));
      if (haveOutline) {
        TTemporaryLayer second;
        if (second.Made()) {
          TEntityRecord p;
          InitEntityRecord(p, TEntityType::polygon);
          p.npnts = std::int16_t(outline.size());
          for (std::size_t i = 0; i < outline.size(); ++i) {
            p.poly[i] = outline[i];
            p.isln[i] = true;
          }
          if (AddEntity(p, CurrentEntityStyle(), second.Address()))
            WriteLayerSymbol(second.Address(), holeBase, LoadResourceText(kTextHoleName), WindowHolePath(workFolder),
                             false);
        }
      }
      // For element 2 with types 9 to 11 a single slab over the traced outline stands for the
      // geometry. Without an outline no 3D symbol is written and the result is false.
      const bool plainSlab = colours.element == 2 && colours.type >= 9 && colours.type <= 11;
      if (plainSlab) {
        if (haveOutline) {
          TTemporaryLayer second;
          if (second.Made()) {
            TEntityRecord slab;
            InitEntityRecord(slab, TEntityType::slab3d);
            slab.npnts = std::int16_t(outline.size());
            slab.slab = true;
            for (std::size_t i = 0; i < outline.size(); ++i) {
              slab.poly[i] = outline[i];
              slab.isln[i] = true;
            }
            const double t = colours.thick / winmod::kMillimetresPerUnit * 10;
            // The slab's top point lies straight above its first vertex: with that vertex at (0,
            // 0, 0) and t = 0.5 it is (0, 0, 0.5).
            slab.thick = MakeVec(outline[0].x, outline[0].y, float(outline[0].z + t));
            if (AddStyled(slab, colours.frame, second.Address()))
              written = WriteLayerSymbol(second.Address(), holeBase, LoadResourceText(kTextSymbolName),
                                         WindowSymbolPath(workFolder), true);
          }
        }
      } else {
        written = WriteLayerSymbol(layer.Address(), base, LoadResourceText(kTextSymbolName),
                                   WindowSymbolPath(workFolder), true);
      }
    }
  }
  if (TEventLayer* events = EventLayer(); events != nullptr && events->gate != nullptr)
    events->gate->PushChar(kRedrawKey);
  // The list belongs to the module and is given back after its last use here.
  TDllCase::CallEntry(ausb.FreePolyElemente, &list);
  return written;
}

// Repeats until an edit is accepted (1) or cancelled (0). Other answers lead to a fresh look at
// the work folder, because the files may have changed.
int EditWindowDoor3DSymbol(int kind, const std::string& workFolder) {
  BeginWaitCursor();
  if (!LoadWindowModules()) {
    EndWaitCursor();
    return 0;
  }
  std::error_code error;
  fs::create_directories(workFolder, error);
  const std::string symbol = WindowSymbolPath(workFolder);
  int result = -1;
  while (result != 0 && result != 1) {
    if (FileExists(symbol + ".SM6")) {
      // The full dialog needs a symbol with a version and the module's parameters, or the viewer's
      // request for a new definition. Any other existing symbol goes to the viewer.
      const bool full = result == 4 || (ReadSymbolFileVersion(symbol) > 0 && HasModuleParameters(workFolder));
      if (!full) {
        result = RunSymbolViewer(workFolder, kind);
        continue;
      }
    } else {
      MessageBoxPort().ShowMessageBox(LoadResourceText(kTextNoSymbol), LoadResourceText(kTextCaption),
                                      platform::kMbOk | platform::kMbIconInformation);
      // Full parameters without a symbol file are kept as the starting point; without them,
      // leftover colours and measures are cleared too.
      if (!HasModuleParameters(workFolder)) ResetParameterFile(workFolder);
    }
    result = RunWindowDoorDialog(workFolder, kind);
  }
  EndWaitCursor();
  return result;
}

}  // namespace kv
