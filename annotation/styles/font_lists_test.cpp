// The font lists on the DejaVu test configuration: each family once as TrueType, the vector fonts
// of the fonts folder after them (a folder named like a font skipped), and the LOGFONT of a face.
#include "annotation/styles/font_lists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "annotation/fonts/vector_fonts.h"
#include "annotation/testing/shipped_messages.h"
#include "drivers/veviviz/testing/dejavu_fonts.h"
#include "engine/font_choice/font_choice.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace font_lists_test {

// Runs each test with a new temporary folder as the font path, so the vector fonts listed come
// from the files that test writes.
class FontListsTest : public ::testing::Test {
 protected:
  testing::TTempFolder folder_{"fontlists"};
  void SetUp() override {
    ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly());
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
    SetConfiguredPath(kFontPathSlot, folder_.Dir() + "\\");
  }
  // Drops the message table that SetUp installed, so it does not outlive the test.
  void TearDown() override { Hooks().messageText = nullptr; }
};

TEST_F(FontListsTest, ListsEachFamilyOnceAndTheVectorFontsAfterThem) {
  folder_.Write("Iso.chr", "x");
  folder_.Write("roman.CHR", "x");
  folder_.Write("notes.txt", "x");
  ASSERT_EQ(mkdir(folder_.Path("folder.chr").c_str(), 0755), 0);
  // The first letter gives the kind, S for a vector font and T for TrueType. Neither notes.txt nor
  // the folder named like a font may appear.
  const std::vector<std::string> expected = {"Siso", "Sroman", "TDejaVu Sans", "TDejaVu Sans Mono", "TDejaVu Serif"};
  std::vector<std::string> fonts = ListFonts();
  // The vector names keep their file's spelling; compare them without case.
  ASSERT_EQ(fonts.size(), expected.size());
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    EXPECT_EQ(strcasecmp(fonts[i].c_str(), expected[i].c_str()), 0) << fonts[i];
  }
  // Skipping the two S entries leaves the three TrueType families, in the same order.
  EXPECT_EQ(ListWindowsFonts(), std::vector<std::string>(expected.begin() + 2, expected.end()));
}

TEST_F(FontListsTest, AKnownFaceHasALogFontAndAnUnknownOneNone) {
  TLogFont font;
  ASSERT_TRUE(GetWindowsFontLogFont("dejavu sans", font));
  EXPECT_GT(font.height, 0);
  EXPECT_GT(font.width, 0);
  EXPECT_LT(font.width, font.height);
  EXPECT_EQ(font.weight, 400);
  EXPECT_EQ(font.charSet, 1);
  EXPECT_STREQ(font.faceName, "dejavu sans");
  TLogFont untouched;
  // The odd height is a marker: finding 77 again shows that a failed lookup left it alone.
  untouched.height = 77;
  EXPECT_FALSE(GetWindowsFontLogFont("No Such Face", untouched));
  EXPECT_EQ(untouched.height, 77);
  // Forty characters are more than the 31 that a Windows LOGFONT face name holds, and the lookup
  // refuses them.
  const std::string longFace(40, 'D');
  EXPECT_FALSE(GetWindowsFontLogFont(longFace, untouched));
}

TEST_F(FontListsTest, TheChooserOffersTheDrawableFacesFoundByTheirReferences) {
  folder_.Write("roman.chr", "x");
  const auto items = FillFontCombo(ListFonts(), [](std::string_view face) {
    return IsDrawableTrueTypeFont(face, ChooserPixelHeight(100, 0.2));
  });
  // Three DejaVu families and the one vector font written above make four items, so DejaVu Serif
  // is the last, at index 3.
  ASSERT_EQ(items.size(), 4u);
  // Starts as true so that the check below proves the lookup cleared it.
  bool inexact = true;
  EXPECT_EQ(FindFaceInCombo("TDejaVu Serif", items, inexact), 3);
  EXPECT_FALSE(inexact);
  // The right face under the wrong kind letter is still found, but is reported as inexact.
  EXPECT_EQ(FindFaceInCombo("SDejaVu Serif", items, inexact), 3);
  EXPECT_TRUE(inexact);
  EXPECT_EQ(ChooserPixelHeight(100, 0.2), 25);
}

}  // namespace font_lists_test
}  // namespace
}  // namespace kv
