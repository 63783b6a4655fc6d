/*
 * Runs the message file builder on sources held in strings and compares the result byte for byte,
 * or the reported line and reason when the source is refused. The tests cover the layout, the
 * longest permitted texts and each kind of refusal.
 */
#include "platform/text/message_file_gen.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::platform {
namespace {

TEST(MessageFileGen, LinesByNumberInTheOemCodePage) {
  const std::string source =
      "# comment\n"
      "\n"
      "3\tŘádek tři\r\n"
      "1\tJedna\n"
      "12000\tVysoké číslo\n"
      "5\tPozor\t*\n"
      "6\t\n";
  std::string file;
  TMessageSourceError error;
  ASSERT_TRUE(BuildMessageFile(source, file, error)) << error.line << ": " << error.what;
  // 4 number columns, 5 letters and the delimiter make 10, so 70 blanks fill up to column 80.
  const std::string marked = "   5Pozor~" + std::string(70, ' ') + "*";
  ASSERT_EQ(marked.size(), 81u);
  // The literal is broken after \xa0 because the hex escape would otherwise take in the "de" that
  // follows.
  std::string expected = "~\r\n   1Jedna~\r\n\r\n   3\xfc\xa0" "dek t\xfd" "i~\r\n\r\n" + marked + "\r\n   6~\r\n";
  for (int n = 7; n < 12000; ++n) expected += "\r\n";
  expected += "    Vysok\x82 \x9f\xa1slo~\r\n";
  EXPECT_EQ(file, expected);
}

TEST(MessageFileGen, LongestTexts) {
  std::string file;
  TMessageSourceError error;
  // With a marker: 75 characters and the delimiter end in column 80.
  ASSERT_TRUE(BuildMessageFile("1\t" + std::string(75, 'm') + "\t!\n", file, error)) << error.what;
  EXPECT_EQ(file, "~\r\n   1" + std::string(75, 'm') + "~!\r\n");
  // Without one: 255 characters; a "*" or "!" elsewhere than the 77th is harmless.
  const std::string text = std::string(76, 'a') + "b" + std::string(100, '*') + std::string(78, '!');
  // 76 + 1 + 100 + 78 = 255 characters, with the "b" as the 77th.
  ASSERT_TRUE(BuildMessageFile("2\t" + text + "\n", file, error)) << error.what;
  EXPECT_EQ(file, "~\r\n\r\n   2" + text + "~\r\n");
}

TEST(MessageFileGen, RefusesWhatWouldNotReadBack) {
  const struct {
    std::string source;
    int line;
    std::string what;
  } cases[] = {
      {"1\tText\n2\tTenhle € ne\n", 2, "U+20AC is not in the OEM code page"},
      {"1\tbad \xff byte\n", 1, "U+FFFD is not in the OEM code page"},
      {"1\tvlnovka ~ uvnitř\n", 1, "delimiter"},
      {"1\tkontrolní \x01 znak\n", 1, "control character"},
      {"1\t" + std::string(256, 'x') + "\n", 1, "longer than 255"},
      {"1\t" + std::string(76, 'x') + "\t*\n", 1, "end by column 80"},
      {"1\t" + std::string(76, 'x') + "*\n", 1, "would read as an icon marker"},
      {"1\t" + std::string(76, 'x') + "!" + std::string(20, 'y') + "\n", 1, "would read as an icon marker"},
      {"1\tText\t?\n", 1, "marker"},
      {"1\tText\t*\textra\n", 1, "expected <number>"},
      {"1 Text\n", 1, "expected <number>"},
      {"0\tNula\n", 1, "not in 1..32767"},
      {"32768\tMoc\n", 1, "not in 1..32767"},
      {"-5\tZáporné\n", 1, "not in 1..32767"},
      {"#\n7\tA\n7\tB\n", 3, "given twice"},
  };
  for (const auto& c : cases) {
    std::string file = "untouched";
    TMessageSourceError error;
    EXPECT_FALSE(BuildMessageFile(c.source, file, error)) << c.source;
    EXPECT_EQ(error.line, c.line) << c.source;
    EXPECT_NE(error.what.find(c.what), std::string::npos) << c.source << " -> " << error.what;
  }
}

}  // namespace
}  // namespace kv::platform
