// The style file: STANDARD's bytes, reading back in other units, the list's STANDARD, the sections
// that are no styles, comparing styles, the line factor, and the remembered path in the drawing's
// attributes, which is never taken for a file that is no style file.
#include "annotation/styles/text_styles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "annotation/fonts/vector_fonts.h"
#include "annotation/testing/shipped_messages.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/text/number_text.h"
#include "platform/text/codepages.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace text_styles_test {

// Each test works in its own temporary folder, which is also set as the fonts folder, so
// DefaultStyleFilePath() lands in it. Metres, degrees, zero direction and turning sense are pinned
// because Load and Save convert heights and slants through these drawing settings.
class TextStylesTest : public ::testing::Test {
 protected:
  testing::TDrawingFixture drawing_;
  testing::TTempFolder folder_{"styles"};
  TextStylesTest() {
    // The lambda owns the table of shipped texts by init-capture, so nothing else has to keep it
    // alive; a number without a text answers with an empty string.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
    SetConfiguredPath(kFontPathSlot, folder_.Dir() + "\\");
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
    SetDrawingAngleUnit(0);
    SetDrawingZeroDirection(0);
    SetDrawingClockwise(false);
  }
  // The hook is set through the shared Hooks(), not in the fixture, so it is taken back here or it
  // would go on answering after the test.
  ~TextStylesTest() override { Hooks().messageText = nullptr; }
  // Sets the path only and creates no file; the other fields keep their defaults until the test
  // fills them or calls Load.
  TStyleData Style(const std::string& file) {
    TStyleData s;
    s.StyleFile = folder_.Path(file);
    return s;
  }
};

// The key letters outside ASCII are given as CP1250 bytes in hex escapes, so the encoding of this
// source cannot change them. Such an escape runs on through every following hex digit and ends
// here only because "k" is none; keep that in mind when editing the keys.
const std::string kStandardBytes =
    "[STANDARD]\r\n"
    "Face=SRoman\r\n"
    "V\xFD\x9Aka=1259.84251968504\r\n"  // one metre as the length text shows it
    "byPlotScale=0\r\n"
    "Bold=0\r\n"
    "Italic=0\r\n"
    "\x8A\xED\xF8ka=1\r\n"
    "ItalicAngle=0\r\n"
    "Aspect=1.0\r\n"
    "LineDistFixed=1\r\n"
    "LineDistFix=0\r\n"
    "LineDistance=1.0\r\n";

TEST_F(TextStylesTest, StandardIsWrittenByteForByteAndReadsBackInAnyUnits) {
  ASSERT_TRUE(CreateStandardTextStyle(folder_.Path("a.sty")));
  EXPECT_EQ(folder_.Read("a.sty"), kStandardBytes);
  // The shipped style file is the one a new file gets.
  EXPECT_EQ(testing::ReadFileBytes(testing::SourceDir() + "/data/font/default.sty"), kStandardBytes);
  // One metre is 39.37 inches, that is three feet and 3.37 inches, which the fraction system
  // rounds to 3 3/8.
  struct Case {
    TLengthUnitSystem system;
    const char* height;
  } cases[] = {{kUnitsMetres, "1.00 m"}, {kUnitsFeetInchFraction, "3'-3 3/8\""}, {kUnitsDecimalInches, "39.37\""}};
  for (const Case& c : cases) {
    DrawingSettings().SetLengthUnitSystem(c.system);
    TStyleData s = Style("a.sty");
    // The section is found without regard to case, while Name takes the spelling that was asked
    // for.
    s.Load("standard");
    EXPECT_EQ(s.Name, "standard");
    EXPECT_EQ(s.Face, "SRoman");
    EXPECT_EQ(s.Height, c.height) << c.system;
  }
  // Saved again in metres, the height is the same number of drawing units.
  DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
  TStyleData s = Style("a.sty");
  // Asked for in capitals on purpose: Name becomes this spelling and is the section that Save
  // writes, so "standard" would not give the same bytes.
  s.Load("STANDARD");
  s.StyleFile = folder_.Path("copy.sty");
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(folder_.Read("copy.sty"), kStandardBytes);
}

TEST_F(TextStylesTest, TheSlantIsStoredInRadiansAndShownInTheDrawingsAngleUnit) {
  TStyleData s = Style("a.sty");
  s.Name = "Slanted";
  s.Face = "SRoman";
  s.Height = "0.5";
  s.ItalicAngle = "15";
  s.Width = "2";
  s.Aspect = "0.8";
  ASSERT_TRUE(s.Save());
  // 15 degrees times pi / 180 is 0.2617994, cut to six significant digits.
  EXPECT_NE(folder_.Read("a.sty").find("ItalicAngle=0.261799\r\n"), std::string::npos);
  struct Case {
    std::int16_t unit;
    const char* shown;
  } cases[] = {{0, "15"}, {3, "15"}, {5, "16.6667"}};
  // Codes 0 and 3 are both degrees; 15 degrees are 15 * 400 / 360 = 16.6667 gon. The slant is
  // compared as a number, so the exact form of the angle text is not fixed here.
  for (const Case& c : cases) {
    SetDrawingAngleUnit(c.unit);
    TStyleData back = Style("a.sty");
    back.Load("SLANTED");
    float value = 0;
    // ParseSingle returns 0 for success; the assertion keeps the comparison below from running on
    // an unparsed value.
    ASSERT_EQ(ParseSingle(back.ItalicAngle, value), 0) << back.ItalicAngle;
    EXPECT_NEAR(value, std::stof(c.shown), 1e-3) << c.unit;
    EXPECT_EQ(back.Width, "2");
    EXPECT_EQ(back.Aspect, "0.8");
    EXPECT_TRUE(SameLengthText(back.Height, "0.5"));
    // Saved again in that unit, the slant stays what it was.
    back.StyleFile = folder_.Path("again.sty");
    ASSERT_TRUE(back.Save());
    TStyleData again = Style("again.sty");
    // Must come after Save, which reads ItalicAngle in the unit then in force. In radians the
    // loaded text is the stored number itself, so 0.261799 can be checked without another
    // conversion.
    SetDrawingAngleUnit(4);
    again.Load("SLANTED");
    EXPECT_NEAR(std::stod(again.ItalicAngle), 0.261799, 1e-3) << c.unit;
  }
}

TEST_F(TextStylesTest, MissingKeysReadTheirDefaultsAndASectionWithoutFaceIsNoStyle) {
  // Short has a Face but lacks most keys and holds two values that are no integers; Empty has a
  // key but no Face.
  folder_.Write("b.sty",
                "[Short]\r\nFace=TDejaVu Sans\r\nBold=yes\r\nLineDistFix=x\r\n"
                "[Empty]\r\nAspect=2\r\n");
  TStyleData s = Style("b.sty");
  // A stale value, to show that loading a real style overwrites a field whose key is missing with
  // its default, instead of leaving it.
  s.Aspect = "old";
  s.Load("short");
  EXPECT_EQ(s.Face, "TDejaVu Sans");
  EXPECT_EQ(s.Aspect, "1.0");
  EXPECT_EQ(s.Width, "1.0");
  EXPECT_EQ(s.LineDistance, "1.0");
  EXPECT_FALSE(s.Bold);  // not an integer: the default
  EXPECT_EQ(s.LineDistFix, 0);
  // The default height is 1.0 in the form the file uses, so it means one drawing unit, not 1.0 of
  // the drawing's length units.
  EXPECT_TRUE(SameLengthText(s.Height, HeightFromFileText("1.0")));
  TStyleData none = Style("b.sty");
  // The counterpart of "old" above: without a Face the load stops at Name, so even the Aspect=2 in
  // the section is not taken.
  none.Aspect = "kept";
  none.Load("Empty");
  EXPECT_EQ(none.Name, "Empty");
  EXPECT_EQ(none.Face, "");
  EXPECT_EQ(none.Aspect, "kept");
  EXPECT_TRUE(s.SectionExists("SHORT"));
  EXPECT_FALSE(s.SectionExists("Empty"));
  EXPECT_FALSE(s.SectionExists("Nothing"));
  EXPECT_FALSE(s.SectionExists(""));
  // Erasing takes the section with all its keys.
  s.Name = "Short";
  s.Erase();
  // The neighbouring section stays byte for byte, although it is no style itself.
  EXPECT_EQ(folder_.Read("b.sty"), "[Empty]\r\nAspect=2\r\n");
}

TEST_F(TextStylesTest, TheListAlwaysHoldsStandard) {
  folder_.Write("c.sty", "[Zeta]\r\nFace=SRoman\r\n[alpha]\r\nFace=SRoman\r\n");
  // The order ignores case: by plain byte values the capitals would come first and "alpha" last.
  // This call also writes STANDARD into the file, which the Load below depends on.
  EXPECT_EQ(ListTextStyles(folder_.Path("c.sty")), (std::vector<std::string>{"alpha", "STANDARD", "Zeta"}));
  TStyleData s = Style("c.sty");
  s.Load("STANDARD");
  EXPECT_EQ(s.Face, "SRoman");
  // A fresh TStyleData has false here, so the value can only have come from the written section.
  EXPECT_TRUE(s.LineDistFixed);
  // A file with "Standard" is left as it is.
  const std::string standard = "[Standard]\r\nFace=SIso\r\n";
  folder_.Write("d.sty", standard);
  // "Standard" counts as STANDARD, so no second entry is listed and the file is not touched.
  EXPECT_EQ(ListTextStyles(folder_.Path("d.sty")), std::vector<std::string>{"Standard"});
  EXPECT_EQ(folder_.Read("d.sty"), standard);
  // A missing file is created with STANDARD.
  EXPECT_EQ(ListTextStyles(folder_.Path("new.sty")), std::vector<std::string>{"STANDARD"});
  EXPECT_EQ(folder_.Read("new.sty").substr(0, 12), "[STANDARD]\r\n");
  // A file that is no style file is listed from but never written.
  const std::string other = "[Root]\r\nKey=1\r\n";
  folder_.Write("kavrel.ini", other);
  // Root has no Face and is listed all the same: the list takes sections by name, while
  // SectionExists also asks for a Face.
  EXPECT_EQ(ListTextStyles(folder_.Path("kavrel.ini")), (std::vector<std::string>{"Root", "STANDARD"}));
  EXPECT_EQ(folder_.Read("kavrel.ini"), other);
}

TEST_F(TextStylesTest, StylesCompareByWhatTheirFontAndCallerMakeCount) {
  TStyleData base;
  base.Name = "A";
  base.Face = "SRoman";
  base.Height = "1.000";
  base.Width = "1";
  base.ItalicAngle = "0";
  base.Aspect = "1.0";
  base.LineDistFixed = true;
  base.LineDistance = "1.0";
  // Each case changes a copy of the base style. The base has fixed spacing, so LineDistFix counts
  // and LineDistance does not. Caller 2 is kFontOnlyCaller: plot scale and spacing drop out for
  // it, but the aspect still counts.
  struct Case {
    const char* what;
    void (*change)(TStyleData&);
    std::int16_t caller;
    bool same;
  } cases[] = {
      {"nothing", [](TStyleData&) {}, 0, true},
      {"name case", [](TStyleData& s) { s.Name = "a"; }, 0, true},
      {"height text", [](TStyleData& s) { s.Height = "1"; }, 0, true},
      {"height", [](TStyleData& s) { s.Height = "1.5"; }, 0, false},
      {"height no length", [](TStyleData& s) { s.Height = "x"; }, 0, false},
      {"width of a vector font", [](TStyleData& s) { s.Width = "2"; }, 0, false},
      {"width blanks", [](TStyleData& s) { s.Width = " 1 "; }, 0, true},
      {"width of a TrueType font", [](TStyleData& s) { s.Face = "TRoman"; s.Width = "2"; }, 0, true},
      {"plot scale", [](TStyleData& s) { s.ByPlotScale = true; }, 0, false},
      {"plot scale, caller 2", [](TStyleData& s) { s.ByPlotScale = true; }, 2, true},
      {"spacing, caller 2", [](TStyleData& s) { s.LineDistFix = 2; }, 2, true},
      {"fixed spacing", [](TStyleData& s) { s.LineDistFix = 2; }, 0, false},
      {"free factor while fixed", [](TStyleData& s) { s.LineDistance = "3"; }, 0, true},
      {"aspect", [](TStyleData& s) { s.Aspect = "0.9"; }, 2, false},
  };
  for (const Case& c : cases) {
    TStyleData other = base;
    c.change(other);
    TStyleData self = base;
    // The TrueType case changes the face too; giving both sides that face leaves the width as
    // their only difference.
    if (other.Face != self.Face) self.Face = other.Face;  // both TrueType
    EXPECT_EQ(self.SameAs(other, c.caller), c.same) << c.what;
  }
  // For a TrueType face neither the stroke width (1 against 5) nor the slant angle (0 against 30)
  // makes styles differ.
  TStyleData trueType = base;
  trueType.Face = "TRoman";
  TStyleData wider = trueType;
  wider.Width = "5";
  wider.ItalicAngle = "30";
  EXPECT_TRUE(trueType.SameAs(wider, 0));
}

TEST_F(TextStylesTest, TheLineFactorOfFixedStepsAndFreeFactors) {
  // A fixed step gives 1 + index / 2, so 3 is 2.5 and 4 is 3.0; index -1 lies outside the steps
  // and falls back to 1. With a free factor the index is ignored, and a text that is no number
  // also gives 1.
  struct Case {
    bool fixed;
    std::int32_t index;
    const char* distance;
    double factor;
    const char* text;
  } cases[] = {
      {true, 0, "", 1.0, "1.0"},     {true, 3, "", 2.5, "2.50"}, {true, 4, "", 3.0, "3.0"},
      {true, -1, "", 1.0, "1.0"},    {false, 3, "1.25", 1.25, "1.250"},
      {false, 0, "abc", 1.0, "1.0"},
  };
  for (const Case& c : cases) {
    TStyleData s;
    s.LineDistFixed = c.fixed;
    s.LineDistFix = c.index;
    s.LineDistance = c.distance;
    EXPECT_DOUBLE_EQ(s.LineFactor(), c.factor) << c.index << c.distance;
    EXPECT_EQ(s.LineFactorText(), c.text) << c.index << c.distance;
  }
}

TEST_F(TextStylesTest, TheRememberedPathIsKeptInPiecesOfEightyCharacters) {
  // 3 + 69 + 6 = 78 characters. With the two digits of the piece count in front, the value fills
  // one attribute of 80 exactly, so a second one must not appear.
  const std::string shortPath = "C:\\" + std::string(69, 'p') + "\\a.sty";
  ASSERT_EQ(shortPath.size(), 78u);
  StoreStyleFilePath(shortPath);
  TAttributeRecord a;
  ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), "STYLSOUBOR01", a));
  EXPECT_EQ(a.str.Str(), "01" + shortPath);
  EXPECT_FALSE(FindAttribute(DrawingSettings().AttributeHead(), "STYLSOUBOR02", a));
  std::string read;
  ASSERT_TRUE(ReadStyleFilePath(read));
  EXPECT_EQ(read, shortPath);

  // 3 + 191 + 6 = 200 characters, 202 with the count: pieces of 80, 80 and 42.
  const std::string longPath = "C:\\" + std::string(191, 'q') + "\\b.sty";
  ASSERT_EQ(longPath.size(), 200u);
  StoreStyleFilePath(longPath);
  std::string joined;
  for (const char* name : {"STYLSOUBOR01", "STYLSOUBOR02", "STYLSOUBOR03"}) {
    ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), name, a)) << name;
    joined += a.str.Str();
  }
  EXPECT_EQ(joined, "03" + longPath);
  ASSERT_TRUE(ReadStyleFilePath(read));
  EXPECT_EQ(read, longPath);
  // The short path again: the count comes first, so the pieces left over are not read.
  StoreStyleFilePath(shortPath);
  ASSERT_TRUE(ReadStyleFilePath(read));
  EXPECT_EQ(read, shortPath);
  // A blank path is ignored, not stored as "nothing remembered", so the previous path is still
  // read back.
  StoreStyleFilePath("   ");
  ASSERT_TRUE(ReadStyleFilePath(read));
  EXPECT_EQ(read, shortPath);
  EXPECT_FALSE(SetDrawingStringAttribute("X", ""));
  // One character over the limit of 80; such a value is refused, not cut.
  EXPECT_FALSE(SetDrawingStringAttribute("X", std::string(81, 'x')));
}

TEST_F(TextStylesTest, OnlyAReadableStyleFileIsTakenFromTheDrawing) {
  testing::FakeMessageBoxes boxes;
  const std::string fallback = DefaultStyleFilePath();
  EXPECT_EQ(fallback, folder_.Dir() + "\\default.sty");
  // Nothing remembered: the default file, remembered from now on.
  EXPECT_EQ(LoadTextStyleFile(false, true), fallback);
  std::string read;
  ASSERT_TRUE(ReadStyleFilePath(read));
  EXPECT_EQ(read, fallback);
  EXPECT_TRUE(boxes.boxes.empty());

  // The capital extension shows that the ending is compared without regard to case.
  folder_.Write("mine.STY", "[Mine]\r\nFace=SRoman\r\n");
  StoreStyleFilePath(folder_.Path("mine.STY"));
  EXPECT_EQ(LoadTextStyleFile(false, true), folder_.Path("mine.STY"));
  EXPECT_TRUE(boxes.boxes.empty());

  // A drawing can name any file: one that is no style file is reported and never written.
  const std::string other = "[Root]\r\nKey=1\r\n";
  folder_.Write("kavrel.ini", other);
  // A folder whose name ends in ".sty" passes the test of the ending and must fail for not being a
  // regular file.
  ASSERT_EQ(mkdir(folder_.Path("folder.sty").c_str(), 0755), 0);
  // One path for each reason to refuse: the wrong ending, a folder, and a file that does not
  // exist.
  for (const std::string& path : {folder_.Path("kavrel.ini"), folder_.Path("folder.sty"), folder_.Path("gone.sty")}) {
    boxes.boxes.clear();
    // Stored anew in each turn, because the load before it replaced the remembered path with the
    // default one.
    StoreStyleFilePath(path);
    EXPECT_EQ(LoadTextStyleFile(false, true), fallback) << path;
    ASSERT_EQ(boxes.boxes.size(), 1u) << path;
    EXPECT_EQ(boxes.boxes[0].caption, platform::Utf8ToAnsi("Neznámý soubor stylu"));
    EXPECT_EQ(boxes.boxes[0].text, platform::Utf8ToAnsi("Subor stylu  " + path +
                                                         " nelze načíst.\rKAVREL použije standardní soubor stylu."));
    ASSERT_TRUE(ReadStyleFilePath(read));
    EXPECT_EQ(read, fallback);
  }
  EXPECT_EQ(folder_.Read("kavrel.ini"), other);
  StoreStyleFilePath(folder_.Path("gone.sty"));
  boxes.boxes.clear();
  // Quiet drops only the message; the result is the same default path. The missing file had to be
  // stored again, since the loop left the default path remembered.
  EXPECT_EQ(LoadTextStyleFile(true, true), fallback);
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace text_styles_test
}  // namespace
}  // namespace kv
