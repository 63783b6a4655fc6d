/*
 * Pairs a dock with a tool bar state and changes the layout when the dock moves to another kind of
 * place. Qt's docking signals lead to Sync, which classifies the place, and Moved then asks for a
 * new arrangement if the class differs from the last one. The resulting size is applied to the
 * client, whose direct children are placed by index.
 */
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QWidget>

#include "shell/tool_window_qt.h"

namespace kv {

namespace {

// Widgets nested inside a child are left out. ChildCount and SetChildBounds both use this list, so
// their indexes agree.
QList<QWidget*> ClientChildren(QWidget* client) {
  return client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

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

// place_ starts as the state's own orientation, or vertical without a state, so the first Sync
// arranges only if the dock's place differs.
TKVToolWindow::TKVToolWindow(QDockWidget* dock, TCustomToolBarState* state, TToolWindowView* view)
    : QObject(dock),
      dock_(dock),
      client_(dock->widget()),
      state_(state),
      bound_(view ? view : this),
      place_(state && !state->Vertical() ? TDockClass::horizontal : TDockClass::vertical) {
  if (!client_) {
    client_ = new QWidget(dock);
    dock->setWidget(client_);
  }
  if (state_) state_->SetToolWindow(bound_);
  QObject::connect(dock, &QDockWidget::dockLocationChanged, this, [this] { Sync(); });
  QObject::connect(dock, &QDockWidget::topLevelChanged, this, [this] { Sync(); });
}

TKVToolWindow::~TKVToolWindow() {
  // The state may have been bound to another view since, and that binding must stay.
  if (state_ && state_->ToolWindow() == bound_) state_->SetToolWindow(nullptr);
}

void TKVToolWindow::Sync() { Moved(DockClassOf(*dock_)); }

void TKVToolWindow::Moved(TDockClass next) {
  // A move from the left to the right edge stays vertical and needs no new layout.
  if (next == place_) return;
  const TDockClass previous = place_;
  place_ = next;
  TClientSize size{client_->width(), client_->height()};
  if (ArrangeToolWindow(state_, previous, next, true, size)) SetClientSize(size.width, size.height);
}

void TKVToolWindow::BeginUpdate() {
  // Calls may nest; only the outermost pair switches painting off and on.
  if (updateDepth_++ == 0) client_->setUpdatesEnabled(false);
}

void TKVToolWindow::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored, so the depth cannot fall below zero.
  if (updateDepth_ > 0 && --updateDepth_ == 0) client_->setUpdatesEnabled(true);
}

void TKVToolWindow::SetClientSize(int width, int height) {
  // Exactly the layout's size: the docks around it and a floating frame follow the client.
  client_->setFixedSize(width, height);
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
