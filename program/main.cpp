// The program: one instance per user, the start in its stages, the window whose first show brings
// up the graphics and the drawing engine, the session inside the mode engine, and the shutdown.
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "annotation/annotation_services.h"
#include "commands2d/commands2d_modes.h"
#include "database/drawing/journal_fields.h"
#include "database/layers/layer_select_modes.h"
#include "display/devices/gdt_device.h"
#include "display/display_services.h"
#include "display/ports/shell.h"
#include "display/views/view_modes.h"
#include "engine/selection/criteria_editor_mode.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/prompts/input_modes.h"
#include "engine/input/key_conversion.h"
#include "engine/commands/menu_modes.h"
#include "engine/core/mode_engine.h"
#include "engine/ports/files.h"
#include "engine/selection/selection_modes.h"
#include "engine/selection/text_search_dialog_qt.h"
#include "engine/commands/toggle_commands.h"
#include "files/autosave.h"
#include "files/criteria_files.h"
#include "files/drawing_caption.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/file_layer_hooks.h"
#include "files/file_menu.h"
#include "files/main_file_handlers.h"
#include "files/open_drawing.h"
#include "files/recovery_dialog.h"
#include "files/recovery_form_qt.h"
#include "files/start_choice.h"
#include "files/start_dialog.h"
#include "files/start_dialog_qt.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/work_journal.h"
#include "model3d/kern_dll.h"
#include "platform/beep.h"
#include "platform/clipboard.h"
#include "platform/event_source_qt.h"
#include "platform/file_dialog.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/recent_documents.h"
#include "platform/run_file.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "shell/startup/application_qt.h"
#include "shell/startup/engine_startup.h"
#include "shell/dialogs/error_dialog_qt.h"
#include "shell/dialogs/file_name_modes.h"
#include "shell/dialogs/info_dialog_qt.h"
#include "shell/window/main_window_qt.h"
#include "shell/window/message_box_port.h"
#include "shell/dialogs/module_chooser_qt.h"
#include "shell/dialogs/module_tree.h"
#include "shell/tool_windows/nav_window_state.h"
#include "shell/dialogs/open_dialog.h"
#include "shell/dialogs/open_dialog_qt.h"
#include "shell/startup/port_report.h"
#include "shell/startup/program_input.h"
#include "shell/startup/program_state.h"
#include "shell/tool_windows/shell_modes.h"
#include "shell/startup/shutdown.h"
#include "shell/startup/startup_stages.h"
#include "shell/tool_windows/status_window_state.h"
#include "shell/dialogs/warnbox.h"
#include "shell/dialogs/warnbox_form_qt.h"

namespace {

// Until the main window serves the display's status calls, it is the engine that regenerates the
// drawing when the display asks; the rest stays with the display's quiet default.
class TEngineRegeneration final : public kv::TDisplayShellPort {
 public:
  void ShowLayerStatus(std::string_view name, std::int16_t colour) override { kv::ShowLayerStatus(name, colour); }
  void ShowCurrentLayerStatus() override { kv::UpdateLayerStatus(); }
  void UpdateScaleStatus() override { kv::UpdateScaleStatus(); }
  void SetNavigationHint(std::int16_t direction) override { kv::ShowNavigationHint(direction); }
  void ShowNavigationViewKind(std::int16_t kind, bool panesOn) override { kv::ShowNavigationViewKind(kind, panesOn); }
  void RegenerateDrawing() override { kv::RegenerateDrawing(); }
  kv::TPlacementState PlacementState() override { return Below().PlacementState(); }
  void ClearPendingPlacement() override { Below().ClearPendingPlacement(); }

 private:
  static kv::TDisplayShellPort& Below() { return kv::DefaultPort<kv::TDisplayShellPort>(); }
};

// The guard's box is the program's box.
class TGuardBox final : public kv::platform::TMessageBox {
 public:
  int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) override {
    return kv::MessageBoxPort().ShowMessageBox(text, caption, style);
  }
};

void PrintPorts() {
  kv::TPortList ports = kv::ListAllPorts();
  kv::ListFileLayerHooks(ports);
  for (const std::string& line : kv::PortReportLines(ports)) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  kv::InstallTraceHook();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const kv::TProgramOptions options = kv::ParseProgramOptions(arguments);
  // A command line the program does not understand starts nothing, nor do the two questions.
  if (!options.unknown.empty()) {
    for (const std::string& option : options.unknown) std::fprintf(stderr, "kavrel: unknown option %s\n", option.c_str());
    std::fputs(kv::ProgramUsageText().c_str(), stderr);
    return kv::kUsageExitCode;
  }
  if (options.help || options.version) {
    std::fputs((options.help ? kv::ProgramUsageText() : kv::ProgramVersionLine()).c_str(), stdout);
    return 0;
  }
  kv::TStartupStageServices stages;
  // Before the program's folder becomes current, or a relative drawing would be looked for there.
  std::error_code error;
  stages.arguments = kv::StartArgumentsFrom(arguments, std::filesystem::current_path(error).string());

  kv::TKavrelApplication application(argc, argv);
  std::unique_ptr<kv::platform::TMessageBox> toolkitBox;
  if (!options.unattended) toolkitBox = kv::platform::MakeQtMessageBox();
  kv::TShellMessageBoxes boxes(toolkitBox.get());
  kv::InstallMessageBoxPort(&boxes);
  kv::InstallWarnboxForm(options.unattended ? kv::TWarnboxViewMaker() : kv::WarnboxFormMaker());

  std::unique_ptr<kv::platform::TInstanceLock> instanceLock;
  {
    TGuardBox guardBox;
    const std::unique_ptr<kv::platform::TSingleInstance> guard = kv::platform::MakeQtSingleInstance();
    if (!kv::platform::GuardSingleInstance(*guard, guardBox, kv::platform::PrivateFolder(), instanceLock)) return 0;
  }
  std::filesystem::current_path(kv::platform::ProgramFolder(), error);
  // The port listing shows no window at all.
  if (!options.listPorts) kv::ShowSplash();
  if (kv::HomeDirectory() == "\\") {
    std::fprintf(stderr, "kavrel: no home folder (set HOME or XDG_DATA_HOME)\n");
    return kv::kStartupErrorExitCode;
  }

  kv::InstallDisplayServices();
  kv::InstallAnnotationServices();
  kv::InstallSolidKernel();
  TEngineRegeneration regeneration;
  kv::InstallPort<kv::TDisplayShellPort>(&regeneration);
  kv::InstallShellPorts();
  kv::InstallJournalFields();
  kv::RegisterLayerModes();
  kv::RegisterJournalModes();
  kv::RegisterInputModes();
  kv::RegisterMenuModes();
  kv::RegisterViewModes();
  kv::RegisterSelectionModes();
  kv::RegisterCriteriaEditorMode();
  kv::RegisterCommands2dModes();
  kv::RegisterShellModes();

  // The source outlives the gate, which lets go of it when it goes.
  kv::platform::TQtEventSource source;
  kv::TEventGate gate(kv::KeyConversionFileName());
  gate.AttachSource(&source);

  std::int16_t programStage = 1;
  kv::TStartupDrawing drawing;
  stages.initInputLayer = [&gate] { return kv::StartEventLayer(&gate); };
  // A failed step has said why; the program ends with the start-up error's code.
  kv::RunStartupStage1OrExit(programStage, stages, drawing);
  kv::InstallDrawingFiles();
  kv::InstallMainFileHandlers();
  kv::InstallCriteriaFiles();
  kv::DrawingFileHooks().pruneRecentFiles = [] { kv::PruneRecentFiles(); };
  kv::RegisterOpenDrawingMode();
  kv::RegisterFileMenuModes();
  kv::RegisterFileNameModes();
  // Last: it stands in for the line-type mode only where nobody registered it.
  kv::RegisterStartChoiceMode();
  kv::SetStartupDrawing(drawing.drawingPath.View(),
                        stages.drawingHost != nullptr && stages.drawingHost->StartedByAutomation());
  kv::EngineServices().resetAutosaveClock = [] { kv::ResetAutosaveClock(); };
  // Unattended, nobody answers the recovery: it is cancelled and every file stays as it was.
  if (!options.unattended) kv::InstallRecoveryForm(kv::CorrDialogFormMaker());
  if (!options.unattended) kv::InstallTextSearchForm(kv::TextSearchFormMaker());

  std::int16_t windowStage = 1;
  bool engineStarted = false;
  kv::TDlgKavrel32Main::TSteps steps;
  steps.start = [&] {
    windowStage = 2;
    std::uint8_t stageFailed = 0;
    if (!kv::RunStartupStage(stageFailed, windowStage, stages, drawing)) return false;
    if (kv::StartEngine()) return false;
    engineStarted = true;
    kv::ReleaseSplash();
    // The pointer starts over the drawing window: the cursor shows from the first wait.
    kv::EventLayer()->wait.cursorOn = 1;
    return true;
  };
  steps.run = [] { kv::ModeEngineLoop(kv::kRootMode); };
  steps.shutdown = [&] {
    if (engineStarted) {
      if (kv::ModeEngine().drawingOpen) kv::DrawingFilesPort().CloseDrawingFiles();
      kv::StopEngine();
    }
    kv::RunShutdownStage(windowStage);
  };
  steps.ended = [] { QApplication::quit(); };
  kv::TDlgKavrel32Main window(gate, steps);
  if (!window.GdtStarted()) {
    // An empty DEVICE1 has had its box; a driver that does not load is named here.
    const std::string device1 = kv::ReadConfigValueDirect("DEVICE1");
    if (!device1.empty()) {
      std::fprintf(stderr, "kavrel: the graphics driver \"%s\" (DEVICE1) cannot be loaded\n", device1.c_str());
    }
    kv::StopEventLayer();
    return kv::kStartupErrorExitCode;
  }

  // Unattended, the headless dialog answers every file dialog with a cancel.
  std::unique_ptr<kv::platform::TFileDialog> fileDialog;
  if (!options.unattended) {
    fileDialog = kv::platform::MakeQtFileDialog(&window);
    kv::platform::InstallFileDialog(fileDialog.get());
    kv::InstallStartDialog(kv::QtStartDialogMaker(&window));
    kv::InstallModuleChooser(kv::ModuleChooserFormMaker());
    kv::InstallPreviewPictureLoader(kv::QtPreviewPictureLoader());
  }

  // Exceptions of the window system's handlers end in the error dialog (the engine goes back to
  // its root menu); an unattended run writes them to standard error.
  const std::unique_ptr<kv::platform::TBeep> beep = kv::platform::MakeQtBeep();
  const std::unique_ptr<kv::platform::TClipboard> clipboard = kv::platform::MakeQtClipboard();
  // The icon bars' "exec" and "playsound" reach the desktop and the sound output through these.
  const std::unique_ptr<kv::platform::TFileRunner> fileRunner = kv::platform::MakeQtFileRunner();
  const std::unique_ptr<kv::platform::TSoundPlayer> soundPlayer = kv::platform::MakeQtSoundPlayer();
  kv::platform::InstallFileRunner(fileRunner.get());
  kv::platform::InstallSoundPlayer(soundPlayer.get());
  // Opened and saved-as drawings reach the desktop's recent documents.
  const std::unique_ptr<kv::platform::TRecentDocuments> recentDocuments = kv::platform::MakeXbelRecentDocuments();
  kv::platform::InstallRecentDocuments(recentDocuments.get());
  kv::TFError errorDialog(*beep, *clipboard);
  if (!options.unattended) {
    application.SetExceptionHandler([&errorDialog](std::exception_ptr e) { errorDialog.ShowException(e); });
  }

  kv::TProgramInput input(
      gate, [&window](std::function<void()> post) { QTimer::singleShot(0, &window, std::move(post)); }, options);
  kv::InstallInputEventPort(&input);

  // Every service the program runs on is in place: the listing ends the run before the window
  // shows, so no dialog (the start dialog, a recovery) is reached and no drawing opened.
  if (options.listPorts) {
    PrintPorts();
  } else {
    window.show();
    application.exec();
  }
  application.SetExceptionHandler({});
  kv::InstallStartDialog({});
  kv::InstallModuleChooser({});
  kv::platform::InstallFileDialog(nullptr);
  kv::platform::InstallFileRunner(nullptr);
  kv::platform::InstallSoundPlayer(nullptr);
  kv::platform::InstallRecentDocuments(nullptr);
  kv::InstallInputEventPort(nullptr);
  kv::StopEventLayer();
  return window.StartFailed() ? kv::kStartupErrorExitCode : 0;
}
