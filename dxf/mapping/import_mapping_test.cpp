/*
 * Checks the import's text rules with tables of inputs and expected results: units, hatch patterns
 * and scales, name cutting and font factors. The unit and hatch tests also go through stored
 * state, writing a registry value or a pattern file first and then reading back what the load
 * kept. The other tests call functions that depend on their arguments alone.
 */
#include "dxf/mapping/import_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxf/mapping/testing/mapping_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"

namespace kv {
namespace {

using testing::TMappingFixture;

TEST(ImportMapping, UnitFactorFromTheUnitValue) {
  TMappingFixture f;
  // Each message text becomes its number in braces, so the cases can name the unit words without
  // depending on the real texts.
  Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
  struct Case {
    const char* text;
    double factor;
    const char* shown;
  } cases[] = {
      {"25.4", 32, ""},
      {"{2389}", 32, ""},
      {"Feet", 384, ""},
      {"{2392}", 1 / 0.79375, ""},
      {"{2391}", 10 / 0.79375, ""},
      {"{2390}", 1000 / 0.79375, ""},
      {"2,5", 1000 / 0.79375, "{2390}"},  // not a number: the metre word
      {"0", 1000 / 0.79375, ""},
      {"", 1000 / 0.79375, "{2390}"},
  };
  // "25.4" is a count of millimetres, and 25.4 / 0.79375 gives the same 32 as the inch word.
  for (const Case& c : cases) {
    const TDxfUnitChoice u = DxfUnitFactorForText(c.text);
    EXPECT_NEAR(u.factor, c.factor, 1e-9) << c.text;
    EXPECT_EQ(u.shownUnit, c.shown) << c.text;
  }
  // The same rule by way of the registry; the factor is kept as a float, hence the float
  // comparison.
  WriteUserRegistryValue(kDxfRegistrySubkey, kDxfUnitValue, "Feet");
  SetDxfUnitFactor();
  EXPECT_FLOAT_EQ(DxfUnitFactor(), 384);
  Hooks().messageText = nullptr;
}

TEST(ImportMapping, HatchPatternsAndScales) {
  TMappingFixture f;
  // Only a star in the first column starts a pattern, so the lines beginning with a semicolon or
  // blanks give no name. The others are cut at the comma or after eight characters.
  f.Folder().Write("pat.txt", "*BRICK, brick\n;*NOT\n*ansi31,ANSI Iron\r\n  *NOTAPATTERN\n*VERYLONGNAME\n");
  ASSERT_TRUE(LoadHatchNamesFrom(f.Folder().Path("pat.txt")));
  EXPECT_EQ(HatchNameTable(), (std::vector<std::string>{"BRICK", "ANSI31", "VERYLONG"}));
  EXPECT_FALSE(LoadHatchNamesFrom(f.Folder().Path("missing.txt")));

  struct Case {
    const char* value;
    bool found;
    const char* pattern;
    const char* scale;
  } cases[] = {
      {"BRICK,3", true, "BRICK", "3"},
      {"BRICK", true, "BRICK", "0.75"},
      {"brick", true, "brick", "0.75"},
      {"EARTH,4", false, "EARTH", "2.50"},  // not in the table: the scale given does not stay
      {"ANSI31", true, "ANSI31", "1.00"},
  };
  // MapDxfHatch changes v in place, so the pattern and scale are checked after the call; "brick"
  // is found yet stays in lower case.
  for (const Case& c : cases) {
    TDxfHatchValue v = SplitHatchValue(c.value);
    EXPECT_EQ(MapDxfHatch(v), c.found) << c.value;
    EXPECT_EQ(v.pattern, c.pattern) << c.value;
    EXPECT_EQ(v.scale, c.scale) << c.value;
  }

  std::string many;
  for (int i = 0; i < 250; ++i) many += "*P" + std::to_string(i) + "\n";
  f.Folder().Write("many.txt", many);
  ASSERT_TRUE(LoadHatchNamesFrom(f.Folder().Path("many.txt")));
  // Of P0 to P249 the first 200 are kept, so the last one is P199.
  EXPECT_EQ(HatchNameTable().size(), 200u);
  EXPECT_EQ(HatchNameTable().back(), "P199");
}

TEST(ImportMapping, CleanName) {
  EXPECT_EQ(CleanDxfName("MY.PAT"), "MY");
  EXPECT_EQ(CleanDxfName("A B"), "A");
  EXPECT_EQ(CleanDxfName("X|Y"), "X");
  EXPECT_EQ(CleanDxfName(std::string("Q\x01R", 3)), "Q");
  // The accented letters are bytes above 127 and must not be taken for control characters.
  EXPECT_EQ(CleanDxfName("ŽLUTÁ"), "ŽLUTÁ");
}

TEST(ImportMapping, FontFactorLines) {
  // The order matters: ROMAN stops the search before the second KAVRELFONT line, while ARIAL.TTF
  // passes all the default lines and is still decided by its own, 50 / 100 = 0.5 with aspect 2.
  const std::vector<std::string> lines = {
      "; comment ROMAN 10",  "KAVRELFONT 90",     "WINDOWFONT 80 1.2", "ROMAN 120 0.9",
      "KAVRELFONT 70 0",     "ARIAL.TTF 50 2",
  };
  struct Case {
    const char* font;
    bool windows;
    double height, aspect;
  } cases[] = {
      {"roman", false, 1.2, 0.9},       // the exact name ends the search
      {"SIMPLEX", false, 0.7, 1},       // the later default line applies; aspect 0 counts as 1
      {"TIMES.TTF", true, 0.7, 1},      // the KAVRELFONT line after WINDOWFONT wins
      {"ARIAL.TTF", true, 0.5, 2},
  };
  for (const Case& c : cases) {
    const TFontFactor f = ReadFontFactorLines(lines, c.font, c.windows);
    EXPECT_NEAR(f.height, c.height, 1e-9) << c.font;
    EXPECT_NEAR(f.aspect, c.aspect, 1e-9) << c.font;
  }
  // With no lines at all the factors stay at 1, leaving the font unscaled.
  const TFontFactor none = ReadFontFactorLines({}, "ROMAN", false);
  EXPECT_EQ(none.height, 1);
  EXPECT_EQ(none.aspect, 1);
}

}  // namespace
}  // namespace kv
