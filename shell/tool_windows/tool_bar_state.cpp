/*
 * Places a tool window's controls in one of two layouts and decides what a move between docks
 * changes. ArrangeToolWindow takes the decision, answers the size of the new layout and then
 * passes the orientation to SetVertical, which re-places the controls only if it differs from the
 * stored one.
 */
#include "shell/tool_windows/tool_bar_state.h"

#include <algorithm>

namespace kv {

namespace {

// Closes the bracket also when a descendant's arranging throws, so the window is not left frozen.
class TToolWindowUpdateBracket {
 public:
  explicit TToolWindowUpdateBracket(TToolWindowView& window) : window_(window) { window_.BeginUpdate(); }
  ~TToolWindowUpdateBracket() { window_.EndUpdate(); }
  TToolWindowUpdateBracket(const TToolWindowUpdateBracket&) = delete;
  TToolWindowUpdateBracket& operator=(const TToolWindowUpdateBracket&) = delete;

 private:
  TToolWindowView& window_;
};

}  // namespace

void TCustomToolBarState::SetVertical(bool vertical) {
  if (vertical == vertical_) return;
  vertical_ = vertical;
  ArrangeControls();
}

void TCustomToolBarState::ArrangeControls() {
  if (!window_) return;
  TToolWindowUpdateBracket bracket(*window_);
  if (vertical_) {
    ArrangeVertical();
  } else {
    ArrangeHorizontal();
  }
}

void TCustomToolBarState::ArrangeFromTable(const TLayoutTable& table) {
  if (!window_) return;
  window_->SetClientSize(table.client.width, table.client.height);
  // The smaller count keeps both indexes in range: with 5 children and 2 rectangles, children 2 to
  // 4 stay where they are.
  const int count = std::min(window_->ChildCount(), static_cast<int>(table.controls.size()));
  for (int i = 0; i < count; ++i) window_->SetChildBounds(i, table.controls[static_cast<std::size_t>(i)]);
}

TArrangeDecision DecideArrangement(TDockClass previous, TDockClass next, bool mayMove) {
  if (next == previous || next == TDockClass::floating) return {};
  const bool vertical = next == TDockClass::vertical;
  return {true, vertical, mayMove};
}

bool ArrangeToolWindow(TCustomToolBarState* state, TDockClass previous, TDockClass next, bool mayMove,
                       TClientSize& size) {
  if (!state) return false;
  const TArrangeDecision decision = DecideArrangement(previous, next, mayMove);
  if (!decision.resize) return false;
  size = decision.vertical ? state->VerticalSize() : state->HorizontalSize();
  // Without leave to move, the caller still gets the new layout's size, while the stored
  // orientation and the controls stay as they were.
  if (decision.reorient) state->SetVertical(decision.vertical);
  return true;
}

}  // namespace kv
