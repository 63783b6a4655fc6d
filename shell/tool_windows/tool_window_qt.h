#pragma once
// TKVToolWindow: a dock of the main window paired with its state (shell/tool_windows/tool_bar_state.h). The dock
// tells it when it is docked at another edge or torn off, and the state answers with the layout
// that place wants: the left and right edges and a floating window take the vertical strip, the
// top and bottom edges the horizontal one, and a window torn off keeps what it had. Qt never asks
// for a size alone, so the size and the arrangement always change together.
//
// The client area is the widget whose size the state sets and whose children it places; one is made
// when the dock has none. It keeps that size: the dock holds it in a scroll area, so that a window
// too small for every dock of an edge shrinks the docks, each showing what fits and scrolling the
// rest, instead of letting them draw over each other. The tool window lives as a child of the dock
// and unbinds its state when the dock goes.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <vector>

#include "shell/tool_windows/tool_bar_state.h"

class QDockWidget;
class QWidget;

namespace kv {

// Where the dock sits now: floating, or the class of its main window's dock area (floating when it
// has no main window).
TDockClass DockClassOf(const QDockWidget& dock);

// The client area of a dock bound to a tool window (the dock's own widget when it has none).
QWidget* DockClient(const QDockWidget& dock);

class TKVToolWindow final : public QObject, public TToolWindowView {
 public:
  // Binds the state to `view`, or to this window's own view of the client's children when view is
  // nullptr. Nothing is arranged until Sync takes the dock's place (AttachToolWindow does).
  TKVToolWindow(QDockWidget* dock, TCustomToolBarState* state, TToolWindowView* view = nullptr);
  ~TKVToolWindow() override;

  QDockWidget* Dock() const { return dock_; }
  QWidget* Client() const { return client_; }
  TCustomToolBarState* State() const { return state_; }
  // The place the layout was last chosen for.
  TDockClass Place() const { return place_; }
  // Takes the dock's place again: after the main window has restored its docks.
  void Sync();

  // TToolWindowView over the client's direct child widgets, in their order.
  void BeginUpdate() override;
  void EndUpdate() override;
  void SetClientSize(int width, int height) override;
  int ChildCount() override;
  void SetChildBounds(int index, const TLayoutRect& bounds) override;

 private:
  void Moved(TDockClass next);

  QDockWidget* dock_;
  QWidget* client_;
  class TToolScrollArea* scroll_;
  TCustomToolBarState* state_;
  TToolWindowView* bound_;
  TDockClass place_;
  int updateDepth_ = 0;
};

// A tool window's view over child widgets that its state places by their index: the update bracket
// and the client size go to the tool window, child n's bounds to the n-th child made. The children
// go with the view, then the tool window, which unbinds the state.
template <class TViewInterface>
class TChildrenToolView : public TViewInterface {
 public:
  ~TChildrenToolView() override {
    for (QPointer<QWidget>& child : children_) delete child.data();
    delete toolWindow_.data();
  }

  TKVToolWindow* ToolWindow() const { return toolWindow_.data(); }
  QWidget* Child(int index) const {
    return index >= 0 && index < static_cast<int>(children_.size()) ? children_[static_cast<std::size_t>(index)].data()
                                                                     : nullptr;
  }

  void BeginUpdate() override {
    if (toolWindow_) toolWindow_->BeginUpdate();
  }
  void EndUpdate() override {
    if (toolWindow_) toolWindow_->EndUpdate();
  }
  void SetClientSize(int width, int height) override {
    if (toolWindow_) toolWindow_->SetClientSize(width, height);
  }
  int ChildCount() override { return static_cast<int>(children_.size()); }
  void SetChildBounds(int index, const TLayoutRect& r) override {
    if (QWidget* child = Child(index)) child->setGeometry(r.left, r.top, r.width, r.height);
  }

 protected:
  QPointer<TKVToolWindow> toolWindow_;
  std::vector<QPointer<QWidget>> children_;
};

// The main window's binding of a dock to its state, synchronised with the dock's place; the tool
// window belongs to the dock.
TKVToolWindow* AttachToolWindow(QDockWidget* dock, TCustomToolBarState* state);

}  // namespace kv
