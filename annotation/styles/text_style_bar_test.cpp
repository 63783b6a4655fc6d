// The text style tool bar over the current text settings: a chosen style applied at once with a
// white box, bold of a vector font as the stroke width, the face kind switch with its width and
// 15-degree slant in each angle unit, a refused height, hiding and showing, and locking. The bar's
// controls are read from the shell's view state, as the window would draw them.
#include "annotation/styles/text_style_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "annotation/text/text_entry.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/text/number_text.h"
#include "platform/testing/temp_folder.h"
#include "shell/ports/annotation.h"
#include "shell/text_style_bar_state.h"

namespace kv {
namespace {
namespace text_style_bar_test {

namespace sat = settings_at;

// Each test gets its own style file in a temporary folder, holding STANDARD and a bold PLAN, with
// the bar already shown over it. Input goes in through TextStyleBarPort() as the window's clicks
// would, and results are read from the view state, the current text settings and the drawing
// settings.
class TextStyleBarTest : public ::testing::Test {
 protected:
  // The order matters: the length unit is set before "2.00 m" is saved, the file is made and
  // stored as the drawing's before BarShown opens a bar on it, and the port is installed before it
  // is called.
  TextStyleBarTest() {
    testing::UseNewDrawingSettings();
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
    SetDrawingAngleUnit(0);
    EXPECT_TRUE(CreateStandardTextStyle(File()));
    StoreStyleFilePath(File());
    TStyleData plan;
    plan.StyleFile = File();
    plan.Load(kStandardStyleName);
    plan.Name = "PLAN";
    plan.Height = "2.00 m";
    plan.Bold = true;
    plan.Width = "5";
    EXPECT_TRUE(plan.Save());
    InstallTextStyleBar();
    TextStyleBarPort().BarShown();
  }
  // The bar is hidden while its port is still installed; afterwards the port is taken out so that
  // the next test starts without one.
  ~TextStyleBarTest() override {
    TextStyleBarPort().BarHidden();
    InstallTextStyleBarPort(nullptr);
  }
  std::string File() { return folder.Path("bar.sty"); }
  // This state belongs to the shell, so it can still be read while the bar is hidden.
  static const TTextStyleBarState& View() { return TextStyleBarState(); }
  // Valid only between BarShown and BarHidden, because TextStyleBar() is nullptr otherwise.
  static TTextStyleBar& Bar() { return *TextStyleBar(); }
  // Goes from metres through millimetres to drawing units, the measure the stored text height is
  // compared in.
  static float Metres(double m) { return static_cast<float>(m * 1000 / kMillimetresPerUnit); }

  testing::TAnnotationHarness h;
  testing::TTempFolder folder{"stylebar"};
};

TEST_F(TextStyleBarTest, AChosenStyleIsAppliedAtOnceWithAWhiteBox) {
  ASSERT_TRUE(View().shown);
  // The list comes in name order, not in the order of creation: STANDARD was made first.
  EXPECT_EQ(View().styleNames, (std::vector<std::string>{"PLAN", "STANDARD"}));
  TextStyleBarPort().StyleChosen("PLAN");
  EXPECT_EQ(View().styleName, "PLAN");
  EXPECT_FALSE(View().styleBoxGrey);
  EXPECT_TRUE(View().bold);
  EXPECT_EQ(CurrentTextSettings().StyleName.Str(), "PLAN");
  EXPECT_TRUE(CurrentTextSettings().Bold);
  EXPECT_NEAR(DrawingSettings().Real(sat::kTextHeight), Metres(2), 1e-3);
  EXPECT_EQ(DrawingSettings().Short(sat::kTextWidth), 5);
}

TEST_F(TextStyleBarTest, BoldOfAVectorFontIsTheBoldWidthAndReleasedOne) {
  TextStyleBarPort().StyleChosen(kStandardStyleName);
  EXPECT_FALSE(View().styleBoxGrey);
  // Sets the width that bold should use, so that the 4 checked below can only come from this
  // field.
  CurrentTextSettings().BoldWidth = 4;
  TextStyleBarPort().BoldClicked(true);
  EXPECT_EQ(DrawingSettings().Short(sat::kTextWidth), 4);
  EXPECT_TRUE(View().bold);
  EXPECT_TRUE(View().styleBoxGrey);  // STANDARD is not bold
  TextStyleBarPort().BoldClicked(false);
  EXPECT_EQ(DrawingSettings().Short(sat::kTextWidth), 1);
  EXPECT_FALSE(View().styleBoxGrey);
}

TEST_F(TextStyleBarTest, TheFaceKindSwitchSetsWidthAndAFifteenDegreeSlantInTheDrawingsUnit) {
  // The same bar serves all three passes, so each later pass starts from the vector face and the
  // bold and italic left by the one before.
  for (const std::int16_t unit : {std::int16_t{0}, std::int16_t{4}, std::int16_t{5}}) {
    SCOPED_TRACE(unit);
    SetDrawingAngleUnit(unit);
    TextStyleBarPort().BoldClicked(true);
    TextStyleBarPort().ItalicClicked(true);
    TextStyleBarPort().FaceChosen("TDejaVu Sans", true, false);
    EXPECT_EQ(Bar().CurrentStyle().Width, "1");
    EXPECT_EQ(Bar().CurrentStyle().ItalicAngle, "0.0");
    TextStyleBarPort().FaceChosen("Sroman", false, true);
    EXPECT_EQ(Bar().CurrentStyle().Width, "3");
    double radians = 0;
    // ParseDouble answers true on failure, hence ASSERT_FALSE for a readable angle.
    ASSERT_FALSE(ParseDouble(AngleTextToRadians(Bar().CurrentStyle().ItalicAngle), radians))
        << Bar().CurrentStyle().ItalicAngle;
    // 15 degrees is 15 * pi / 180 = 0.2617994 radians.
    EXPECT_NEAR(radians, 0.2617994, 5e-4);  // as precise as the unit shows it
    EXPECT_NEAR(CurrentTextSettings().ItalicAngle, 0.2617994, 5e-4);
  }
}

TEST_F(TextStyleBarTest, ARefusedHeightKeepsThePreviousOneAndStillApplies) {
  TextStyleBarPort().StyleChosen("PLAN");
  // Spoils the stored height behind the bar's back, so the check for 2 m proves that leaving the
  // field writes the height again even after a refusal.
  DrawingSettings().SetReal(sat::kTextHeight, 1);
  TextStyleBarPort().HeightLeft("abc");
  EXPECT_EQ(Bar().CurrentStyle().Height, "2.00 m");
  EXPECT_EQ(View().heightText, "2.00 m");
  EXPECT_NEAR(DrawingSettings().Real(sat::kTextHeight), Metres(2), 1e-3);
  // While typing, a letter is refused and a comma becomes a point.
  std::string typed = "0,x";
  int caret = 3;
  EXPECT_TRUE(TextStyleBarPort().HeightEdited(typed, caret));
  EXPECT_EQ(typed, "0.");
  // A number without a unit is read in the drawing's metres.
  TextStyleBarPort().HeightLeft("0.5");
  EXPECT_NEAR(DrawingSettings().Real(sat::kTextHeight), Metres(0.5), 1e-3);
}

TEST_F(TextStyleBarTest, HidingAndShowingKeepsTheParametersAndLockingDisables) {
  TextStyleBarPort().StyleChosen("PLAN");
  TextStyleBarPort().ItalicClicked(true);
  TextStyleBarPort().AlignmentClicked(2);
  TextStyleBarPort().BarHidden();
  EXPECT_FALSE(View().shown);
  EXPECT_EQ(TextStyleBar(), nullptr);
  // Wipes the settings while the bar is hidden, so the values shown again cannot come from them;
  // the last Italic check shows that they are written back.
  CurrentTextSettings() = TTextSettings{};
  TextStyleBarPort().BarShown();
  EXPECT_EQ(View().styleName, "PLAN");
  EXPECT_TRUE(View().italic);
  EXPECT_TRUE(View().bold);
  EXPECT_EQ(View().alignment, 2);
  EXPECT_TRUE(CurrentTextSettings().Italic);

  Bar().SetLocked(true);
  EXPECT_TRUE(View().locked);
  Bar().SetLocked(false);
  EXPECT_FALSE(View().locked);
}

}  // namespace text_style_bar_test
}  // namespace
}  // namespace kv
