// The navigation window on Qt's offscreen platform: its children in both strips, the view button
// and the lit arrow as the display reports them, the keys its clicks post, and the arrow's frame.
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/leaving_mode.h"
#include "platform/desktop/event_source_qt.h"
#include "shell/tool_windows/kv_button_qt.h"
#include "shell/tool_windows/nav_window_qt.h"
#include "shell/testing/posted_keys_qt.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {
namespace {

// With a width of 120 the vertical strip's fifth is 24 and its half is 60, both exact, so the
// expected rectangles lose nothing to integer division.
constexpr int kNavRow = 22;
constexpr int kNavWidth = 120;

// Each test gets a main window with the dock on the left, so the vertical strip is the one in
// force at the start. Members are destroyed in reverse order of declaration: the window goes
// before the gate it was attached with, and the context goes last.
class NavWindowQt : public ::testing::Test {
 protected:
  NavWindowQt() {
    CreateSharedEventQueue();
    gate.AttachSource(&source);
    window.setCentralWidget(new QWidget);
    dock = new QDockWidget(QString::fromUtf8("Navigace"), &window);
    dock->setObjectName("KVDBNav");
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.resize(700, 400);
    window.show();
    // The 3D views are there before the window, as the start-up registers modes first.
    RegisterMode(1006, testing::LeavingMode());
    nav = AttachNavWindow(dock, gate, kNavRow, kNavWidth);
  }
  ~NavWindowQt() override {
    // The navigation window is deleted by hand while the dock, the gate and the event queue all
    // still exist; waiting for the main window's destructor would put it after the queue has been
    // freed.
    delete nav;
    FreeSharedEventQueue();
  }

  QRect Bounds(int child) const { return nav->Child(child)->geometry(); }
  static QRect Rect(const TLayoutRect& r) { return {r.left, r.top, r.width, r.height}; }
  // The colour at the middle of the arrow's shape.
  QColor Centre(int child) const {
    TKVNavigationButton* arrow = nav->Arrow(child);
    // The widget is rendered into an image, so the test sees what paintEvent draws rather than a
    // stored colour. For a 24 by 24 arrow the pixel read is (11, 11), inside the shape and away
    // from the bevel.
    const QImage image = arrow->grab().toImage();
    return image.pixelColor(image.width() / 2 - 1, image.height() / 2 - 1);
  }
  std::vector<int> Posted(const std::function<void()>& input) {
    return testing::KeysPostedDuring(gate, &window, input);
  }
  void Grab(const char* name) {
    // Pending events run first so the picture shows the current layout. A PNG is written only when
    // KV_NAV_GRAB names a folder; otherwise the call leaves no file.
    QCoreApplication::processEvents();
    if (const char* folder = std::getenv("KV_NAV_GRAB")) window.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
  }

  testing::FreshContext fresh;
  platform::TQtEventSource source;
  TEventGate gate;
  QMainWindow window;
  QDockWidget* dock = nullptr;
  TNavWindow* nav = nullptr;
};

TEST_F(NavWindowQt, WithoutThe3DViewsTheirButtonIsDisabled) {
  UnregisterMode(1006);
  // Whether a child is offered is worked out in Refresh, so removing the mode shows on the button
  // only after this call.
  nav->State().Refresh();
  EXPECT_FALSE(nav->Child(kNav3DView)->isEnabled());
  EXPECT_TRUE(nav->Child(kNavZoomIn)->isEnabled());
  EXPECT_TRUE(Posted([this] { QTest::mouseClick(nav->Child(kNav3DView), Qt::LeftButton); }).empty());
}

TEST_F(NavWindowQt, ChildrenTakeBothStripsOfTheTables) {
  const TNavState& state = nav->State();
  // The names stand in TNavChild order, because the loop uses one index for the child, its name
  // and its table entry.
  const char* const names[] = {"KVNavLeft", "KVNavCenter", "KVNavRight", "KVNavUp",  "KVNavDown", "KVBWndToggle",
                               "KVB3DView", "KVBZoomIn",   "KVBZoomOut", "KVBOrtho", "KVBPara",   "KVBPers",
                               "KVBVorn",   "KVBHint",     "KVBLinks",   "KVBRechts"};
  for (int i = 0; i < kNavChildCount; ++i) {
    EXPECT_EQ(nav->Child(i)->objectName(), names[i]);
    EXPECT_EQ(Bounds(i), Rect(state.VerticalTable().controls[static_cast<std::size_t>(i)])) << i;
  }
  // The height is 3 * 24 + 1 + 5 * 22 = 183: the cross, one spare pixel, then five rows of
  // buttons.
  EXPECT_EQ(DockClient(*dock)->size(), QSize(kNavWidth, 3 * (kNavWidth / 5) + 1 + 5 * kNavRow));
  EXPECT_EQ(nav->Button(kNavVorn)->Caption(), QString::fromUtf8("Přední"));
  EXPECT_EQ(nav->Button(kNavOrtho)->GroupIndex(), kNavViewGroup);
  EXPECT_EQ(nav->Button(kNavWndToggle)->ButtonStyle(), TKVButtonStyle::toggle);
  // A fresh system shows the plan view.
  EXPECT_TRUE(nav->Button(kNavOrtho)->Down());
  Grab("nav_vertical");

  // Adding a dock that is already placed moves it to the new area. The bounds are read only after
  // the events have run and Sync has been called.
  window.addDockWidget(Qt::TopDockWidgetArea, dock);
  QCoreApplication::processEvents();
  nav->ToolWindow()->Sync();
  for (int i = 0; i < kNavChildCount; ++i)
    EXPECT_EQ(Bounds(i), Rect(state.HorizontalTable().controls[static_cast<std::size_t>(i)])) << i;
  EXPECT_EQ(DockClient(*dock)->size(), QSize(state.HorizontalTable().client.width, 24));
  Grab("nav_horizontal");
}

TEST_F(NavWindowQt, ReportsPressTheViewAndLightOneArrowRed) {
  ShowNavigationViewKind(3, true);
  EXPECT_TRUE(nav->Button(kNavPers)->Down());
  EXPECT_FALSE(nav->Button(kNavOrtho)->Down());
  EXPECT_TRUE(nav->Button(kNavWndToggle)->Down());
  // No button stands for kind 2, so the perspective button pressed by kind 3 stays down, while the
  // pane flag of the same report still takes effect.
  ShowNavigationViewKind(2, false);
  EXPECT_TRUE(nav->Button(kNavPers)->Down());
  EXPECT_FALSE(nav->Button(kNavWndToggle)->Down());

  const QColor face = nav->Arrow(kNavLeft)->palette().color(QPalette::Button);
  ShowNavigationHint(1);
  EXPECT_EQ(Centre(kNavRight), QColor(Qt::red));
  ShowNavigationHint(3);
  // The loop covers all five shapes, the centre disc included, which also proves that the right
  // arrow lit by the first hint went back to the face colour.
  for (int arrow = kNavLeft; arrow <= kNavDown; ++arrow)
    EXPECT_EQ(Centre(arrow), arrow == kNavDown ? QColor(Qt::red) : face) << arrow;
  Grab("nav_down_lit");
}

TEST_F(NavWindowQt, ClicksPostCodesAndARightReleaseOnAnArrowLeaves) {
  std::vector<int> keys;
  // Clicking in child order makes the expected list the key code column of the child table. The
  // 6052 in it depends on the fixture having registered mode 1006, since a disabled button would
  // post nothing.
  for (int i = 0; i < kNavChildCount; ++i) {
    for (int code : Posted([this, i] { QTest::mouseClick(nav->Child(i), Qt::LeftButton); })) keys.push_back(code);
  }
  EXPECT_EQ(keys, (std::vector<int>{331, 31, 333, 328, 336, 6000, 6052, 337, 329, 385, 384, 386, 387, 388, 389, 390}));
  // The view buttons are one group: the last clicked is the one down.
  EXPECT_TRUE(nav->Button(kNavRechts)->Down());
  EXPECT_FALSE(nav->Button(kNavOrtho)->Down());
  // A right click is a press and a release, yet a single code is expected: neither the press nor
  // the arrow's own pan code 328 may appear.
  EXPECT_EQ(Posted([this] { QTest::mouseClick(nav->Arrow(kNavUp), Qt::RightButton); }), std::vector<int>{349});
}

TEST_F(NavWindowQt, ArrowFrameSinksWhileHeldAndKeepsRoomForItsShape) {
  TKVNavigationButton* arrow = nav->Arrow(kNavLeft);
  // Press and release are sent separately so that the frame can be checked while the button is
  // held.
  QTest::mousePress(arrow, Qt::LeftButton);
  EXPECT_EQ(arrow->FrameStyle(), TNavFrameStyle::recessed);
  Posted([arrow] { QTest::mouseRelease(arrow, Qt::LeftButton); });
  EXPECT_EQ(arrow->FrameStyle(), TNavFrameStyle::raised);

  TKVNavigationButton button;
  button.resize(20, 20);
  struct Case {
    int width;
    int kept;
  };
  // The cases share one button, so their order matters. At 20 pixels the limit is 10: width 10 is
  // refused and the initial 4 stays, 9 is taken, -1 is refused and leaves 9, and 0 is accepted.
  for (const Case& c : {Case{10, 4}, Case{9, 9}, Case{-1, 9}, Case{0, 0}}) {
    button.SetFrameWidth(c.width);
    EXPECT_EQ(button.FrameWidth(), c.kept) << c.width;
  }
}

}  // namespace
}  // namespace kv
