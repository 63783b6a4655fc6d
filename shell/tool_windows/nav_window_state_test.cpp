/*
 * Drives the navigation window's state object against a view that records calls instead of showing
 * widgets. The fixture gives the state this view, so button presses, arrow highlights, hints,
 * bounds and enabled flags land in plain containers that the tests compare with tables. Free
 * routines such as ShowNavigationHint reach the state through NavWindowState(), while clicks go to
 * the harness's event gate and are read back as key codes. Take() empties the call list, so the
 * next comparison sees only the calls made since.
 */
#include "shell/tool_windows/nav_window_state.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/drawing/view_state.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/leaving_mode.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

using testing::TEngineHarness;

// The window's widgets as calls ("down 9", "up 5", "red 2", "face 2", "hint 3 ..."), with the view
// group releasing itself as the widgets do.
struct TRecordingNavView final : TNavView {
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void SetClientSize(int width, int height) override {
    calls.push_back("client " + std::to_string(width) + "x" + std::to_string(height));
  }
  int ChildCount() override { return kNavChildCount; }
  void SetChildBounds(int index, const TLayoutRect& r) override { bounds[index] = r; }
  void ShowHint(int child, std::string_view oem) override {
    // Kept as UTF-8 so that the tests can compare hints with ordinary literals.
    hints[child] = platform::OemToUtf8(oem);
  }
  void ShowDown(int child, bool d) override {
    // The releases inside the view group are not written to the call list, so an expected list
    // holds the press alone. The toggle (child 5) lies below kNavOrtho (9) and is left as it is.
    if (d && child >= kNavOrtho)
      for (int i = kNavOrtho; i <= kNavRechts; ++i) down[i] = false;
    down[child] = d;
    calls.push_back((d ? "down " : "up ") + std::to_string(child));
  }
  bool IsDown(int child) override { return down[child]; }
  void ShowHighlight(int child, bool on) override { calls.push_back((on ? "red " : "face ") + std::to_string(child)); }
  void ShowEnabled(int child, bool e) override { enabled[child] = e; }

  // The exchange hands the calls out and leaves an empty list behind.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
  std::map<int, TLayoutRect> bounds;
  std::map<int, std::string> hints;
  std::map<int, bool> down;
  std::map<int, bool> enabled;
};

class NavWindow : public ::testing::Test {
 protected:
  NavWindow() {
    // Message 2050 holds letters outside ASCII to exercise the code page conversion, 2040 is
    // empty, and any other number comes back in braces, so a hint shows which message it was built
    // from.
    Hooks().messageText = [](int n) {
      return n == 2050 ? platform::Utf8ToOem("Zvětšit") : n == 2040 ? std::string() : "{" + std::to_string(n) + "}";
    };
    state.SetToolWindow(&view);
  }
  // The hook is reached through Hooks() and would otherwise outlive the fixture and feed later
  // tests.
  ~NavWindow() override { Hooks().messageText = nullptr; }

  TEngineHarness h;
  // Declared ahead of state, whose initialiser reads it. The layout test works out its rectangles
  // from these five numbers.
  TNavMetrics metrics{20, 100, 24, 30, 50};
  TNavState state{metrics};
  TRecordingNavView view;
};

TEST_F(NavWindow, ViewKindPressesItsButtonAndOtherKindsLeaveTheLastOne) {
  // 2, 4 and anything unknown press nothing: the button down before stays down.
  const std::pair<int, std::vector<std::string>> cases[] = {
      {0, {"down 9"}},  {1, {"down 10"}}, {2, {}},          {3, {"down 11"}}, {4, {}},  {5, {"down 15"}},
      {6, {"down 14"}}, {7, {"down 12"}}, {8, {"down 13"}}, {9, {}},          {-1, {}}};
  // One state runs through all the rows, so their order matters: each row starts from the button
  // that the rows before it left down.
  for (const auto& [kind, shown] : cases) {
    state.SetViewKind(kind);
    EXPECT_EQ(view.Take(), shown) << kind;
  }
  // Kind 8 was the last to press a button (child 13), and kinds 9 and -1 did not release it. Child
  // 9, pressed by kind 0, was released by the presses after it.
  EXPECT_TRUE(view.down[kNavHint]);
  EXPECT_FALSE(view.down[kNavOrtho]);
}

TEST_F(NavWindow, HighlightLightsOneArrowAtATime) {
  const std::pair<int, std::vector<std::string>> cases[] = {
      {1, {"red 2"}},           {3, {"face 2", "red 4"}}, {2, {"face 4", "red 0"}},
      {4, {"face 0", "red 3"}}, {0, {"face 3"}},          {0, {}},
      {7, {}},                  {3, {"red 4"}}};
  // The lit arrow goes back to its face before the next one turns red: 1 then 3 gives "red 2",
  // then "face 2" and "red 4". The second 0 and the unknown 7 find nothing lit and make no call.
  for (const auto& [direction, shown] : cases) {
    state.HighlightPanDirection(direction);
    EXPECT_EQ(view.Take(), shown) << direction;
  }
  // Highlighted() gives the child's index, not the direction: direction 3 lights child 4.
  EXPECT_EQ(state.Highlighted(), kNavDown);
}

TEST_F(NavWindow, RoutinesFeedTheStateWhileItLivesAndTheToggleOnlyOnChange) {
  ShowNavigationHint(1);
  ShowNavigationViewKind(1, true);
  ShowNavigationViewKind(3, true);
  // Both kind calls pass true, but "down 5" appears once, because the toggle already stood down at
  // the second.
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"red 2", "down 10", "down 5", "down 11"}));
  ShowNavigationViewKind(2, false);
  // Kind 2 presses no view button, so only the toggle's release is recorded.
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"up 5"}));

  // UpdateNavigator reads the view state and the pane column from the drawing and the system.
  ViewState().SetViewKind(7);
  Sys().fourPaneLayout = 1;
  UpdateNavigator();
  EXPECT_EQ(Sys().navigationViewKind, 7);
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"down 12", "down 5"}));

  {
    // A second state takes over; once it is gone, the routines find none and show nothing.
    TNavState other(metrics);
    // Constructing a state is enough to make it the one the routines find.
    EXPECT_EQ(NavWindowState(), &other);
  }
  // The fixture's own state is still alive here, yet it is not put back when the second one goes.
  EXPECT_EQ(NavWindowState(), nullptr);
  ShowNavigationHint(3);
  UpdateNavigator();
  EXPECT_TRUE(view.Take().empty());
}

TEST_F(NavWindow, RefreshSetsHintsPressesTheSystemsKindAndArranges) {
  // Refresh takes the kind from the system variables, so it is set there and not through
  // SetViewKind.
  Sys().navigationViewKind = 6;
  state.Refresh();
  EXPECT_EQ(view.hints[kNavZoomIn], "Zvětšit");
  EXPECT_EQ(view.hints[kNavCenter], "");
  EXPECT_EQ(view.hints[kNavRechts], "{2049}");
  EXPECT_EQ(view.hints[kNavWndToggle], "{2109}");
  EXPECT_TRUE(view.down[kNavLinks]);
  // The client size is the last call recorded, so arranging comes after the presses. The height is
  // three arrow rows of 20, a gap of 1 and five view rows of 20: 60 + 1 + 100 = 161.
  EXPECT_EQ(view.calls.back(), "client 100x161");
  // The map gains an entry when a child is placed, so a full count means none was left out.
  EXPECT_EQ(view.bounds.size(), static_cast<std::size_t>(kNavChildCount));
}

// The 3D view button starts the 3D views (1006) and nothing else: it is offered once they are
// registered. Every other child posts a code that does more than call a mode.
TEST_F(NavWindow, RefreshOffersTheChildrenWhoseModesAreThere) {
  for (bool registered : {false, true}) {
    // Cleared on both passes, so that a registration made elsewhere cannot decide the result.
    UnregisterMode(1006);
    if (registered) RegisterMode(1006, testing::LeavingMode());
    state.Refresh();
    // An assertion, because the loop below would pass without checking anything on an empty map.
    ASSERT_EQ(view.enabled.size(), static_cast<std::size_t>(kNavChildCount));
    for (const auto& [child, enabled] : view.enabled) EXPECT_EQ(enabled, child != kNav3DView || registered) << child;
  }
}

TEST_F(NavWindow, LayoutsFollowTheMetrics) {
  // w = 100: u = 20, h = 50; r = 20; the view rows start at 3u + 1 = 61.
  const TLayoutTable v = BuildNavVerticalLayout(metrics);
  EXPECT_EQ(v.client, (TLayoutRect{0, 0, 100, 161}));
  const std::pair<int, TLayoutRect> vertical[] = {
      {kNavLeft, {20, 20, 20, 20}},     {kNavCenter, {40, 20, 20, 20}},  {kNavRight, {60, 20, 20, 20}},
      {kNavUp, {40, 0, 20, 20}},        {kNavDown, {40, 40, 20, 20}},    {kNavWndToggle, {0, 0, 19, 60}},
      {kNav3DView, {81, 0, 19, 60}},    {kNavOrtho, {0, 61, 100, 20}},   {kNavPara, {0, 81, 50, 20}},
      {kNavPers, {50, 81, 50, 20}},     {kNavVorn, {0, 101, 50, 20}},    {kNavHint, {50, 101, 50, 20}},
      {kNavLinks, {0, 121, 50, 20}},    {kNavRechts, {50, 121, 50, 20}}, {kNavZoomIn, {0, 141, 50, 20}},
      {kNavZoomOut, {50, 141, 50, 20}}};
  for (const auto& [child, r] : vertical) EXPECT_EQ(v.controls[static_cast<std::size_t>(child)], r) << child;

  // s = 24, w3 = 30, w5 = 50: 7s + 2 w3 + 7 w5 + 15 = 593.
  const TLayoutTable t = BuildNavHorizontalLayout(metrics);
  EXPECT_EQ(t.client, (TLayoutRect{0, 0, 593, 24}));
  // The 15 is three gaps of 5. Five arrows of 24 end at 120, so the toggle starts at 125; the 3D
  // button ends at 173, so zoom in starts at 178; zoom out ends at 238, so the view buttons start
  // at 243. The last of them starts at 243 + 6 * 50 = 543 and ends at 593.
  const std::pair<int, int> horizontal[] = {{kNavLeft, 0},         {kNavDown, 96},      {kNavWndToggle, 125},
                                            {kNav3DView, 149},     {kNavZoomIn, 178},   {kNavZoomOut, 208},
                                            {kNavOrtho, 243},      {kNavPara, 293},     {kNavRechts, 543}};
  for (const auto& [child, left] : horizontal) {
    const TLayoutRect& r = t.controls[static_cast<std::size_t>(child)];
    EXPECT_EQ(r.left, left) << child;
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.height, 24);
  }
}

TEST_F(NavWindow, ClicksPostTheKeyboardsCodesAndARightReleaseLeaves) {
  for (int child = 0; child < kNavChildCount; ++child) TNavState::Click(child, h.Gate());
  // One past the last child: it posts nothing, which the list below shows by going straight from
  // 390, the last child's code, to 349, the right release.
  TNavState::Click(kNavChildCount, h.Gate());
  TNavState::ArrowRightReleased(h.Gate());
  std::vector<int> keys;
  for (const TInputEvent& e : h.ReadEvents(kNavChildCount + 1, 1)) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<int>{331, 31, 333, 328, 336, 6000, 6052, 337, 329, 385, 384, 386, 387, 388, 389, 390,
                                    349}));
}

}  // namespace
}  // namespace kv
