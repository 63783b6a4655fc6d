// The program's start without a screen, as a user waits for it and as program/main.cpp runs it:
// the doors, the event gate with the home's key conversion file, stage 1 (records, configuration,
// message file, devices' configuration), the graphics device on a 1024 x 768 window, the file
// layer's door, stages 2 and 3, the drawing engine, the empty drawing named on the command line
// opened, and the mode engine up to the root menu's first wait for input. The home is seeded as
// prepare_home.sh seeds it, with the build's prototype as the drawing; making it before and the
// shutdown after are not timed.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <optional>

#include "annotation/annotation_services.h"
#include "commands2d/commands2d_modes.h"
#include "database/database_services.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "display/display_services.h"
#include "engine/commands/menu_modes.h"
#include "engine/core/mode_engine.h"
#include "engine/core/mode_stack.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/input/key_conversion.h"
#include "engine/ports/files.h"
#include "engine/prompts/input_modes.h"
#include "engine/selection/criteria_editor_mode.h"
#include "engine/selection/selection_modes.h"
#include "files/criteria_files.h"
#include "files/drawing_files_port.h"
#include "files/file_menu.h"
#include "files/main_file_handlers.h"
#include "files/open_drawing.h"
#include "files/start_choice.h"
#include "foundation/foundation_services.h"
#include "foundation/modes/mode_registry.h"
#include "model3d/kern_dll.h"
#include "platform/desktop/event_source_headless.h"
#include "platform/files/program_folder.h"
#include "shell/dialogs/file_name_modes.h"
#include "shell/tool_windows/shell_modes.h"
#include "shell/startup/engine_startup.h"
#include "shell/startup/program_state.h"
#include "shell/startup/shutdown.h"
#include "shell/startup/startup_files.h"
#include "shell/startup/startup_stages.h"
#include "shell/testing/startup_home.h"

namespace {

using namespace kv;

// The prototype drawing the build made beside the benchmark's program folder.
std::string BuiltPrototype() { return platform::ProgramFolder() + "../data/NOVY.vx6"; }

void BM_StartToFirstInputWait(benchmark::State& state) {
  const std::string prototype = BuiltPrototype();
  if (!std::filesystem::exists(prototype)) return state.SkipWithError("the build made no prototype drawing");
  for (auto _ : state) {
    state.PauseTiming();
    auto home = std::make_unique<testing::TStartupHome>("kv_start_bench");
    home->CopyShippedData();
    if (!home->WriteShippedMessageFile()) return state.SkipWithError("the message texts do not build");
    std::filesystem::copy_file(prototype, home->home + "NOVY.vx6");
    std::filesystem::copy_file(prototype, home->home + "plan.vx6");
    platform::THeadlessEventSource source;  // nothing to read: the first wait ends the run
    THeadlessWindow window(1024, 768);
    TGdtDevice device(window.Id());
    std::optional<TEventGate> gate;
    state.ResumeTiming();

    InstallFoundationServices();
    TStartupStageServices services;
    services.arguments = StartArgumentsFrom({"plan.vx6"}, home->home);
    InstallShellPorts();
    RegisterShellModes();
    RegisterFileNameModes();
    InstallDisplayServices();
    InstallAnnotationServices();
    InstallSolidKernel();
    InstallDatabaseServices();
    RegisterInputModes();
    RegisterMenuModes();
    RegisterSelectionModes();
    RegisterCriteriaEditorMode();
    RegisterCommands2dModes();
    gate.emplace(KeyConversionFileName());
    gate->AttachSource(&source);
    services.initInputLayer = [&gate] { return StartEventLayer(&*gate); };
    TStartupDrawing drawing;
    std::uint8_t failed = 0;
    std::int16_t stage = 1;
    if (!RunStartupStage(failed, stage, services, drawing)) return state.SkipWithError("stage 1 failed");
    if (!device.LoadGraphicsDriver(Sys().device1Name.View())) return state.SkipWithError("no graphics driver");
    SetCurrentGraphicsDevice(&device);
    // The file layer's door without its forms, as an unattended run opens it.
    InstallDrawingFiles();
    InstallMainFileHandlers();
    InstallCriteriaFiles();
    RegisterOpenDrawingMode();
    RegisterFileMenuModes();
    RegisterStartChoiceMode();
    SetStartupDrawing(drawing.drawingPath.View(), false);
    stage = 2;
    if (!RunStartupStage(failed, stage, services, drawing)) return state.SkipWithError("stage 2 or 3 failed");
    if (StartEngine()) return state.SkipWithError("the engine did not start");
    ModeEngineLoop(kRootMode);
    if (!ModeEngineWaiting() || ModeFrames().front().mode != kRootMode) return state.SkipWithError("no root menu");
    if (!ModeEngine().drawingOpen) return state.SkipWithError("the drawing did not open");

    state.PauseTiming();
    DrawingFilesPort().CloseDrawingFiles();
    StopEngine();
    RunShutdownStage(stage);
    SetCurrentGraphicsDevice(nullptr);
    StopEventLayer();
    FreeRecordStores();
    gate.reset();
    home.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstInputWait)->Unit(benchmark::kMillisecond);

// The key conversion tables read at start from the shipped file (the first start, which writes
// every entry into it: argument 0) or from the file a first start left (1).
void BM_LoadKeyTables(benchmark::State& state) {
  testing::TStartupHome home("kv_keys_bench");
  const std::string shipped = testing::ReadFileBytes(testing::SourceDir() + "/data/Kvkey_conv.cfg");
  const std::string name = home.home + "Kvkey_conv.cfg";
  TKeyConversionTables tables;
  testing::WriteFileBytes(name, shipped);
  LoadKeyTables(tables, name);
  const std::string started = testing::ReadFileBytes(name);
  for (auto _ : state) {
    state.PauseTiming();
    testing::WriteFileBytes(name, state.range(0) == 0 ? shipped : started);
    state.ResumeTiming();
    if (!LoadKeyTables(tables, name)) return state.SkipWithError("the file could not be read");
  }
}
BENCHMARK(BM_LoadKeyTables)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
