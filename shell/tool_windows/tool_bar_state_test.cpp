/*
 * Checks which calls a tool window receives from its state, and in what order, using a window that
 * logs them and a state with two controls. The first tests exercise the state alone: the kept
 * choice, the table and the update bracket. The later ones go through DecideArrangement and
 * ArrangeToolWindow and compare the answered size, the stored orientation and the log. As the
 * whole log is compared, an extra call fails a test just as a missing one does.
 */
#include "shell/tool_windows/tool_bar_state.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {
namespace {

// Records what a state asks of its window, in order.
class RecordingToolWindow final : public TToolWindowView {
 public:
  void BeginUpdate() override { log.push_back("begin"); }
  void EndUpdate() override { log.push_back("end"); }
  void SetClientSize(int width, int height) override {
    log.push_back("client " + std::to_string(width) + "x" + std::to_string(height));
  }
  int ChildCount() override { return children; }
  // Width and height are not logged; both children measure 40 by 30 in either layout, so the
  // position alone tells the layouts apart.
  void SetChildBounds(int index, const TLayoutRect& r) override {
    log.push_back("child " + std::to_string(index) + " " + std::to_string(r.left) + "," + std::to_string(r.top));
  }
  int children = 2;
  std::vector<std::string> log;
};

// Two children: one above the other in the vertical layout, side by side in the horizontal one.
class TwoControlState final : public TCustomToolBarState {
 public:
  // The two client sizes differ, 40x60 against 80x30, and so does the place of child 1, at 0,30 or
  // 40,0. Each log or size therefore names the layout it came from.
  TLayoutTable vertical{{0, 0, 40, 60}, {{0, 0, 40, 30}, {0, 30, 40, 30}}};
  TLayoutTable horizontal{{0, 0, 80, 30}, {{0, 0, 40, 30}, {40, 0, 40, 30}}};
  bool throwOnArrange = false;

 protected:
  void ArrangeVertical() override {
    // Thrown before anything is placed, so the log can hold nothing but the bracket itself.
    if (throwOnArrange) throw std::runtime_error("arrange");
    ArrangeFromTable(vertical);
  }
  void ArrangeHorizontal() override { ArrangeFromTable(horizontal); }
  TClientSize GetVerticalSize() const override { return {vertical.client.width, vertical.client.height}; }
  TClientSize GetHorizontalSize() const override { return {horizontal.client.width, horizontal.client.height}; }
};

using Log = std::vector<std::string>;

TEST(CustomToolBarState, WithoutWindowNothingIsArrangedButTheChoiceIsKept) {
  TwoControlState state;
  EXPECT_TRUE(state.Vertical());
  state.ArrangeControls();
  state.Refresh();
  state.SetVertical(false);
  EXPECT_FALSE(state.Vertical());
  // Bound later, the window gets the layout of the kept choice, and only when asked.
  RecordingToolWindow window;
  state.SetToolWindow(&window);
  EXPECT_TRUE(window.log.empty());
  state.Refresh();
  EXPECT_EQ(window.log, (Log{"begin", "client 80x30", "child 0 0,0", "child 1 40,0", "end"}));
}

TEST(CustomToolBarState, SetVerticalArrangesOnlyAChangedChoice) {
  TwoControlState state;
  RecordingToolWindow window;
  state.SetToolWindow(&window);
  // A new state is already vertical, so this is no change and the window hears nothing.
  state.SetVertical(true);
  EXPECT_TRUE(window.log.empty());
  state.SetVertical(false);
  state.SetVertical(true);
  EXPECT_EQ(window.log, (Log{"begin", "client 80x30", "child 0 0,0", "child 1 40,0", "end",  //
                             "begin", "client 40x60", "child 0 0,0", "child 1 0,30", "end"}));
}

TEST(CustomToolBarState, TablePlacesOnlyTheChildrenBothHave) {
  // The table has two rectangles throughout. The client size is set even for a window without
  // children, and with five children the last three get no call.
  const struct {
    int children;
    Log expected;
  } cases[] = {
      {0, {"begin", "client 40x60", "end"}},
      {1, {"begin", "client 40x60", "child 0 0,0", "end"}},
      {5, {"begin", "client 40x60", "child 0 0,0", "child 1 0,30", "end"}},
  };
  for (const auto& c : cases) {
    TwoControlState state;
    RecordingToolWindow window;
    window.children = c.children;
    state.SetToolWindow(&window);
    state.ArrangeControls();
    EXPECT_EQ(window.log, c.expected) << c.children << " children";
  }
}

TEST(CustomToolBarState, ArrangingThatFailsStillClosesTheUpdateBracket) {
  TwoControlState state;
  RecordingToolWindow window;
  state.SetToolWindow(&window);
  state.throwOnArrange = true;
  // The exception reaches the caller, and the "end" in the log comes from the bracket's destructor
  // while the stack unwinds.
  EXPECT_THROW(state.ArrangeControls(), std::runtime_error);
  EXPECT_EQ(window.log, (Log{"begin", "end"}));
}

TEST(ArrangementProtocol, DecisionForEveryMove) {
  constexpr auto F = TDockClass::floating;
  constexpr auto H = TDockClass::horizontal;
  constexpr auto V = TDockClass::vertical;
  const struct {
    TDockClass previous, next;
    // Refusing the move clears only reorient; resize and the wanted layout stay the same. The rows
    // with {} expect the default decision, whose vertical is true but means nothing without
    // resize.
    TArrangeDecision may, sizeOnly;
  } cases[] = {
      {F, F, {}, {}},
      {H, H, {}, {}},
      {V, V, {}, {}},
      // Torn off a dock: the layout it had stays.
      {H, F, {}, {}},
      {V, F, {}, {}},
      {F, V, {true, true, true}, {true, true, false}},
      {F, H, {true, false, true}, {true, false, false}},
      {V, H, {true, false, true}, {true, false, false}},
      {H, V, {true, true, true}, {true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.previous)) + " to " + std::to_string(static_cast<int>(c.next)));
    EXPECT_EQ(DecideArrangement(c.previous, c.next, true), c.may);
    EXPECT_EQ(DecideArrangement(c.previous, c.next, false), c.sizeOnly);
  }
}

TEST(ArrangementProtocol, MovesBetweenDocksOnAWindowsState) {
  constexpr auto F = TDockClass::floating;
  constexpr auto H = TDockClass::horizontal;
  constexpr auto V = TDockClass::vertical;
  // A size that neither layout has, so a size left alone cannot be mistaken for an answered one.
  constexpr TClientSize kComputed{7, 7};
  const struct {
    const char* name;
    bool startVertical;
    TDockClass previous, next;
    bool mayMove;
    TClientSize size;
    bool vertical;
    Log log;
  } cases[] = {
      {"left to top", true, V, H, true, {80, 30}, false,
       {"begin", "client 80x30", "child 0 0,0", "child 1 40,0", "end"}},
      {"top to floating", false, H, F, true, kComputed, false, {}},
      {"floating to right", false, F, V, true, {40, 60}, true,
       {"begin", "client 40x60", "child 0 0,0", "child 1 0,30", "end"}},
      {"left to right", true, V, V, true, kComputed, true, {}},
      // Floating to a left dock while the layout is already vertical: the size, no re-arranging.
      {"floating vertical to left", true, F, V, true, {40, 60}, true, {}},
      // Asked for the size only: the size of the new layout, the controls where they were.
      {"size only, left to top", true, V, H, false, {80, 30}, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoControlState state;
    RecordingToolWindow window;
    state.SetToolWindow(&window);
    state.SetVertical(c.startVertical);
    // Starting horizontal is a real change and has just been logged; clearing leaves only what the
    // protocol itself causes.
    window.log.clear();
    TClientSize size = kComputed;
    // For the window that floats in the vertical layout and docks left, the decision does ask to
    // reorient, but SetVertical returns early because the flag already matches, hence the empty
    // log.
    ArrangeToolWindow(&state, c.previous, c.next, c.mayMove, size);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(state.Vertical(), c.vertical);
    EXPECT_EQ(window.log, c.log);
  }
}

TEST(ArrangementProtocol, WindowWithoutStateOrStateWithoutWindow) {
  TClientSize size{7, 7};
  // The same move would resize if there were a state; here the call returns before it touches
  // size.
  EXPECT_FALSE(ArrangeToolWindow(nullptr, TDockClass::vertical, TDockClass::horizontal, true, size));
  EXPECT_EQ(size, (TClientSize{7, 7}));
  // No window: the choice is stored and the size answered, nothing arranged.
  TwoControlState state;
  EXPECT_TRUE(ArrangeToolWindow(&state, TDockClass::vertical, TDockClass::horizontal, true, size));
  EXPECT_EQ(size, (TClientSize{80, 30}));
  EXPECT_FALSE(state.Vertical());
}

}  // namespace
}  // namespace kv
