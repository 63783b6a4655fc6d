/*
 * Connects the shell's implementations to the ports and hooks that the rest of the program calls,
 * and disconnects them again. Construction installs what works without a main window; ConnectInput
 * and MakeConsoleWindow add the parts that need one. The installed ports and hooks hold plain
 * pointers into one TParts object, so they have to be cleared before it is freed. Close clears the
 * hooks tied to the running program, and the destructor runs Close first and then removes the
 * remaining ports.
 */
#include "shell/shell_services.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <fstream>

#include "display/ports/shell.h"
#include "engine/commands/toggle_commands.h"
#include "engine/input/event_gate.h"
#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "platform/desktop/beep.h"
#include "platform/desktop/clipboard.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/message_box.h"
#include "shell/birds_eye/birds_eye_placement.h"
#include "shell/console/console_ports.h"
#include "shell/help/help_viewer.h"
#include "shell/console/crt_screen.h"
#include "shell/console/crt_text.h"
#include "shell/console/crt_window_qt.h"
#include "shell/dialogs/error_dialog_qt.h"
#include "shell/dialogs/file_name_modes.h"
#include "shell/dialogs/module_chooser_qt.h"
#include "shell/dialogs/module_tree.h"
#include "shell/dialogs/open_dialog.h"
#include "shell/dialogs/open_dialog_qt.h"
#include "shell/dialogs/warnbox.h"
#include "shell/dialogs/warnbox_form_qt.h"
#include "shell/startup/application_qt.h"
#include "shell/startup/program_input.h"
#include "shell/startup/program_state.h"
#include "shell/tool_windows/nav_window_state.h"
#include "shell/tool_windows/shell_modes.h"
#include "shell/tool_windows/status_window_state.h"
#include "shell/window/message_box_port.h"

namespace kv {

namespace {

// Until the main window serves the display's status calls, it is the engine that regenerates the
// drawing when the display asks; the rest stays with the display's quiet default.
class TEngineRegeneration final : public TDisplayShellPort {
 public:
  // The kv:: qualifier is needed wherever the free function has the method's own name:
  // unqualified, the call would find the method first and recurse without end.
  void ShowLayerStatus(std::string_view name, std::int16_t colour) override { kv::ShowLayerStatus(name, colour); }
  void ShowCurrentLayerStatus() override { UpdateLayerStatus(); }
  void UpdateScaleStatus() override { kv::UpdateScaleStatus(); }
  void SetNavigationHint(std::int16_t direction) override { ShowNavigationHint(direction); }
  void ShowNavigationViewKind(std::int16_t kind, bool panesOn) override { kv::ShowNavigationViewKind(kind, panesOn); }
  void RegenerateDrawing() override { kv::RegenerateDrawing(); }
  TPlacementState PlacementState() override { return Below().PlacementState(); }
  void ClearPendingPlacement() override { Below().ClearPendingPlacement(); }

 private:
  static TDisplayShellPort& Below() { return DefaultPort<TDisplayShellPort>(); }
};

}  // namespace

// The order of the members matters: boxes takes the pointer from toolkitBox, and errorDialog takes
// references to beep and clipboard, so those owners are declared first and destroyed last. An
// unattended run has no toolkit box, and boxes is then given null.
struct TShellServices::TParts {
  TParts(TKavrelApplication& app, const TProgramOptions& given)
      : application(app),
        options(given),
        toolkitBox(given.unattended ? nullptr : platform::MakeQtMessageBox()),
        boxes(toolkitBox.get()),
        beep(platform::MakeQtBeep()),
        clipboard(platform::MakeQtClipboard()),
        errorDialog(*beep, *clipboard) {}

  TKavrelApplication& application;
  const TProgramOptions options;
  std::unique_ptr<platform::TMessageBox> toolkitBox;
  TShellMessageBoxes boxes;
  TEngineRegeneration regeneration;
  std::unique_ptr<platform::TBeep> beep;
  std::unique_ptr<platform::TClipboard> clipboard;
  TFError errorDialog;
  std::unique_ptr<TProgramInput> input;
  // A child of the main window, which would free it too: let go of in Close().
  QPointer<TDlgCrtWindow> console;
  bool open = true;
};

TShellServices::TShellServices(TKavrelApplication& application, const TProgramOptions& options)
    : parts_(std::make_unique<TParts>(application, options)) {
  InstallMessageBoxPort(&parts_->boxes);
  InstallWarnboxForm(options.unattended ? TWarnboxViewMaker() : WarnboxFormMaker());
  InstallPort<TDisplayShellPort>(&parts_->regeneration);
  InstallShellPorts();
  InstallBirdsEyeServices();
  InstallConsolePorts();
  InstallHelpViewer();
  RegisterShellModes();
  RegisterFileNameModes();
  // An unattended run stops here, with no chooser form, preview loader or exception handler
  // installed.
  if (options.unattended) return;
  InstallModuleChooser(ModuleChooserFormMaker());
  InstallPreviewPictureLoader(QtPreviewPictureLoader());
  application.SetExceptionHandler([this](std::exception_ptr e) { parts_->errorDialog.ShowException(e); });
}

// parts_ is freed only after this body ends, so the regeneration port and the message boxes still
// exist while their ports are being cleared.
TShellServices::~TShellServices() {
  Close();
  RemoveHelpViewer();
  RemoveConsolePorts();
  RemoveBirdsEyeServices();
  InstallPort<TDisplayShellPort>(nullptr);
  InstallMessageBoxPort(nullptr);
}

void TShellServices::ConnectInput(TEventGate& gate, QObject& window, std::function<void(const std::string&)> grab) {
  // A zero timer with the window as its context runs the step on a later turn of the event loop,
  // not inside the call that posts it. Qt drops the step if the window is destroyed first.
  parts_->input = std::make_unique<TProgramInput>(
      gate, [&window](std::function<void()> post) { QTimer::singleShot(0, &window, std::move(post)); }, parts_->options);
  parts_->input->SetGrab(std::move(grab));
  parts_->input->SetChooseItem([&window](const std::string& name) {
    // The item is looked up by its QObject name among all descendants of the window; an unknown or
    // disabled one is passed over silently.
    auto* item = window.findChild<QAction*>(QString::fromStdString(name));
    if (item == nullptr || !item->isEnabled()) return;
    item->trigger();
    // The item's handler queues its work: it runs now, before the next text goes in, so that a
    // file-name input it asks takes that text as typed ahead.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  });
  InstallInputEventPort(parts_->input.get());
  if (parts_->options.unattended)
    FileNameHooks().typeAhead = [input = parts_->input.get()] { return input->TypeNextTextAhead(); };
}

void TShellServices::MakeConsoleWindow(QWidget& mainWindow, TEventGate& gate) {
  parts_->console = new TDlgCrtWindow(&mainWindow, gate);
}

bool TShellServices::StartConsole() {
  InitCrt(true, Sys().asciiMonitor);
  if (Sys().monitors != 1) ShowCrtWindow(false);
  return true;
}

void TShellServices::GrabConsole(const std::string& file) {
  if (!parts_->console || !parts_->console->isVisible()) return;
  // "plan.png" gives "plan_crt.png" and "plan_crt.txt". A name without that ending, or one that is
  // just ".png", is kept whole as the stem.
  const std::string name = file.size() > 4 && file.ends_with(".png") ? file.substr(0, file.size() - 4) : file;
  parts_->console->FlushMarks();
  parts_->console->grab().save(QString::fromStdString(name + "_crt.png"), "PNG");
  std::string text;
  // Screen cells are counted from 1, columns as well as rows.
  for (int row = 1; row <= kCrtRows; ++row) {
    std::string line;
    for (int column = 1; column <= kCrtColumns; ++column) line += static_cast<char>(GetCrtChar(column, row));
    text += platform::OemToUtf8(line) + "\n";
  }
  // Binary mode keeps each line end a single "\n" on every platform.
  std::ofstream(name + "_crt.txt", std::ios::binary) << text;
}

void TShellServices::Close() {
  // The destructor calls Close again after an explicit call, so a second run must do nothing.
  if (!parts_->open) return;
  parts_->open = false;
  // Deleting the console takes it off its parent's child list and clears the QPointer, so it is
  // not freed twice. If the main window went first, the pointer is already null and the delete
  // does nothing.
  delete parts_->console.data();
  parts_->application.SetExceptionHandler({});
  InstallModuleChooser({});
  InstallPreviewPictureLoader({});
  // The input port is cleared only if ConnectInput had set it.
  if (parts_->input) InstallInputEventPort(nullptr);
  FileNameHooks().typeAhead = nullptr;
}

}  // namespace kv
