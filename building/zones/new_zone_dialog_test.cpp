// The new zone dialog on its model: the exit checks of the three edits and the checks of OK, with
// the boxes and the focus they leave, and the run that hands the texts back only on OK.
#include "building/zones/new_zone_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "building/testing/zone_editor_fixture.h"
#include "platform/dialogs/message_box.h"

namespace kv {
namespace {
namespace new_zone_dialog_test {


// Records the focus requests in order and counts the refreshes, so the tests can see where a
// refused check sends the focus without any widgets.
class FocusRecorder final : public TNewZoneView {
 public:
  void FocusField(TNewZoneField field) override { focused.push_back(field); }
  void Refresh() override { ++refreshed; }
  std::vector<TNewZoneField> focused;
  int refreshed = 0;
};

// Joins the model and its recording view to the zone editor fixture, whose recorded boxes and
// answerDialog hook the tests use.
class NewZoneDialogTest : public ::testing::Test, public testing::TZoneEditorFixture {
 protected:
  NewZoneDialogTest() { form.SetView(&view); }
  TFrmNeueZone form;
  FocusRecorder view;
};

// Runs one exit check per case. A comma is turned into a point before the text is judged, and the
// change stays even on refusal: "2,5" is taken as "2.5", while "1,5m" is refused but shown as
// "1.5m". For names, "č" passes while "Ä" and "ü" do not, although CP1250 holds all three.
TEST_F(NewZoneDialogTest, LeavingAFieldChecksItsText) {
  const struct {
    TNewZoneField field;
    const char* typed;
    const char* message;  // nullptr: taken
    const char* shown;
  } cases[] = {
      {TNewZoneField::name, "ABCD", nullptr, "ABCD"},
      {TNewZoneField::name, "č", nullptr, "č"},
      {TNewZoneField::name, "1.NP", new_zone_texts::kNameInvalid.data(), "1.NP"},
      {TNewZoneField::name, "", new_zone_texts::kNameTooShort.data(), ""},
      {TNewZoneField::name, "A B", new_zone_texts::kNameInvalid.data(), "A B"},
      {TNewZoneField::name, "A+", new_zone_texts::kNameInvalid.data(), "A+"},
      {TNewZoneField::name, "Ä", new_zone_texts::kNameInvalid.data(), "Ä"},
      {TNewZoneField::name, "ü", new_zone_texts::kNameInvalid.data(), "ü"},
      // No CP1250 code at all.
      {TNewZoneField::name, "ж", new_zone_texts::kNameInvalid.data(), "ж"},
      {TNewZoneField::base, "2,5", nullptr, "2.5"},
      {TNewZoneField::top, "-0,20", nullptr, "-0.20"},
      {TNewZoneField::top, "abc", new_zone_texts::kInvalidInput.data(), "abc"},
      {TNewZoneField::base, "", new_zone_texts::kInvalidInput.data(), ""},
      {TNewZoneField::base, "1,5m", new_zone_texts::kInvalidInput.data(), "1.5m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.boxes.clear();
    view.focused.clear();
    // Starting afresh each round keeps the texts of one case out of the next.
    form.Start("EG", "0.00", "2.50", true);
    if (c.field == TNewZoneField::name) form.SetName(c.typed);
    if (c.field == TNewZoneField::base) form.SetBase(c.typed);
    if (c.field == TNewZoneField::top) form.SetTop(c.typed);
    // Despite its name, IsNameValid checks whichever field it is given, heights included.
    EXPECT_EQ(form.IsNameValid(c.field), c.message == nullptr);
    const std::string& shown =
        c.field == TNewZoneField::name ? form.Name() : c.field == TNewZoneField::base ? form.Base() : form.Top();
    EXPECT_EQ(shown, c.shown);
    if (c.message == nullptr) {
      EXPECT_TRUE(Boxes().empty());
      EXPECT_TRUE(view.focused.empty());
    } else {
      EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
      // A refusal asks for the focus exactly once, and for the field that was checked.
      EXPECT_EQ(view.focused, std::vector<TNewZoneField>{c.field});
      EXPECT_EQ(boxes.boxes[0].style, platform::kMbOk | platform::kMbIconError);
    }
  }
}

// The limit counts characters, not bytes: "žluť" takes six bytes in UTF-8 and is kept whole, while
// the fifth letter of "ABCDE" is cut.
TEST_F(NewZoneDialogTest, TheNameTakesFourCharactersAtMost) {
  form.Start("", "0", "1", true);
  form.SetName("žluť");
  EXPECT_EQ(form.Name(), "žluť");
  form.SetName("ABCDE");
  EXPECT_EQ(form.Name(), "ABCD");
}

// The name is judged before the heights. An empty name falls back to the starting "EG", unlike the
// exit check, which leaves it empty. An unchanged "EG" is refused when isNew is false and accepted
// when it is true. Equal heights and a base above the top each have their own message, and both
// send the focus to the base. With "--" the base counts as 0, which lies below 2.50, so OK passes.
TEST_F(NewZoneDialogTest, OkChecksTheNameThenTheHeights) {
  const struct {
    const char* name;
    const char* base;
    const char* top;
    bool isNew;
    const char* message;  // nullptr: closes with OK
    TNewZoneField focus;
    const char* nameAfter;
  } cases[] = {
      {"1NP", "0.00", "2.50", true, nullptr, TNewZoneField::name, "1NP"},
      {"", "0.00", "2.50", true, new_zone_texts::kNameTooShort.data(), TNewZoneField::name, "EG"},
      {"EG", "0.00", "2.50", false, new_zone_texts::kNameUnchanged.data(), TNewZoneField::name, "EG"},
      {"EG", "0.00", "2.50", true, nullptr, TNewZoneField::name, "EG"},
      {"E/G", "0.00", "2.50", true, new_zone_texts::kNameInvalid.data(), TNewZoneField::name, "E/G"},
      {"OG", "2.50", "2.50", true, new_zone_texts::kBaseEqualsTop.data(), TNewZoneField::base, "OG"},
      {"OG", "3", "2.50", true, new_zone_texts::kBaseAboveTop.data(), TNewZoneField::base, "OG"},
      // A height that does not parse counts as 0.
      {"OG", "--", "2.50", true, nullptr, TNewZoneField::name, "OG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.base + " " + c.top);
    boxes.boxes.clear();
    view.focused.clear();
    form.Start("EG", "0.00", "2.50", c.isNew);
    form.SetName(c.name);
    form.SetBase(c.base);
    form.SetTop(c.top);
    EXPECT_EQ(form.BtnOKClicked(), c.message == nullptr);
    // Accepted has to agree with the result of the click, in refused cases too.
    EXPECT_EQ(form.Accepted(), c.message == nullptr);
    EXPECT_EQ(form.Name(), c.nameAfter);
    // The focus column of the table is not compared for accepted cases.
    if (c.message == nullptr) {
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
      EXPECT_EQ(view.focused, std::vector<TNewZoneField>{c.focus});
    }
  }
}

// The caller's strings change after an accepted run and stay as they were after a cancelled one.
TEST_F(NewZoneDialogTest, TheRunHandsTheTextsBackOnlyOnOk) {
  std::string name = "EG", base = "0.00", top = "2.50";
  // This answer runs while the dialog counts as open. The exit check of the base turns "2,50" into
  // "2.50", which is the text handed back.
  answerDialog = [](TFrmNeueZone& f) {
    f.SetName("OG");
    f.SetBase("2,50");
    EXPECT_TRUE(f.IsNameValid(TNewZoneField::base));
    f.SetTop("5.00");
    EXPECT_TRUE(NewZoneDialogOpen());
    // A second dialog does not start while one is open.
    std::string n, b, t;
    // The inner call has to return at once without reaching the runner; the count of starts below
    // relies on that.
    EXPECT_FALSE(RunNewZoneDialog(n, b, t, true));
    return f.BtnOKClicked();
  };
  ASSERT_TRUE(RunNewZoneDialog(name, base, top, true));
  EXPECT_EQ(name + " " + base + " " + top, "OG 2.50 5.00");
  EXPECT_FALSE(NewZoneDialogOpen());
  answerDialog = [](TFrmNeueZone& f) {
    f.SetName("DG");
    f.BtnCancelClick();
    return false;
  };
  EXPECT_FALSE(RunNewZoneDialog(name, base, top, false));
  // "DG" was typed in the second run but cancelled, so the texts of the first run remain.
  EXPECT_EQ(name + " " + base + " " + top, "OG 2.50 5.00");
  // Two starts for the two outer runs; the refused inner call adds none.
  EXPECT_EQ(dialogStarts.size(), 2U);
  // Without a runner there is no dialog to answer.
  InstallNewZoneRunner(nullptr);
  EXPECT_FALSE(RunNewZoneDialog(name, base, top, true));
}

// Characters that cannot belong to a number are dropped, while the blank and slash of "-1 1/2"
// stay; a text with nothing left becomes "0.0". With the unit symbols off the text is kept whole,
// so "2.50m" no longer parses and its height is 0.
TEST_F(NewZoneDialogTest, NumberTextOnlyKeepsNumberCharactersUnlessUnitWordsAreOff) {
  EXPECT_EQ(NumberTextOnly("2.50m"), "2.50");
  EXPECT_EQ(NumberTextOnly("m"), "0.0");
  EXPECT_EQ(NumberTextOnly("-1 1/2\""), "-1 1/2");
  EXPECT_NEAR(ZoneHeightOfText("2.50m"), M(2.5), 0.01);
  SetUnitSymbolsOff(true);
  EXPECT_EQ(NumberTextOnly("2.50m"), "2.50m");
  EXPECT_EQ(ZoneHeightOfText("2.50m"), 0);
}

}  // namespace new_zone_dialog_test
}  // namespace
}  // namespace kv
