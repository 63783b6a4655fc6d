/*
 * Takes the program down in a fixed order and, on the emergency exits, ends the process
 * afterwards. The exits go through EndAfterShutdown, which runs ShutdownStage, flushes the trace
 * and ends the process with the exit's code. ShutdownStage reads the start-up state's flags to
 * decide what is open, and clears each one so that nothing is closed twice. Its steps run behind a
 * guard that turns an exception into a trace line, and the configuration is written last.
 */
#include "shell/startup/shutdown.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "display/devices/display_list_driver.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/screen_areas.h"
#include "engine/ports/files.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/config_file.h"
#include "foundation/text/message_file.h"
#include "platform/system/process_end.h"
#include "shell/startup/engine_startup.h"
#include "shell/startup/startup_stages.h"

namespace kv {

TShutdownServices& ShutdownServices() { return Ctx().State<TShutdownServices>(); }
void InstallShutdownServices(TShutdownServices services) { ShutdownServices() = std::move(services); }

namespace {

constexpr std::int16_t kShutdownDisplayListOn = 2;

// One step of the shutdown: what it throws is traced and goes no further. The end of the process
// is no failure of a step and passes on.
template <class TStep>
void ShutdownGuarded(std::string_view name, TStep&& step) {
  try {
    step();
  } catch (const platform::TProcessEnded&) {
    // Rethrown ahead of the general handlers, because catch (...) below would otherwise swallow
    // the end of the process and the shutdown would carry on.
    throw;
  } catch (const std::exception& e) {
    WriteTraceLine("ShutdownStage " + std::string(name) + " raised: " + e.what());
  } catch (...) {
    WriteTraceLine("ShutdownStage " + std::string(name) + " raised");
  }
}

void ShutdownService(std::string_view name, const std::function<void()>& service) {
  // Calling an empty std::function throws, which the guard would trace as a failed step, so a
  // service that was not installed is skipped here.
  if (service) ShutdownGuarded(name, service);
}

[[noreturn]] void EndAfterShutdown(int exitCode) {
  ShutdownStage();
  // Flushed after the stage, since its failing steps write trace lines of their own.
  FlushTrace();
  platform::EndProcess(exitCode);
}

// The list's own figures of the session, for whoever reads the log after a slow one.
void TraceDisplayListStatus() {
  TDisplayListStatus status{};
  DisplayListStatus(status);
  std::string text;
  for (const std::int32_t output : status) text += (text.empty() ? "" : " ") + std::to_string(output);
  TraceNamedText("DisplayListStatus", text);
}

}  // namespace

void ShutdownStage() {
  ShutdownGuarded("FreeMessageList", [] { FreeMessageList(); });
  TStartupStageState& state = StartupStageState();
  const TShutdownServices& services = ShutdownServices();
  if (state.graphicsOpen) {
    // Cleared before the steps run, so a second shutdown skips this block even when one of them
    // threw.
    state.graphicsOpen = false;
    // A list the user switched off is still open in its driver.
    const bool listOpen = HasSystemVariables() && Sys().displayListMode > 0;
    // Mode 1 closes the list but keeps no bird's-eye placement; mode 2 closes it and also stores
    // the placement if the option bit is set.
    const bool listOn = HasSystemVariables() && Sys().displayListMode == kShutdownDisplayListOn;
    ShutdownGuarded("SelectScreenArea", [] { SelectScreenArea(kAreaDevice); });
    ShutdownGuarded("CloseGraphicsDevice", CloseGraphicsDevice);
    if (listOpen) {
      ShutdownGuarded("DisplayListClose", [] {
        TraceDisplayListStatus();
        DisplayListClose();
      });
    }
    ShutdownService("WritePixelZoomSettings", services.writePixelZoomSettings);
    if (listOn && (state.deviceOptionWord & kBirdsEyeOptionBit) != 0) {
      ShutdownService("StoreBirdsEyePlacement", services.storeBirdsEyePlacement);
    }
    ShutdownService("ReleaseRasterImage", services.releaseRasterImage);
  }
  // Tested apart from graphicsOpen: armed hooks alone still close the shading device.
  if (state.deviceHooksArmed) {
    state.deviceHooksArmed = false;
    ShutdownService("CloseShadingDevice", services.closeShadingDevice);
  }
  // Comes last because the pixel-zoom and bird's-eye services above put their values into the
  // configuration being written.
  if (HasSystemVariables() && Sys().configRead) {
    ShutdownGuarded("WriteConfigFile", [] {
      if (!WriteConfigFile()) WriteTraceLine("ShutdownStage WriteConfigFile failed");
    });
  }
}

void RunShutdownStage(std::int16_t stage) {
  // Stages 0 and 1 do nothing here, whereas the emergency exits call ShutdownStage directly
  // whatever stage was reached.
  if (stage > 1) ShutdownStage();
}

void AbortOnEngineError(int exitCode) {
  TraceMenuLevel();
  ShutdownGuarded("ReleaseDrawingFiles", [] { DrawingFilesPort().ReleaseDrawingFiles(); });
  EndAfterShutdown(exitCode);
}

void QuitFromStartupChoice() { EndAfterShutdown(kStartupChoiceExitCode); }

void AbortOnStartupError() { EndAfterShutdown(kStartupErrorExitCode); }

}  // namespace kv
