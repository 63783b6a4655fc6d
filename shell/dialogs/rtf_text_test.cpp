/*
 * Checks the rich-text reader on small documents with known text, then on input built to exceed
 * each limit: nesting, output length and file size. The file cases write to a temporary folder and
 * go through ReadRtfDescription; the others call RtfToPlainText directly.
 */
#include "shell/dialogs/rtf_text.h"

#include <gtest/gtest.h>
#include <string>

#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

TEST(RtfText, ReadsTheTextAndLeavesOutWhatIsNoText) {
  struct TCase {
    const char* name;
    std::string rtf;
    std::string text;
  };
  // In "binary skipped" the space ends \bin3, the three bytes "{}\" are jumped and "b" is text
  // again. In "unbalanced" the surplus closing braces change nothing.
  const TCase cases[] = {
      {"paragraphs", R"({\rtf1\ansi Prvn\'ed \b tu\b0 n\'fd\par druh\'fd\line t\u345?et\'ed\tab x\par\par})",
       "První tuný\ndruhý\ntřetí\tx"},
      {"tables skipped", R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}{\*\generator W;}Text})",
       "Text"},
      {"marked destinations", R"({\rtf1 a{\*\unknown skrytý {vnořený}}b})", "ab"},
      {"escapes", R"({\rtf1 \{x\}\\ \~y\_z})", "{x}\\ \u00A0y-z"},
      {"unicode skip count", R"({\rtf1\uc2 \u269\'e8\'e8 x{\uc0\u382 }y})", "č xžy"},
      {"lone surrogate", R"({\rtf1 \u-10179?})", "\uFFFD"},
      {"binary skipped", "{\\rtf1 a\\bin3 {}\\b}", "ab"},
      {"binary count past the end", "{\\rtf1 a\\bin999999 xyz", "a"},
      {"unbalanced", R"({\rtf1 a}}}} b{{{ c)", "a b c"},
      {"hex cut at the end", R"({\rtf1 a\'e)", "a"},
      {"not rich text", "Prost\xfd text\r\n\xf8\xe1" "dek\n\n", "Prostý text\nřádek"},
      {"empty", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RtfToPlainText(c.rtf), c.text);
  }
}

TEST(RtfText, StaysWithinItsBounds) {
  // Nesting past the limit: the deep text is left out, and the text after it is read again.
  std::string deep = "{\\rtf1 a";
  for (int i = 0; i < 5000; ++i) deep += "{x";
  for (int i = 0; i < 5000; ++i) deep += "}";
  deep += "b}";
  const std::string text = RtfToPlainText(deep);
  EXPECT_TRUE(text.starts_with("a")) << text.substr(0, 10);
  EXPECT_TRUE(text.ends_with("b"));
  // The outer state and the document's group take two of the 100 levels, so 98 of the "x" are
  // kept; with "a" and "b" that makes 100 bytes.
  EXPECT_LT(text.size(), static_cast<std::size_t>(kRtfDepthLimit) + 2);

  // The output ends at whole characters within its limit.
  std::string many = "{\\rtf1 ";
  for (int i = 0; i < 100; ++i) many += "\\'e1";
  // Each "á" is two bytes: three make 6, and a fourth would make 8.
  EXPECT_EQ(RtfToPlainText(many, 7), "ááá");

  testing::TTempFolder folder{"kv_rtf"};
  folder.Write("big.rtf", "{\\rtf1 " + std::string(kRtfInputLimit + 1000, 'x') + "}");
  std::string read;
  ASSERT_TRUE(ReadRtfDescription(folder.Path("big.rtf"), read));
  // The input is cut before its closing brace, and the output fills its limit exactly because "x"
  // is one byte.
  EXPECT_EQ(read.size(), kRtfOutputLimit);
  EXPECT_FALSE(ReadRtfDescription(folder.Path("none.rtf"), read));
  // The text of the earlier successful read is gone.
  EXPECT_TRUE(read.empty());
}

}  // namespace
}  // namespace kv
