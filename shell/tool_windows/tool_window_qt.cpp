#include <QtCore/QEvent>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QWidget>
#include <algorithm>

#include "shell/tool_windows/tool_window_qt.h"

namespace kv {

namespace {

QList<QWidget*> ClientChildren(QWidget* client) {
  return client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

// What a docked strip keeps at the least across its length: a row or two of its controls.
constexpr int kToolWindowMinimumLength = 48;

}  // namespace

// Asks for the client's whole size, and at the least for its whole width in a vertical strip (its
// whole height in a horizontal one) but only a short length: the main window shares what it has
// among the docks of an edge down to that, and the rest of a client scrolls. The scroll bar of the
// strip's length widens the strip while it shows, so that nothing of the client's width is cut.
class TToolScrollArea final : public QScrollArea {
 public:
  TToolScrollArea(QWidget* parent, TDockClass place) : QScrollArea(parent), place_(place) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
  }

  void SetPlace(TDockClass place) {
    place_ = place;
    updateGeometry();
  }

  QSize sizeHint() const override { return ClientSize() + Bars(); }

  QSize minimumSizeHint() const override {
    const QSize client = ClientSize() + Bars();
    switch (place_) {
      case TDockClass::vertical: return {client.width(), std::min(client.height(), kToolWindowMinimumLength)};
      case TDockClass::horizontal: return {std::min(client.width(), kToolWindowMinimumLength), client.height()};
      default: return client;
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  QSize ClientSize() const { return widget() ? widget()->size() : QSize(); }
  // The room the shown scroll bars take.
  QSize Bars() const {
    const QScrollBar* v = verticalScrollBar();
    const QScrollBar* h = horizontalScrollBar();
    return {v->isVisibleTo(this) ? v->sizeHint().width() : 0, h->isVisibleTo(this) ? h->sizeHint().height() : 0};
  }

  TDockClass place_;
};

QWidget* DockClient(const QDockWidget& dock) {
  if (auto* scroll = qobject_cast<QScrollArea*>(dock.widget())) return scroll->widget();
  return dock.widget();
}

TDockClass DockClassOf(const QDockWidget& dock) {
  if (dock.isFloating()) return TDockClass::floating;
  const auto* main = qobject_cast<const QMainWindow*>(dock.parentWidget());
  if (!main) return TDockClass::floating;
  switch (main->dockWidgetArea(const_cast<QDockWidget*>(&dock))) {
    case Qt::LeftDockWidgetArea:
    case Qt::RightDockWidgetArea:
      return TDockClass::vertical;
    case Qt::TopDockWidgetArea:
    case Qt::BottomDockWidgetArea:
      return TDockClass::horizontal;
    default:
      return TDockClass::floating;
  }
}

TKVToolWindow::TKVToolWindow(QDockWidget* dock, TCustomToolBarState* state, TToolWindowView* view)
    : QObject(dock),
      dock_(dock),
      client_(dock->widget()),
      state_(state),
      bound_(view ? view : this),
      place_(state && !state->Vertical() ? TDockClass::horizontal : TDockClass::vertical) {
  if (!client_) client_ = new QWidget(dock);
  scroll_ = new TToolScrollArea(dock, place_);
  dock->setWidget(scroll_);
  scroll_->setWidget(client_);
  client_->show();
  if (state_) state_->SetToolWindow(bound_);
  QObject::connect(dock, &QDockWidget::dockLocationChanged, this, [this] { Sync(); });
  QObject::connect(dock, &QDockWidget::topLevelChanged, this, [this] { Sync(); });
}

TKVToolWindow::~TKVToolWindow() {
  if (state_ && state_->ToolWindow() == bound_) state_->SetToolWindow(nullptr);
}

void TKVToolWindow::Sync() { Moved(DockClassOf(*dock_)); }

void TKVToolWindow::Moved(TDockClass next) {
  if (next == place_) return;
  const TDockClass previous = place_;
  place_ = next;
  scroll_->SetPlace(next);
  TClientSize size{client_->width(), client_->height()};
  if (ArrangeToolWindow(state_, previous, next, true, size)) SetClientSize(size.width, size.height);
}

void TKVToolWindow::BeginUpdate() {
  if (updateDepth_++ == 0) client_->setUpdatesEnabled(false);
}

void TKVToolWindow::EndUpdate() {
  if (updateDepth_ > 0 && --updateDepth_ == 0) client_->setUpdatesEnabled(true);
}

void TKVToolWindow::SetClientSize(int width, int height) {
  // Exactly the layout's size: the docks around it and a floating frame follow the client.
  client_->setFixedSize(width, height);
  scroll_->updateGeometry();
  if (dock_->isFloating()) dock_->adjustSize();
}

int TKVToolWindow::ChildCount() { return static_cast<int>(ClientChildren(client_).size()); }

void TKVToolWindow::SetChildBounds(int index, const TLayoutRect& bounds) {
  const QList<QWidget*> children = ClientChildren(client_);
  if (index < 0 || index >= children.size()) return;
  children[index]->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

TKVToolWindow* AttachToolWindow(QDockWidget* dock, TCustomToolBarState* state) {
  auto* window = new TKVToolWindow(dock, state);
  window->Sync();
  return window;
}

}  // namespace kv
