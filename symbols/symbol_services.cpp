#include "symbols/symbol_services.h"

#include <algorithm>

#include "database/drawing/line_types.h"
#include "database/ports/display.h"
#include "database/ports/symbols.h"
#include "display/ports/symbols.h"
#include "files/ports/symbols.h"
#include "shell/startup/engine_startup.h"
#include "database/drawing/drawing_header.h"
#include "symbols/fill/area_fill.h"
#include "symbols/commands/symbol_list_modes.h"
#include "symbols/commands/symbol_menu_modes.h"
#include "symbols/commands/symbol_pick_modes.h"
#include "symbols/commands/symbol_definition_modes.h"
#include "symbols/commands/symbol_save_mode.h"
#include "symbols/commands/symbol_insert_command.h"
#include "symbols/grid/symbol_grid.h"
#include "symbols/hatch/hatch_generate.h"
#include "symbols/hatch/hatch_modes.h"
#include "symbols/hatch/hatch_records.h"
#include "symbols/library/layer_files.h"
#include "symbols/library/symbol_file_modes.h"
#include "symbols/library/symbol_paths.h"
#include "symbols/library/symbol_store_copy.h"
#include "symbols/line_types/line_type_file.h"
#include "symbols/line_types/line_type_modes.h"
#include "symbols/pens/palette_files_mode.h"
#include "symbols/report/symbol_report_mode.h"

namespace kv {

namespace {

// The relative form of a path is its list entry; the screen belongs to whoever served it before.
class TSymbolLibraryServices final : public TSymbolServicesPort {
 public:
  TShortString RelativeSymbolPath(std::string_view path) override {
    TShortString full(path);
    TShortString entry;
    MakeSymbolListEntry(full, entry);
    return entry;
  }
  void SelectScreenArea(int area) override {
    if (screen_ != nullptr && screen_ != this) screen_->SelectScreenArea(area);
  }
  void ServeAbove(TSymbolServicesPort* screen) { screen_ = screen; }

 private:
  TSymbolServicesPort* screen_ = nullptr;
};

// The transforms carry a hatched entity's pattern with it.
class THatchHeaders final : public THatchHeaderPort {
 public:
  void TransformHatchHeader(const TEntityRecord& record, const TMat4& matrix) override {
    TransformHatch(record, matrix);
  }
};

// The hatches of hatched entities, drawn by the display's walks through their own callbacks.
class THatchDisplay final : public THatchPort {
 public:
  bool ReadHatchHeader(const TEntityRecord& entity, bool& outlineVisible) override {
    TAttributeRecord header;
    if (!ReadHatchHeaderAttribute(entity, header)) return false;
    outlineVisible = IsHatchOutlineVisible(entity);
    return true;
  }
  void HatchEntity(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix, bool /*pickIds*/) override {
    kv::HatchEntity(ctx, entity, mode, matrix, segment, marker);
  }
};

// The layer files for the layer transfer of the drawing files; a bound reference drawing's
// definitions come into the drawing as an import does: whole or none.
class TSymbolFiles final : public TSymbolFilesPort {
 public:
  std::int16_t WriteLayerFile(TEntityAddress layer, std::string_view name) override {
    return kv::WriteLayerFile(layer, name);
  }
  std::int16_t ReadLayerFile(TEntityAddress layer, std::string_view name, bool replace, bool redraw) override {
    return kv::ReadLayerFile(layer, name, replace, redraw);
  }
  bool ImportSymbolDefs(TEntityAddress first, TRecordStore& source) override {
    bool ok = true;
    ImportSymbolDefsToDrawing(first, source, ok);
    return ok;
  }
};

// The line types of the line-type file, as the segments draw them: along lengths (a gap marked
// by 100 added) and perpendicular offsets; a type read from a ">" header is stretched to whole
// repetitions.
class TLineTypeTable final : public TLineTypePort {
 public:
  std::int16_t LoadedLineTypeCount() override { return static_cast<std::int16_t>(kv::LoadedLineTypeCount()); }
  bool GetFileLineType(std::int16_t number, TFileLineType& type) override {
    TLineTypeRecord record;
    if (number - 4 > kv::LoadedLineTypeCount() || !ReadLineTypeRecord(number, record)) return false;
    type = TFileLineType();
    type.count = std::min<std::int16_t>(record.segmentCount, kMaxLineTypeElements);
    for (int i = 0; i < type.count; ++i) {
      type.along[i] = record.dx[i];
      type.offset[i] = record.dy[i];
    }
    type.fit = record.kind == 1 ? 1 : 0;
    return true;
  }
};

// The area fills of the repaint and the previews; the side panel shows the symbol grid.
class TAreaFills final : public TFillPort {
 public:
  std::int16_t FillEntityArea(const TEntityRecord& entity, const TMat4* matrix, std::int16_t mode) override {
    const bool draw = mode != kDrawErase;
    return matrix ? kv::FillEntityAreaWithMatrix(entity, draw, *matrix) : kv::FillEntityArea(entity, draw);
  }
  void DrawSidePanel() override {
    if (SymbolGlobals().GridShown()) BuildSymbolGrid();
  }
};

}  // namespace

void InstallSymbolServices() {
  static TLineTypeTable lineTypes;
  InstallPort<TLineTypePort>(&lineTypes);
  static TAreaFills fills;
  InstallPort<TFillPort>(&fills);
  EngineServices().loadLineTypes = [] { LoadLineTypesAtStartup(); };
  static TSymbolFiles symbolFiles;
  InstallSymbolFilesPort(&symbolFiles);
  static THatchHeaders hatchHeaders;
  InstallHatchHeaderPort(&hatchHeaders);
  static THatchDisplay hatches;
  InstallPort<THatchPort>(&hatches);
  InstallSymbolGridPort();
  static TSymbolLibraryServices services;
  // Installed twice (a test after the program's start), it keeps forwarding to the display's.
  if (&SymbolServicesPort() == &services) return;
  services.ServeAbove(&SymbolServicesPort());
  InstallPort<TSymbolServicesPort>(&services);
}

void RegisterSymbolModes() {
  RegisterSymbolFileModes();
  RegisterSymbolListModes();
  RegisterSymbolMenuModes();
  RegisterSymbolPickModes();
  RegisterSymbolDefinitionModes();
  RegisterSymbolSaveMode();
  RegisterSymbolInsertCommand();
  RegisterLayerFileModes();
  RegisterHatchModes();
  RegisterPaletteFilesMode();
  RegisterLineTypeModes();
  RegisterSymbolReportMode();
}

}  // namespace kv
