// The switches window on Qt's offscreen platform: its buttons in both strips, the hints of their
// states, the TRV click under its lock, the codes the other clicks post, and the mirror of the
// drawing's switches.
#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "engine/commands/line_drawing.h"
#include "engine/core/mode_engine.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/testing/fresh_context.h"
#include "platform/desktop/event_source_qt.h"
#include "shell/testing/posted_keys_qt.h"
#include "shell/testing/switches_host_fake.h"
#include "shell/tool_windows/kv_button_qt.h"
#include "shell/tool_windows/switches_window_qt.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {
namespace {

constexpr int kSwitchesRow = 22;
constexpr int kSwitchesWidth = 120;

class SwitchesWindowQt : public ::testing::Test {
 protected:
  SwitchesWindowQt() {
    // Gives the message number in braces, so a hint can be checked by its number.
    Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
    CreateSharedEventQueue();
    gate.AttachSource(&source);
    window.setCentralWidget(new QWidget);
    dock = new QDockWidget(QString::fromUtf8("Přepínače"), &window);
    dock->setObjectName("KVDBSwitches");
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.resize(700, 400);
    // Shown before the switches are attached, so the buttons are made in a dock that is already on
    // screen, where new child widgets stay hidden until shown.
    window.show();
    switches = AttachSwitchesWindow(dock, gate, host, kSwitchesRow, kSwitchesWidth);
  }
  ~SwitchesWindowQt() override {
    // Deleted by hand while the gate, the host, the event queue and the message hook are still
    // there. This also takes it off the dock's children, so the main window does not delete it
    // again.
    delete switches;
    FreeSharedEventQueue();
    Hooks().messageText = nullptr;
  }

  QRect Bounds(int child) const { return switches->Button(child)->geometry(); }
  static QRect Rect(const TLayoutRect& r) { return {r.left, r.top, r.width, r.height}; }
  std::vector<int> Posted(const std::function<void()>& input) {
    return testing::KeysPostedDuring(gate, &window, input);
  }
  void Click(int child, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(switches->Button(child), button);
  }

  testing::FreshContext fresh;
  platform::TQtEventSource source;
  TEventGate gate;
  testing::FakeSwitchesHost host;
  QMainWindow window;
  QDockWidget* dock = nullptr;
  TSwitchesWindow* switches = nullptr;
};

TEST_F(SwitchesWindowQt, ButtonsTakeBothStripsAndRecognitionStaysHidden) {
  const TSwitchesState& state = switches->State();
  const char* const names[] = {"KVBTRV",     "KVBSnap",  "KVBWall", "KVBOMode", "KVBGeoPara",
                               "KVBLSearch", "KVBHatch", "KVBFill", "KVBICR"};
  const char* const captions[] = {"TRV", "S", "W", "O", "G", "F", "Š", "V", "ICR"};
  for (int i = 0; i < kSwitchChildCount; ++i) {
    TKVButton* b = switches->Button(i);
    EXPECT_EQ(b->objectName(), names[i]);
    EXPECT_EQ(b->Caption(), QString::fromUtf8(captions[i]));
    EXPECT_EQ(b->ButtonStyle(), TKVButtonStyle::toggle);
    EXPECT_EQ(b->isVisible(), i != kSwitchRecognition) << i;
    EXPECT_EQ(Bounds(i), Rect(state.VerticalTable().controls[static_cast<std::size_t>(i)])) << i;
  }
  EXPECT_EQ(Bounds(kSwitchTrv), QRect(0, 0, kSwitchesWidth, kSwitchesRow));
  // TRV fills the first row and the other eight buttons stand in pairs below it, so there are five
  // rows: 5 * 22 = 110 high.
  EXPECT_EQ(DockClient(*dock)->size(), QSize(kSwitchesWidth, 5 * kSwitchesRow));

  window.addDockWidget(Qt::TopDockWidgetArea, dock);
  QCoreApplication::processEvents();
  // Called outright, so the new strip does not depend on when the dock's move is noticed.
  switches->ToolWindow()->Sync();
  const QFontMetrics fm(dock->font());
  const int w3 = fm.horizontalAdvance(QStringLiteral("MMM")), w4 = fm.horizontalAdvance(QStringLiteral("MMMM"));
  EXPECT_EQ(Bounds(kSwitchTrv), QRect(0, 0, w4, 24));
  for (int i = 1; i < kSwitchChildCount; ++i) EXPECT_EQ(Bounds(i), QRect(w4 + (i - 1) * w3, 0, w3, 24)) << i;
  // Seven narrow buttons count, not eight: the hidden recognition button has its place at w4 + 7 *
  // w3, just where the client ends.
  EXPECT_EQ(DockClient(*dock)->size(), QSize(w4 + 7 * w3, 24));
}

TEST_F(SwitchesWindowQt, HintsFollowTheState) {
  EXPECT_EQ(switches->Button(kSwitchSnap)->toolTip(), "{6636}");
  switches->State().SetSnapState(true);
  // The hint for a switch turned on is the next message number, so 6636 becomes 6637.
  EXPECT_EQ(switches->Button(kSwitchSnap)->toolTip(), "{6637}");
  EXPECT_TRUE(switches->Button(kSwitchSnap)->Down());
  EXPECT_EQ(switches->Button(kSwitchWall)->toolTip(), "{151}");
}

TEST_F(SwitchesWindowQt, TrvClickFlipsOnlyWithADrawingBetweenChainsAndUnlocked) {
  TKVButton* trv = switches->Button(kSwitchTrv);
  const struct {
    const char* name;
    bool drawing;
    std::uint8_t idle;
    std::uint8_t lock;
    std::vector<std::string> shown;
    bool after;
    const char* key13;
  } cases[] = {
      {"no drawing", false, 1, 1, {"error 2177"}, false, "keep"},
      {"on", true, 1, 1, {"warning 2171"}, true, "{6275}  "},
      {"during a chain", true, 0, 1, {"error 2177"}, true, "keep"},
      {"locked", true, 1, 0, {"error 2177"}, true, "keep"},
      {"off", true, 1, 1, {"warning 2170"}, false, "{3281}  "},
  };
  // The click relabels the key only while this menu is the current one.
  SetMenuNumber(kTrvKeyMenu);
  for (const auto& c : cases) {
    ModeEngine().drawingOpen = c.drawing;
    LineChainIdle() = c.idle;
    SetBuildingModeSwitchable(c.lock);
    // Set again before each click, so that a label left by the previous case cannot pass for this
    // one's.
    SetKeyLabelText(kTrvMenuKey, "keep");
    // TRV is flipped in place, so unlike the other buttons it posts no key code.
    EXPECT_TRUE(Posted([&] { Click(kSwitchTrv); }).empty()) << c.name;
    EXPECT_EQ(host.Take(), c.shown) << c.name;
    EXPECT_EQ(GroupedDoubleLines(), c.after) << c.name;
    EXPECT_EQ(trv->Down(), c.after) << c.name << ": the button shows the switch, not the click";
    EXPECT_EQ(trv->toolTip(), c.after ? "{6635}" : "{6634}") << c.name;
    EXPECT_EQ(std::string(GetKey(kTrvMenuKey)->label.View()), c.key13) << c.name;
  }
  LineChainIdle() = 1;
  SetBuildingModeSwitchable(1);
}

TEST_F(SwitchesWindowQt, OtherButtonsPostTheirCodesOnAnyRelease) {
  // The right click on the wall button comes with the input edit shown, so Esc and Enter (27, 13)
  // go out ahead of 528 to finish the typed text. Fill sends its Esc after the code instead. 8060
  // is posted only when the parallel switch goes on; a second click would post nothing.
  const struct {
    int child;
    Qt::MouseButton button;
    bool editShown;
    std::vector<int> keys;
  } cases[] = {
      {kSwitchSnap, Qt::LeftButton, false, {531}},
      {kSwitchWall, Qt::LeftButton, false, {528}},
      {kSwitchWall, Qt::RightButton, true, {27, 13, 528}},
      {kSwitchObjectMode, Qt::LeftButton, false, {515}},
      {kSwitchGeoPara, Qt::LeftButton, false, {8060}},
      {kSwitchLineSearch, Qt::LeftButton, false, {571}},
      {kSwitchHatch, Qt::MiddleButton, false, {9000}},
      {kSwitchFill, Qt::LeftButton, false, {9001, 27}},
  };
  for (const auto& c : cases) {
    host.editShown = c.editShown;
    EXPECT_EQ(Posted([&] { Click(c.child, c.button); }), c.keys) << c.child;
  }
  // The geometric parallel button keeps its state; the others wait for the command's answer.
  EXPECT_TRUE(switches->Button(kSwitchGeoPara)->Down());
  // Qt's click has toggled the button, but the state has put it back: nothing here runs the posted
  // 531, so the snap switch has not changed.
  EXPECT_FALSE(switches->Button(kSwitchSnap)->Down());
}

TEST_F(SwitchesWindowQt, UpdateShowsWallUpForAWallModeWordOfTwo) {
  // 1 comes first and presses the button, so the 2 has to release it and does not merely find it
  // up.
  for (const std::int16_t mode : {1, 2}) {
    DrawingSettings().SetDoubleLineMode(mode);
    // Reads the drawing's settings into the state that is currently registered, which then shows
    // only the switches that differ.
    UpdateSwitchesBar();
    EXPECT_EQ(switches->Button(kSwitchWall)->Down(), mode == 1) << mode;
  }
}

}  // namespace
}  // namespace kv
