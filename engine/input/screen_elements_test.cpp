/*
 * Runs the element filters against fake ports and a small hand-linked region tree. The fixture's
 * Send plays the router: it dispatches one event, keeps dispatching whatever the filters post for
 * a region, and returns the rest as short strings. A test thus sees the final effect of one event
 * in the order it was posted. State such as the hot item, the pressed flag and the shared pointer
 * carries over from one Send to the next within a test.
 */
#include "engine/input/screen_elements.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/ports/display.h"
#include "engine/ports/macro.h"
#include "engine/ports/render.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {

// An open dialog box with item 1 at x 0..9 and item 2 at x 10..19; the rest is background.
class FakeDialogBox final : public testing::TPortFake<TMacroDialogPort> {
 public:
  bool MacroDialogOpen() override { return true; }
  // Only x matters, so tests can leave y at its default: 5 is item 1, 15 is item 2, and 25 or 40
  // is background.
  std::int16_t MacroDialogItemAt(int x, int, int) override { return x < 0 ? 0 : x < 10 ? 1 : x < 20 ? 2 : 0; }
  void DrawMacroDialogItem(std::int16_t code, bool pressed) override {
    drawn.push_back(std::to_string(code) + (pressed ? " pressed" : " normal"));
  }
  std::string MacroDialogItemHint(std::int16_t code) override { return "hint " + std::to_string(code); }
  void EraseMacroDialog() override {}
  void MoveMacroDialog(int, int) override {}
  std::vector<std::string> drawn;
};

class FakeZoom final : public testing::TPortFake<TPixelZoomPort> {
 public:
  // Exists and shown both follow `open`, so a forwarded move is either magnified or dropped and
  // FollowPixelZoom is not reached.
  bool PixelZoomExists() override { return open; }
  bool PixelZoomShown() override { return open; }
  void MagnifyPixelZoom(int x, int y) override { magnified.push_back({x, y}); }
  void FollowPixelZoom(int, int) override {}
  void OpenPixelZoom(int, int, int, int) override { open = true; }
  void ClosePixelZoom() override { open = false; }
  bool PixelZoomOn() override { return false; }
  void SetPixelZoomOn(bool) override {}
  std::int16_t PixelZoomScale() override { return 1; }
  void SetPixelZoomScale(std::int16_t) override {}
  bool PixelZoomDrawnByDriver() override { return false; }
  bool open = false;
  std::vector<std::pair<int, int>> magnified;
};

class FakeViewKind final : public testing::TPortFake<TImageSlotPort> {
 public:
  std::int16_t CurrentViewKind() override { return kind; }
  bool RasterEditingOn() override { return false; }
  std::int16_t kind = 0;
};

// Also builds the button events: the filter reads the button number through data.button, so this
// relies on the two payloads sharing their layout.
TEventRecord Pointer(std::uint16_t eventClass, std::int16_t code, std::int16_t button, std::int16_t x) {
  TEventRecord r;
  MakeEvent(r, eventClass, code);
  r.data.pointer.button = button;
  r.data.pointer.x = x;
  return r;
}
// Leaves the source unset, which makes it the pointer's own move and updates the recorded
// position.
TEventRecord Move(std::int16_t x, std::int16_t y = 0) {
  TEventRecord r;
  MakeEvent(r, kEventClassMove, 1);
  r.data.move.x = x;
  r.data.move.y = y;
  return r;
}
TEventRecord Plain(std::uint16_t eventClass, std::int16_t code) {
  TEventRecord r;
  MakeEvent(r, eventClass, code);
  return r;
}

// Stands in for the router as far as the filters need it: what is sent to a region, and what a
// filter posts for a region, is dispatched; what it posts for the router is collected as
// "key <k>", "complete", "pointer <code>" or "window <code> <region id>".
class ScreenElements : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the queue the filters' posts would be dropped and the expectations of an empty
    // result would pass for the wrong reason.
    ASSERT_TRUE(CreateSharedEventQueue());
    dialog.id = kRegionMacroDialog;
    dialog.items = &dialogItems;
    drawing.id = kRegionDrawingArea;
    slot.id = kRegionFirstImageSlot;
    // The parent link lets the slot climb to the top level, and the next and previous links below
    // let the search reach the zoom window from there.
    slot.parent = &drawing;
    drawing.firstChild = &slot;
    // The top level: the drawing area stands for region 1's subtree, then the pixel-zoom window.
    drawing.next = &zoom;
    zoom.previous = &drawing;
    zoom.id = kRegionPixelZoom;
    // The window spans x 100 to 149, so x 30 lies outside it and x 120 inside.
    zoom.x = 100;
    zoom.width = 50;
    zoom.height = 50;
  }

  std::vector<std::string> Send(TEventRegion& region, TEventRecord event) {
    event.target = &region;
    DispatchElement(event);
    std::vector<std::string> posted;
    TEventRecord r;
    // Runs until the queue is empty, including records added while it is drained. Item entered and
    // left keys are therefore handled before Send returns and do not show up in its result.
    while (DequeueEvent(*SharedEventQueue(), r)) {
      if (r.target != nullptr) {
        DispatchElement(r);
      } else if (r.eventClass == kEventClassKey) {
        posted.push_back("key " + std::to_string(r.data.key.key));
      } else if (r.eventClass == kEventClassNotification && r.code == kNotifyInputComplete) {
        posted.push_back("complete");
      } else if (r.eventClass == kEventClassPointer) {
        posted.push_back("pointer " + std::to_string(r.code));
      } else if (r.eventClass == kEventClassWindow) {
        posted.push_back("window " + std::to_string(r.code) + " " + std::to_string(r.data.window.node->id));
      }
    }
    return posted;
  }

  // Declared first, so it is built before the fake dialog box and the regions and destroyed after
  // them.
  testing::FreshContext fresh;
  FakeDialogBox box;
  TItemElementData dialogItems;
  TEventRegion dialog, drawing, slot, zoom;
};

using Posted = std::vector<std::string>;

// Each case runs the whole sequence of move, press, move, click and release. The click comes
// before the release, as the filter compares the hot item with the pressed one at that moment.
TEST_F(ScreenElements, ClickOnADialogItemPostsItsKeyOnlyWhenPressAndReleaseAreOnIt) {
  struct Case {
    std::int16_t pressX, releaseX;
    Posted click;
  } cases[] = {
      {5, 15, {}},           // pressed on item 1, released on item 2
      {5, 7, {"key 1"}},     // both on item 1
      {25, 25, {"complete"}},  // the background
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressX);
    // The press takes the hot item and not its own position, so a move has to come first.
    Send(dialog, Move(c.pressX));
    EXPECT_EQ(Send(dialog, Pointer(kEventClassButton, 2, 1, c.pressX)), Posted{});
    Send(dialog, Move(c.releaseX));
    EXPECT_EQ(Send(dialog, Pointer(kEventClassPointer, 1, 1, c.releaseX)), c.click);
    EXPECT_EQ(Send(dialog, Pointer(kEventClassButton, 1, 1, c.releaseX)), Posted{});
    // Each case must end with the button up, because the next one reuses the same region and its
    // hot item.
    EXPECT_EQ(dialog.pressed, 0);
  }
}

TEST_F(ScreenElements, ThePressedItemIsDrawnPressedOnlyWhileThePointerIsOnIt) {
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  Send(dialog, Move(5));
  Send(dialog, Pointer(kEventClassButton, 2, 1, 5));
  // Left 1 draws the item normal, and entered 2 draws nothing because item 1 is the held one.
  // Moving back to 5 draws item 1 pressed again.
  Send(dialog, Move(15));
  Send(dialog, Move(5));
  Send(dialog, Pointer(kEventClassButton, 1, 1, 5));
  EXPECT_EQ(box.drawn, (std::vector<std::string>{"1 pressed", "1 normal", "1 pressed", "1 normal"}));
  // Entering item 2 while item 1 is held still shows item 1's hint.
  EXPECT_EQ(status.calls, (std::vector<std::string>{"info hint 1", "info hint 1", "info hint 1"}));
}

TEST_F(ScreenElements, AMiddleClickPostsTheItemUnderItAndNothingOnTheBackground) {
  // No move comes before, so the item can only come from the click's own position.
  EXPECT_EQ(Send(dialog, Pointer(kEventClassPointer, 1, 2, 15)), Posted{"key 2"});
  EXPECT_EQ(Send(dialog, Pointer(kEventClassPointer, 1, 2, 40)), Posted{});
}

TEST_F(ScreenElements, TheNoticeReplacesOneHintWhenSkipOnceIsSetAndNoBoxIsOpen) {
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  ScreenElementState().skipOnce = true;
  // Built after the fixture's open box and takes its place for the rest of the test, so the hint
  // text "never" must not appear.
  class Closed final : public testing::TPortFake<TMacroDialogPort> {
   public:
    bool MacroDialogOpen() override { return false; }
    std::int16_t MacroDialogItemAt(int, int, int) override { return 0; }
    void DrawMacroDialogItem(std::int16_t, bool) override {}
    std::string MacroDialogItemHint(std::int16_t) override { return "never"; }
    void EraseMacroDialog() override {}
    void MoveMacroDialog(int, int) override {}
  } closed;
  ShowItemHint(6001);
  // The first call used up the flag, so the second has neither notice nor hint and shows an empty
  // text.
  ShowItemHint(6001);
  EXPECT_FALSE(ScreenElementState().skipOnce);
  ASSERT_EQ(status.calls.size(), 2u);
  EXPECT_EQ(status.calls[0], "info " + LoadResourceText(kItemNoticeResource));
  EXPECT_EQ(status.calls[1], "info ");
}

TEST_F(ScreenElements, DrawingAreaCompletesOnTheButtonsThatGivePoints) {
  for (std::int16_t button = 1; button <= 9; ++button) {
    const bool gives = button == 1 || button == 2 || button == 5 || button == 6 || button == 9;
    // Buttons 3, 4, 7 and 8 must give nothing at all.
    EXPECT_EQ(Send(drawing, Pointer(kEventClassPointer, 1, button, 0)), gives ? Posted{"complete"} : Posted{})
        << button;
  }
}

TEST_F(ScreenElements, EnteringAnImageSlotOpensThePixelZoomAndLeavingClosesIt) {
  FakeZoom zoomWindow;
  FakeViewKind view;
  // Entering also forwards a move to the zoom region, which Send dispatches itself. It has no
  // effect because the window is not open yet.
  EXPECT_EQ(Send(slot, Plain(kEventClassRegion, 1)), (Posted{"window 8 11", "pointer 12"}));
  // The router brings region 11 to the front and tells it so.
  Send(zoom, Plain(kEventClassNotification, kNotifyFront));
  EXPECT_TRUE(zoomWindow.open);
  EXPECT_TRUE(zoom.state & kRegionVisible);
  // A move over the slot is forwarded and magnified; one over the zoom window itself is not.
  Send(slot, Move(30, 20));
  Send(slot, Move(120, 20));
  EXPECT_EQ(zoomWindow.magnified, (std::vector<std::pair<int, int>>{{30, 20}}));
  EXPECT_EQ(Send(slot, Plain(kEventClassRegion, 2)), Posted{"window 9 11"});
  Send(zoom, Plain(kEventClassNotification, kNotifyBack));
  EXPECT_FALSE(zoomWindow.open);
  EXPECT_FALSE(zoom.state & kRegionVisible);
  // A click in the slot sends the zoom window back before it completes.
  zoomWindow.open = true;
  EXPECT_EQ(Send(slot, Pointer(kEventClassPointer, 1, 1, 30)), Posted{"complete"});
  EXPECT_FALSE(zoomWindow.open);
  // Outside view kind 0 the zoom window stays where it is.
  view.kind = 1;
  // In this view kind the slot ignores the region event altogether, so the pointer command is
  // missing as well.
  EXPECT_EQ(Send(slot, Plain(kEventClassRegion, 1)), Posted{});
}

TEST_F(ScreenElements, ARegionRunsItsCallbackAndFilterByItsOptions) {
  // Static because the callback is a plain function pointer and its lambda cannot capture; set to
  // 0 at the start since it outlives a single run.
  static int calls;
  calls = 0;
  drawing.callback = [] { ++calls; };
  struct Case {
    std::uint16_t options;
    int calls;
    // The expected calls add up over the cases: 0 without the option, then 1, then 2. The filter's
    // result appears only in the last.
    Posted posted;
  } cases[] = {{0, 0, {}}, {kRegionRunsCallback, 1, {}}, {kRegionRunsFilter | kRegionRunsCallback, 2, {"complete"}}};
  for (const Case& c : cases) {
    // The tests above leave the options at their default, with which the filter runs.
    drawing.options = c.options;
    EXPECT_EQ(Send(drawing, Pointer(kEventClassPointer, 1, 1, 0)), c.posted);
    EXPECT_EQ(calls, c.calls);
  }
  // Neither 2 nor 17 has a case of its own, and both lie outside the range of the image slots.
  EXPECT_EQ(ElementFilterFor(2), nullptr);
  EXPECT_EQ(ElementFilterFor(17), nullptr);
}

}  // namespace
}  // namespace kv
