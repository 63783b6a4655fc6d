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
#include "platform/ini_file.h"
#include "foundation/text/text_builders.h"
#include "symbols/hatch/hatch_pattern_file.h"

namespace kv {

namespace {

constexpr std::int16_t kReadingPrefix = Msg(1909), kReadingSuffix = Msg(957);
constexpr std::int16_t kNoImportExtents = Msg(294);
constexpr std::int16_t kReadingLayers = Msg(875), kStartingImport = Msg(876), kReadingEntities = Msg(877);
constexpr std::uint32_t kMaxLayerNodes = 100000;
constexpr std::int64_t kProgressInterval = 100;  // milliseconds

struct TImportedDxfLayer {
  std::string fileName;
  TEntityAddress layer;
  bool group = false;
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
    if (s.layers[at].fileName == key) {
      s.lastFound = at;
      return s.layers[at].layer;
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
  DriverState().actLayerOnly = ActLayerOnly();
  if (DriverState().actLayerOnly) return 0;
  dxfin::TDxfLayerRecord* head = nullptr;
  if (DxfReader.GetAcadLayers(&head) == -1) return -1;
  TImportDriverState& s = DriverState();
  s.layers.clear();
  s.lastFound = 0;
  TLayerRecord templ;
  ReadCurrentLayer(templ);
  // A file without a layer table (a plain entities section is a whole DXF file) has nothing to
  // leave out: its entities go to the current layer rather than nowhere.
  int result = head ? -1 : 0;
  WalkModuleList(head, [&](const dxfin::TDxfLayerRecord& r) {
    const std::string longName = TrimBlanks(RecordName(r.name, 34));
    TLayerRecord layer;
    TEntityAddress found;
    bool created = false;
    TLayerRecord before;
    if (FindLayerByName(longName, found) && ReadLayer(found, layer)) {
      // used, and rewritten from the file's layer below: Undo of the import gives it back as it was
      before = layer;
    } else if (IsDxfLayerIncluded(longName)) {
      const int made = CreateLayer(layer);
      if (made != kCreateLayerOk) {
        if (made != kCreateLayerLimit) MessageBoxPort().ShowMessageBox("Could not add layer", "", kMbOk | kMbIconError);
        result = -1;
        return;
      }
      created = true;
    } else {
      return;
    }
    ShortenLayerName(longName, layer.name);
    const int colour = r.colour >= 1 && r.colour <= kDxfColourCount ? DxfColourMap()[r.colour - 1] : 1;
    layer.color = static_cast<std::int16_t>(colour);
    layer.Visible = r.on != 0;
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
    if (!created) JournalLayerChange(before, layer.name);
    WriteLayer(layer);
    if (longName.size() > kLayerNameSize) SetLayerLongName(layer.addr, longName);
    // Named only now: the journal knows a layer by its name, and Undo of the import takes it away.
    if (created) JournalLayerCreated(layer);
    s.layers.push_back({longName, layer.addr, r.group == 1});
    result = 0;
  });
  DxfReader.FreeLayerMem(head);
  return result;
}

void ApplyDxfLayerGroups() {
  for (const TImportedDxfLayer& l : DriverState().layers) {
    if (!l.group) continue;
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

void ImportDxfDwg(std::string_view fileNameIn) {
  const TActLayerForImport actLayer;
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
            if (BreakPort().CheckBreak() == kBreakNone && ReadDxfSpace("*PAPER_SPACE", fileName, error) &&
                !DxfProgressCancelled())
              ReadDxfSpace("*MODEL_SPACE", fileName, error);
            CloseDxfProgressForm();
            DxfReader.CloseAll(error);
            ZoomToImportExtents();
            if (!ActLayerOnly()) ApplyDxfLayerGroups();
            FreeDxfImportLists();
            ShowDefaultInfoMessage();
            SetGaugeHighlight(false);
            FreeDxfReaderDll();
            TLayerRecord current;
            if (ReadCurrentLayer(current)) CurrentEntityStyle().color = current.color;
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
  if (error[0] != 0) ShowInfoText(AnsiToOemText(std::string_view(error, strnlen(error, sizeof error))));
}

}  // namespace kv
