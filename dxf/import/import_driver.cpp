#include "dxf/import/import_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "annotation/fonts/vector_fonts.h"
#include "annotation/styles/font_lists.h"
#include "database/access/extents.h"
#include "database/drawing/dxf_import_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "database/undo/entity_journal.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/redraw.h"
#include "display/views/zoom_pan.h"
#include "dxf/dialogs/import_assign_form.h"
#include "dxf/dialogs/import_forms.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/hatch_import.h"
#include "dxf/import/polyline_import.h"
#include "dxf/import/reader_dll.h"
#include "dxf/import/text_import.h"
#include "dxf/mapping/import_mapping.h"
#include "dxf/mapping/mapping_file.h"
#include "dxf/mapping/mapping_tables.h"
#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/shell.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/files/ini_file.h"
#include "foundation/text/text_builders.h"
#include "symbols/hatch/hatch_pattern_file.h"

namespace kv {

namespace {

constexpr std::int16_t kReadingPrefix = Msg(1909), kReadingSuffix = Msg(957);
constexpr std::int16_t kNoImportExtents = Msg(294);
constexpr std::int16_t kReadingLayers = Msg(875), kStartingImport = Msg(876), kReadingEntities = Msg(877);
constexpr std::uint32_t kMaxLayerNodes = 100000;
constexpr std::int64_t kProgressInterval = 100;  // milliseconds

// The import's reports (ReportDxfImport) in pieces, the numbers and names put between them.
constexpr std::int16_t kFileLayersPrefix = Msg(7481), kFileLayersMiddle = Msg(7482), kFileLayersSuffix = Msg(7483);
constexpr std::int16_t kRefusedLayerPrefix = Msg(7484), kRefusedLayerMiddle = Msg(7485),
                       kRefusedLayerSuffix = Msg(7486);
constexpr std::int16_t kNothingUsable = Msg(7487), kEntitiesTaken = Msg(7488);

struct TImportedDxfLayer {
  std::string fileName;
  TEntityAddress layer;
  bool group = false;
  // A layer made only when its first entity comes (the file holds more layers than the drawing
  // has room for): the file's colour and switch until then; refused once the drawing is full.
  bool pending = false;
  bool refused = false;
  std::int16_t fileColour = 0;
  bool on = true;
};

struct TImportDriverState {
  TImportAssignmentViewMaker viewMaker;
  TDxfImportLists lists;
  TDxfImportProgress progress;
  std::vector<TImportedDxfLayer> layers;
  std::size_t lastFound = 0;
  // DXFIN_ACT_LAYER as read at the start of the running import: every entity asks for it.
  int actLayerDuringImport = -1;
  // DXFIN_ACT_LAYER as the layer step read it: every entity asks, and the value cannot change
  // while the entities are read.
  bool actLayerOnly = false;
  // The current layer when the layers were read: the grid, snap and view values of every layer
  // the import makes.
  TLayerRecord layerTemplate;
  // The file's layers when more were to be made than the drawing has room for; the first refused.
  int fileLayersBeyondRoom = 0;
  std::string firstRefusedLayer;
  // Whether the layer step made or rewrote a layer (an import that brought nothing takes it back).
  bool layersTouched = false;
  bool broughtNothing = false;
  // The reader noted that the file stops short of its end.
  bool fileCut = false;
  // The outcome's reports, told once the caller has closed the step.
  std::vector<std::string> outcome;
  TDxfImportReportSink reportSink;
};

TImportDriverState& DriverState() { return Ctx().State<TImportDriverState>(); }

std::string DriverMessage(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return std::string(text.View());
}

bool ActLayerOnly() {
  const int cached = DriverState().actLayerDuringImport;
  if (cached >= 0) return cached == 1;
  return ReadUserRegistryValue(kDxfRegistrySubkey, kDxfActLayerValue, "") == "TRUE";
}

// Holds the registry's answer for the length of one import.
struct TActLayerForImport {
  TActLayerForImport() {
    DriverState().actLayerDuringImport = -1;
    DriverState().actLayerDuringImport = ActLayerOnly() ? 1 : 0;
  }
  ~TActLayerForImport() { DriverState().actLayerDuringImport = -1; }
};

std::string TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// A name field of the module's records: zero-terminated within its size, CP1250.
std::string RecordName(const char* field, std::size_t size) {
  return AnsiToOemText(std::string_view(field, strnlen(field, size)));
}

// The same into name, whose room is used again: a plain ASCII name, the common one, is copied.
void ReadRecordName(const char* field, std::size_t size, std::string& name) {
  const std::string_view raw(field, strnlen(field, size));
  if (std::any_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    name = AnsiToOemText(raw);
  else
    name.assign(raw);
}

std::string_view TrimmedView(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Walks a list the module lent: every next field counts from the block's start.
template <typename Record, typename Visit>
void WalkModuleList(const Record* head, Visit visit) {
  if (!head) return;
  const auto* base = reinterpret_cast<const std::uint8_t*>(head);
  std::uint32_t offset = 0;
  for (std::uint32_t n = 0; n < kMaxLayerNodes; ++n) {
    Record r;
    std::memcpy(&r, base + offset, sizeof r);
    visit(r);
    if (r.next == 0 || r.next <= offset) break;  // a link back would walk for ever
    offset = r.next;
  }
}

TShortString PrefixedName(std::string_view text) {
  TShortString s;
  AppendText(s, kShortStringMax - 1, text);
  AppendChar(s, kShortStringMax, '\0');
  return s;
}
const std::uint8_t* NameBytes(const TShortString& s) { return reinterpret_cast<const std::uint8_t*>(&s); }

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ShowImportProgress() {
  TDxfImportProgress& p = DxfImportProgress();
  const std::int64_t total = std::max<std::int64_t>(p.total, 1);
  const int percent = static_cast<int>(std::min<std::int64_t>(100, p.read * 100 / total));
  const std::int64_t now = SteadyMs();
  if (percent == p.lastPercent && now - p.lastShownAt < kProgressInterval) return;
  p.lastPercent = percent;
  p.lastShownAt = now;
  StatusPort().SetGaugePercent(percent);
  UpdateDxfProgressForm(p.layer, percent);
  TShortString text;
  AssignMessageText(text, kShortStringMax, kReadingPrefix);
  const double exact = static_cast<double>(p.read) * 100.0 / static_cast<double>(total);
  char number[32];
  std::snprintf(number, sizeof number, "%.2f", std::min(exact, 100.0));
  AppendText(text, kShortStringMax, number);
  AppendMessageText(text, kShortStringMax, kReadingSuffix);
  ShowInputLine(text.View());
}

// The usable value of a mapping section's key (keys without case), empty when there is none.
std::string MappingValueOf(const std::vector<TMappingEntry>& entries, std::string_view key) {
  for (const TMappingEntry& e : entries)
    if (e.key.size() == key.size() &&
        std::equal(e.key.begin(), e.key.end(), key.begin(), [](char a, char b) { return UpCaseChar(a) == UpCaseChar(b); }))
      return e.value;
  return {};
}

// A layer record from the file's layer: name and long name, colour through the colour map, the
// switch, its number, and the grid, snap and view values of the layer the import started on.
void FillImportedLayer(TLayerRecord& layer, const std::string& longName, int fileColour, bool on) {
  const TLayerRecord& templ = DriverState().layerTemplate;
  ShortenLayerName(longName, layer.name);
  const int colour = fileColour >= 1 && fileColour <= kDxfColourCount ? DxfColourMap()[fileColour - 1] : 1;
  layer.color = static_cast<std::int16_t>(colour);
  layer.Visible = on;
  layer.num = static_cast<std::int16_t>(DrawingState().layerCount - 1);
  layer.gridorg = templ.gridorg;
  layer.showdivs = templ.showdivs;
  layer.shw1divs = templ.shw1divs;
  layer.snapdivs = templ.snapdivs;
  layer.snapgrid = templ.snapgrid;
  layer.showdivsOn = templ.showdivsOn;
  layer.shw1divsOn = templ.shw1divsOn;
  layer.angleSteps = templ.angleSteps;
  layer.gridRotation = templ.gridRotation;
}

// Writes a layer the import made, filled, and journals it: the journal knows a layer by its name,
// and Undo of the import takes it away.
void WriteMadeLayer(TLayerRecord& layer, const std::string& longName, int fileColour, bool on) {
  FillImportedLayer(layer, longName, fileColour, on);
  WriteLayer(layer);
  if (longName.size() > kLayerNameSize) SetLayerLongName(layer.addr, longName);
  JournalLayerCreated(layer);
  DriverState().layersTouched = true;
}

// A pending layer made at its first entity; at the drawing's limit it is refused, and it and every
// later one send their entities to the current layer.
void MakePendingLayer(TImportedDxfLayer& node) {
  TImportDriverState& s = DriverState();
  node.pending = false;
  // A layer of the name made meanwhile (the file names it twice, in another case) is used.
  if (FindLayerByName(node.fileName, node.layer)) return;
  TLayerRecord layer;
  const int made = CreateLayer(layer);
  if (made != kCreateLayerOk) {
    if (made != kCreateLayerLimit) MessageBoxPort().ShowMessageBox("Could not add layer", "", kMbOk | kMbIconError);
    node.refused = true;
    if (s.firstRefusedLayer.empty()) s.firstRefusedLayer = node.fileName;
    return;
  }
  WriteMadeLayer(layer, node.fileName, node.fileColour, node.on);
  node.layer = layer.addr;
}

// A font the program can draw: a vector font file of the font folder, or a Windows font file.
bool IsKnownImportFont(std::string_view name) {
  if (name.find('.') != std::string_view::npos) return true;
  std::error_code error;
  return std::filesystem::exists(GetPath(kFontPathSlot) + std::string(name) + DriverMessage(Msg(1325)), error);
}

}  // namespace

void FillDxfAssignmentGrids(TImportAssignmentModel& model) {
  platform::TIniFile ini;
  const std::string named = MappingFileName();
  LoadMappingFile(ini, named.empty() ? DefaultMappingFileName() : named);
  const std::vector<TMappingEntry> defaults = ReadMappingSection(ini, kDefaultsSection);
  const auto defaultOf = [&](std::string_view key, std::string fallback) {
    const std::string v = MappingValueOf(defaults, key);
    return v.empty() ? fallback : v;
  };

  model.lineTypes.clear();
  model.lineTypeChoices = ProgramLineTypeNames();
  const std::vector<TMappingEntry> lineTypeMap = ReadMappingSection(ini, kLineTypeSection);
  dxfin::TDxfLineTypeRecord* types = nullptr;
  if (DxfReader.GetAcadLineTypes(&types) != -1) {
    WalkModuleList(types, [&](const dxfin::TDxfLineTypeRecord& r) {
      const std::string name = TrimBlanks(RecordName(r.name, dxfin::kNameSize));
      std::string chosen = MappingValueOf(lineTypeMap, name);
      if (chosen.empty()) chosen = name;
      const auto& known = model.lineTypeChoices;
      if (std::find(known.begin(), known.end(), chosen) == known.end())
        chosen = defaultOf("LINETYPE", DriverMessage(Msg(135)));
      model.lineTypes.push_back({name, chosen, ""});
    });
    DxfReader.FreeLineTypeMem(types);
  }

  model.fonts.clear();
  const std::vector<TMappingEntry> fontMap = ReadMappingSection(ini, kFontsSection);
  dxfin::TDxfFontRecord* fonts = DxfReader.GetFontList();
  WalkModuleList(fonts, [&](const dxfin::TDxfFontRecord& r) {
    std::string name = RecordName(r.name, dxfin::kTextSize);
    if (name.empty()) name = " ";
    std::string chosen = MappingValueOf(fontMap, name);
    if (chosen.empty()) chosen = name;
    if (!IsKnownImportFont(chosen)) chosen = defaultOf("FONTNAME", "ROMAN");
    model.fonts.push_back({name, chosen, ""});
  });
  if (fonts) DxfReader.FreeFontList(fonts);
  model.fontChoices = ListFonts();

  model.hatches.clear();
  model.hatchChoices.clear();
  dxfin::TDxfHatchRecord* hatches = DxfReader.GetHatchList();
  model.hatchPage = hatches != nullptr;
  if (hatches) {
    if (!LoadHatchNames()) {
      // The pattern file's error is shown as the hatching shows it; the page stays empty.
      model.hatchPage = true;
    } else {
      const std::vector<TMappingEntry> hatchMap = ReadMappingSection(ini, kHatchSection);
      const std::string fallback = defaultOf("HATCH PATTERN", "ANSI31");
      WalkModuleList(hatches, [&](const dxfin::TDxfHatchRecord& r) {
        const std::string name = CleanDxfName(RecordName(r.name, dxfin::kNameSize));
        TDxfHatchValue value;
        if (const std::string v = MappingValueOf(hatchMap, name); !v.empty()) value = SplitHatchValue(v);
        if (!MapDxfHatch(value)) {
          value = SplitHatchValue(fallback);
          if (!MapDxfHatch(value) && !HatchNameTable().empty()) {
            value = TDxfHatchValue{HatchNameTable().front()};
            MapDxfHatch(value);
          }
        }
        model.hatches.push_back({name, value.pattern, value.scale});
      });
      model.hatchChoices = HatchNameTable();
      std::sort(model.hatchChoices.begin(), model.hatchChoices.end());
    }
    DxfReader.FreeHatchList(hatches);
  }
}

namespace {

void FillAssignmentModel(TImportAssignmentModel& model) {
  dxfin::TDxfLayerRecord* layers = nullptr;
  if (DxfReader.GetAcadLayers(&layers) != -1) {
    WalkModuleList(layers, [&](const dxfin::TDxfLayerRecord& r) { model.layersOn.push_back(RecordName(r.name, 34)); });
    DxfReader.FreeLayerMem(layers);
  }
  FillDxfAssignmentGrids(model);
  model.colours.assign(DxfColourMap().begin(), DxfColourMap().end());
}

}  // namespace

TImportAssignmentViewMaker InstallImportAssignmentDialog(TImportAssignmentViewMaker maker) {
  return std::exchange(DriverState().viewMaker, std::move(maker));
}

TDxfImportLists& DxfImportLists() { return DriverState().lists; }
TDxfImportProgress& DxfImportProgress() { return DriverState().progress; }

void FreeDxfImportLists() {
  DriverState().lists = TDxfImportLists{};
  DxfHatchAssignments().clear();
}

void AcceptDxfAssignment(const TImportAssignmentModel& model) {
  TDxfImportLists& lists = DxfImportLists();
  lists = TDxfImportLists{};
  for (const auto& row : model.lineTypes) lists.lineTypes.emplace_back(row.fileName, ImportLineTypeNumber(row.programName));
  for (const auto& row : model.fonts) lists.fonts.emplace_back(row.fileName, row.programName);
  lists.hatches = model.hatches;
  DxfHatchAssignments().clear();
  for (const auto& row : model.hatches)
    DxfHatchAssignments().push_back({row.fileName, row.programName, DxfHatchScaleOf(row.scale)});
  lists.excludedLayers = model.layersOff;
  // The colour grid as the user left it; a colour outside 1..255 shows as 1.
  for (std::size_t n = 0; n < model.colours.size() && n < DxfColourMap().size(); ++n)
    DxfColourMap()[n] = static_cast<std::uint8_t>(model.colours[n] >= 1 && model.colours[n] <= 255 ? model.colours[n] : 1);
  SetDxfLtScale(GetDxfLtScale());
  SetDxfUnitFactor();
  if (DxfReaderLoaded()) DxfReader.SetDxfFactor(DxfUnitFactor());
}

bool ShowDxfAssignmentDialog() {
  TImportAssignmentModel model;
  FillAssignmentModel(model);
  model.unitText = SetDxfUnitFactor().shownUnit;
  if (DriverState().viewMaker) {
    const std::unique_ptr<TImportAssignmentView> view = DriverState().viewMaker();
    if (view && !view->Show(model)) {
      FreeDxfImportLists();
      return false;
    }
  }
  AcceptDxfAssignment(model);
  return true;
}

bool IsDxfLayerIncluded(std::string_view name) {
  const auto& excluded = DxfImportLists().excludedLayers;
  return std::find(excluded.begin(), excluded.end(), name) == excluded.end();
}

TEntityAddress DxfLayerForEntity(std::string_view name) {
  TImportDriverState& s = DriverState();
  const TEntityAddress current = DrawingSettings().CurrentLayer();
  if (s.actLayerOnly || s.layers.empty()) return current;
  const std::string_view key = TrimmedView(name);
  for (std::size_t i = 0; i < s.layers.size(); ++i) {
    const std::size_t at = (s.lastFound + i) % s.layers.size();
    TImportedDxfLayer& node = s.layers[at];
    if (node.fileName == key) {
      s.lastFound = at;
      if (node.pending) MakePendingLayer(node);
      return node.refused ? current : node.layer;
    }
  }
  return current;
}

std::int16_t DxfLineTypeNumber(std::string_view name) {
  for (const auto& [fileName, type] : DxfImportLists().lineTypes)
    if (fileName == name) return type;
  return 1;
}

int ImportDxfLayers() {
  TImportDriverState& s = DriverState();
  s.actLayerOnly = ActLayerOnly();
  if (s.actLayerOnly) return 0;
  dxfin::TDxfLayerRecord* head = nullptr;
  if (DxfReader.GetAcadLayers(&head) == -1) return -1;
  s.layers.clear();
  s.lastFound = 0;
  ReadCurrentLayer(s.layerTemplate);
  // The layers to be made: when the drawing has no room for them all, each is made only when its
  // first entity comes, so that the room goes to layers that hold something.
  int fileLayers = 0, toMake = 0;
  WalkModuleList(head, [&](const dxfin::TDxfLayerRecord& r) {
    const std::string longName = TrimBlanks(RecordName(r.name, 34));
    TEntityAddress found;
    ++fileLayers;
    if (!FindLayerByName(longName, found) && IsDxfLayerIncluded(longName)) ++toMake;
  });
  const bool beyondRoom = toMake > GetMaxLayerCount() - DrawingState().layerCount;
  s.fileLayersBeyondRoom = beyondRoom ? fileLayers : 0;
  // A file cut short lists layers for entities it no longer holds: those are not made either.
  const bool onDemand = beyondRoom || s.fileCut;
  // A file without a layer table (a plain entities section is a whole DXF file) has nothing to
  // leave out: its entities go to the current layer rather than nowhere.
  int result = head ? -1 : 0;
  WalkModuleList(head, [&](const dxfin::TDxfLayerRecord& r) {
    const std::string longName = TrimBlanks(RecordName(r.name, 34));
    TLayerRecord layer;
    TEntityAddress found;
    if (FindLayerByName(longName, found) && ReadLayer(found, layer)) {
      // used, and rewritten from the file's layer: Undo of the import gives it back as it was
      const TLayerRecord before = layer;
      FillImportedLayer(layer, longName, r.colour, r.on != 0);
      JournalLayerChange(before, layer.name);
      WriteLayer(layer);
      if (longName.size() > kLayerNameSize) SetLayerLongName(layer.addr, longName);
      s.layersTouched = true;
      s.layers.push_back({longName, layer.addr, r.group == 1});
    } else if (!IsDxfLayerIncluded(longName)) {
      return;
    } else if (onDemand) {
      s.layers.push_back({longName, TEntityAddress{}, r.group == 1, true, false, r.colour, r.on != 0});
    } else {
      const int made = CreateLayer(layer);
      if (made != kCreateLayerOk) {
        if (made != kCreateLayerLimit) {
          MessageBoxPort().ShowMessageBox("Could not add layer", "", kMbOk | kMbIconError);
          result = -1;
          return;
        }
        // Full after all: the layer's entities go to the current layer.
        if (s.firstRefusedLayer.empty()) s.firstRefusedLayer = longName;
        return;
      }
      WriteMadeLayer(layer, longName, r.colour, r.on != 0);
      s.layers.push_back({longName, layer.addr, r.group == 1});
    }
    result = 0;
  });
  DxfReader.FreeLayerMem(head);
  return result;
}

void ApplyDxfLayerGroups() {
  for (const TImportedDxfLayer& l : DriverState().layers) {
    if (!l.group || l.pending || l.refused) continue;
    TLayerRecord layer;
    if (!ReadLayer(l.layer, layer)) continue;
    layer.group = 1;
    WriteLayer(layer);
  }
  DriverState().layers.clear();
}

bool ReadDxfSpace(std::string_view space, std::string_view fileName, char* error) {
  (void)fileName;
  BeginWaitCursor();
  const TShortString name = PrefixedName(space);
  bool finished = true;
  if (DxfReader.ReadSpace(NameBytes(name), error) != -1) {
    ShowInputLine("");
    TDxfImportProgress& p = DxfImportProgress();
    // The names of each record, read into the same room entity after entity.
    std::string layerName, lineTypeName;
    for (;;) {
      std::int16_t unused = 0;
      dxfin::TDxfEntityRecord* record = DxfReader.GetEntity(&unused);
      if (!record) break;
      ++p.read;
      ReadRecordName(record->layer, dxfin::kNameSize, layerName);
      const std::string_view layer = TrimmedView(layerName);
      p.layer.assign(layer);
      ShowImportProgress();
      DxfConvertState().blockOffset = TVec3{};
      if (IsDxfLayerIncluded(layer)) {
        TEntityRecord entity;
        ReadRecordName(record->lineType, dxfin::kNameSize, lineTypeName);
        ConvertDxfEntity(*record, entity, DxfLayerForEntity(layer), 0, record->lineTypeScale,
                         DxfLineTypeNumber(TrimmedView(lineTypeName)));
      }
      DxfReader.FreeEntity(record);
      // The undo step stays open: the caller that began it ends it, once.
      if (BreakPort().CheckBreak() != kBreakNone || DxfProgressCancelled()) {
        ReleasePendingPolyline();
        finished = false;
        break;
      }
    }
  }
  EndWaitCursor();
  return finished;
}

void ZoomToImportExtents() {
  TVec3 min{}, max{}, centre{};
  GetDrawingExtents(min, max, centre, true);
  TZoomTable& table = ZoomTable();
  const double s = table.CurrentFactor();
  int width = 0, height = 0;
  DrawingWindowPort().DrawingWindowSize(width, height);
  // The extents in window pixels at the current scale.
  const double ex = std::fabs(double{max.x} - min.x) * s, ey = std::fabs(double{max.y} - min.y) * s;
  if (!(ex > 0) || !(ey > 0) || width <= 0 || height <= 0 || !(s > 0)) {
    ShowInfoMessage(kNoImportExtents);
    return;
  }
  const int n = ZoomEntryCount();
  if (n == 0) return ZoomToBox(min, max, false);
  // Drawing units a pixel must show; an entry e fits the extents when e * r <= 1.
  const double r = std::max(ex / width, ey / height) / s;
  // The entry just too close (the least positive 1 - 1 / (e r)), then one step wider. The first
  // entry counts like every other: were it just too close, it would otherwise be taken itself.
  int k = 0;
  double least = 0;
  for (int i = 1; i <= n; ++i) {
    const double e = table.Factor(i);
    if (!(e > 0)) continue;
    const double q = 1 - 1 / (e * r);
    if (q > 0 && (k == 0 || q < least)) {
      k = i;
      least = q;
    }
  }
  if (k != n) ++k;
  const double scale = table.Factor(k);
  if (!(scale > 0)) return ZoomToBox(min, max, false);
  // Even the widest entry may cut the import (a file in millimetres read as metres): only its
  // middle would show, perhaps none of its lines, so a free zoom holds it whole instead, with a
  // margin so that the lines along its edges do not fall on the window's border.
  const bool free = scale * r > 1;
  const double shown = free ? 0.95 / r : scale;
  PushViewHistory(table.Step(), table.OriginX(), table.OriginY());
  RepaintDrawing(0);
  table.SetStep(static_cast<std::int16_t>(free ? 0 : k));
  table.SetCurrentFactor(static_cast<float>(shown));
  table.SetOrigin(static_cast<float>((double{min.x} + max.x) / 2 - width / 2.0 / shown),
                  static_cast<float>((double{min.y} + max.y) / 2 - height / 2.0 / shown));
  RefreshScreen(kRefreshScreenRequest | kRefreshRegenerate | kRefreshRedraw | kRefreshViewWindow);
}

TDxfImportReportSink InstallDxfImportReportSink(TDxfImportReportSink sink) {
  return std::exchange(DriverState().reportSink, std::move(sink));
}

void ReportDxfImport(std::string_view oem) {
  ShowInfoText(oem);
  if (DriverState().reportSink) DriverState().reportSink(oem);
}

bool DxfImportBroughtNothing() { return DriverState().broughtNothing; }

void ReportDxfImportOutcome() {
  std::vector<std::string> texts;
  texts.swap(DriverState().outcome);
  for (const std::string& text : texts) ReportDxfImport(text);
}

namespace {

// What the user is told after the entities were read: where a file cut short stopped and what came
// in, the layers the drawing had no room for, or that nothing usable was found in a file read to
// its end.
void NoteDxfOutcome(const std::string& note, std::int64_t stored, bool complete) {
  TImportDriverState& s = DriverState();
  const int limit = GetMaxLayerCount();
  if (s.fileLayersBeyondRoom > 0) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, kFileLayersPrefix);
    AppendInteger(text, kShortStringMax, s.fileLayersBeyondRoom);
    AppendMessageText(text, kShortStringMax, kFileLayersMiddle);
    AppendInteger(text, kShortStringMax, limit);
    AppendMessageText(text, kShortStringMax, kFileLayersSuffix);
    s.outcome.emplace_back(text.View());
  }
  if (!s.firstRefusedLayer.empty()) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, kRefusedLayerPrefix);
    AppendText(text, kShortStringMax, s.firstRefusedLayer);
    AppendMessageText(text, kShortStringMax, kRefusedLayerMiddle);
    AppendInteger(text, kShortStringMax, limit);
    AppendMessageText(text, kShortStringMax, kRefusedLayerSuffix);
    s.outcome.emplace_back(text.View());
  }
  if (!note.empty()) {
    TShortString text;
    AppendText(text, kShortStringMax, note);
    AppendMessageText(text, kShortStringMax, kEntitiesTaken);
    AppendInteger(text, kShortStringMax, static_cast<std::int32_t>(std::min<std::int64_t>(stored, INT32_MAX)));
    s.outcome.emplace_back(text.View());
  }
  if (stored == 0 && complete) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, kNothingUsable);
    s.outcome.emplace_back(text.View());
  }
}

}  // namespace

void ImportDxfDwg(std::string_view fileNameIn) {
  const TActLayerForImport actLayer;
  // The fonts asked for are looked for once an import.
  const struct TFontAnswersForImport {
    TFontAnswersForImport() { KeepDxfFontAnswers(true); }
    ~TFontAnswersForImport() { KeepDxfFontAnswers(false); }
  } fontAnswers;
  TImportDriverState& state = DriverState();
  state.fileLayersBeyondRoom = 0;
  state.firstRefusedLayer.clear();
  state.layersTouched = false;
  state.broughtNothing = false;
  state.fileCut = false;
  state.outcome.clear();
  const std::int64_t storedBefore = DxfConvertState().stored;
  LoadDxfColourMap();
  DxfImportProgress() = TDxfImportProgress{};
  SetGaugeHighlight(true);
  char error[dxfin::kErrorBufferSize] = {};
  const std::string fileName = TrimBlanks(fileNameIn);
  ShowInfoMessage(kStartingImport);
  bool loaded = LoadDxfReaderDll();
  if (loaded) {
    BeginWaitCursor();
    const TShortString file = PrefixedName(fileName);
    const TShortString folder = PrefixedName(GetPath(6));
    const bool opened = DxfReader.InitAcad(NameBytes(file), NameBytes(folder), error) != -1;
    if (opened) {
      // What the module noted on a file it could open (where a file cut short stopped).
      const std::string note = platform::AnsiToOem(std::string_view(error, strnlen(error, sizeof error)));
      std::fill(std::begin(error), std::end(error), '\0');
      state.fileCut = !note.empty();
      DxfReader.SetDxfFactor(DxfUnitFactor());
      dxfin::TDxfHeaderInfo header{};
      const std::int32_t total = DxfReader.ReadHeaderInfo(error, &header);
      EndWaitCursor();
      if (total != -1 && BreakPort().CheckBreak() == kBreakNone) {
        DxfImportProgress().total = total;
        TDxfImportSettings kept = DxfImportSettings();
        DxfReader.GetMoveVec(kept.moveVector);
        kept.moveFlag = 0;
        SetDxfImportSettings(kept);
        if (ShowDxfAssignmentDialog()) {
          ShowInfoMessage(kReadingLayers);
          kept = DxfImportSettings();
          if (ReadUserRegistryValue(kDxfRegistrySubkey, kDxfOriginalPositionValue, "") == "FALSE") {
            DxfReader.SetMoveVec(kept.moveVector[0], kept.moveVector[1], kept.moveVector[2]);
            kept.moveFlag = 1;
          } else {
            kept.moveVector[0] = kept.moveVector[1] = kept.moveVector[2] = 0;
            kept.moveFlag = 0;
          }
          SetDxfImportSettings(kept);
          if (ImportDxfLayers() != -1) {
            std::int16_t unused = 0;
            DxfReader.ReadBlocks(&unused);
            ShowInfoMessage(kReadingEntities);
            OpenDxfProgressForm();
            bool complete = BreakPort().CheckBreak() == kBreakNone &&
                            ReadDxfSpace("*PAPER_SPACE", fileName, error) && !DxfProgressCancelled();
            if (complete) complete = ReadDxfSpace("*MODEL_SPACE", fileName, error);
            CloseDxfProgressForm();
            DxfReader.CloseAll(error);
            const std::int64_t stored = DxfConvertState().stored - storedBefore;
            // Nothing came in: there is nothing to show, and no extents to zoom onto.
            if (stored > 0) ZoomToImportExtents();
            if (!ActLayerOnly()) ApplyDxfLayerGroups();
            FreeDxfImportLists();
            ShowDefaultInfoMessage();
            SetGaugeHighlight(false);
            FreeDxfReaderDll();
            TLayerRecord current;
            if (ReadCurrentLayer(current)) CurrentEntityStyle().color = current.color;
            // Layers made or rewritten for nothing are taken back with the step (StartDxfImport); a
            // reading the user ended keeps what it did, as it would with entities read.
            state.broughtNothing = complete && stored == 0 && state.layersTouched;
            NoteDxfOutcome(note, stored, complete);
            return;
          }
          FreeDxfImportLists();
        }
      }
      DxfReader.CloseAll(error);
    } else {
      EndWaitCursor();
    }
    FreeDxfReaderDll();
  }
  SetGaugeHighlight(false);
  // The module's texts are CP1250 throughout, Czech ones included.
  if (error[0] != 0) ReportDxfImport(platform::AnsiToOem(std::string_view(error, strnlen(error, sizeof error))));
}

}  // namespace kv
