// The text style dialog without its form: the callers' hidden and disabled controls, the change
// boxes of the change commands, the face kind switch with its remembered width, the grey style
// box, the four style buttons on a style file of their own, and the checks when a field is left.
#include "annotation/styles/text_style_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "annotation/fonts/vector_fonts.h"
#include "annotation/testing/shipped_messages.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/string_table.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace text_style_dialog_test {

// Records the boxes and the focus, answers boxes and names from a script.
class TRecordingForm final : public TTextStyleFormView {
 public:
  // Keeps the box as "caption: text", the form the tests compare against, and answers with
  // boxAnswer. The style bits are dropped, so a test can't tell which buttons a box offered.
  int ShowStyleBox(std::string_view text, std::string_view caption, unsigned style) override {
    boxes.push_back(std::string(caption) + ": " + std::string(text));
    (void)style;
    return boxAnswer;
  }
  // Logs caption, prompt and the name offered before the script answers, so a cancelled question
  // is recorded too. On Cancel the name is left as the dialog passed it in.
  bool AskStyleName(std::string_view caption, std::string_view prompt, std::string& name) override {
    asked.push_back(std::string(caption) + "|" + std::string(prompt) + "|" + name);
    if (!nameAnswer) return false;
    name = *nameAnswer;
    return true;
  }
  void FocusStyleField(int bit) override { focused.push_back(bit); }
  void RepaintPreview() override { ++repaints; }

  std::vector<std::string> boxes, asked;
  std::vector<int> focused;
  // Empty stands for Cancel in the name question; a value, even an empty string, stands for OK
  // with that name.
  std::optional<std::string> nameAnswer;
  // A test that sets nothing confirms its boxes; one that needs a refusal must set the answer
  // before the call that shows the box.
  int boxAnswer = platform::kIdOk;
  int repaints = 0;
};

// Gives a std::string, because the expected box texts are joined with + from several resource
// strings and literals.
std::string R(int id) { return std::string(platform::ResourceString(id)); }

// Indexes into the face list the fixture passes to the dialog, so they have to follow the order of
// that list.
constexpr int kRoman = 0, kIso = 1, kDejaVu = 2;

class TextStyleDialogTest : public ::testing::Test {
 protected:
  testing::TDrawingFixture drawing_;
  testing::TTempFolder folder_{"styledlg"};
  // Declared before the dialog, which gets a pointer to it: members are destroyed in reverse
  // order, so the form outlives the dialog.
  TRecordingForm form;
  TTextStyleDialog dialog{{{"ROMAN", kFontKindVector}, {"ISO", kFontKindVector}, {"DejaVu Sans", kFontKindTrueType}}};

  TextStyleDialogTest() {
    // The lambda owns the message table, which therefore lives as long as the hook. A number that
    // isn't in the table gives an empty text instead of failing.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
    SetConfiguredPath(kFontPathSlot, folder_.Dir() + "\\");
    // Units and angle settings belong to the drawing and not to the dialog. They are fixed here so
    // that the number texts in the fields don't depend on what was set before.
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
    SetDrawingAngleUnit(0);
    SetDrawingZeroDirection(0);
    SetDrawingClockwise(false);
    dialog.SetView(&form);
  }
  // The hook is set outside the fixture's own members, so it has to be taken back by hand or it
  // would stay in force after the test.
  ~TextStyleDialogTest() override { Hooks().messageText = nullptr; }

  std::string File() { return folder_.Path("test.sty"); }
  // Builds a style from STANDARD, so a field that isn't a parameter has the standard value. The
  // parameters are set after Load, which fills the style from the file. Nothing is saved here;
  // Open does that. The first letter of the face is its kind: "SROMAN" is the vector face ROMAN.
  TStyleData Style(const std::string& name, const std::string& face, bool bold, const std::string& width) {
    TStyleData s;
    s.StyleFile = File();
    ListTextStyles(File());
    s.Load(kStandardStyleName);
    s.Name = name;
    s.Face = face;
    s.Bold = bold;
    s.Width = width;
    return s;
  }
  // A file with STANDARD and the given styles, opened by a caller with STANDARD shown.
  void Open(std::int16_t caller, const std::vector<TStyleData>& styles = {}) {
    ListTextStyles(File());
    // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void. A
    // failed save ends Open, not the test that called it.
    for (const TStyleData& s : styles) ASSERT_TRUE(s.Save());
    TTextStyleDialogInput input;
    input.caller = caller;
    input.masks = InitialControlMasks(caller);
    input.styleFile = File();
    input.shownStyle.StyleFile = File();
    input.shownStyle.Load(kStandardStyleName);
    dialog.Open(input);
  }
  const TStyleDialogControls& C() const { return dialog.Controls(); }
};

// Visibility and enabling are checked apart, since a control can be shown and still disabled: for
// room labels the bold box stands in both the disabled and the shown list. The lists name chosen
// controls and are not complete, so a control missing from a row is simply not checked for that
// caller.
TEST_F(TextStyleDialogTest, EachCallerHidesAndDisablesItsControls) {
  struct Case {
    std::int16_t caller;
    std::vector<int> hidden, disabled, shown, enabled;
  } cases[] = {
      {kStyleCallerTexts,
       {kStyleBitChangeFontname, kStyleBitChangeAspect, kStyleBitChangeHint, kStyleBitBevel1, kStyleBitBevel2},
       {},
       {kStyleBitLineDistLabel, kStyleBitByPlotScale, kStyleBitSave},
       {kStyleBitByPlotScale, kStyleBitBold, kStyleBitAspect, kStyleBitDelete}},
      {kStyleCallerChange,
       {kStyleBitByPlotScale, kStyleBitLineDistFixed, kStyleBitLineDistance, kStyleBitSave, kStyleBitDelete,
        kStyleBitHelp, kStyleBitLineDistLabel},
       // The value controls wait for their change boxes.
       {kStyleBitFaceName, kStyleBitHeight, kStyleBitBold, kStyleBitItalic, kStyleBitWidth, kStyleBitItalicAngle,
        kStyleBitAspect},
       {kStyleBitChangeFontname, kStyleBitChangeAspect, kStyleBitChangeHint, kStyleBitBevel2},
       {kStyleBitStyleName, kStyleBitOk}},
      {kStyleCallerDimensions,
       {kStyleBitChangeFontname, kStyleBitLineDistLabel, kStyleBitBevel2},
       {kStyleBitByPlotScale},
       {kStyleBitLineDistFixed},
       {kStyleBitBold, kStyleBitLineDistCombo}},
      {kStyleCallerWallDimensions,
       {kStyleBitChangeHint},
       {kStyleBitByPlotScale, kStyleBitLineDistFixed, kStyleBitLineDistFree, kStyleBitLineDistCombo,
        kStyleBitLineDistance},
       {kStyleBitLineDistFixed},
       {kStyleBitBold, kStyleBitSave}},
      {kStyleCallerRoomLabels,
       {kStyleBitChangeHint},
       {kStyleBitByPlotScale, kStyleBitBold, kStyleBitWidth},
       {kStyleBitBold},
       {kStyleBitItalic, kStyleBitAspect}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    // A new dialog for each caller, so that no control state is carried from one row to the next.
    // It is given no form, so opening must work without a view.
    TTextStyleDialog d{{{"ROMAN", kFontKindVector}}};
    TTextStyleDialogInput input;
    // The input's masks are not filled in here, so the differences between the rows can come from
    // the caller number alone.
    input.caller = c.caller;
    input.styleFile = File();
    input.shownStyle.StyleFile = File();
    input.shownStyle.Load(kStandardStyleName);
    input.shownStyle.Bold = true;  // the width would be enabled but for the mask
    d.Open(input);
    // The bit is added to the message because the line number alone would not say which control of
    // the list failed.
    for (int bit : c.hidden) EXPECT_FALSE(d.Controls().Visible(bit)) << bit;
    for (int bit : c.disabled) EXPECT_FALSE(d.Controls().Enabled(bit)) << bit;
    for (int bit : c.shown) EXPECT_TRUE(d.Controls().Visible(bit)) << bit;
    for (int bit : c.enabled) EXPECT_TRUE(d.Controls().Enabled(bit)) << bit;
  }
}

// A value control needs its change box, and the width and the slant angle need a second condition
// as well. The style used is bold, so that ticking the weight box is enough to enable the width.
TEST_F(TextStyleDialogTest, TheChangeBoxesEnableTheirControls) {
  Open(kStyleCallerChange, {Style("BOLD", "SROMAN", true, "5")});
  dialog.ChooseStyle(0);  // BOLD sorts first
  ASSERT_EQ(dialog.CurrentStyleName(), "BOLD");
  struct Case {
    int box;
    std::vector<int> controls;
  } cases[] = {{kStyleBitChangeFontname, {kStyleBitFaceName}},
               {kStyleBitChangeHeight, {kStyleBitHeight}},
               {kStyleBitChangeWeight, {kStyleBitBold, kStyleBitWidth}},
               {kStyleBitChangeSlant, {kStyleBitItalic}},
               {kStyleBitChangeAspect, {kStyleBitAspect}}};
  // Each group is checked as disabled right before its own box is ticked, when the earlier boxes
  // are already on. This also proves that a box enables nothing from a later row: after the height
  // box, bold and width must still be off.
  for (const Case& c : cases) {
    for (int bit : c.controls) EXPECT_FALSE(C().Enabled(bit)) << bit;
    dialog.ClickChange(c.box, true);
    for (int bit : c.controls) EXPECT_TRUE(C().Enabled(bit)) << bit;
  }
  // The slant waits for italic as well.
  EXPECT_FALSE(C().Enabled(kStyleBitItalicAngle));
  // The slant box was ticked in the loop, so italic is the one condition still open for the angle.
  dialog.ClickItalic(true);
  EXPECT_TRUE(C().Enabled(kStyleBitItalicAngle));
  // Bold is still on here, so the width can only be disabled by the box being unticked.
  dialog.ClickChange(kStyleBitChangeWeight, false);
  EXPECT_FALSE(C().Enabled(kStyleBitWidth));
  TTextStyleDialogOutput out;
  // Close reports the boxes as they stand at the end: four are still ticked, and the weight,
  // ticked and then unticked, counts as unchanged.
  dialog.Close(out);
  EXPECT_TRUE(out.changes.fontName && out.changes.height && out.changes.slant && out.changes.aspect);
  EXPECT_FALSE(out.changes.weight);
}

// The width belongs to vector faces. The steps are 5 for ROMAN, 1 and disabled for the TrueType
// face, then 5 again for ISO, with bold on throughout until the last click.
TEST_F(TextStyleDialogTest, AVectorFaceSwitchedToTrueTypeShowsWidthOneAndBackTheRememberedWidth) {
  Open(kStyleCallerTexts, {Style("BOLD", "SROMAN", true, "5")});
  dialog.ChooseStyle(0);
  ASSERT_EQ(C().faceIndex, kRoman);
  EXPECT_EQ(C().width, "5");
  EXPECT_TRUE(C().Enabled(kStyleBitWidth));
  dialog.ChooseFace(kDejaVu);
  EXPECT_EQ(C().width, "1");
  EXPECT_FALSE(C().Enabled(kStyleBitWidth));
  // The edited style holds the face with its kind letter, T for TrueType, although the face list
  // names it without one.
  EXPECT_EQ(dialog.EditStyle().Face, "TDejaVu Sans");
  // The way back goes to another vector face than the one left, so the remembered width must hold
  // for vector faces in general and not just for ROMAN.
  dialog.ChooseFace(kIso);
  EXPECT_EQ(C().width, "5");
  EXPECT_TRUE(C().Enabled(kStyleBitWidth));
  // The preview was asked for at each step.
  dialog.ClickBold(false);
  // The face is a vector one again, so it is the missing bold that disables the width now.
  EXPECT_FALSE(C().Enabled(kStyleBitWidth));
  // A lower bound, for the two face changes and the bold click. Opening the dialog and choosing a
  // style may repaint too, so an exact count would tie the test to those.
  EXPECT_GE(form.repaints, 3);
}

// Grey tells the user that the edited values are no longer those of the named style in the file.
// The first half takes one edit through Save, the second compares a shown style with the file at
// opening.
TEST_F(TextStyleDialogTest, TheStyleBoxIsGreyAfterAnEditAndWhiteAfterSaving) {
  Open(kStyleCallerTexts);
  EXPECT_FALSE(C().styleBoxGrey);
  dialog.ClickItalic(true);
  EXPECT_TRUE(C().styleBoxGrey);
  dialog.Save();
  EXPECT_FALSE(C().styleBoxGrey);
  // Read into a fresh style, so that the italic found comes from the file and not from the
  // dialog's own copy.
  TStyleData saved;
  saved.StyleFile = File();
  saved.Load(kStandardStyleName);
  EXPECT_TRUE(saved.Italic);

  // For the change commands only the font parameters count.
  TTextStyleDialog change{{{"ROMAN", kFontKindVector}}};
  TTextStyleDialogInput input;
  input.caller = kStyleCallerChange;
  input.styleFile = File();
  input.shownStyle = saved;
  // Negated rather than set to a fixed value, so the field differs from the saved style whatever
  // that holds.
  input.shownStyle.ByPlotScale = !saved.ByPlotScale;
  input.shownStyle.LineDistFixed = !saved.LineDistFixed;
  input.shownStyle.LineDistance = "2.5";
  change.Open(input);
  EXPECT_FALSE(change.Controls().styleBoxGrey);
  // The input still has the three differing line fields. The aspect alone is added, so it must be
  // what turns the box grey at the second opening.
  input.shownStyle.Aspect = "0.5";
  change.Open(input);
  EXPECT_TRUE(change.Controls().styleBoxGrey);
}

// Names are compared without regard to case: "plan" meets the existing PLAN. The three rounds are
// an overwrite refused and then confirmed, a new name, and a cancelled name question.
TEST_F(TextStyleDialogTest, SaveAsAsksBeforeOverwritingAndListsTheNameOnce) {
  Open(kStyleCallerTexts, {Style("PLAN", "SROMAN", false, "1")});
  form.nameAnswer = "plan";
  form.boxAnswer = platform::kIdCancel;
  dialog.SaveAs();
  ASSERT_EQ(form.boxes.size(), 1u);
  // The box quotes the name as typed, while the list keeps the spelling of the existing entry.
  EXPECT_EQ(form.boxes[0], R(kStyleSaveAsText) + ": plan" + R(kStyleExistsText));
  EXPECT_EQ(dialog.CurrentStyleName(), kStandardStyleName);

  form.boxAnswer = platform::kIdOk;
  // Changed between the two attempts, so that the style saved by the second one can be told from
  // STANDARD.
  dialog.SetFieldText(kStyleBitAspect, "0.8");
  dialog.SaveAs();
  // Overwriting must reuse the entry. With a comparison that minded case, "plan" would appear as a
  // third name.
  EXPECT_EQ(dialog.StyleNames(), (std::vector<std::string>{"PLAN", "STANDARD"}));
  EXPECT_EQ(ListTextStyles(File()), dialog.StyleNames());
  EXPECT_EQ(C().styleText, "PLAN");
  EXPECT_FALSE(C().styleBoxGrey);

  form.nameAnswer = "Detail";
  dialog.SaveAs();
  EXPECT_EQ(dialog.StyleNames(), (std::vector<std::string>{"Detail", "PLAN", "STANDARD"}));
  // The new name is sorted in ahead of PLAN, and the selection has to follow it to index 0.
  EXPECT_EQ(C().styleIndex, 0);
  TStyleData detail;
  detail.StyleFile = File();
  detail.Load("Detail");
  // The aspect was typed before PLAN was overwritten and is still in the edited style, so the new
  // style gets it too.
  EXPECT_EQ(detail.Aspect, "0.8");
  form.nameAnswer.reset();  // Cancel
  dialog.SaveAs();
  EXPECT_EQ(dialog.StyleNames().size(), 3u);
}

TEST_F(TextStyleDialogTest, RenameRefusesStandardAndIgnoresATakenName) {
  Open(kStyleCallerTexts, {Style("A", "SROMAN", false, "1"), Style("B", "SROMAN", false, "1")});
  // STANDARD is shown after opening. It is refused before any name is asked for, which the empty
  // list of questions proves.
  dialog.Rename();
  ASSERT_EQ(form.boxes.size(), 1u);
  EXPECT_EQ(form.boxes[0], R(kStyleRenameText) + ": STANDARD" + R(kStyleCannotRenameText));
  EXPECT_TRUE(form.asked.empty());

  dialog.ChooseStyle(0);
  // Differs from B in case only, and so counts as taken. The rename is dropped without a box: the
  // count is still 1 at the end of the test.
  form.nameAnswer = "b";
  dialog.Rename();
  // The question starts with the current name, the last part of the record, for the user to
  // change.
  EXPECT_EQ(form.asked.back(), R(kStyleRenameText) + "|" + R(kStyleNewNamePromptText) + "|A");
  EXPECT_EQ(ListTextStyles(File()), (std::vector<std::string>{"A", "B", "STANDARD"}));
  form.nameAnswer = "C";
  dialog.Rename();
  // A at index 0 becomes C at index 1, because the list is sorted again; the current style must be
  // found by its name and not by the old index.
  EXPECT_EQ(dialog.StyleNames(), (std::vector<std::string>{"B", "C", "STANDARD"}));
  EXPECT_EQ(ListTextStyles(File()), dialog.StyleNames());
  EXPECT_EQ(dialog.CurrentStyleName(), "C");
  EXPECT_EQ(form.boxes.size(), 1u);
}

// The list is A, B, C, STANDARD. Deleting index 2 selects index 1, and deleting index 0 selects
// what has moved up to index 0, which is B both times.
TEST_F(TextStyleDialogTest, DeleteRefusesStandardAndSelectsTheNeighbour) {
  Open(kStyleCallerTexts,
       {Style("A", "SROMAN", false, "1"), Style("B", "SROMAN", false, "1"), Style("C", "SISO", false, "1")});
  dialog.Delete();
  ASSERT_EQ(form.boxes.size(), 1u);
  EXPECT_EQ(form.boxes[0], R(kStyleDeleteCaptionText) + ": " + R(kStyleDeleteStandardText));

  dialog.ChooseStyle(2);  // C: another deleted selects the one before
  // On Cancel all four names must stay. The same style is then deleted with OK, so the answer is
  // the one difference between the two calls.
  form.boxAnswer = platform::kIdCancel;
  dialog.Delete();
  EXPECT_EQ(dialog.StyleNames().size(), 4u);
  form.boxAnswer = platform::kIdOk;
  dialog.Delete();
  EXPECT_EQ(form.boxes.back(), R(kStyleDeleteCaptionText) + ": C" + R(kStyleWillBeDeletedText));
  EXPECT_EQ(dialog.CurrentStyleName(), "B");
  EXPECT_EQ(ListTextStyles(File()), (std::vector<std::string>{"A", "B", "STANDARD"}));

  dialog.ChooseStyle(0);  // the first deleted selects the new first
  dialog.Delete();
  EXPECT_EQ(dialog.CurrentStyleName(), "B");
  // The name in the box and the edited style must both move to the neighbour; otherwise the values
  // of the deleted style would be shown under the name B.
  EXPECT_EQ(C().styleText, "B");
  EXPECT_EQ(dialog.EditStyle().Name, "B");
}

// The second argument of LeaveField says that the focus goes to Cancel, in which case the field is
// not checked, so that a wrong value can't keep the user in the dialog.
TEST_F(TextStyleDialogTest, LeavingAFieldChecksItUnlessTheFocusGoesToCancel) {
  Open(kStyleCallerTexts, {Style("BOLD", "SROMAN", true, "5")});
  dialog.ChooseStyle(0);
  dialog.EnterField(kStyleBitWidth);
  dialog.SetFieldText(kStyleBitWidth, "0");
  // A refused value does three things: it shows the message, puts the focus back in the field, and
  // leaves the edited style at its last valid width, 5.
  EXPECT_FALSE(dialog.LeaveField(kStyleBitWidth, false));
  ASSERT_EQ(form.boxes.size(), 1u);
  EXPECT_EQ(form.boxes[0], R(kStyleWeightCaptionText) + ": " + R(3412));
  EXPECT_EQ(form.focused, std::vector<int>{kStyleBitWidth});
  EXPECT_EQ(dialog.EditStyle().Width, "5");
  EXPECT_TRUE(dialog.LeaveField(kStyleBitWidth, true));
  EXPECT_EQ(form.boxes.size(), 1u);
  // Esc gives back what the field held when it was entered.
  dialog.EnterField(kStyleBitHeight);
  dialog.SetFieldText(kStyleBitHeight, "x");
  // "x" would be no valid height. Since Esc restores the text from EnterField, leaving the field
  // afterwards passes the check.
  dialog.EscapeField(kStyleBitHeight);
  EXPECT_EQ(C().height, dialog.EditStyle().Height);
  EXPECT_TRUE(dialog.LeaveField(kStyleBitHeight, false));

  // Typing: a comma becomes a point, a letter in the height is refused.
  TEditField aspect{"0,", 2};
  // The result is true when a typed character was refused: "0," is turned into "0." and gives
  // false, while "2a" loses its letter and gives true.
  EXPECT_FALSE(dialog.EditField(kStyleBitAspect, aspect));
  EXPECT_EQ(C().aspect, "0.");
  TEditField height{"2a", 2};
  EXPECT_TRUE(dialog.EditField(kStyleBitHeight, height));
  EXPECT_EQ(C().height, "2");
}

// The combo and the free distance field exclude each other: the combo works while the spacing is
// fixed, the field while it isn't. Index 2 of the combo gives the factor 2.0, shown as text in the
// distance field.
TEST_F(TextStyleDialogTest, TheLineSpacingStepShowsItsFactor) {
  Open(kStyleCallerTexts);
  dialog.ChooseLineDist(2);
  EXPECT_EQ(C().lineDistance, dialog.EditStyle().LineFactorText());
  EXPECT_DOUBLE_EQ(dialog.EditStyle().LineFactor(), 2.0);
  EXPECT_TRUE(C().Enabled(kStyleBitLineDistCombo));
  EXPECT_FALSE(C().Enabled(kStyleBitLineDistance));
  dialog.ClickLineDistFixed(false);
  EXPECT_FALSE(C().Enabled(kStyleBitLineDistCombo));
  EXPECT_TRUE(C().Enabled(kStyleBitLineDistance));
}

}  // namespace text_style_dialog_test
}  // namespace
}  // namespace kv
