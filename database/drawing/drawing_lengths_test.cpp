/*
 * Checks how lengths, areas, volumes and points become text, and how typed lengths are read back,
 * under the settings of the current drawing. Each test changes the unit settings, the view state
 * or the zoom table, then compares the whole resulting string. Unit words come from a replaced
 * message hook, so the expected texts depend on no message file. Steps within a test build on each
 * other, since a switch stays on until it is reset.
 */
#include "database/drawing/drawing_lengths.h"

#include <gtest/gtest.h>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/text/area_volume_format.h"

namespace kv {
namespace {

// A drawing in metres; the unit words read "m", "cm", "mm", any other message "{n}".
class DrawingLengthsTest : public ::testing::Test {
 protected:
  // The member fresh is constructed before this body runs, so the hook and the unit system are set
  // after it.
  DrawingLengthsTest() {
    Hooks().messageText = [](int n) -> std::string {
      if (n == 91) return "m";
      if (n == 92) return "cm";
      if (n == 93) return "mm";
      return "{" + std::to_string(n) + "}";
    };
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
  }
  static std::string Text(void (*format)(TShortString&, float), float x) {
    TShortString text;
    format(text, x);
    return text.Str();
  }
  testing::FreshContext fresh;
};

// Millimetres to drawing units, narrowed to float; parsed lengths are therefore compared with a
// tolerance.
float Mm(double mm) { return static_cast<float>(mm / kMillimetresPerUnit); }

TEST_F(DrawingLengthsTest, SettingsComeFromTheDrawing) {
  TDrawingSettings& settings = DrawingSettings();
  EXPECT_EQ(Text(FormatLength, Mm(1234.4)), "1.234 m");
  // Only the signed form keeps the minus; FormatLength shows the magnitude.
  EXPECT_EQ(Text(FormatSignedLength, -Mm(1000)), "-1.00 m");
  EXPECT_EQ(Text(FormatLength, -Mm(1000)), "1.00 m");

  settings.SetFlag(unit_settings_at::kFixedDecimals, true);
  settings.SetShort(unit_settings_at::kDecimals, 1);
  EXPECT_EQ(Text(FormatLength, Mm(1250)), "1.3 m");
  settings.SetFlag(unit_settings_at::kUnitSymbolsOff, true);
  EXPECT_EQ(Text(FormatCurrentLength, Mm(1250)), "1.3");

  // A default record clears both switches but also the unit system, which has to be set again.
  settings = TDrawingSettings();
  settings.SetLengthUnitSystem(kUnitsMetresRaised);
  EXPECT_EQ(Text(FormatLength, Mm(1237)), "1.23.7 m");
  // This switch lives in the view state, so resetting the settings would not clear it. 1237 mm
  // goes to 1235, and the last digit reads 5.
  ViewState().SetFlag(unit_view_at::kFiveMillimetres, true);
  EXPECT_EQ(Text(FormatLength, Mm(1237)), "1.23.5 m");
  // Half millimetres win over the five-millimetre step still on: 1234.5 gives 4 and 5 after the
  // centimetres.
  settings.SetFlag(unit_settings_at::kHalfMillimetres, true);
  EXPECT_EQ(Text(FormatLength, Mm(1234.5)), "1.23.45 m");
  // Below one metre this form changes to centimetres, while the Alt form stays in metres.
  EXPECT_EQ(Text(FormatCurrentLength, Mm(235)), "23.5 cm");
  EXPECT_EQ(Text(FormatCurrentLengthAlt, Mm(235)), "0.23.5 m");
  // Here the millimetre digit 4 is one byte, 0xCC, instead of ".4".
  EXPECT_EQ(Text(FormatCurrentLengthForText, Mm(1234)), "1.23\xCC m");

  settings.SetLengthUnitSystem(kUnitsFeetInchFraction);
  // An inch is 32 units: 2032 / 32 = 63.5 inches, or 5 feet 3 1/2.
  EXPECT_EQ(Text(FormatCurrentLengthAlt, 2032), "5'-3 1/2\"");
}

TEST_F(DrawingLengthsTest, TypedLengthsReadInTheDrawingsSystem) {
  double x = 0;
  EXPECT_TRUE(ParseLength("2,5", x));
  EXPECT_NEAR(x, Mm(2500), 1e-3);
  DrawingSettings().SetLengthUnitSystem(kUnitsAutoMetric);
  EXPECT_TRUE(ParseLength("250 mm", x));
  EXPECT_NEAR(x, Mm(250), 1e-3);
  DrawingSettings().SetLengthUnitSystem(kUnitsFeetInchFraction);
  DrawingSettings().SetFlag(unit_settings_at::kUnitSymbolsOff, true);
  EXPECT_TRUE(ParseLength("12", x));
  // A bare number counts as inches here: 12 * 32 = 384.
  EXPECT_EQ(x, 384);
  EXPECT_FALSE(ParseLength("m", x));
  // A failed parse leaves the earlier result in x.
  EXPECT_EQ(x, 384);
}

TEST_F(DrawingLengthsTest, AreasVolumesAndPaperLengths) {
  const double metre = 1000 / kMillimetresPerUnit;
  EXPECT_EQ(Text(FormatCurrentArea, static_cast<float>(12.5 * metre * metre)), "12.50{1331}");
  EXPECT_EQ(Text(FormatCurrentVolume, static_cast<float>(2 * metre * metre * metre)), "2{1517}");

  // Text sizes on paper are shown at the current zoom step's scale, 1:50 here.
  DefaultZoomTable(ZoomTable());
  ZoomTable().SetInverseScale(ZoomTable().Step(), 50);
  EXPECT_EQ(Text(FormatPaperLength, Mm(5)), "0.005 m");
  DrawingSettings().SetFlag(unit_settings_at::kPaperUnitSizes, true);
  // 5 mm on paper at 1:50 is 250 mm in the drawing.
  EXPECT_EQ(Text(FormatPaperLength, Mm(5)), "0.25 m");
  ZoomTable().SetStep(0);  // a free zoom has no scale
  EXPECT_EQ(Text(FormatPaperLength, Mm(5)), "0.005 m");
}

TEST_F(DrawingLengthsTest, ValueTextsOfTheDatabaseUseTheUnitSystem) {
  TShortString text;
  ValueTextPort().FormatCurrentLength(text, -Mm(1500));
  EXPECT_EQ(text.Str(), "1.50 m");
}

TEST_F(DrawingLengthsTest, TextBuildersAppendLengthsAreasAndPoints) {
  TShortString dst("L=");
  AppendLength(dst, 255, -Mm(1000));
  EXPECT_EQ(dst.Str(), "L=1.00 m");
  dst = TShortString("L=");
  AppendSignedLength(dst, 255, true, -2.0f);
  EXPECT_EQ(dst.Str(), "L=-0.002 m");
  dst = TShortString("L=");
  AppendSignedLength(dst, 255, false, -2.0f);
  EXPECT_EQ(dst.Str(), "L=0.002 m");
  dst = TShortString("L=");
  // The limit counts the text already there: "L=" and three more characters make 5.
  AppendSignedLength(dst, 5, true, -Mm(1000));
  EXPECT_EQ(dst.Str(), "L=-1.");

  const double metre = 1000 / kMillimetresPerUnit;
  dst = TShortString();
  AppendArea(dst, 255, static_cast<float>(metre * metre));
  AppendVolume(dst, 255, static_cast<float>(metre * metre * metre));
  AppendPaperLength(dst, 255, Mm(5));
  EXPECT_EQ(dst.Str(), "1{1331}1{1517}0.005 m");

  const TVec3 p{Mm(1000), Mm(2500), Mm(3)};
  dst = TShortString();
  AppendPoint(dst, 255, p, false, 0);
  EXPECT_EQ(dst.Str(), "(1.00 m, 2.50 m)");
  dst = TShortString();
  AppendPoint(dst, 255, p, true, 0);
  EXPECT_EQ(dst.Str(), "(1.00 m, 2.50 m, 0.003 m)");
  dst = TShortString();
  AppendPoint(dst, 12, p, true, 0);
  EXPECT_EQ(dst.Str(), "(1.00 m, 2.5");
}

}  // namespace
}  // namespace kv
