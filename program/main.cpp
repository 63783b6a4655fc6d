// The program: one instance per user, the start in its stages, the window whose first show brings
// up the graphics and the drawing engine, the session inside the mode engine, and the shutdown.
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The doors: each subsystem installs its services at start-up with one call.
#include "annotation/annotation_modes.h"
#include "automation/automation_modes.h"
#include "automation/automation_services.h"
#include "automation/dbus/application_host_qt.h"
#include "automation/dbus/automation_bus_qt.h"
#include "annotation/annotation_services.h"
#include "building/building_modes.h"
#include "building/building_services.h"
#include "annotation/ports/port_list.h"
#include "building/ports/port_list.h"
#include "catalogue/catalogue_services.h"
#include "links/links_services.h"
#include "catalogue/ports/port_list.h"
#include "commands2d/commands2d_modes.h"
#include "commands2d/ports/port_list.h"
#include "dxf/ports/port_list.h"
#include "database/database_services.h"
#include "display/display_services.h"
#include "dxf/dxf_services.h"
#include "engine/engine_services.h"
#include "files/file_services.h"
#include "foundation/foundation_services.h"
#include "macro/macro_modes.h"
#include "macro/ports/port_list.h"
#include "model3d/kern_dll.h"
#include "model3d/model3d_modes.h"
#include "output/output_services.h"
#include "output/ports/port_list.h"
#include "render/ports/port_list.h"
#include "platform/platform_services.h"
#include "render/render_services.h"
#include "shell/birds_eye/birds_eye_placement.h"
#include "shell/shell_services.h"
#include "symbols/ports/port_list.h"
#include "walls/parametric/window_module_bindings.h"
#include "walls/ports/port_list.h"
#include "symbols/symbol_services.h"
#include "walls/wall_services.h"
// The run itself: the guard, the input layer, the start's stages, the window and the engine's loop.
#include "display/pipeline/graphics_startup.h"
#include "drivers/kvdevice32/kvdevice32.h"
#include "display/views/pixel_zoom.h"
#include "engine/core/mode_engine.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/input/key_conversion.h"
#include "engine/ports/files.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "platform/desktop/event_source_qt.h"
#include "platform/files/files.h"
#include "platform/dialogs/message_box.h"
#include "platform/files/program_folder.h"
#include "platform/system/heap_pages.h"
#include "platform/desktop/single_instance.h"
#include "shell/dialogs/info_dialog_qt.h"
#include "shell/startup/application_qt.h"
#include "shell/startup/engine_startup.h"
#include "shell/startup/port_report.h"
#include "shell/startup/program_input.h"
#include "shell/startup/shutdown.h"
#include "shell/startup/startup_stages.h"
#include "shell/window/main_window_qt.h"

namespace {

// The guard's box is the program's box.
class TGuardBox final : public kv::platform::TMessageBox {
 public:
  int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) override {
    return kv::MessageBoxPort().ShowMessageBox(text, caption, style);
  }
};

void PrintPorts() {
  kv::TPortList ports = kv::ListPortsAndHooks();
  kv::ListDisplayListDevice(ports);
  kv::ListCommands2dPorts(ports);
  kv::ListBuildingPorts(ports);
  kv::ListDxfPorts(ports);
  kv::ListCataloguePorts(ports);
  kv::ListSymbolsPorts(ports);
  kv::ListOutputPorts(ports);
  kv::ListRenderPorts(ports);
  kv::ListMacroPorts(ports);
  kv::ListAnnotationFolderPorts(ports);
  kv::ListWallPorts(ports);
  for (const std::string& line : kv::PortReportLines(ports)) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // The doors are opened in this order, each once:
  // - the foundation's first, so that what is traced before the first start-up step is kept;
  // - the shell's as soon as the application stands, before the single-instance guard, which may
  //   ask its question in a message box;
  // - the display, annotation, solid kernel, database, engine, 2D commands' and walls' doors before
  //   the first stage, which starts the input layer; a mode number is registered once, and the
  //   first registration holds; the walls' after the display's, which gives every type without a
  //   drawing of its own a stand-in that the walls' drawing of type 32 replaces;
  // - the file layer's once the main window stands (its start dialog shows over it) and after
  //   every other door's modes, since its start choice stands in for the line-type mode only where
  //   nobody registered it;
  // - the platform's with the window too, which owns its file dialogs; then the program's input.
  // The heap is put in huge pages before anything allocates much of it.
  kv::platform::UseLargePagesForHeap();
  kv::InstallFoundationServices();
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
  // The bus's activation file: written or removed, and the run ends.
  if (options.regServer || options.unregServer) {
    QString why;
    std::error_code self;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", self).string();
    const bool done = options.regServer ? kv::RegisterAutomationServer(QString::fromStdString(program), &why)
                                        : kv::UnregisterAutomationServer(&why);
    if (!done) std::fprintf(stderr, "kavrel: %s\n", why.toLocal8Bit().constData());
    return done ? 0 : kv::kStartupErrorExitCode;
  }
  kv::TStartupStageServices stages;
  // Before the program's folder becomes current, or a relative drawing would be looked for there.
  std::error_code error;
  stages.arguments = kv::StartArgumentsFrom(arguments, std::filesystem::current_path(error).string());

  kv::TKavrelApplication application(argc, argv);
  // Qt's font database keeps fontconfig's current configuration until the application goes: the
  // graphics driver's device font is looked up in it rather than in a second copy.
  KVD_SetToolkitFontConfig(1);
  kv::TShellServices shell(application, options);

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

  // Unattended, nobody answers a form: the headless views answer with a cancel.
  const bool forms = !options.unattended;
  // Outside modules with windows of their own (the visualisation preview) close them at once then.
  application.setProperty("kavrelUnattended", options.unattended);
  kv::InstallDisplayServices();
  kv::InstallAnnotationServices();
  if (forms) kv::InstallAnnotationForms();
  if (forms) kv::InstallCatalogueForms();
  kv::InstallSolidKernel();
  kv::InstallDatabaseServices();
  kv::InstallEngineServices(forms);
  kv::RegisterCommands2dModes();
  kv::RegisterAnnotationModes();
  kv::InstallSymbolServices();
  kv::RegisterSymbolModes();
  if (forms) kv::InstallSymbolForms();
  kv::InstallWallServices();
  kv::RegisterWallModes();
  if (forms) kv::InstallWallForms();
  kv::InstallBuildingServices();
  if (forms) kv::InstallBuildingForms();
  kv::SetBuildingUnattended(!forms);
  kv::SetWindowModulesUnattended(!forms);
  kv::RegisterBuildingModes();
  kv::RegisterModel3DModes();
  kv::RegisterMacroModes();
  if (forms) kv::InstallMacroForms();
  kv::RegisterDxfModes();
  kv::InstallDxfServices();
  if (forms) kv::InstallDxfForms();
  if (!forms) kv::InstallDxfUnattendedReport();
  kv::RegisterOutputModes();
  kv::InstallOutputServices();
  if (forms) kv::InstallOutputForms();
  kv::InstallRenderServices();
  kv::InstallCatalogueServices();
  kv::RegisterCatalogueModes();
  kv::InstallLinkServices();
  kv::InstallLinkChannels();
  kv::InstallAutomationServices();
  kv::RegisterAutomationModes();
  kv::RegisterLinkModes();
  if (forms) kv::InstallLinkForms();
  kv::RegisterRenderModes();

  // The source outlives the gate, which lets go of it when it goes.
  kv::platform::TQtEventSource source;
  kv::TEventGate gate(kv::KeyConversionFileName());
  gate.AttachSource(&source);

  std::int16_t programStage = 1;
  kv::TStartupDrawing drawing;
  stages.initInputLayer = [&gate] { return kv::StartEventLayer(&gate); };
  // The pixel zoom's record: allocated in stage 2 (step 6100), its settings read as the device opens
  // and applied once it is open, written back at the end with the configuration.
  stages.allocPixelZoomWindow = kv::AllocPixelZoom;
  stages.setPlotDefaults = kv::SetPlotDefaultsAtStart;
  stages.startConsole = kv::TShellServices::StartConsole;
  stages.applyPixelZoomRect = kv::ApplyPixelZoomRect;
  stages.drawingHost = &kv::LinkStartupHost(options.automation);
  kv::TShutdownServices shutdownServices;
  shutdownServices.writePixelZoomSettings = [] {
    kv::SavePixelZoomSettings();
    kv::FreePixelZoom();
  };
  // The bird's-eye window's placement goes back into the configuration, whatever its device answers.
  shutdownServices.storeBirdsEyePlacement = [] {
    kv::SaveBirdEyePlacement();
    kv::FreeBirdEye();
  };
  // The shading driver's picture is finished and its device closed before the program ends.
  shutdownServices.closeShadingDevice = [] {
    if (!kv::ShadingStartStep()) kv::Sys().shadingState = 4;
  };
  kv::InstallShutdownServices(std::move(shutdownServices));
  // A failed step has said why; the program ends with the start-up error's code.
  kv::RunStartupStage1OrExit(programStage, stages, drawing);

  std::int16_t windowStage = 1;
  bool engineStarted = false;
  kv::TDlgKavrel32Main::TSteps steps;
  steps.start = [&] {
    windowStage = 2;
    std::uint8_t stageFailed = 0;
    if (!kv::RunStartupStage(stageFailed, windowStage, stages, drawing)) return false;
    if (kv::StartEngine()) return false;
    engineStarted = true;
    kv::StartCatalogueServices();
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
    shell.Close();
    kv::StopEventLayer();
    return kv::kStartupErrorExitCode;
  }
  // The console's window, before the first show starts stage 2, which initialises the console.
  shell.MakeConsoleWindow(window, gate);
  if (forms) kv::MakeDxfAssignmentForms(&window);
  kv::InstallFileServices(&window, forms, drawing.drawingPath.View(),
                          stages.drawingHost != nullptr && stages.drawingHost->StartedByAutomation());
  const kv::platform::TPlatformServices platform(&window, forms);
  // The application object's window members act on this window.
  const kv::TMainWindowHostInstall applicationHost(window);
  shell.ConnectInput(gate, window, [&window, &shell](const std::string& file) {
    if (!window.DrawingWindow()->grab().save(QString::fromStdString(file), "PNG"))
      std::fprintf(stderr, "kavrel: the drawing window cannot be written to \"%s\"\n", file.c_str());
    // The whole main window beside it, for what only the key menu and the panels show.
    const std::string stem = file.size() > 4 && file.ends_with(".png") ? file.substr(0, file.size() - 4) : file;
    window.grab().save(QString::fromStdString(stem + "_window.png"), "PNG");
    shell.GrabConsole(file);
  });

  // Every service the program runs on is in place: the listing ends the run before the window
  // shows, so no dialog (the start dialog, a recovery) is reached and no drawing opened.
  if (options.listPorts) {
    PrintPorts();
  } else {
    // Clients reach the program on the user's session bus; without a local one the server stays
    // off, which only a start by a client reports.
    QString why;
    if (!kv::StartAutomationOnSessionBus(&why) && options.automation) {
      std::fprintf(stderr, "kavrel: the automation server cannot start: %s\n", why.toLocal8Bit().constData());
    }
    if (options.automation) {
      kv::EndWhenLastObjectGoes([&window] { QMetaObject::invokeMethod(&window, [&window] { window.close(); }, Qt::QueuedConnection); });
    }
    window.show();
    application.exec();
    kv::StopAutomationBus();
  }
  shell.Close();
  kv::StopEventLayer();
  kv::UnloadWindowModules();
  return window.StartFailed() ? kv::kStartupErrorExitCode : 0;
}
