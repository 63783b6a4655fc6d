/*
 * Checks the button's rules with no toolkit: the models sit in a row whose recording views log
 * each callback as a string. A test sets or clicks a model, then compares its state and the log,
 * which is cleared beforehand where only one step's calls count. Group release takes the same path
 * as with real widgets: the model asks its view, the view passes the request to every model of the
 * row, and each decides for itself whether to let go.
 */
#include "shell/tool_windows/kv_button_model.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kv {
namespace {

// A parent's buttons: each records what it asked of its widget, and a group release reaches every
// sibling as the widget hands it on.
struct TKVButtonRow {
  struct TRecordingView final : TKVButtonView {
    // Both pointers are filled in by the row's constructor; ReleaseGroup follows them, so they
    // must be set before a button goes down in a group.
    TKVButtonRow* row = nullptr;
    const TKVButtonModel* model = nullptr;
    std::vector<std::string> calls;
    void RepaintButton() override { calls.push_back("repaint"); }
    void ReleaseGroup(int group) override {
      calls.push_back("group " + std::to_string(group));
      // The sender is in this loop too and must recognise itself by the second argument, or a
      // button going down would release itself at once.
      for (auto& b : row->buttons) b->model.GroupPressed(group, *model);
    }
    void ButtonClicked() override { calls.push_back("click"); }
  };
  struct TButton {
    // The view comes first because the model keeps a reference to it: members are built in this
    // order and destroyed in reverse.
    TRecordingView view;
    TKVButtonModel model{view};
  };
  explicit TKVButtonRow(int count) {
    for (int i = 0; i < count; ++i) {
      // Held by pointer, so that the addresses stored in the views stay good while the vector
      // grows; the model itself cannot be copied.
      buttons.push_back(std::make_unique<TButton>());
      buttons.back()->view.row = this;
      buttons.back()->view.model = &buttons.back()->model;
    }
  }
  TKVButtonModel& operator[](int i) { return buttons[static_cast<std::size_t>(i)]->model; }
  std::vector<std::string>& Calls(int i) { return buttons[static_cast<std::size_t>(i)]->view.calls; }
  std::vector<std::unique_ptr<TButton>> buttons;
};

void Click(TKVButtonModel& b) {
  b.LeftPressed();
  b.LeftReleased(true);
}

TEST(KVButtonModel, PrefixKeepsThreeCharacters) {
  struct Case {
    std::u16string given, kept;
  };
  // The limit counts characters, not UTF-16 units: "ab" with the emoji is four units but three
  // characters, so it is kept whole.
  for (const Case& c : {Case{u"", u""}, Case{u"F1", u"F1"}, Case{u"F10", u"F10"}, Case{u"F10X", u"F10"},
                        Case{u"Shift", u"Shi"}, Case{u"Ř\U0001F600Í", u"Ř\U0001F600Í"},
                        Case{u"ab\U0001F600", u"ab\U0001F600"}}) {
    TKVButtonRow row(1);
    row[0].SetPrefix(c.given);
    EXPECT_EQ(row[0].Prefix(), c.kept);
  }
}

TEST(KVButtonModel, ToggleColoursAreTakenOnlyInToggleStyle) {
  TKVButtonRow row(1);
  TKVButtonModel& b = row[0];
  b.SetColorToggle(kKVGreen);
  b.SetColorCaptionHighlight(kKVRed);
  EXPECT_TRUE(row.Calls(0).empty());
  b.SetButtonStyle(TKVButtonStyle::toggle);
  b.SetDown(true);
  // The starting colours show, so the values refused in normal style were not kept for later.
  EXPECT_EQ(b.FaceColor(), TKVColor::Role(TKVColorRole::btnShadow));
  EXPECT_EQ(b.CaptionColor(), TKVColor::Role(TKVColorRole::highlightText));

  b.SetColorToggle(kKVGreen);
  b.SetColorCaptionHighlight(kKVRed);
  b.SetColorPrefixHighlight(kKVRed);
  EXPECT_EQ(b.FaceColor(), kKVGreen);
  EXPECT_EQ(b.CaptionColor(), kKVRed);
  EXPECT_EQ(b.PrefixColor(), kKVRed);
  // Back up, the button shows its normal colours again.
  b.SetDown(false);
  EXPECT_EQ(b.FaceColor(), TKVColor::Role(TKVColorRole::btnFace));
  EXPECT_EQ(b.PrefixColor(), TKVColor::Role(TKVColorRole::btnText));
}

TEST(KVButtonModel, AStyleChangeReleasesTheButton) {
  for (const TKVButtonStyle to : {TKVButtonStyle::normal, TKVButtonStyle::toggle}) {
    TKVButtonRow row(1);
    TKVButtonModel& b = row[0];
    // Starts from the opposite style, so that the call under test changes it in both rounds.
    b.SetButtonStyle(to == TKVButtonStyle::normal ? TKVButtonStyle::toggle : TKVButtonStyle::normal);
    b.SetDown(true);
    row.Calls(0).clear();
    b.SetButtonStyle(to);
    EXPECT_FALSE(b.Down());
    EXPECT_FALSE(b.Sunken());
    // Style, down state and bevel change together, yet the widget is told once.
    EXPECT_EQ(row.Calls(0), std::vector<std::string>{"repaint"});
  }
}

TEST(KVButtonModel, ClicksByStyleAndGroup) {
  struct Case {
    TKVButtonStyle style;
    int group;
    bool downBefore;
    bool inside;
    bool downAfter, sunkenAfter, clicked;
  };
  using enum TKVButtonStyle;
  const Case cases[] = {
      {normal, 0, false, true, false, false, true},
      {toggle, 0, false, true, true, true, true},
      {toggle, 0, true, true, false, false, true},
      {toggle, 1, false, true, true, true, true},
      {toggle, 1, true, true, true, true, true},  // the group's choice stays
      // Released off the button: nothing changes and nothing is clicked.
      {normal, 0, false, false, false, false, false},
      {toggle, 0, false, false, false, false, false},
      {toggle, 0, true, false, true, true, false},
  };
  for (const Case& c : cases) {
    TKVButtonRow row(1);
    TKVButtonModel& b = row[0];
    b.SetButtonStyle(c.style);
    b.SetGroupIndex(c.group);
    if (c.downBefore) b.SetDown(true);
    b.LeftPressed();
    EXPECT_TRUE(b.Sunken());
    row.Calls(0).clear();
    b.LeftReleased(c.inside);
    const std::string what = std::to_string(static_cast<int>(c.style)) + " group " + std::to_string(c.group) +
                             (c.downBefore ? " down" : " up") + (c.inside ? " inside" : " outside");
    EXPECT_EQ(b.Down(), c.downAfter) << what;
    EXPECT_EQ(b.Sunken(), c.sunkenAfter) << what;
    // The click must be the last call, so that a handler finds the button in its final state.
    EXPECT_EQ(!row.Calls(0).empty() && row.Calls(0).back() == "click", c.clicked) << what;
  }
}

TEST(KVButtonModel, ADownButtonReleasesTheOthersOfItsGroupOnly) {
  TKVButtonRow row(4);
  // Put down in turn, button 1 releases button 0, so 1, 2 and 3 are down when the loop ends.
  const int groups[] = {1, 1, 2, 0};
  for (int i = 0; i < 4; ++i) {
    row[i].SetButtonStyle(TKVButtonStyle::toggle);
    row[i].SetGroupIndex(groups[i]);
    row[i].SetDown(true);
  }
  // Button 3 has no group: it sent nothing when it went down, and nothing releases it.
  EXPECT_EQ(std::count(row.Calls(3).begin(), row.Calls(3).end(), "group 0"), 0);
  EXPECT_EQ(std::count(row.Calls(1).begin(), row.Calls(1).end(), "group 1"), 1);
  EXPECT_FALSE(row[0].Down());  // released by button 1
  Click(row[0]);
  EXPECT_TRUE(row[0].Down());
  EXPECT_FALSE(row[1].Down());
  EXPECT_FALSE(row[1].Sunken());
  EXPECT_TRUE(row[2].Down());
  EXPECT_TRUE(row[3].Down());
  // The button down clicked again stays the group's choice.
  Click(row[0]);
  EXPECT_TRUE(row[0].Down());
  EXPECT_FALSE(row[1].Down());
}

TEST(KVButtonModel, RepaintsOnlyForWhatShows) {
  TKVButtonRow row(1);
  TKVButtonModel& b = row[0];
  auto repaints = [&](auto change) {
    row.Calls(0).clear();
    change();
    // Counts every logged call, which equals the repaints because nothing here is grouped or
    // clicked.
    return static_cast<int>(row.Calls(0).size());
  };
  EXPECT_EQ(repaints([&] { b.SetCaption(u"Čára"); }), 1);
  EXPECT_EQ(repaints([&] { b.SetCaption(u"Čára"); }), 0);
  // The value is stored although nothing repaints: the later step back to 30, the starting value,
  // repaints only because 40 was kept.
  EXPECT_EQ(repaints([&] { b.SetSplitRange(40); }), 0);  // no prefix column yet
  EXPECT_EQ(repaints([&] { b.SetPrefix(u"F1"); }), 1);
  EXPECT_EQ(repaints([&] { b.SetSplitRange(30); }), 1);
  EXPECT_EQ(repaints([&] { b.SetColorPrefix(kKVRed); }), 1);
  EXPECT_EQ(repaints([&] { b.SetIdent(5); }), 0);
  EXPECT_EQ(repaints([&] { b.SetDimmed(true); }), 1);
  EXPECT_EQ(repaints([&] { b.SetDimmed(true); }), 0);
  EXPECT_EQ(b.Ident(), 5);
  EXPECT_EQ(repaints([&] { b.SetSplitRange(100000); }), 1);
  EXPECT_EQ(b.SplitRange(), 32767);
}

}  // namespace
}  // namespace kv
