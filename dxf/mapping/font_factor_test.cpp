/*
 * Checks the height and width conversion against a factor file written to a temporary font folder,
 * in both directions, for program and Windows fonts. The fixture supplies the file's name through
 * the message hook and points the font path at that folder, so each test only writes the lines it
 * needs.
 */
#include "dxf/mapping/font_factor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "annotation/fonts/vector_fonts.h"
#include "dxf/mapping/testing/mapping_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"

namespace kv {
namespace {

class FontFactorTest : public ::testing::Test {
 protected:
  FontFactorTest() {
    // The hook is shared by the whole process, so the destructor clears it again for later tests.
    Hooks().messageText = [](int n) { return n == 2099 ? std::string("FAKTORY.TXT") : "{" + std::to_string(n) + "}"; };
    std::filesystem::create_directories(f_.Folder().Path("font"));
    // The closing slash is needed: FontFactorFileName joins folder and name without adding one.
    SetPath(kFontPathSlot, f_.Folder().Path("font") + "/");
  }
  ~FontFactorTest() override { Hooks().messageText = nullptr; }
  void File(const std::string& bytes) { f_.Folder().Write("font/FAKTORY.TXT", bytes); }

  testing::TMappingFixture f_;
};

TEST_F(FontFactorTest, HeightsBothWaysAndTheWidthFromTheAspect) {
  // ZZQQXX.TTF must be a name that no installed font matches; FontFileForFace then gives it back
  // as the key, and its line is found on any machine.
  File("; heights of the program's fonts\r\nKAVRELFONT 90\r\nROMAN 80 1.5\r\nZZQQXX.TTF 50 2\r\nWINDOWFONT 200\r\n");
  struct Case {
    const char* font;
    int direction;
    bool windows;
    const char* reference;
    float width, height;
    float wantHeight, wantWidth;
  } cases[] = {
      {"roman", kDxfFontToProgram, false, "", 2, 8, 10, 0.75f},      // 8 / 0.8; 1.5 / 2
      {"ROMAN", kDxfFontToFile, false, "", 0, 10, 8, 1.5f},          // a width of 0 counts as 1
      {"SIMPLEX", kDxfFontToProgram, false, "", 1, 9, 10, 1},        // the default line for every font
      {"", kDxfFontToProgram, true, "TZZQQXX.TTF", 1, 5, 10, 2},     // the kind letter dropped
      {"", kDxfFontToFile, true, "ZZQQXX.TTF", 1, 10, 5, 2},         // kept on export
      {"", kDxfFontToProgram, true, "TNOSUCHFACE", 1, 20, 10, 1},    // the later default line applies
  };
  for (const Case& c : cases) {
    float width = c.width;
    EXPECT_FLOAT_EQ(DxfFontFactor(c.font, c.direction, c.windows, width, c.reference, c.height), c.wantHeight)
        << c.font << c.reference;
    EXPECT_FLOAT_EQ(width, c.wantWidth) << c.font << c.reference;
  }
}

TEST_F(FontFactorTest, NoFileOrAZeroFactorKeepsTheHeight) {
  float width = 3;
  EXPECT_FLOAT_EQ(DxfFontFactor("ROMAN", kDxfFontToProgram, false, width, "", 7), 7);
  EXPECT_FLOAT_EQ(width, 3) << "nothing read, nothing changed";
  File("ROMAN 0");
  // Dividing by the factor 0 would give no usable height on import, so both directions are
  // checked.
  EXPECT_FLOAT_EQ(DxfFontFactor("ROMAN", kDxfFontToProgram, false, width, "", 7), 7);
  EXPECT_FLOAT_EQ(DxfFontFactor("ROMAN", kDxfFontToFile, false, width, "", 7), 7) << "not a text of height 0";
}

}  // namespace
}  // namespace kv
