/*
 * Carries the application object's window requests over to the Qt main window and installs that
 * carrier as the current application host. The installer puts its host in place when constructed
 * and the earlier one back when destroyed, so installs must end in reverse order. The host watches
 * the window through a QPointer: once the window is gone, requests do nothing and queries give
 * neutral values.
 */
#include "automation/dbus/application_host_qt.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <limits>

#include "platform/text/qt_text.h"
#include "shell/window/main_window_qt.h"

namespace kv {

namespace {

class TMainWindowHost final : public TApplicationHost {
 public:
  explicit TMainWindowHost(TDlgKavrel32Main& window) : window_(&window) {}

  void Restore() override {
    if (!window_) return;
    // Only a minimised window is shown normal; a maximised one keeps its size and is just
    // activated.
    if (window_->isMinimized()) window_->showNormal();
    window_->activateWindow();
  }
  void Minimise() override {
    if (window_) window_->showMinimized();
  }
  void BringToFront() override {
    if (!window_) return;
    window_->raise();
    window_->activateWindow();
  }
  std::int16_t WindowState() override {
    // Minimised is tested before maximised because Qt can hold both states at once. Without a
    // window the answer is normal.
    if (!window_ || window_->isMinimized()) return window_ ? kWindowMinimised : kWindowNormal;
    return window_->isMaximized() ? kWindowMaximised : kWindowNormal;
  }
  void SetWindowState(std::int16_t state) override {
    if (!window_) return;
    switch (state) {
      case kWindowNormal: window_->showNormal(); break;
      case kWindowMinimised: window_->showMinimized(); break;
      case kWindowMaximised: window_->showMaximized(); break;
      default: break;
    }
  }
  TMainWindowBox WindowBox() override {
    if (!window_) return {};
    const QRect r = window_->geometry();
    return {Short(r.y()), Short(r.x()), Short(r.height()), Short(r.width())};
  }
  void SetWindowBox(const TMainWindowBox& box) override {
    if (!window_) return;
    // Top, left, height and width in that order, each on what the one before left.
    QRect r = window_->geometry();
    // Moving an edge keeps the size, and setting a size keeps the top left corner, so the four
    // values do not disturb one another.
    r.moveTop(box.top);
    r.moveLeft(box.left);
    r.setHeight(box.height);
    r.setWidth(box.width);
    window_->setGeometry(r);
  }
  std::int32_t WindowHandle() override {
    // The window id is pointer wide; the casts keep its low 32 bits, so 0x80000001 arrives as
    // -2147483647. Without a window the handle is 0.
    return window_ ? static_cast<std::int32_t>(static_cast<std::uint32_t>(window_->winId())) : 0;
  }
  void SetWindowEnabled(bool enabled) override {
    if (window_) window_->setEnabled(enabled);
  }
  void CloseWindow() override {
    if (!window_) return;
    // The queued call has its own QPointer copy, so it needs neither this host nor the window to
    // be still there when it runs.
    QMetaObject::invokeMethod(window_, [w = window_] { if (w) w->close(); }, Qt::QueuedConnection);
  }

  void ClickToolWindowItem(const std::string& name) override {
    if (QAction* item = window_ ? window_->ToolWindowAction(name) : nullptr) item->trigger();
  }
  bool ToolWindowVisible(const std::string& name) override {
    // Asks for hidden rather than visible: a bar inside a minimised main window still counts as
    // shown.
    const QWidget* w = ToolWindow(name);
    return w && !w->isHidden();
  }
  void SetToolWindowVisible(const std::string& name, bool visible) override {
    QWidget* w = ToolWindow(name);
    if (!w) return;
    w->setVisible(visible);
    // window_ is set here, since ToolWindow found something in it. setChecked does not emit
    // triggered, so the item's click is not run on top of setVisible.
    if (QAction* item = window_->ToolWindowAction(name)) item->setChecked(visible);
  }

  std::vector<std::string> IconBarCaptions() override {
    std::vector<std::string> captions;
    // The mnemonic mark is dropped: "&Text" becomes "Text". The position in this list is the index
    // the other icon bar members take.
    for (QAction* a : IconBarItems()) captions.push_back(platform::QStringToOem(QString(a->text()).remove('&')));
    return captions;
  }
  bool IconBarChecked(int index) override {
    QAction* a = IconBarItem(index);
    return a && a->isChecked();
  }
  void ClickIconBarItem(int index) override {
    if (QAction* a = IconBarItem(index)) a->trigger();
  }

 private:
  // Out of range values stick at the limit instead of wrapping: 40000 becomes 32767.
  static std::int16_t Short(int v) {
    return static_cast<std::int16_t>(std::clamp(v, int{std::numeric_limits<std::int16_t>::min()},
                                                int{std::numeric_limits<std::int16_t>::max()}));
  }
  QWidget* ToolWindow(const std::string& name) const {
    if (!window_) return nullptr;
    if (QDockWidget* dock = window_->Dock(name)) return dock;
    return window_->ToolBar(name);
  }
  // Collected anew at each call, without separators and submenus, so an index holds only as long
  // as the menu stays unchanged.
  std::vector<QAction*> IconBarItems() const {
    std::vector<QAction*> items;
    const QMenu* menu = window_ ? window_->findChild<QMenu*>(QStringLiteral("MIIconBars")) : nullptr;
    if (!menu) return items;
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && !a->menu()) items.push_back(a);
    return items;
  }
  QAction* IconBarItem(int index) const {
    const std::vector<QAction*> items = IconBarItems();
    // A negative index or one past the end gives null, which the callers take as unchecked or as
    // nothing to click.
    return index >= 0 && static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)] : nullptr;
  }

  QPointer<TDlgKavrel32Main> window_;
};

}  // namespace

// host_ is declared before before_, so the new host exists by the time it is installed and the
// earlier one is returned.
TMainWindowHostInstall::TMainWindowHostInstall(TDlgKavrel32Main& window)
    : host_(std::make_unique<TMainWindowHost>(window)), before_(InstallApplicationHost(host_.get())) {}

// Runs before host_ is destroyed, so the installed pointer never refers to a dead host.
TMainWindowHostInstall::~TMainWindowHostInstall() { InstallApplicationHost(before_); }

}  // namespace kv
