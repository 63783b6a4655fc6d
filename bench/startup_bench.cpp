// The program's start without a screen, as a user waits for it: stage 1 (records, configuration,
// message file, devices' configuration), the graphics device on a 1024 x 768 window, stages 2 and
// 3, the drawing engine, a new drawing, and the mode engine up to the root menu's first wait for
// input. Making the home before and the shutdown after are not timed.
#include <benchmark/benchmark.h>
#include <memory>

#include "annotation/annotation_services.h"
#include "database/layers/layer_select_modes.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "display/display_services.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/input/key_conversion.h"
#include "engine/prompts/input_modes.h"
#include "engine/commands/menu_modes.h"
#include "engine/core/mode_engine.h"
#include "engine/core/mode_stack.h"
#include "engine/ports/files.h"
#include "files/drawing_files_port.h"
#include "files/file_menu.h"
#include "files/open_drawing.h"
#include "files/start_choice.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/work_journal.h"
#include "platform/event_source_headless.h"
#include "shell/startup/engine_startup.h"
#include "shell/dialogs/file_name_modes.h"
#include "shell/startup/program_state.h"
#include "shell/startup/shutdown.h"
#include "shell/startup/startup_stages.h"
#include "shell/testing/startup_home.h"

namespace {

using namespace kv;

void BM_StartToFirstInputWait(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto home = std::make_unique<testing::TStartupHome>("kv_start_bench");
    home->CopyShippedFonts();
    home->CopyShippedLists();
    if (!home->WriteShippedMessageFile()) return state.SkipWithError("the message texts do not build");
    platform::THeadlessEventSource source;  // nothing to read: the first wait ends the run
    TEventGate gate;
    gate.AttachSource(&source);
    THeadlessWindow window(1024, 768);
    TGdtDevice device(window.Id());
    state.ResumeTiming();

    InstallDisplayServices();
    InstallAnnotationServices();
    InstallShellPorts();
    RegisterLayerModes();
    RegisterJournalModes();
    RegisterInputModes();
    RegisterMenuModes();
    TStartupStageServices services;
    services.initInputLayer = [&gate] { return StartEventLayer(&gate); };
    TStartupDrawing drawing;
    std::uint8_t failed = 0;
    std::int16_t stage = 1;
    if (!RunStartupStage(failed, stage, services, drawing)) return state.SkipWithError("stage 1 failed");
    InstallDrawingFiles();
    RegisterOpenDrawingMode();
    RegisterFileMenuModes();
    RegisterFileNameModes();
    RegisterStartChoiceMode();
    // A new drawing named at the start: opened without a dialog.
    SetStartupDrawing(home->home + "plan", false);
    if (!device.LoadGraphicsDriver(Sys().device1Name.View())) return state.SkipWithError("no graphics driver");
    SetCurrentGraphicsDevice(&device);
    stage = 2;
    if (!RunStartupStage(failed, stage, services, drawing)) return state.SkipWithError("stage 2 or 3 failed");
    if (StartEngine()) return state.SkipWithError("the engine did not start");
    ModeEngineLoop(kRootMode);
    if (!ModeEngineWaiting() || ModeFrames().front().mode != kRootMode) return state.SkipWithError("no root menu");

    state.PauseTiming();
    DrawingFilesPort().CloseDrawingFiles();
    StopEngine();
    RunShutdownStage(stage);
    SetCurrentGraphicsDevice(nullptr);
    StopEventLayer();
    FreeRecordStores();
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
