/*
 * Drives the loaded writer module through one fixed sequence: initialise, create the file, take
 * the settings, send header, layers, symbols and entities, save, close. The settings come from the
 * user registry and the assignment model, and reach the conversion code through the shared
 * DxfExportState. Building the header also sets the unit divisor in that state, so it comes before
 * the layers and entities. A break request can end the run at several points. Once the module is
 * loaded, all ways out meet in one ending that restores the cursor, shows the module's error text,
 * empties the layer list and unloads the module.
 */
#include "dxf/export/export_run.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "dxf/export/block_conversion.h"
#include "dxf/export/entity_conversion.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_state.h"
#include "dxf/export/line_type_export.h"
#include "dxf/export/writer_dll.h"
#include "dxf/mapping/export_assignment.h"
#include "dxf/mapping/mapping_tables.h"
#include "dxf/ports/links.h"
#include "display/pipeline/view_window.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace export_run {

constexpr std::int16_t kDimensionType = 10;

std::string Option(std::string_view name, std::string_view fallback) {
  return ReadUserRegistryValue(kExportRegistryKey, name, fallback);
}
// The comparison is exact: "true" or "1" in the registry counts as off, whatever the fallback is.
bool OptionOn(std::string_view name, bool fallback) {
  return Option(name, fallback ? "TRUE" : "FALSE") == "TRUE";
}

// "Original" or "0" to "0.000000": the decimal places, -1 for the original precision.
int Precision(std::string_view text, int most) {
  // With most = 6, "0.00" has length 4 and gives 2, while "0.0000000" is one place too long and
  // gives -1. A bare "0." also falls through to -1.
  if (text == "0") return 0;
  if (text.size() >= 3 && text.size() <= std::size_t(2 + most) && text.substr(0, 2) == "0." &&
      text.find_first_not_of('0', 2) == std::string_view::npos)
    return static_cast<int>(text.size() - 2);
  return -1;
}

// What the settings dialog's OK takes from its grids and boxes, for a model filled headless.
void TakeAssignment(bool& writeAll) {
  const TExportAssignmentModel& model = ExportAssignmentModel();
  // With "DXFOUT_FOLIEN" off the caller gets writeAll and exports the scope of all layers. The
  // switched-off layers are added to the export list only if "DXFOUT_ALL_LAYER" is on as well.
  const bool interpret = OptionOn("DXFOUT_FOLIEN", true);
  writeAll = !interpret;
  std::vector<std::string> on = model.layersOn;
  if (!interpret && OptionOn("DXFOUT_ALL_LAYER", true)) {
    on.insert(on.end(), model.layersOff.begin(), model.layersOff.end());
  }
  KeepExportLayers(on);

  std::vector<TDxfLineTypeRecord>& lineTypes = ExportLineTypeList();
  lineTypes.clear();
  const std::vector<std::string> programNames = ProgramLineTypeNames();
  for (const std::vector<std::string>& row : model.lineTypeRows) {
    if (row.empty() || row[0].empty()) continue;
    TDxfLineTypeRecord r;
    r.lineType = 1;
    // Line type numbers are the table position plus one, so a match at index 4 gives 5. The loop
    // runs on after a match, so the last of several equal names decides.
    for (std::size_t i = 0; i < programNames.size(); ++i)
      if (programNames[i] == row[0]) r.lineType = static_cast<std::int16_t>(i + 1);
    // A 1 here means no match or a match with the table's first entry. Either way the name gets a
    // second chance as a standard kind, of which just 1 to 4 are accepted.
    if (r.lineType == 1) {
      const std::int16_t standard = ExportLineTypeKind(row[0]);
      if (standard >= 1 && standard <= 4) r.lineType = standard;
    }
    // A row may lack its second column. The DXF name is then empty, and the kind is worked out
    // from that empty name.
    r.dxfName = row.size() > 1 ? row[1].substr(0, kDxfNameMax) : std::string();
    r.kind = ExportLineTypeKind(r.dxfName);
    lineTypes.push_back(std::move(r));
  }
  std::vector<TDxfFontRecord>& fonts = ExportFontList();
  fonts.clear();
  for (const std::vector<std::string>& row : model.fontRows) {
    if (row.empty() || row[0].empty()) continue;
    TDxfFontRecord r;
    r.programFont = row[0];
    r.dxfFont = row.size() > 1 ? row[1] : std::string();
    r.dxfStyle = row.size() > 2 ? row[2] : std::string();
    fonts.push_back(r);
    // The style is registered while the list is being filled, which is why the caller runs this
    // function after the last DxfCreateNewFile.
    DxfAddStyleFont(r.dxfStyle, r.dxfFont);
  }

  int coordinates = Precision(Option("DXFOUT_KOORD_EXACT", "Original"), 6);
  // Rounding is carried in the same number as an offset of 10: two places are sent as 2, or as 12
  // when rounded. The original precision, -1, takes no offset.
  if (coordinates >= 0 && OptionOn("DXFOUT_KOORD_ROUND", false)) coordinates += 10;
  DxfSetKoordExact(static_cast<std::int16_t>(coordinates));
  DxfSetGradExact(static_cast<std::int16_t>(Precision(Option("DXFOUT_GRAD_EXACT", "Original"), 3)));
}

// Widens the header's extents by one layer. The first layer sets all three coordinates; later ones
// widen x and y and leave the z range as it was set.
void Grow(dxfout::TDxfOutHeader& h, const TLayerRecord& layer, bool first) {
  const float lx = layer.min.x, ly = layer.min.y, ux = layer.max.x, uy = layer.max.y;
  if (first) {
    h.extMin = {lx, ly, layer.min.z};
    h.extMax = {ux, uy, layer.max.z};
    return;
  }
  h.extMin.x = std::min(h.extMin.x, lx);
  h.extMin.y = std::min(h.extMin.y, ly);
  h.extMax.x = std::max(h.extMax.x, ux);
  h.extMax.y = std::max(h.extMax.y, uy);
}

dxfout::TDxfOutHeader BuildHeader() {
  const TDrawingSettings& settings = DrawingSettings();
  dxfout::TDxfOutHeader h{};
  std::int16_t message = 0;
  const std::int16_t system = settings.LengthUnitSystem();
  // The divisor is stored in the shared state and not just used here, because the entity
  // conversion reads it from there.
  DxfExportState().divisor = DxfOutUnitDivisor(system, &message);
  ShowInfoMessage(message);
  // The drawing holds no unit format word of its own yet: it reads as 0, the decimal format.
  h.unitFormat = DxfHeaderUnitFormat(0);
  h.unitSystem = system;
  TLayerRecord layer;
  // The current layer seeds the extents whether or not it is visible; the loop below adds the
  // visible ones.
  if (ReadLayer(settings.CurrentLayer(), layer)) Grow(h, layer, true);
  TEntityAddress at = DrawingState().firstLayer;
  // The counter bounds the walk at layerCount + 1 steps, so a chain that leads back into itself
  // still ends.
  for (int i = 0; i <= DrawingState().layerCount && !IsNilAddress(at) && ReadLayer(at, layer); ++i) {
    if (layer.Visible) Grow(h, layer, false);
    at = layer.next;
  }
  const double d = DxfExportState().divisor;
  auto over = [d](dxfout::TDxfPoint p) { return dxfout::TDxfPoint{float(p.x / d), float(p.y / d), float(p.z / d)}; };
  h.extMin = over(h.extMin);
  h.extMax = over(h.extMax);
  h.planExtents[0] = h.extMin.x;
  h.planExtents[1] = h.extMin.y;
  h.planExtents[2] = h.extMax.x;
  h.planExtents[3] = h.extMax.y;
  const TViewWindow& view = ViewWindow();
  // The limits are widened to double before they are added, then brought to export units: x from
  // 64 to 128 at divisor 32 gives a centre of 96 / 32 = 3.
  h.viewCentre = {float((double(view.xmin) + view.xmax) / 2 / d), float((double(view.ymin) + view.ymax) / 2 / d), 0};
  h.viewHeight = float((double(view.ymax) - view.ymin) / d);
  h.baseHeight = float(settings.DefaultBase() / d);
  // The default height is a level measured like the base, so the header's height is the difference
  // of the two.
  h.height = float((double(settings.DefaultHeight()) - settings.DefaultBase()) / d);
  return h;
}

// Looks for the first dimension in the scope and stops there; the answer goes to the module
// together with the layers.
bool ScopeHoldsDimension(int scope) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, static_cast<std::int16_t>(scope));
  FilterAllowType(filter, kDimensionType);
  return !IsNilAddress(FirstFilteredEntity(filter));
}

void FreeExportTables() {
  FreeLineTypeTable(kExportTable);
  FreeFontTable(kExportTable);
}

}  // namespace export_run
}  // namespace

std::int16_t DxfOutVersionSetting() {
  const std::string text = export_run::Option("DXFOUT_VERSION", "AutoCad Version 14");
  if (text == "AutoCad Version 12") return 12;
  if (text == "AutoCad Version 13") return 13;
  if (text == "AutoCad Version 2000") return 2000;
  return 14;
}

std::int16_t DxfHeaderUnitFormat(std::int16_t word) {
  switch (word) {
    case 0: return 2;
    case 1: return 5;
    case 4: return 4;
    case 5: return 3;
    default: return 1;
  }
}

// The default is 32 drawing units to the inch. A metre is 32 x 39.37 = 1259.84 of them, and
// systems 6 and 7 use a hundredth and a thousandth of that.
double DxfOutUnitDivisor(std::int16_t unitSystem, std::int16_t* message) {
  double divisor = 32;
  std::int16_t m = Msg(2389);
  switch (unitSystem) {
    case 3: case 8: case 9: divisor = 1259.8425; m = Msg(2390); break;
    case 6: divisor = 12.598425; m = Msg(2391); break;
    case 7: divisor = 1.2598425; m = Msg(2392); break;
    default: break;
  }
  if (message) *message = m;
  return divisor;
}

dxfout::TDxfOutHeader BuildDxfExportHeader() { return export_run::BuildHeader(); }

bool ExportEntities(int scope) {
  const bool all = scope == kExportAllLayers;
  std::int64_t total = 0;
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord layer;
  for (int i = 0; i <= DrawingState().layerCount && !IsNilAddress(at) && ReadLayer(at, layer); ++i) {
    // The total must cover the same layers as the filter's scope, or the percentage would be off.
    // A negative count is taken as 0.
    if (all || layer.Visible) total += std::max<std::int32_t>(layer.cnt, 0);
    at = layer.next;
  }
  ShowPromptMessage(Msg(kExportLoopMessage));
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, static_cast<std::int16_t>(scope));
  std::int64_t count = 0;
  int shownPercent = -1;
  auto shownAt = std::chrono::steady_clock::now();
  bool stopped = false;
  TEntityRecord entity;
  for (TEntityAddress a = FirstFilteredEntity(filter); !IsNilAddress(a);) {
    if (!ReadEntity(entity, a)) break;
    // The successor is worked out from the record as just read, before the entity goes to the
    // conversion.
    const TEntityAddress next = NextFilteredEntity(entity, filter);
    if (IsExportedLayer(entity.layer)) SendEntity(entity);
    // Entities on layers left out of the export count too, because the total includes them;
    // otherwise the gauge would stop short of 100.
    ++count;
    const int percent = total > 0 ? static_cast<int>(std::min<std::int64_t>(count * 100 / total, 100)) : 100;
    const auto now = std::chrono::steady_clock::now();
    // Display and break check share this throttle: they run when the whole percentage changes or
    // 100 ms have passed. The starting value of -1 makes the first entity pass it, so even a
    // drawing with one entity can be stopped.
    if (percent != shownPercent || now - shownAt >= std::chrono::milliseconds(100)) {
      shownPercent = percent;
      shownAt = now;
      StatusPort().SetGaugePercent(percent);
      // Rounds to two decimals: 1 of 3 gives 3333.33, rounded to 3333, shown as 33.33.
      const double exact = total > 0 ? std::round(double(count) / double(total) * 10000) / 100 : 100;
      char number[32];
      std::snprintf(number, sizeof number, "%.2f", exact);
      SetInputLineText(MessageText(Msg(kExportProgressMessage)) + number + MessageText(Msg(kExportPercentMessage)));
      if (BreakPort().CheckBreak() != kBreakNone) {
        stopped = true;
        break;
      }
    }
    a = next;
  }
  StatusPort().SetGaugePercent(0);
  return !stopped;
}

TDxfExportResult RunDxfExport(std::string_view target) {
  ShowInfoMessage(Msg(kExportStartMessage));
  if (!LoadDxfOutDll()) return TDxfExportResult::notLoaded;
  return RunDxfExportLoaded(target);
}

TDxfExportResult RunDxfExportLoaded(std::string_view target, const TDxfExportOptions& options) {
  using namespace export_run;
  TDxfExportState& state = DxfExportState();
  state.target = std::string(target);
  state.version = options.version != 0 ? options.version : DxfOutVersionSetting();
  state.shapeFiles = options.shapeFile && OptionOn("DXFOUT_SHX", false);
  // The state outlives a run, so what the previous export collected is cleared here.
  state.dimStyles.clear();
  state.dimensionBlocks = 0;
  state.moveVector = options.moveVector;

  // Stays the answer for each exit before the entities, except a cancelled dialog.
  TDxfExportResult result = TDxfExportResult::notStarted;
  StatusPort().ShowHourglass();
  // The loop runs once; it exists so that break can jump to the shared ending below.
  do {
    if (DxfInitAcad(GetPath(kExportSupportPathSlot)) == -1 || BreakPort().CheckBreak() != kBreakNone) break;
    if (DxfCreateNewFile(state.version) == -1 || BreakPort().CheckBreak() != kBreakNone) {
      FreeLineTypeTable(kExportTable);
      FreeFontTable(kUsedTable);
      FreeFontTable(kExportTable);
      break;
    }
    ResetShapeTable();
    // Without the dialog TakeAssignment does not run, and this value then selects all layers
    // unless the options name a scope.
    bool writeAll = true;
    if (options.settingsDialog) {
      if (!PrepareExportAssignment(true, ExportLayerNodes())) {
        result = TDxfExportResult::cancelled;
        break;
      }
      // The settings dialog offers the version too: the one chosen there is the one written, and
      // the entities are converted for it.
      if (const std::int16_t chosen = DxfOutVersionSetting(); chosen != state.version) {
        // The file was already created before the dialog, so another version needs a second
        // create. The state takes the new version only after that succeeds.
        if (DxfCreateNewFile(chosen) == -1) {
          FreeExportTables();
          FreeFontTable(kUsedTable);
          break;
        }
        state.version = chosen;
        ResetShapeTable();
      }
      TakeAssignment(writeAll);
    } else {
      // Without the dialog every line type goes as "CONTINUOUS" and every text style under its own
      // font's name.
      ExportLineTypeList().clear();
      ExportFontList().clear();
    }
    // Anything but "TRUE" asks for one mesh per element; absent counts as "TRUE".
    state.elementsAsFaces = Option("DXFOUT_ELEMENTE", "TRUE") == "TRUE";
    const int scope = options.entityScope != 0 ? options.entityScope
                      : writeAll                 ? kExportAllLayers
                                                 : kExportVisibleLayers;
    // Must precede layers, symbols and entities: BuildHeader sets the divisor for this drawing's
    // unit system, and until then the state holds the one from before.
    DxfAddVxadHeader(BuildHeader());
    DxfAddVxadLayers(ExportLayerNodes(),
                     ScopeHoldsDimension(options.dimensionScope != 0 ? options.dimensionScope : scope));
    bool completed = BreakPort().CheckBreak() == kBreakNone && SymbolPass();
    if (completed) {
      const TDxfMoveVector& move = DxfMoveVector();
      // The move vector is set before the switch to model space and needs both its own flag and
      // the option.
      if (move.on && options.moveVector) DxfSetMoveVec(move.x, move.y, move.z);
      DxfSettoModelSpace();
      completed = ExportEntities(scope);
    }
    if (completed) {
      DxfUpdateLayers(ExportLayerNodes());
      // The target is kept in OEM text, while the module and the file system are given UTF-8.
      result = DxfSaveFile(platform::OemToUtf8(state.target), state.version) >= 0 ? TDxfExportResult::written : TDxfExportResult::notSaved;
    } else {
      // A stopped run leaves no shape file beside the target. The result of the removal is
      // ignored, since there may be none.
      std::remove(platform::OemToUtf8(ShapeFilePath(state.target)).c_str());
      result = TDxfExportResult::stopped;
    }
    WrittenBlockList().clear();
    DxfCloseAll();
    // Written after the module has closed its files, and only for a DXF file that was saved.
    if (state.shapeFiles && result == TDxfExportResult::written) WriteShapeFile();
    FreeExportTables();
    if (result == TDxfExportResult::written) {
      ShowPromptMessage(Msg(kExportDoneMessage));
      if (ExportOfficeLinkPort().OfficeLinkActive())
        ExportOfficeLinkPort().ReportWrittenFile(Sys().drawingName.Str(), state.target, kOfficeExportedDxfKind);
    }
  } while (false);
  StatusPort().RestoreCursor();

  // The text belongs to the module object, so it is fetched before the unload below.
  const std::string error = DxfOutDll ? DxfOutDll->ErrorText() : std::string();
  if (!error.empty()) ShowInfoText(error);
  ExportLayerList().clear();
  UnloadDxfOutDll();
  return result;
}

}  // namespace kv
