#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include "platform/text/qt_text.h"
#include "shell/tool_windows/undo_bar_qt.h"

// Outside any namespace, as Qt's macro needs.
static void InitUndoBarResources() { Q_INIT_RESOURCE(undo_bar); }

namespace kv {
namespace {

constexpr int kUndoButtonSize = 24;

QToolButton* AddUndoBarButton(QToolBar* bar, QAction* action, const char* name) {
  bar->addAction(action);
  auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
  if (button == nullptr) return nullptr;
  button->setObjectName(name);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  button->setFixedSize(kUndoButtonSize, kUndoButtonSize);
  return button;
}

}  // namespace

TUndoBar::TUndoBar(QToolBar* bar, TEventGate& gate) : QObject(bar), state_(*this, gate) {
  InitUndoBarResources();
  // The shortcut only shows in the menu: registered with Qt it would take the key from the gate.
  undo_ = new QAction(QIcon(":/shell/undo.png"), QString::fromUtf8("Zpět\tCtrl+Z"), this);
  redo_ = new QAction(QIcon(":/shell/redo.png"), QString::fromUtf8("Obnov\tCtrl+Y"), this);
  undo_->setObjectName("MnuBearbeitenUndo");
  redo_->setObjectName("MnuBearbeitenRedo");
  for (QAction* action : {undo_, redo_}) {
    action->setEnabled(false);
    action->setToolTip(QString());
  }
  connect(undo_, &QAction::triggered, this, [this] { state_.ClickUndo(); });
  connect(redo_, &QAction::triggered, this, [this] { state_.ClickRedo(); });

  bar->setIconSize(QSize(16, 16));
  undoButton_ = AddUndoBarButton(bar, undo_, "SBUndo");
  redoButton_ = AddUndoBarButton(bar, redo_, "SBRedo");
  for (QToolButton* button : {undoButton_, redoButton_}) {
    if (button) button->installEventFilter(this);
  }
}

TUndoBar::~TUndoBar() {
  // The journal would otherwise call into a bar that is gone.
  if (&UndoShellPort() == &state_) InstallUndoShellPort(nullptr);
}

bool TUndoBar::eventFilter(QObject* watched, QEvent* event) {
  // Qt would show the action's text where the journal gave no hint; an empty hint shows none.
  if (event->type() == QEvent::ToolTip) {
    if (watched == undoButton_ && state_.UndoHint().empty()) return true;
    if (watched == redoButton_ && state_.RedoHint().empty()) return true;
  }
  return QObject::eventFilter(watched, event);
}

void TUndoBar::EnableUndo(bool enabled) { undo_->setEnabled(enabled); }
void TUndoBar::EnableRedo(bool enabled) { redo_->setEnabled(enabled); }
void TUndoBar::ShowUndoHint(std::string_view oem) { undo_->setToolTip(platform::OemToQString(oem)); }
void TUndoBar::ShowRedoHint(std::string_view oem) { redo_->setToolTip(platform::OemToQString(oem)); }

}  // namespace kv
