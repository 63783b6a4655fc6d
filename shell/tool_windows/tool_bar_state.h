#pragma once
// The state behind a dockable tool window whose controls the program places itself (the
// function-key menu, status, switches, navigation and coordinate windows). Each state knows two
// layouts of its window: a vertical strip for the left and right edges and a floating window, and
// a horizontal strip for the top and bottom edges, each with its client size. The window tells the
// state when it moves between docks; the state answers the size of the layout that the new place
// wants and re-places the controls.
//
// The state reaches its window only through TToolWindowView, so that the layouts and the protocol
// run headless; the Qt window (shell/tool_windows/tool_window_qt.h) is one implementation.
#include <vector>

namespace kv {

// Pixels of the tool window's client area.
struct TLayoutRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const TLayoutRect&, const TLayoutRect&) = default;
};

struct TClientSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const TClientSize&, const TClientSize&) = default;
};

// One layout: the client area and one rectangle per child control, in the window's child order.
struct TLayoutTable {
  TLayoutRect client;
  std::vector<TLayoutRect> controls;
};

// Where a tool window sits, as the arrangement protocol classifies it.
enum class TDockClass : int { floating = 0, horizontal = 1, vertical = 2 };

// What a state asks of its tool window.
class TToolWindowView {
 public:
  virtual ~TToolWindowView() = default;
  // While the bracket is open the window does not lay itself out or repaint; brackets nest.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // The window's outer size becomes whatever gives a client area of exactly this size.
  virtual void SetClientSize(int width, int height) = 0;
  virtual int ChildCount() = 0;
  virtual void SetChildBounds(int index, const TLayoutRect& bounds) = 0;
};

class TCustomToolBarState {
 public:
  TCustomToolBarState() = default;
  virtual ~TCustomToolBarState() = default;
  TCustomToolBarState(const TCustomToolBarState&) = delete;
  TCustomToolBarState& operator=(const TCustomToolBarState&) = delete;

  // Only stored: the window arranges once it has been told where it sits. nullptr detaches.
  virtual void SetToolWindow(TToolWindowView* window) { window_ = window; }
  TToolWindowView* ToolWindow() const { return window_; }

  bool Vertical() const { return vertical_; }
  // A changed choice is stored and arranged (arranging needs a window; the flag is kept without).
  void SetVertical(bool vertical);

  // The layout in force, inside the window's update bracket; nothing without a window.
  void ArrangeControls();
  // Descendants re-read their data first, then call this.
  virtual void Refresh() { ArrangeControls(); }

  TClientSize VerticalSize() const { return GetVerticalSize(); }
  TClientSize HorizontalSize() const { return GetHorizontalSize(); }

 protected:
  // Called with a window only.
  virtual void ArrangeVertical() = 0;
  virtual void ArrangeHorizontal() = 0;
  virtual TClientSize GetVerticalSize() const = 0;
  virtual TClientSize GetHorizontalSize() const = 0;

  // The client size of the table, then every child in the table's range at its rectangle.
  void ArrangeFromTable(const TLayoutTable& table);

 private:
  TToolWindowView* window_ = nullptr;
  bool vertical_ = true;
};

// What a move between docks asks for. A window torn off a dock keeps the layout it had, and a move
// within one class (left to right) changes nothing.
struct TArrangeDecision {
  bool resize = false;    // the size becomes that of the layout below
  bool vertical = true;   // the layout the new place wants (meaningful with resize)
  bool reorient = false;  // SetVertical is to be called now
  friend bool operator==(const TArrangeDecision&, const TArrangeDecision&) = default;
};
TArrangeDecision DecideArrangement(TDockClass previous, TDockClass next, bool mayMove);

// The protocol on a window's state: size is left as the window computed it unless the decision
// resizes; without a state nothing changes. True when size was changed.
bool ArrangeToolWindow(TCustomToolBarState* state, TDockClass previous, TDockClass next, bool mayMove,
                       TClientSize& size);

}  // namespace kv
