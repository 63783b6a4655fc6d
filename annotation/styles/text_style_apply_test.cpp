// Spreading a style over a text kind's values and gathering them back: which drawing fields each
// kind touches, the vector font's stroke width and slant, the LOGFONT of a TrueType face, room
// labels by their selector, and the change record with its ticked boxes.
#include "annotation/styles/text_style_apply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "annotation/styles/font_lists.h"
#include "annotation/testing/new_drawing_settings.h"
#include "annotation/testing/shipped_messages.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "drivers/veviviz/testing/dejavu_fonts.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/number_text.h"

namespace kv {
namespace {
namespace text_style_apply_test {

namespace sat = settings_at;
constexpr float kDegree = 0.017453292f;

// Runs each test on a drawing in metres with angle unit 0, in which the style's text "20" comes
// out as 20 degrees, so the expected numbers follow from the texts.
class TextStyleApplyTest : public ::testing::Test {
 protected:
  testing::TDrawingFixture drawing_;
  void SetUp() override {
    // Only the DejaVu faces are in use, so a test can count on "DejaVu Sans" being found and "No
    // Such Face" being absent, whatever the machine has installed.
    ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly());
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
    testing::UseNewDrawingSettings();
    S().SetLengthUnitSystem(kUnitsMetres);
    SetDrawingAngleUnit(0);
    SetDrawingZeroDirection(0);
    SetDrawingClockwise(false);
  }
  void TearDown() override { Hooks().messageText = nullptr; }
  static TDrawingSettings& S() { return DrawingSettings(); }

  // A vector style that sets every value to something a new drawing does not have.
  static TStyleData VectorStyle() {
    // Most values are kept as texts in the drawing's units: "3" is 3 metres, "20" is 20 degrees.
    // The S before the face name marks a vector font; a T marks a Windows face.
    TStyleData s;
    s.Name = "Plan";
    s.Face = "SIso";
    s.Height = "3";
    s.Width = "6";
    s.ItalicAngle = "20";
    s.Aspect = "0.7";
    s.Bold = true;
    s.Italic = true;
    s.LineDistFixed = true;
    s.LineDistFix = 2;
    s.LineDistance = "2.0";
    return s;
  }

  // The drawing fields a style can reach, as texts.
  static std::map<std::string, std::string> Fields() {
    // Reals become texts with six decimals, so a change below about a millionth can go unseen. The
    // map sorts by name, which is why the expected lists of changed fields are in alphabetical
    // order.
    const auto real = [](int at) { return std::to_string(S().Real(at)); };
    return {
        {"TextSize", real(sat::kTextHeight)},
        {"TextWeight", std::to_string(S().Short(sat::kTextWidth))},
        {"TextSlant", real(sat::kTextSlant)},
        {"TextAspect", real(sat::kTextAspect)},
        {"TextFont", S().String(sat::kTextFont, kSettingsFontNameMax).Str()},
        {"TextLineFactor", real(sat::kTextLineFactor)},
        {"DimTextSize", real(sat::kDimTextSize)},
        {"DimTextWeight", std::to_string(S().Short(sat::kDimTextWeight))},
        {"DimTextSlant", real(sat::kDimTextSlant)},
        {"DimTextAspect", real(sat::kDimTextAspect)},
        {"DimFont", S().String(sat::kDimFont, kSettingsFontNameMax).Str()},
    };
  }
};

// Takes the fields before and after each apply and lists those that differ, so a field changed by
// mistake fails the test as much as one left out. The settings record ends up the same for all
// three kinds.
TEST_F(TextStyleApplyTest, EachKindChangesOnlyItsOwnDrawingFields) {
  struct TCase {
    const char* kind;
    void (*apply)(const TStyleData&, TTextSettings&);
    std::vector<std::string> changed;
  };
  const TCase cases[] = {
      {"texts",
       ApplyStyleToTextSettings,
       {"TextAspect", "TextFont", "TextLineFactor", "TextSize", "TextSlant", "TextWeight"}},
      {"dimensions",
       ApplyStyleToDimensionSettings,
       {"DimFont", "DimTextAspect", "DimTextSize", "DimTextSlant", "DimTextWeight"}},
      {"changed dimension texts",
       ApplyStyleToChangedDimensionSettings,
       {"DimFont", "DimTextWeight", "TextAspect", "TextSize", "TextSlant"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.kind);
    // Every kind starts from new settings. Otherwise DimFont would already be Iso after the
    // dimensions case, and the changed dimension texts case would not list it.
    testing::UseNewDrawingSettings();
    S().SetLengthUnitSystem(kUnitsMetres);
    S().SetString(sat::kDimFont, kSettingsFontNameMax, "roman");
    const auto before = Fields();
    TTextSettings settings = DefaultTextSettings();
    c.apply(VectorStyle(), settings);
    const auto after = Fields();
    std::vector<std::string> changed;
    for (const auto& [name, value] : after) {
      if (before.at(name) != value) changed.push_back(name);
    }
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(settings.StyleName.Str(), "Plan");
    EXPECT_EQ(settings.FontName.Str(), "SIso");
    EXPECT_FALSE(settings.WinFont);
    EXPECT_EQ(settings.BoldWidth, 6);
    EXPECT_NEAR(settings.ItalicAngle, 20 * kDegree, 1e-5);
  }
  // The drawing still holds the result of the last case, changed dimension texts: height and slant
  // went to the text fields, stroke width and font to the dimension fields. The drawing's font
  // field takes the name without its S.
  EXPECT_NEAR(S().Real(sat::kTextHeight), 3 * kOneMetre, 0.01);
  EXPECT_NEAR(S().Real(sat::kTextSlant), 20 * kDegree, 1e-5);
  EXPECT_EQ(S().Short(sat::kDimTextWeight), 6);
  EXPECT_EQ(S().String(sat::kDimFont, kSettingsFontNameMax).Str(), "Iso");
}

// The drawing's stroke width is the style's width when bold is on and 1 when it is off; its slant
// is likewise the angle or 0. BoldWidth and ItalicAngle remember the values for later, except a
// width of 1 and a negative angle. Text that does not convert leaves both places alone: 40000
// exceeds the 16-bit limit of 32767, so the drawing keeps 7 and BoldWidth 3.
TEST_F(TextStyleApplyTest, AVectorFontTakesItsStrokeWidthAndSlantOnlyWhenBoldOrItalic) {
  struct TCase {
    const char* name;
    bool bold, italic;
    const char *width, *slant;
    std::int16_t textWeight, boldWidth;
    float textSlant, italicAngle;  // degrees
  };
  // Before: TextWeight 7, BoldWidth 3, TextSlant 9 degrees, ItalicAngle 15 degrees.
  const TCase cases[] = {
      {"bold off keeps the width for later", false, false, "5", "10", 1, 5, 0, 10},
      {"bold on", true, true, "5", "10", 5, 5, 10, 10},
      {"a width of 1 is no bold width", true, false, "1", "10", 1, 3, 0, 10},
      {"no integer leaves both", true, false, "2.5", "10", 7, 3, 0, 10},
      {"beyond 16 bits", true, false, "40000", "10", 7, 3, 0, 10},
      {"a negative slant is not kept", false, true, "5", "-4", 1, 5, -4, 15},
      {"no angle leaves both", false, true, "5", "steep", 1, 5, 9, 15},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeds that no case writes, set again each time, so an expected 7 or 9 proves that the field
    // was left as it was.
    S().SetShort(sat::kTextWidth, 7);
    S().SetReal(sat::kTextSlant, 9 * kDegree);
    TTextSettings settings = DefaultTextSettings();
    TStyleData style = VectorStyle();
    style.Bold = c.bold;
    style.Italic = c.italic;
    style.Width = c.width;
    style.ItalicAngle = c.slant;
    ApplyStyleToTextSettings(style, settings);
    EXPECT_EQ(S().Short(sat::kTextWidth), c.textWeight);
    EXPECT_EQ(settings.BoldWidth, c.boldWidth);
    EXPECT_NEAR(S().Real(sat::kTextSlant), c.textSlant * kDegree, 1e-5);
    EXPECT_NEAR(settings.ItalicAngle, c.italicAngle * kDegree, 1e-5);
  }
  // The width kept is what the dialog offers when bold is switched on again.
  TTextSettings settings = DefaultTextSettings();
  TStyleData style = VectorStyle();
  style.Bold = false;
  style.Width = "5";
  ApplyStyleToTextSettings(style, settings);
  TStyleData shown;
  TTextStyleDialogInput dialog;
  StyleFromTextSettings(shown, settings, &dialog);
  // Bold is off, so the drawing's stroke width is 1 by now; the 5 shown comes from BoldWidth.
  EXPECT_EQ(shown.Width, "5");
  EXPECT_EQ(dialog.lastWeight, "5");
  EXPECT_FALSE(shown.Bold);
}

// The look goes into the face's own LOGFONT: weight 400 or 700, the italic byte, and a width
// derived from the aspect, while the height stays as enumerated. With a cell 32 high and 16 wide
// the ratio would be 2; aspect 2 then divides the height by 4 and gives width 8. Aspect 0 divides
// by 1 and gives width 32.
TEST_F(TextStyleApplyTest, ATrueTypeFaceTakesItsLogFontWithTheLookAndTheAspectsWidth) {
  TLogFont enumerated;
  ASSERT_TRUE(GetWindowsFontLogFont("DejaVu Sans", enumerated));
  const double ratio = static_cast<double>(enumerated.height) / enumerated.width;
  struct TCase {
    const char* name;
    bool bold, italic;
    const char* aspect;
    std::int32_t weight;
    std::uint8_t italicByte;
    float textSlant, textAspect;
    double k;  // the width is the cell height over it
  };
  // Before: TextSlant 0.1, TextAspect 0.9.
  const TCase cases[] = {
      {"italic, twice as wide", false, true, "2", 400, 1, 0.2617994f, 2.0f, 2 * ratio},
      {"bold upright", true, false, "1", 700, 0, 0, 1.0f, ratio},
      {"aspect 0 counts as 1", false, false, "0", 400, 0, 0, 1.0f, 1.0},
      {"no number stretches nothing", false, false, "wide", 400, 0, 0, 0.9f, ratio},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Values that no case writes, so the 0.9 expected for the aspect "wide" shows that text which
    // is no number leaves the field alone.
    S().SetReal(sat::kTextSlant, 0.1f);
    S().SetReal(sat::kTextAspect, 0.9f);
    TTextSettings settings = DefaultTextSettings();
    TStyleData style = VectorStyle();
    style.Face = "TDejaVu Sans";
    style.Bold = c.bold;
    style.Italic = c.italic;
    style.Aspect = c.aspect;
    ApplyStyleToTextSettings(style, settings);
    EXPECT_TRUE(settings.WinFont);
    EXPECT_STREQ(settings.LogFont.faceName, "DejaVu Sans");
    EXPECT_EQ(settings.LogFont.weight, c.weight);
    EXPECT_EQ(settings.LogFont.italic, c.italicByte);
    EXPECT_EQ(settings.LogFont.height, enumerated.height);
    EXPECT_EQ(settings.LogFont.width, static_cast<std::int32_t>(std::nearbyint(enumerated.height / c.k)));
    // Italic gives 0.2617994, which is 15 degrees, although the style asks for 20: a Windows face
    // takes a fixed slant and not the style's angle.
    EXPECT_FLOAT_EQ(S().Real(sat::kTextSlant), c.textSlant);
    EXPECT_FLOAT_EQ(S().Real(sat::kTextAspect), c.textAspect);
  }
  // A face that is not installed changes the reference only.
  S().SetReal(sat::kTextSlant, 0.1f);
  S().SetReal(sat::kTextAspect, 0.9f);
  TTextSettings settings = DefaultTextSettings();
  const TLogFont before = settings.LogFont;
  TStyleData style = VectorStyle();
  style.Face = "TNo Such Face";
  ApplyStyleToTextSettings(style, settings);
  // WinFont follows the T of the reference, not the outcome of the font lookup.
  EXPECT_TRUE(settings.WinFont);
  EXPECT_EQ(settings.FontName.Str(), "TNo Such Face");
  EXPECT_EQ(std::memcmp(&settings.LogFont, &before, sizeof before), 0);
  EXPECT_FLOAT_EQ(S().Real(sat::kTextSlant), 0.1f);
  EXPECT_FLOAT_EQ(S().Real(sat::kTextAspect), 0.9f);
}

// Only the selected label is read and written. The selector counts from 1 and the array from 0, so
// selector 2 means Labels[1], and its text kind is 3 + 2 = 5.
TEST_F(TextStyleApplyTest, ARoomLabelIsTheOneItsSelectorNames) {
  TRoomParameters room;
  for (TRoomLabel& label : room.Labels) label = TRoomLabel{"roman", 100, 0, 1, 1};
  room.Labels[1] = TRoomLabel{"iso", 2 * static_cast<float>(kOneMetre), 0.5f, 0.8f, 1};
  room.LabelSelector = 2;
  EXPECT_EQ(RoomLabelTextKind(room), 5);
  TTextSettings settings = DefaultTextSettings();
  settings.Italic = true;
  TStyleData shown;
  TTextStyleDialogInput dialog;
  StyleFromRoomLabel(shown, settings, room, &dialog);
  // The label holds drawing units and the style a text in metres, so the text is compared as a
  // number and not by its formatting.
  EXPECT_NEAR(std::stod(shown.Height), 2, 1e-6);
  EXPECT_EQ(shown.Width, "1");
  EXPECT_FALSE(shown.Bold);
  EXPECT_EQ(shown.Aspect, FloatToText(0.8f).Str());
  ApplyStyleToRoomLabel(VectorStyle(), settings, room);
  const TRoomLabel& label = room.Labels[1];
  // The label keeps the bare font name, so the S of "SIso" is dropped.
  EXPECT_EQ(label.FontName, "Iso");
  EXPECT_NEAR(label.Height, 3 * kOneMetre, 0.01);
  EXPECT_NEAR(label.Slant, 20 * kDegree, 1e-5);
  EXPECT_FLOAT_EQ(label.Aspect, 0.7f);
  EXPECT_FLOAT_EQ(label.LineFactor, 2.0f);
  EXPECT_EQ(room.Labels[0].FontName, "roman");
  EXPECT_EQ(room.Labels[2].FontName, "roman");
  // A selector outside 1..3 counts as label 1 for the kind and reaches no label.
  room.LabelSelector = 7;
  EXPECT_EQ(RoomLabelTextKind(room), 4);
  const TRoomParameters before = room;
  ApplyStyleToRoomLabel(VectorStyle(), settings, room);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(room.Labels[i].FontName, before.Labels[i].FontName);
    EXPECT_EQ(room.Labels[i].Height, before.Labels[i].Height);
  }
}

// Begins with one ticked box and ends with all five. The first half shows that properties with
// unticked boxes keep the record's values, although the edited style differs in all of them; the
// style name is taken over regardless.
TEST_F(TextStyleApplyTest, TheChangeRecordTakesOnlyTheTickedProperties) {
  TChangeData data;
  data.StyleName = "Old";
  data.FontName = "SRoman";
  data.Height = 10;
  data.Weight = 2;
  data.Slant = 0.1f;
  data.Aspect = 1;
  TStyleData edited = VectorStyle();
  edited.Face = "TDejaVu Serif";
  TStyleChangeFlags changes;
  changes.aspect = true;
  TChangeData expected = data;
  expected.ChangeAspect = true;
  expected.StyleName = "Plan";
  expected.Aspect = 0.7f;
  ReadChangeFlagsIntoChangeData(data, changes, edited);
  EXPECT_EQ(std::memcmp(&data.LogFont, &expected.LogFont, sizeof data.LogFont), 0);
  // With both blanked, the face name checked further down can only come from the second call.
  data.LogFont = expected.LogFont = TLogFont{};
  const auto same = [](const TChangeData& a, const TChangeData& b) {
    return a.ChangeFontname == b.ChangeFontname && a.ChangeHeight == b.ChangeHeight &&
           a.ChangeWeight == b.ChangeWeight && a.ChangeSlant == b.ChangeSlant && a.ChangeAspect == b.ChangeAspect &&
           a.Height == b.Height && a.Weight == b.Weight && a.Slant == b.Slant && a.Aspect == b.Aspect &&
           a.WinFont == b.WinFont && a.StyleName == b.StyleName && a.FontName == b.FontName && a.Bold == b.Bold &&
           a.Italic == b.Italic && a.BoldWidth == b.BoldWidth && a.ItalicAngle == b.ItalicAngle;
  };
  EXPECT_TRUE(same(data, expected));

  changes = TStyleChangeFlags{true, true, true, true, true};
  ReadChangeFlagsIntoChangeData(data, changes, edited);
  EXPECT_EQ(data.FontName, "TDejaVu Serif");
  EXPECT_TRUE(data.WinFont);
  EXPECT_STREQ(data.LogFont.faceName, "DejaVu Serif");
  EXPECT_NEAR(data.Height, 3 * kOneMetre, 0.01);
  EXPECT_TRUE(data.Bold);
  EXPECT_EQ(data.Weight, 6);
  EXPECT_TRUE(data.Italic);
  EXPECT_NEAR(data.Slant, 20 * kDegree, 1e-5);
}

// Sends a filled record through the text settings and back. A field missed in either direction
// would come back with a default value instead of the one set here.
TEST_F(TextStyleApplyTest, TheChangeRecordSharesTheTextSettingsFieldsBothWays) {
  const TChangeData fresh;
  EXPECT_TRUE(fresh.StyleName.empty());
  EXPECT_TRUE(fresh.FontName.empty());
  EXPECT_FALSE(fresh.ChangeFontname || fresh.ChangeHeight || fresh.ChangeWeight || fresh.ChangeSlant ||
               fresh.ChangeAspect);

  TChangeData data;
  data.WinFont = true;
  data.StyleName = "Nadpis";
  data.FontName = "TDejaVu Sans";
  std::strcpy(data.LogFont.faceName, "DejaVu Sans");
  data.LogFont.height = 33;
  data.LogFont.weight = 700;
  data.Bold = true;
  data.Italic = true;
  data.BoldWidth = 9;
  data.ItalicAngle = 0.3f;
  TTextSettings settings = DefaultTextSettings();
  TextSettingsFromChangeData(settings, data);
  TChangeData back;
  ChangeDataFromTextSettings(back, settings);
  EXPECT_EQ(back.WinFont, data.WinFont);
  EXPECT_EQ(back.StyleName, data.StyleName);
  EXPECT_EQ(back.FontName, data.FontName);
  EXPECT_EQ(std::memcmp(&back.LogFont, &data.LogFont, sizeof data.LogFont), 0);
  EXPECT_EQ(back.Bold, data.Bold);
  EXPECT_EQ(back.Italic, data.Italic);
  EXPECT_EQ(back.BoldWidth, data.BoldWidth);
  EXPECT_EQ(back.ItalicAngle, data.ItalicAngle);

  // The record shown in the dialog offers its stroke width and slant for bold and italic.
  TStyleData shown;
  TTextStyleDialogInput dialog;
  // The record's Weight is not set in this test, so with bold off and a vector font the 9 offered
  // below comes from BoldWidth.
  data.Bold = false;
  data.WinFont = false;
  data.FontName = "SRoman";
  StyleFromChangeData(shown, data, &dialog);
  EXPECT_EQ(shown.Width, "9");
  EXPECT_EQ(dialog.lastWeight, "9");
  EXPECT_FALSE(shown.LineDistFixed);
  EXPECT_EQ(shown.LineDistance, FloatToText(1.0f).Str());
}

}  // namespace text_style_apply_test
}  // namespace
}  // namespace kv
