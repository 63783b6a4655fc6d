/*
 * Starts and stops the digitizer for the main window and picks its source: the tablet module
 * first, the desktop's tablet events if that does not start or the INI file asks for them. Both
 * sources end in Drain(), which lets the manager pass the frames to the event gate's sink; the
 * module gets there through an eventfd and its notifier, the desktop source by a direct call. An
 * existing manager_ means the digitizer runs, and the menu's check mark follows it.
 */
#include "shell/digitizer/digitizer_qt.h"

#include <dirent.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QtCore/QSocketNotifier>
#include <QtWidgets/QMenu>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/input/event_gate.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "platform/files/program_folder.h"
#include "shell/digitizer/desktop_tablet_pd_qt.h"
#include "shell/digitizer/digitizer_setup.h"

namespace kv {
namespace {

constexpr const char* kDesktopDevice = "desktop";
TDigitizerItems* mainDigitizerItems = nullptr;

bool ModuleFilePresent(const char* stem) {
  std::error_code error;
  // The error_code overload answers false where the check itself fails, instead of throwing. The
  // path is plain concatenation, so the folder must end in its separator.
  return std::filesystem::exists(platform::ModuleFolder() + "lib" + stem + ".so", error);
}

}  // namespace

bool DigitizerModulePresent() { return ModuleFilePresent(kDigitizerModuleName); }
bool ButtonDialogModulePresent() { return ModuleFilePresent(kButtonDialogModuleName); }

std::int16_t TabletProblemMessage() {
  bool unreadable = false;
  if (DIR* dir = opendir("/dev/input")) {
    while (dirent* e = readdir(dir)) {
      if (std::strncmp(e->d_name, "event", 5) != 0) continue;
      const std::string path = std::string("/dev/input/") + e->d_name;
      // One unreadable event node is enough for 2780. If the directory cannot be opened, the
      // answer is 2779.
      if (access(path.c_str(), R_OK) != 0) unreadable = true;
    }
    closedir(dir);
  }
  return unreadable ? Msg(2780) : Msg(2779);
}

TDigitizerItems* MainDigitizerItems() { return mainDigitizerItems; }

TDigitizerItems::TDigitizerItems(QMenu* tools, TEventGate& gate, bool always) : gate_(gate), sink_(gate) {
  // Non-blocking, because Drain() also reads it when the desktop source calls and nothing was
  // signalled; a blocking read would hang the program there.
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ >= 0) {
    notifier_ = new QSocketNotifier(wake_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
  }
  if (tools && (always || DigitizerModulePresent())) {
    tools->addSeparator();
    digitizer_ = tools->addAction(QString::fromUtf8("Digitizér"));
    digitizer_->setObjectName("miDigitizer");
    digitizer_->setCheckable(true);
    // triggered, not toggled: the setChecked calls in SetRunning and Shutdown do not emit it, so
    // they cannot start or stop the digitizer again.
    connect(digitizer_, &QAction::triggered, this, [this](bool on) { SetRunning(on); });
    buttons_ = tools->addAction(QString::fromUtf8("Tlačítka digitizéru"));
    buttons_->setObjectName("miTastenbelegung");
    connect(buttons_, &QAction::triggered, this, [this] { OpenButtonDialog(); });
  }
  mainDigitizerItems = this;
  SetDigitizerSetup([this] { OpenButtonDialog(); });
}

TDigitizerItems::~TDigitizerItems() {
  // The manager was given wake_ and sink_, so it stops before the descriptor is closed and the
  // members go.
  Shutdown();
  // A later instance may have taken over the registration, which then has to stay.
  if (mainDigitizerItems == this) {
    mainDigitizerItems = nullptr;
    SetDigitizerSetup(nullptr);
  }
  if (wake_ >= 0) close(wake_);
}

void TDigitizerItems::Resize(int height, int x1, int y1, int x2, int y2) {
  // Kept even while stopped, since the next start hands these values to its new manager.
  height_ = height;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  if (manager_) {
    manager_->SetClientHeight(height);
    manager_->SetArea(x1, y1, x2, y2);
  }
}

bool TDigitizerItems::SetRunning(bool on) {
  if (!on) {
    Shutdown();
  } else if (!manager_) {
    // Sets the manager up fully before Start() and stores it only on success, so a failed attempt
    // leaves manager_ null for the next source.
    const auto start = [this](TKavrelPD::TOpenPlugIn open, std::vector<std::string> lines) {
      auto manager = std::make_unique<TKavrelPD>(sink_, std::move(open));
      manager->SetWindow(wake_);
      manager->SetClientHeight(height_);
      manager->SetArea(x1_, y1_, x2_, y2_);
      manager->SetSettingLines(std::move(lines));
      if (!manager->Start()) return false;
      manager_ = std::move(manager);
      return true;
    };
    const std::string device = ReadOptionString(kDigitizerSection, "Device");
    if (device != kDesktopDevice) {
      std::vector<std::string> lines;
      if (!device.empty()) lines.push_back("device=" + device);
      const bool present = DigitizerModulePresent();
      // A missing module skips the attempt and reports 2778; a present one that fails to start
      // reports 2779 or 2780. Either way the desktop source is tried next.
      if (!present || !start({}, lines)) ShowInfoMessage(present ? TabletProblemMessage() : Msg(2778));
    }
    if (!manager_) {
      start([this]() -> std::unique_ptr<IKvPD> { return std::make_unique<TDesktopTabletPD>([this] { Drain(); }); }, {});
    }
    if (manager_) SetRunningDigitizer(manager_.get());
  }
  // A click has already flipped the item, so this takes the check mark back when nothing started.
  if (digitizer_) digitizer_->setChecked(manager_ != nullptr);
  return manager_ != nullptr;
}

void TDigitizerItems::Drain() {
  if (wake_ >= 0) {
    // Reading resets the eventfd's counter, without which the notifier would keep firing. It comes
    // before the frames are handled, so a signal arriving meanwhile wakes the program again.
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = read(wake_, &count, sizeof count);
  }
  if (!manager_) return;
  while (manager_->HandleEvent(kDigitizerMessage, 0) == 0) {
  }
}

bool TDigitizerItems::OpenButtonDialog() {
  TBtn_DLL dialog;
  if (!ButtonDialogModulePresent() || !dialog.Load()) return false;
  // An answer of 1 makes a running manager load its button map again; any other leaves the map as
  // it was.
  if (dialog.buttonDlg(IniFileName().c_str(), kDigitizerSection) != 1) return false;
  if (manager_) manager_->LoadButtonMap();
  return true;
}

void TDigitizerItems::Shutdown() {
  if (!manager_) return;
  // Withdrawn before the manager is destroyed, so that RunningDigitizer() does not keep a dangling
  // pointer.
  if (RunningDigitizer() == manager_.get()) SetRunningDigitizer(nullptr);
  manager_->Stop();
  manager_.reset();
  if (digitizer_) digitizer_->setChecked(false);
}

}  // namespace kv
