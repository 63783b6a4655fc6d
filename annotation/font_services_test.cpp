/*
 * Tests the font services through their port: finding vector fonts by name, finding installed
 * Windows faces and checking typed text heights. Each test sets up its own harness before using
 * the port.
 */
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <strings.h>
#include <string>
#include <vector>

#include "annotation/testing/annotation_harness.h"
#include "drivers/veviviz/testing/dejavu_fonts.h"
#include "engine/ports/annotation.h"

namespace kv {
namespace {

// Font 0 stands in for a name that cannot be had, so the port must tell a found name apart.
TEST(FontServices, AVectorFontIsFoundOnlyByItsOwnName) {
  testing::TAnnotationHarness h(64, 32);
  // The value -1 shows whether the call wrote the number: 0 is expected after a failed search too,
  // so only the return value tells the two cases apart.
  std::int16_t font = -1;
  EXPECT_TRUE(FontServicesPort().FindVectorFont("ROMAN", font));
  EXPECT_EQ(font, 0);
  for (const char* name : {"NOFONT", "", "../ROMAN", "ROMANX"}) {
    font = -1;
    EXPECT_FALSE(FontServicesPort().FindVectorFont(name, font)) << name;
    EXPECT_EQ(font, 0) << name;
  }
  const std::vector<std::string> fonts = FontServicesPort().ListFonts();
  // The name is compared without regard to case, so the spelling in the list does not matter.
  EXPECT_NE(std::find_if(fonts.begin(), fonts.end(),
                         [](const std::string& f) { return strcasecmp(f.c_str(), "SROMAN") == 0; }),
            fonts.end());
}

TEST(FontServices, AWindowsFaceHasALogFontOnlyWhenInstalled) {
  // Must hold first, so that the result does not depend on the fonts of the machine.
  ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly());
  testing::TAnnotationHarness h(64, 32);
  TLogFont font;
  EXPECT_TRUE(FontServicesPort().GetWindowsFontLogFont("DejaVu Serif", font));
  EXPECT_STREQ(font.faceName, "DejaVu Serif");
  EXPECT_TRUE(FontServicesPort().IsDrawableTrueTypeFont("DejaVu Serif"));
  TLogFont untouched;
  // A marker: a failed lookup has to leave the caller's record as it was.
  untouched.height = 77;
  EXPECT_FALSE(FontServicesPort().GetWindowsFontLogFont("No Such Face", untouched));
  EXPECT_EQ(untouched.height, 77);
}

TEST(FontServices, TextHeightsReadWithAComma) {
  testing::TAnnotationHarness h(64, 32);
  struct HeightCase {
    const char* text;
    bool ok;
    float height;
  };
  // Comma and point both work, and blanks around the number are ignored. Zero, negative numbers,
  // words, an empty text and 1e999, too large for a float, are refused.
  for (const HeightCase& c : {HeightCase{"2,5", true, 2.5f}, HeightCase{" 3.25 ", true, 3.25f},
                              HeightCase{"0", false, 0}, HeightCase{"-1", false, 0}, HeightCase{"abc", false, 0},
                              HeightCase{"", false, 0}, HeightCase{"1e999", false, 0}}) {
    float height = 0;
    std::string message;
    EXPECT_EQ(FontServicesPort().CheckTextHeight(c.text, height, message), c.ok) << c.text;
    if (c.ok) {
      // Exact comparison works because 2.5 and 3.25 have exact binary values.
      EXPECT_EQ(height, c.height) << c.text;
    } else {
      EXPECT_EQ(message, kBadTextHeightText) << c.text;
    }
  }
}

}  // namespace
}  // namespace kv
