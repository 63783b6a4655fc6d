#pragma once
// TKVToolWindow: a dock of the main window paired with its state (shell/tool_bar_state.h). The dock
// tells it when it is docked at another edge or torn off, and the state answers with the layout
// that place wants: the left and right edges and a floating window take the vertical strip, the
// top and bottom edges the horizontal one, and a window torn off keeps what it had. Qt never asks
// for a size alone, so the size and the arrangement always change together.
//
// The dock's widget is the client area whose size the state sets and whose children it places; one
// is made when the dock has none. The tool window lives as a child of the dock and unbinds its state
// when the dock goes.
#include <QtCore/QObject>

#include "shell/tool_bar_state.h"

class QDockWidget;
class QWidget;

namespace kv {

// Where the dock sits now: floating, or the class of its main window's dock area (floating when it
// has no main window).
TDockClass DockClassOf(const QDockWidget& dock);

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
  TCustomToolBarState* state_;
  TToolWindowView* bound_;
  TDockClass place_;
  int updateDepth_ = 0;
};

// The main window's binding of a dock to its state, synchronised with the dock's place; the tool
// window belongs to the dock.
TKVToolWindow* AttachToolWindow(QDockWidget* dock, TCustomToolBarState* state);

}  // namespace kv
