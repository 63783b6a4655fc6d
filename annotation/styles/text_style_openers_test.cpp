// The openers of the text style dialog on a scripted dialog: what each shows (caller, masks, style
// file, the kind's current style), that OK applies, writes the kind's settings and remembers the
// file the dialog ended on, and that Cancel changes nothing; the menus whose Shift+F5 opens them.
#include "annotation/styles/text_style_openers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "annotation/dimensions/dimension_parameters.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "annotation/text/text_entry.h"
#include "commands2d/testing/fake_text_change.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
namespace text_style_openers_test {

namespace sat = settings_at;

// Answers OK with `edited` (and the file `styleFile`, when set, and the ticked `changes`) unless
// `ok` is off; keeps what each opening showed.
class TScriptedStyleDialog final : public TTextStyleDialogView {
 public:
  // Installs itself and remembers the view it replaces, which the destructor puts back. Scripted
  // dialogs may therefore be nested, as long as they go in reverse order.
  TScriptedStyleDialog() { previous_ = InstallTextStyleDialogView(this); }
  ~TScriptedStyleDialog() override { InstallTextStyleDialogView(previous_); }
  bool RunTextStyleDialog(const TTextStyleDialogInput& input, TTextStyleDialogOutput& output) override {
    // Recorded before the answer, so that a cancelled opening can be checked too.
    shown.push_back(input);
    if (!ok) return false;
    output.editedStyle = edited;
    // With no file scripted the output keeps what the opener preset, as with a dialog in which the
    // user didn't change the file.
    if (!styleFile.empty()) output.styleFile = styleFile;
    output.changes = changes;
    return true;
  }
  bool ok = true;
  TStyleData edited;
  std::string styleFile;
  TStyleChangeFlags changes;
  std::vector<TTextStyleDialogInput> shown;

 private:
  TTextStyleDialogView* previous_ = nullptr;
};

using TSnapshot = std::vector<std::uint8_t>;

class TextStyleOpenersTest : public ::testing::Test {
 protected:
  TextStyleOpenersTest() {
    testing::UseNewDrawingSettings();
    S().SetLengthUnitSystem(kUnitsMetres);
    // Three different names, so that a check can tell which of the slots a font came from.
    S().SetString(sat::kTextFont, kSettingsFontNameMax, "textf");
    S().SetString(sat::kDimFont, kSettingsFontNameMax, "dimf");
    S().SetString(sat::kText2Font, kSettingsFontNameMax, "secf");
    // The drawing already remembers its style file, so that showing the dialog adds nothing.
    StoreStyleFilePath(DefaultStyleFilePath());
    dialog.edited.Name = "Plan";
    // S marks a vector face. Where a font is stored without its kind letter, as in the drawing's
    // font slots and the room labels, the tests expect "Iso".
    dialog.edited.Face = "SIso";
    // The length unit is the metre, so this text is expected back as 3 * kOneMetre.
    dialog.edited.Height = "3";
    dialog.edited.Width = "1";
    dialog.edited.ItalicAngle = "0";
    dialog.edited.Aspect = "0.7";
    dialog.edited.LineDistance = "1.0";
  }
  static TDrawingSettings& S() { return DrawingSettings(); }
  // The drawing's settings and the text settings of every kind, as stored.
  static TSnapshot Snapshot() {
    TSnapshot bytes(S().bytes, S().bytes + kDrawingSettingsSize);
    for (int kind = 0; kind <= 6; ++kind) {
      TTextSettings settings;
      ReadTextSettings(kind, settings);
      std::uint8_t a[kTextSettingsBlockASize], b[kTextSettingsBlockBSize];
      // The settings are encoded into their stored blocks instead of being compared as structs, so
      // padding bytes can't cause a difference and a mismatch means a change in the stored form.
      EncodeTextSettings(settings, a, b);
      bytes.insert(bytes.end(), a, a + sizeof a);
      bytes.insert(bytes.end(), b, b + sizeof b);
    }
    return bytes;
  }
  // Reads the stored settings of the kind, not the current text settings, so it shows only what an
  // opener has really written.
  static std::string StyleNameOf(int kind) {
    TTextSettings settings;
    ReadTextSettings(kind, settings);
    return settings.StyleName.Str();
  }
  static std::string Remembered() {
    std::string path;
    ReadStyleFilePath(path);
    return path;
  }

  testing::TAnnotationHarness h;
  TScriptedStyleDialog dialog;
};

struct TOpener {
  const char* name;
  std::int16_t caller;
  int kind;  // whose settings are written; -1 none
  // One signature for all openers, so that the test can run them in a loop; a row ignores the
  // arguments it has no use for. The lambdas capture nothing, as a plain function pointer
  // requires.
  bool (*open)(TChangeData&, TRoomParameters&);
};
const TOpener kOpeners[] = {
    {"texts", kStyleCallerTexts, 0, [](TChangeData&, TRoomParameters&) { return EditTextSettingsDialog(0); }},
    {"dimensions", kStyleCallerDimensions, 1,
     [](TChangeData&, TRoomParameters&) { return EditDimensionTextDialog(); }},
    {"changed dimension texts", kStyleCallerChange, 2,
     [](TChangeData& d, TRoomParameters&) { return EditChangedDimensionTextDialog(d); }},
    {"wall dimensions", kStyleCallerWallDimensions, 3,
     [](TChangeData&, TRoomParameters&) { return EditWallDimensionTextDialog(); }},
    {"room label 3", kStyleCallerRoomLabels, 6,
     [](TChangeData&, TRoomParameters& r) { return EditRoomLabelDialog(r); }},
    {"change record", kStyleCallerChange, -1,
     [](TChangeData& d, TRoomParameters&) { return EditChangeDataDialog(d); }},
};

// Each opener is run twice on the same data, first cancelled and then confirmed. The Cancel half
// also checks what was shown, since a dialog shows the same whatever the answer will be.
TEST_F(TextStyleOpenersTest, CancelChangesNothingAndOkWritesTheKindAndRemembersTheFile) {
  for (const TOpener& o : kOpeners) {
    SCOPED_TRACE(o.name);
    TChangeData data;
    data.StyleName = "Old";
    TRoomParameters room;
    // The selector counts from 1, so 3 chooses Labels[2], and its text settings are those of kind
    // 6.
    room.LabelSelector = 3;
    room.Labels[2].FontName = "label";
    dialog.shown.clear();
    dialog.ok = false;
    dialog.styleFile.clear();
    // Taken after the record and the room are set up and just before the call, so that a
    // difference can only come from the opener.
    const TSnapshot before = Snapshot();
    EXPECT_FALSE(o.open(data, room));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(data.StyleName, "Old");
    EXPECT_EQ(room.Labels[2].FontName, "label");
    ASSERT_EQ(dialog.shown.size(), 1U);
    const TTextStyleDialogInput& shown = dialog.shown[0];
    EXPECT_EQ(shown.caller, o.caller);
    EXPECT_EQ(shown.masks.hidden, InitialControlMasks(o.caller).hidden);
    EXPECT_EQ(shown.masks.disabled, InitialControlMasks(o.caller).disabled);
    EXPECT_EQ(shown.styleFile, DefaultStyleFilePath());
    EXPECT_EQ(shown.shownStyle.StyleFile, DefaultStyleFilePath());
    // The label's bare "label" must arrive with the S of a vector face in front.
    if (o.kind == 6) EXPECT_EQ(shown.shownStyle.Face, "Slabel");
    if (o.kind == -1) EXPECT_EQ(shown.shownStyle.Name, "Old");

    dialog.ok = true;
    // Another path for each opener, so that a path remembered in an earlier turn can't satisfy the
    // check.
    dialog.styleFile = "/tmp/styles/" + std::string(o.name) + ".sty";
    EXPECT_TRUE(o.open(data, room));
    EXPECT_EQ(Remembered(), dialog.styleFile);
    for (int kind = 0; kind <= 6; ++kind) {
      // Compares two truth values: the opener's own kind must have the new style name and the
      // others must not. For the change record, with kind -1, no kind may have it.
      EXPECT_EQ(StyleNameOf(kind) == "Plan", kind == o.kind) << kind;
    }
    if (o.kind == 6) EXPECT_EQ(room.Labels[2].FontName, "Iso");
    if (o.kind == -1) EXPECT_EQ(data.StyleName, "Plan");
    // Back to a drawing whose kinds have no style of that name.
    for (int kind = 0; kind <= 6; ++kind) WriteTextSettings(kind, DefaultTextSettings());
    // The next turn begins with Cancel and expects the default file to be shown.
    StoreStyleFilePath(DefaultStyleFilePath());
  }
}

TEST_F(TextStyleOpenersTest, WithoutTheFormEveryOpeningIsCancelled) {
  // The scripted view is taken out and kept, so that it can be put back at the end, before its
  // destructor restores the view that was there first.
  TTextStyleDialogView* scripted = InstallTextStyleDialogView(nullptr);
  const TSnapshot before = Snapshot();
  EXPECT_FALSE(EditTextSettingsDialog(0));
  EXPECT_FALSE(EditDimensionTextDialog());
  EXPECT_EQ(Snapshot(), before);
  InstallTextStyleDialogView(scripted);
}

// The dimension font and the second font take the place of the text font while the dialog runs.
// Each row gives the three font slots expected afterwards and the face shown: for the second font
// "Ssecf" is shown and, on OK, "Iso" lands in the second slot while the text font is "textf"
// again.
TEST_F(TextStyleOpenersTest, TheOtherFontsAreEditedAsTheTextsVectorFont) {
  struct TCase {
    int target;
    bool ok;
    const char *textFont, *dimFont, *secondFont, *shownFace;
  };
  const TCase cases[] = {
      {kStyleTargetDimensionFont, false, "textf", "dimf", "secf", "Sdimf"},
      {kStyleTargetDimensionFont, true, "textf", "Iso", "secf", "Sdimf"},
      {kStyleTargetSecondFont, false, "textf", "dimf", "secf", "Ssecf"},
      {kStyleTargetSecondFont, true, "textf", "dimf", "Iso", "Ssecf"},
      {kStyleTargetTexts, true, "Iso", "dimf", "secf", "Stextf"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + (c.ok ? " OK" : " Cancel"));
    // A confirmed turn leaves "Iso" in one of the slots, so all three are set again for each row.
    S().SetString(sat::kTextFont, kSettingsFontNameMax, "textf");
    S().SetString(sat::kDimFont, kSettingsFontNameMax, "dimf");
    S().SetString(sat::kText2Font, kSettingsFontNameMax, "secf");
    // Reset as well; the style name "Plan" left by a confirmed row would otherwise look like the
    // result of the next one.
    CurrentTextSettings() = DefaultTextSettings();
    // Stored settings of a vector font name the drawing's current font of their kind.
    WriteTextSettings(kStyleKindTexts, DefaultTextSettings());
    dialog.ok = c.ok;
    dialog.shown.clear();
    EXPECT_EQ(EditTextSettingsDialog(c.target), c.ok);
    ASSERT_EQ(dialog.shown.size(), 1U);
    EXPECT_EQ(dialog.shown[0].shownStyle.Face, c.shownFace);
    EXPECT_EQ(S().String(sat::kTextFont, kSettingsFontNameMax).Str(), c.textFont);
    EXPECT_EQ(S().String(sat::kDimFont, kSettingsFontNameMax).Str(), c.dimFont);
    EXPECT_EQ(S().String(sat::kText2Font, kSettingsFontNameMax).Str(), c.secondFont);
    // Only the second font's dialog makes its settings the current ones.
    EXPECT_EQ(CurrentTextSettings().StyleName.Str() == "Plan", c.ok && c.target == kStyleTargetSecondFont);
  }
}

TEST_F(TextStyleOpenersTest, DimensionTextsNeverChangeTheTextHeight) {
  const float textSize = S().Real(sat::kTextHeight);
  EXPECT_TRUE(EditDimensionTextDialog());
  EXPECT_EQ(S().Real(sat::kTextHeight), textSize);
  // The height 3 goes into the dimension text size, while the height of the texts has just been
  // found unchanged.
  EXPECT_NEAR(S().Real(sat::kDimTextSize), 3 * kOneMetre, 0.01);
  TChangeData data;
  dialog.changes.height = true;
  EXPECT_TRUE(EditChangedDimensionTextDialog(data));
  // Unlike the plain dimension texts, the changed dimension texts do set the drawing's text
  // height, here to the same 3 metres.
  EXPECT_NEAR(S().Real(sat::kTextHeight), 3 * kOneMetre, 0.01);
  EXPECT_TRUE(data.ChangeHeight);
  // Only the height box was ticked, so the aspect is not marked for change although the edited
  // style has one.
  EXPECT_FALSE(data.ChangeAspect);
  EXPECT_NEAR(data.Height, 3 * kOneMetre, 0.01);
}

TEST_F(TextStyleOpenersTest, TheChangeCommandAsksThroughItsPort) {
  // Starts without a port of the text commands. The one found is kept and put back at the end,
  // because the port outlasts the test.
  TTextChangePort* previous = InstallTextChangePort(nullptr);
  TChangeData data;
  // Differs from the 0.7 of the edited style, so that taking the aspect over can be seen.
  data.Aspect = 1;
  EXPECT_FALSE(TextChangePort().EditChangeData(data));  // no text commands: no dialog
  EXPECT_TRUE(dialog.shown.empty());
  InstallTextChange();
  dialog.changes.aspect = true;
  EXPECT_TRUE(TextChangePort().EditChangeData(data));
  ASSERT_EQ(dialog.shown.size(), 1U);
  EXPECT_EQ(dialog.shown[0].caller, kStyleCallerChange);
  EXPECT_TRUE(data.ChangeAspect);
  EXPECT_FLOAT_EQ(data.Aspect, 0.7f);
  EXPECT_FALSE(data.ChangeHeight);
  // The height box wasn't ticked, so the 3 of the edited style must not reach the record.
  EXPECT_EQ(data.Height, 0);
  {
    // The change command's tests answer without the dialog; the real port comes back after them.
    testing::FakeTextChange fake;
    fake.confirmed = false;
    EXPECT_FALSE(TextChangePort().EditChangeData(data));
    EXPECT_EQ(fake.shown.size(), 1U);
  }
  EXPECT_TRUE(TextChangePort().EditChangeData(data));
  // Two in all: the call answered by the fake has opened no dialog, and the call after it has.
  EXPECT_EQ(dialog.shown.size(), 2U);
  InstallTextChangePort(previous);
}

TEST_F(TextStyleOpenersTest, TheChangeCommandsTextServiceWorksOnTheCurrentTextSettings) {
  TTextChangePort* previous = InstallTextChangePort(nullptr);
  InstallTextChange();
  // A reference to the shared settings, not a copy: what the port changes shows here, and what is
  // assigned here is what the port reads next.
  TTextSettings& current = CurrentTextSettings();
  current.WinFont = true;
  current.StyleName = "Plan";
  current.FontName = "TArial";
  std::strcpy(current.LogFont.faceName, "Arial");
  current.Bold = true;
  current.Italic = false;

  // The dialog shows the current font part and, on OK, makes the edited one current.
  TChangeData data;
  dialog.changes.fontName = true;
  EXPECT_TRUE(TextChangePort().EditChangeData(data));
  EXPECT_TRUE(data.ChangeFontname);
  ASSERT_EQ(dialog.shown.size(), 1U);
  // The record passed in has no font of its own, so this face can only come from the current
  // settings.
  EXPECT_EQ(dialog.shown[0].shownStyle.Face, "TArial");
  EXPECT_EQ(CurrentTextSettings().FontName.Str(), "SIso");
  EXPECT_FALSE(CurrentTextSettings().WinFont);
  // The confirmed dialog has switched the current settings to the vector face. The Windows font is
  // put back, because the next part applies it to a text.
  current.WinFont = true;
  current.FontName = "TArial";

  // A vector text without style attributes takes the Windows font, bold and the height, and its
  // style attributes name the current style and face.
  TEntityRecord text;
  // A new record is a vector text, so the Windows font found at the end must come from the applied
  // changes.
  InitEntityRecord(text, TEntityType::chars);
  text.txt = TShortString("T");
  text.txtsiz = 10;
  text.aspect = 1;
  ASSERT_TRUE(AddEntity(text, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  TTextChangeValues values;
  // Slant and aspect are not asked for, and so the text should keep its own.
  values.changeFont = values.changeBold = values.changeHeight = true;
  values.height = 50;
  values.weight = 3;
  ASSERT_TRUE(TextChangePort().ApplyTextChanges(text, values));
  // ApplyTextChanges changes only the record in memory. It is stored and read back here, so that
  // the checks below also cover the attributes as the drawing keeps them.
  ASSERT_TRUE(UpdateEntity(text));
  TEntityRecord stored;
  ASSERT_TRUE(ReadEntity(stored, text.addr));
  EXPECT_EQ(stored.WinFontNum, 1);
  EXPECT_EQ(stored.txtsiz, 50);
  TShortString style, face;
  TLogFont font{};
  ASSERT_TRUE(ReadTextStyleAttributes(stored, style, face, font));
  EXPECT_EQ(style.Str(), "Plan");
  EXPECT_EQ(face.Str(), "TArial");
  EXPECT_STREQ(font.faceName, "Arial");
  // 700 is the Windows weight for bold. The current font data was given a name but no weight, so
  // it must come from the bold setting.
  EXPECT_EQ(font.weight, 700);

  // A Windows-font model without attributes gives the standard style and Courier New, with its
  // kind letter; its weight and slant give bold and italic.
  TEntityRecord model;
  InitEntityRecord(model, TEntityType::chars);
  model.WinFontNum = 1;
  // The highest width that still counts as normal, since bold begins above 1.
  model.width = 1;
  model.slant = 0.2f;
  // The model is never added to the drawing: the record alone is enough, and without attributes
  // both names fall back to their defaults.
  ASSERT_TRUE(TextChangePort().TakeTextModel(model));
  EXPECT_EQ(CurrentTextSettings().StyleName.Str(), "STANDARD");
  EXPECT_EQ(CurrentTextSettings().FontName.Str(), "TCourier New");
  EXPECT_TRUE(CurrentTextSettings().WinFont);
  EXPECT_FALSE(CurrentTextSettings().Bold);
  EXPECT_TRUE(CurrentTextSettings().Italic);
  InstallTextChangePort(previous);
}

TEST_F(TextStyleOpenersTest, ShiftF5OfTheTextPositionAndTheDimensionTextMenusOpensTheDialog) {
  // True if the key is in use and has the label of message 6820. The message is cut to the length
  // of a key label first, because the menu can't show more of it.
  const auto labelled = [](int n) {
    return GetKey(n)->set && GetKey(n)->label.View() == MessageText(Msg(6820)).substr(0, kMenuKeyLabelLength);
  };
  TPointRequest position;
  position.kind = kStyleTargetDimensionFont;  // the caller's target rides in the block's first field
  h.Run(kTextPositionMode, &position);
  EXPECT_TRUE(labelled(15));
  // Shift+F5 is key 15 in this numbering. The key is given first and acted on in the Run that
  // follows, so the dialog is checked only after that.
  h.Key(FunctionKeyCode(15));
  h.Run();
  ASSERT_EQ(dialog.shown.size(), 1U);
  EXPECT_EQ(dialog.shown[0].caller, kStyleCallerTexts);
  // The target handed over in the request has reached the opener: the dimension font is changed
  // and the text font is not.
  EXPECT_EQ(S().String(sat::kDimFont, kSettingsFontNameMax).Str(), "Iso");
  EXPECT_EQ(S().String(sat::kTextFont, kSettingsFontNameMax).Str(), "textf");
  h.Point(40, 60);
  h.Run();
  // The field that brought the target in also carries the answer out, so after the point it no
  // longer holds the target.
  EXPECT_EQ(position.kind, kPointGiven);

  TMode305Request text;
  text.word = kLinearDimensionKind;
  h.Run(kDimensionTextParametersMode, &text);
  EXPECT_TRUE(labelled(15));
  h.Key(FunctionKeyCode(15));
  h.Run();
  ASSERT_EQ(dialog.shown.size(), 2U);
  EXPECT_EQ(dialog.shown[1].caller, kStyleCallerDimensions);
  // Kind 1 holds the settings of the dimension texts, so the menu has opened their dialog and not
  // that of the texts.
  EXPECT_EQ(StyleNameOf(1), "Plan");
  h.Key(FunctionKeyCode(20));
  h.Run();
  // After key 20 only the base frame is left, so opening the dialog from the menu has left no mode
  // behind.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace text_style_openers_test
}  // namespace
}  // namespace kv
