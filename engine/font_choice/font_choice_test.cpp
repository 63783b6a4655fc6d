// The chooser's items from a font list, and finding the item of a font reference: exact, of
// another kind, and missing.
#include "engine/font_choice/font_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {
namespace font_choice_test {

TEST(FontChoice, OffersVectorFontsAndDrawableTrueTypeFontsInListOrder) {
  const std::vector<std::string> fonts = {"SArial", "SRoman", "TArial", "TBroken", "WFixedsys"};
  const auto items = FillFontCombo(fonts, [](std::string_view face) { return face != "Broken"; });
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name, "Arial");
  EXPECT_EQ(items[0].kind, kFontKindVector);
  EXPECT_EQ(items[1].name, "Roman");
  EXPECT_EQ(items[2].name, "Arial");
  EXPECT_EQ(items[2].kind, kFontKindTrueType);
  EXPECT_EQ(std::string() + FontKindLetter(0) + FontKindLetter(1) + FontKindLetter(2) + FontKindLetter(-1), "TWSS");
}

TEST(FontChoice, FindsTheItemOfAReferenceExactlyOrOfAnotherKind) {
  const std::vector<TFontChoiceItem> items = {
      {"arial", kFontKindVector}, {"Roman", kFontKindVector}, {"Arial", kFontKindTrueType}};
  struct Case {
    const char* reference;
    int index;
    bool inexact;
  } cases[] = {
      {"TArial", 2, false},  // the TrueType item, though a vector font of the name comes first
      {"Sarial", 0, false},
      {"TRoman", 1, true},   // only a vector font has the name
      {"TCourier", -1, true},
      {"", -1, true},
  };
  for (const Case& c : cases) {
    bool inexact = !c.inexact;
    EXPECT_EQ(FindFaceInCombo(c.reference, items, inexact), c.index) << c.reference;
    EXPECT_EQ(inexact, c.inexact) << c.reference;
  }
}

}  // namespace font_choice_test
}  // namespace
}  // namespace kv
