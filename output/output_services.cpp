#include "output/output_services.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "display/ports/output.h"
#include "engine/ports/global_commands.h"
#include "files/main_file_handlers.h"
#include "foundation/core/context.h"
#include "foundation/core/port.h"
#include "foundation/files/paths.h"
#include "platform/devices/print_library.h"
#include "symbols/ports/output.h"
#include "output/hardcopy/hardcopy_key.h"
#include "output/hardcopy/screen_picture_mode.h"
#include "output/pens/colour_pen_mode.h"
#include "output/pens/pen_menu_mode.h"
#include "output/plot/plot_paper_modes.h"
#include "output/print/print_settings.h"
#include "output/plot/raster_flags.h"
#include "output/plot/plot_stream.h"
#include "output/plot/plot_run.h"
#include "output/plot/plot_frame_mode.h"
#include "database/ports/output.h"
#include "macro/ports/output.h"
#include "output/plot/plot_driver.h"
#include "shell/startup/engine_startup.h"
#include "output/print/print_setup_model.h"
#include "shell/ports/output.h"
#include "output/spool/print_spool.h"
#include "output/plot/plot_command.h"
#include "foundation/core/system_variables.h"
#include "output/plot/plot_job_modes.h"
#include "output/plot/pixel_output_modes.h"
#include "output/timed_shading_mode.h"
#include "output/clipboard/clipboard_modes.h"
#include "engine/ports/root_menu.h"

namespace kv {
namespace {

class TOutputPrintingState final : public TPrintingStatePort {
 public:
  bool PrintPreviewActive() override { return previewActive; }
  bool Printing() override { return SpoolBusy(); }
  void StopPrinting() override { ::kv::StopPrinting(); }
  bool previewActive = false;
};

TOutputPrintingState& OutputPrintingState() {
  static TOutputPrintingState state;
  return state;
}

// The pen files read the drawing's pen file name as the print settings keep it.
class TOutputPenFileName final : public TPenFileNamePort {
 public:
  std::string GetCurrentPenFileName() override {
    std::string name;
    GetPenTableName(name);
    return name;
  }
  void SetCurrentPenFileName(std::string_view name) override { SetPenTableAttr(name); }
};

// The shading run and a shaded pane walk what the plot's scope chose, in printing's filter.
class TOutputPlotSelection final : public TPlotSelectionPort, public TOutputSelectionPort {
 public:
  void SelectPlotEntities() override { ::kv::SelectPlotEntities(ShadingFilter()); }
  bool SelectEntitiesForOutput() override { return ::kv::SelectPlotEntities(ShadingFilter()); }
};

class TOutputPrintSetupDialog final : public TPrintSetupDialogPort {
 public:
  void RunPrinterSetup() override { ::kv::RunPrinterSetup(); }
};

// A new drawing's pen mode follows the pens the plotter driver reported.
class TOutputPlotterPens final : public TPlotterPensPort {
 public:
  bool PlotterHasSeveralPens() override { return ::kv::PlotterHasSeveralPens(); }
};

// The root menu starts the plot command when a plotter is set up: in the old style a configured
// plotter entry; in the new style the print setup chooses the device when the command runs.
class TOutputPlotterSetup final : public TPlotterSetupPort {
 public:
  bool PlotterConfigured() override { return Dev().plotCurrent != 0 || !OldPlotStyle(); }
};

// The plot display context's segments reach the plot run whose state the context carries.
class TOutputPlotStream final : public TPlotStreamPort {
 public:
  void PlotSegment(void* targetData, const TVec3& from, const TVec3& to, std::int16_t colour) override {
    if (targetData != nullptr) ::kv::PlotSegment(*static_cast<TPlotRunState*>(targetData), from, to, colour);
  }
};

// A macro drives the plot driver with a record of its own. Our driver's loop takes the record
// alone: the macro's value has nothing to go to. A text answer is the driver's output buffer, as
// our driver's records carry no pointer to read a text from.
class TOutputMacroPlotDriver final : public TMacroPlotDriverPort {
 public:
  void PlotDriverLoop(std::span<std::uint8_t, kMacroPlotRecordSize> bytes, std::int32_t) override {
    TPlotRecord record;
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    ::kv::PlotDriverLoop(record);
    std::copy(record.bytes.begin(), record.bytes.end(), bytes.begin());
  }
  std::string PlotDriverText(std::int32_t) override {
    TPlotRecord record;
    record.SetKind(1);
    ::kv::PlotDriverLoop(record);
    std::string text;
    for (std::uint8_t c : PlotDriverOutput(record)) {
      if (c == 0 || text.size() >= 254) break;
      text.push_back(static_cast<char>(c));
    }
    return text;
  }
};

TOutputPlotSelection& OutputPlotSelection() {
  static TOutputPlotSelection selection;
  return selection;
}

}  // namespace

void InstallOutputServices() {
  InstallPort<TPrintingStatePort>(&OutputPrintingState());
  static TOutputPenFileName penFileName;
  InstallPort<TPenFileNamePort>(&penFileName);
  InstallPort<TPlotSelectionPort>(&OutputPlotSelection());
  InstallPort<TOutputSelectionPort>(&OutputPlotSelection());
  static TOutputPrintSetupDialog printSetupDialog;
  InstallPort<TPrintSetupDialogPort>(&printSetupDialog);
  static TOutputPlotterPens plotterPens;
  InstallPort<TPlotterPensPort>(&plotterPens);
  static TOutputPlotterSetup plotterSetup;
  InstallPort<TPlotterSetupPort>(&plotterSetup);
  static TOutputPlotStream plotStream;
  InstallPort<TPlotStreamPort>(&plotStream);
  static TOutputMacroPlotDriver macroPlotDriver;
  InstallPort<TMacroPlotDriverPort>(&macroPlotDriver);
  InstallHardcopyKey();
  // Start-up binds the plotter driver once: a missing module ends the start.
  EngineServices().queryPlotDriver = [] { return QueryPlotDriver(); };
  // Read once here: the printer thread asks for a queue and must not touch the settings itself.
  std::array<std::string, 3> queues;
  for (int port = 0; port < 3; ++port) queues[port] = ReadOptionString("PLOT", "LPT" + std::to_string(port + 1));
  platform::SetPrintPortQueueSource([queues](int port) { return port >= 0 && port < 3 ? queues[port] : std::string(); });
}

void SetPrintPreviewActive(bool active) { OutputPrintingState().previewActive = active; }

void SetPlotDefaultsAtStart() { SetStartupPlotDefaults(); }

void RegisterOutputModes() {
  RegisterPlotPaperModes();
  RegisterColourPenMode();
  RegisterPenMenuMode();
  RegisterPlotCommand();
  RegisterPlotJobModes();
  RegisterPlotRunMode();
  RegisterPlotFrameMode();
  RegisterTimedShadingMode();
  RegisterScreenPictureModes();
  RegisterClipboardModes();
  RegisterPixelOutputModes();
}

}  // namespace kv
