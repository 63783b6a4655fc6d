// The text style tool bar's controls on Qt's offscreen platform over a recording port: they draw
// the view state, a click reaches the port once, the height goes to the port when the field is
// left and Esc takes the typing back, and a locked bar takes no clicks.
#include "shell/text_style_bar_qt.h"

#include <QtGui/QFocusEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/testing/port_fake.h"
#include "platform/testing/qt_environment.h"
#include "shell/ports/annotation.h"
#include "shell/text_style_bar_state.h"

namespace kv {
namespace {

// Writes each action into calls as a short text, so a test can compare both content and order.
// Height edits go into edits instead, because they arrive with every key and would clutter the
// list of actions.
class TRecordingBarPort final : public testing::TPortFake<TTextStyleBarPort> {
 public:
  void BarShown() override { calls.push_back("shown"); }
  void BarHidden() override { calls.push_back("hidden"); }
  void StyleChosen(std::string_view name) override { calls.push_back("style " + std::string(name)); }
  void BoldClicked(bool down) override { calls.push_back(down ? "bold on" : "bold off"); }
  void ItalicClicked(bool down) override { calls.push_back(down ? "italic on" : "italic off"); }
  void AlignmentClicked(int a) override { calls.push_back("align " + std::to_string(a)); }
  // Each flag that is set adds a suffix, so a wrong change of kind shows up in the compared text.
  void FaceChosen(std::string_view r, bool w, bool v) override {
    calls.push_back("face " + std::string(r) + (w ? " toWindows" : "") + (v ? " toVector" : ""));
  }
  // Leaves text and caret as they are and refuses nothing, so the field is not rewritten and no
  // beep sounds.
  bool HeightEdited(std::string& text, int&) override {
    edits.push_back(text);
    return false;
  }
  std::vector<std::string> edits;
  void HeightLeft(std::string_view text) override { calls.push_back("height " + std::string(text)); }
  void DockChanged(std::string_view) override { calls.push_back("dock"); }
  void ExpandToDialog() override { calls.push_back("dialog"); }
  std::vector<std::string> calls;
};

class TextStyleBarQt : public ::testing::Test {
 protected:
  TextStyleBarQt() {
    TTextStyleBarState& s = TextStyleBarState();
    // Starts from the default values, whatever the state held before.
    s = TTextStyleBarState{};
    s.shown = true;
    s.styleNames = {"PLAN", "STANDARD"};
    s.styleName = "STANDARD";
    // One font of each kind, with the vector font chosen, so that picking row 1 crosses from
    // vector to TrueType.
    s.faces = {{"roman", kFontKindVector}, {"DejaVu Sans", kFontKindTrueType}};
    s.faceIndex = 0;
    s.heightText = "1.00 m";
    s.alignment = 1;
    bar = new QToolBar("Parametry textu", &window);
    window.addToolBar(bar);
    // The constructor draws the state at once, so the state is filled before this.
    controls = new TTextStyleBarControls(bar);
    window.show();
    // Drops whatever was recorded while the bar was built and shown; each test begins with an
    // empty list.
    port.calls.clear();
  }
  QMainWindow window;
  // Bar and controls belong to the window through Qt's parent chain, so the fixture does not
  // delete them.
  QToolBar* bar;
  TTextStyleBarControls* controls;
  TRecordingBarPort port;
};

TEST_F(TextStyleBarQt, TheControlsDrawTheStateAndEachClickReachesThePortOnce) {
  EXPECT_EQ(controls->CBStyleName()->count(), 2);
  EXPECT_EQ(controls->CBStyleName()->currentText(), "STANDARD");
  EXPECT_EQ(controls->FaceCombo()->currentText(), "roman");
  EXPECT_EQ(controls->FontHeight()->text(), "1.00 m");
  EXPECT_TRUE(controls->Align(1)->isChecked());
  QTest::mouseClick(controls->BoldFace(), Qt::LeftButton);
  EXPECT_EQ(port.calls, std::vector<std::string>{"bold on"});
  QTest::mouseClick(controls->Align(2), Qt::LeftButton);
  QTest::mouseClick(controls->ExpandToDialog(), Qt::LeftButton);
  EXPECT_EQ(port.calls, (std::vector<std::string>{"bold on", "align 2", "dialog"}));
  // Emits the signal directly instead of opening the list. faceIndex is still 0, the vector font,
  // so row 1 must report toWindows and not toVector.
  controls->FaceCombo()->activated(1);
  EXPECT_EQ(port.calls.back(), "face TDejaVu Sans toWindows");
}

TEST_F(TextStyleBarQt, TheHeightGoesToThePortWhenLeftAndEscTakesTheTypingBack) {
  QLineEdit* height = controls->FontHeight();
  // Sent by hand, so that the controls remember the entry text without relying on the platform to
  // activate the window.
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(height, &in);
  height->selectAll();
  QTest::keyClicks(height, "2.5");
  QTest::keyClick(height, Qt::Key_Return);
  EXPECT_EQ(port.calls, std::vector<std::string>{"height 2.5"});
  // The first key replaces the selected text, hence "2" alone, and each further key reports the
  // whole text so far.
  EXPECT_EQ(port.edits, (std::vector<std::string>{"2", "2.", "2.5"}));
  height->selectAll();
  QTest::keyClicks(height, "9");
  // The text to return to is the one from the focus event, not the 2.5 that Return handed over.
  QTest::keyClick(height, Qt::Key_Escape);
  EXPECT_EQ(height->text(), "1.00 m");  // as it was when the field was entered
}

TEST_F(TextStyleBarQt, ALockedBarTakesNoClicksAndAHiddenStateHidesIt) {
  TextStyleBarState().locked = true;
  ++TextStyleBarState().revision;
  // Called directly, so the test does not wait for the timer.
  controls->Sync();
  EXPECT_FALSE(controls->BoldFace()->isEnabled());
  EXPECT_FALSE(controls->CBStyleName()->isEnabled());
  QTest::mouseClick(controls->BoldFace(), Qt::LeftButton);
  EXPECT_TRUE(port.calls.empty());
  TextStyleBarState().shown = false;
  controls->Sync();
  EXPECT_FALSE(bar->isVisible());
  // The bar was hidden by Sync and not by the user, so no "hidden" may be recorded.
  EXPECT_TRUE(port.calls.empty());
}

}  // namespace
}  // namespace kv
