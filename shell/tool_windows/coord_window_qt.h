#pragma once
// The coordinate window: the main window's dock "KVDBCoord" with the coordinate-system row and six
// value rows (X, Y, W, D and the working base and height), each a sunken bevel with a name and a
// right-aligned value. Its state (shell/tool_windows/coord_window_state.h) fills the rows on every cursor move
// and places the twenty controls in the vertical or the horizontal strip.
//
// While the window lives its state is the one the readout routines fill, and the readout's ports
// (the working heights, the refresh on cursor moves) are installed. The window belongs to its dock.
#include <QtCore/QObject>
#include <memory>

#include "shell/tool_windows/coord_window_state.h"

class QDockWidget;
class QFrame;
class QLabel;

namespace kv {

class TKVToolWindow;

// The metrics of the dock's font: row height, column width, the widths of 2, 3 and 10 letters M
// and the height of "M".
TCoordMetrics CoordMetricsFor(const QDockWidget& dock, int rowHeight, int columnWidth);

class TCoordWindow final : public QObject {
 public:
  // The dock's widget becomes the client area (one is made when it has none).
  TCoordWindow(QDockWidget* dock, int rowHeight, int columnWidth);
  ~TCoordWindow() override;

  TCoordState& State() { return state_; }
  TKVToolWindow* ToolWindow() const;
  // Child index 0..19 in the window's order.
  QFrame* Bevel(int k) const;
  QLabel* RowName(int row) const;
  QLabel* Value(int row) const;
  QLabel* CoordSysLabel() const;

 private:
  class TView;
  TCoordState state_;
  std::unique_ptr<TView> view_;
};

}  // namespace kv
