#include "annotation/fonts/char_mapping.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/testing/fresh_context.h"
#include "foundation/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::FreshContext;

TEST(OemToUnicode, CodePageAndFixedSymbols) {
  FreshContext fresh;
  const TOemToUnicodeTable table = DefaultOemToUnicodeTable();
  const std::pair<int, char16_t> entries[] = {
      {'A', u'A'},         {0, 0},              {216, u'\u011B'} /* ě of CP852 */,
      {201, u'\u00B9'},    {209, u'9'},         {210, u'\u00BA'},
      {128, u'\u00B1'},    {130, u'\u00F8'},    {236, u'\u221E'},
      {240, u'\u20AC'},    {127, u'\u00B0'},
  };
  for (const auto& [code, unicode] : entries) EXPECT_EQ(table[code], unicode) << code;
  // A raised digit converted alone, outside a run, is the table's plain digit.
  EXPECT_EQ(OemToWide("\xCD"), u"5");
  EXPECT_EQ(OemToWide("a\xD8\x80"), u"a\u011B\u00B1");
}

// The conversion file's section over the defaults: a value is the two bytes low byte first,
// padded in front to four digits; an empty or missing key is filled with the current entry; a
// value that is no hexadecimal number is refused and left as written.
TEST(OemToUnicode, ConversionFileSection) {
  FreshContext fresh;
  testing::TTempFolder folder("kv_chrmap");
  const std::string name = folder.Path("Kvkey_conv.cfg");
  testing::WriteFileBytes(name,
                          "[VK]\r\nKey_x70=315\r\n"
                          "[CHR_TO_UNICODE]\r\nChr_065=4100\r\nChr_066=\r\nChr_067=41\r\nChr_068=e9\r\n"
                          "Chr_069=aC20\r\nChr_070=G100\r\nChr_071=12345\r\nChr_072=0x41\r\nChr_073= 4A00 \r\n"
                          "Chr_074=-1\r\n");
  ASSERT_TRUE(BuildOemToUnicodeTable(name));
  const TOemToUnicodeTable& t = OemToUnicodeTable();
  const std::pair<int, char16_t> entries[] = {
      {65, u'A'},      {66, u'B'},      {67, u'\u4100'}, {68, u'\uE900'}, {69, u'\u20AC'},
      {70, u'F'},      {71, u'G'},      {72, u'H'},      {73, u'J'},      {74, u'J'},
  };
  for (const auto& [code, unicode] : entries) EXPECT_EQ(t[code], unicode) << code;

  const std::string written = testing::ReadFileBytes(name);
  for (const char* line : {"[VK]\r\nKey_x70=315\r\n", "Chr_066=4200\r\n", "Chr_070=G100\r\n", "Chr_071=12345\r\n",
                           "Chr_000=0000\r\n", "Chr_128=B100\r\n", "Chr_240=AC20\r\n", "Chr_255=A000\r\n"}) {
    EXPECT_NE(written.find(line), std::string::npos) << line;
  }
  // Loading again reads the same table and leaves the file as it is.
  const TOemToUnicodeTable first = t;
  ASSERT_TRUE(BuildOemToUnicodeTable(name));
  EXPECT_EQ(OemToUnicodeTable(), first);
  EXPECT_EQ(testing::ReadFileBytes(name), written);

  // Released, the defaults stand; a missing file is not made.
  ReleaseOemToUnicodeTable();
  EXPECT_EQ(OemToUnicodeTable()[67], u'C');
  ASSERT_TRUE(BuildOemToUnicodeTable(folder.Path("none.cfg")));
  EXPECT_TRUE(testing::ReadFileBytes(folder.Path("none.cfg")).empty());
}

// The section merged in one pass reads and writes what a read and a write of each key in turn
// would: the first key of a name in any case, the first section of the name, the file's line ends.
TEST(OemToUnicode, MergeMatchesKeyByKeyReadsAndWrites) {
  const std::string cases[] = {
      "",
      "[VK]\r\nKey_x70=315",
      "[VK]\nKey_x70=315\n[chr_to_unicode]\nchr_065=4100\nCHR_065=4200\nChr_066=\n; Chr_067=4300\n"
      "[CHR_TO_UNICODE]\nChr_067=4400\n",
      "[CHR_TO_UNICODE]\r\n  Chr_068 =  e9 \r\nChr_069=G1\r\n[VK]\r\nKey_x70=315\r\nChr_070=4100",
  };
  for (const std::string& bytes : cases) {
    platform::TIniFile merged = platform::TIniFile::FromBytes(bytes);
    platform::TIniFile keyByKey = platform::TIniFile::FromBytes(bytes);
    TOemToUnicodeTable mergedTable = DefaultOemToUnicodeTable();
    TOemToUnicodeTable keyByKeyTable = DefaultOemToUnicodeTable();
    MergeCharToUnicodeSection(mergedTable, merged);
    // Key by key, as before: what a read finds is collected into a file of those keys alone (the
    // merge parses it into the table), what it misses is written at once with the default entry.
    std::string text, found = "[" + std::string(kCharToUnicodeSection) + "]\n";
    for (int code = 0; code < 256; ++code) {
      const std::string key = CharToUnicodeKeyName(code);
      if (keyByKey.ReadValue(kCharToUnicodeSection, key, text) && !text.empty()) {
        found += key + "=" + text + "\n";
      } else {
        const char16_t entry = keyByKeyTable[static_cast<std::size_t>(code)];
        char value[8];
        std::snprintf(value, sizeof value, "%02X%02X", entry & 0xFF, entry >> 8);
        keyByKey.WriteString(kCharToUnicodeSection, key, value);
      }
    }
    platform::TIniFile foundKeys = platform::TIniFile::FromBytes(found);
    MergeCharToUnicodeSection(keyByKeyTable, foundKeys);
    EXPECT_EQ(merged.Bytes(), keyByKey.Bytes()) << bytes;
    EXPECT_EQ(mergedTable, keyByKeyTable) << bytes;
  }
}

// The shipped file gives the Czech letters back that the fixed symbols hide, and leaves the
// symbols of 128 and of the raised digits.
TEST(OemToUnicode, ShippedFileRestoresCzechLetters) {
  FreshContext fresh;
  testing::TTempFolder folder("kv_chrmap");
  const std::string name = folder.Path("Kvkey_conv.cfg");
  testing::WriteFileBytes(name, testing::ReadFileBytes(testing::SourceDir() + "/data/Kvkey_conv.cfg"));
  ASSERT_TRUE(BuildOemToUnicodeTable(name));
  EXPECT_EQ(OemToWide("\x82\x85\xDE\xE0\xEC"), u"éůŮÓý");
  EXPECT_EQ(OemToWide("\x80\xC9\xD2"), u"±¹º");
}

TEST(RaisedDigits, RunsAndHeights) {
  struct TCase {
    const char* text;
    int from, position, count;
  };
  const TCase cases[] = {{"", 1, 0, 0},          {"ab", 1, 0, 0},          {"a\xC9\xCA" "b\xD2", 1, 2, 2},
                         {"a\xC9\xCA" "b\xD2", 3, 3, 1}, {"a\xC9\xCA" "b\xD2", 4, 5, 1}, {"\xD3\xC8", -5, 0, 0},
                         {"\xC9", 9, 0, 0}};
  for (const TCase& c : cases) {
    int count = -1;
    EXPECT_EQ(FindRaisedDigitRun(c.text, c.from, count), c.position) << c.text << " " << c.from;
    EXPECT_EQ(count, c.count) << c.text << " " << c.from;
  }
  const std::vector<TTextRun> runs = SplitRaisedDigitRuns("A\xC9\xCA mm\xD2");
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, "A");
  EXPECT_FALSE(runs[0].raised);
  EXPECT_EQ(runs[1].text, "12");
  EXPECT_TRUE(runs[1].raised);
  EXPECT_EQ(runs[2].text, " mm");
  EXPECT_EQ(runs[3].text, "0");
  EXPECT_TRUE(SplitRaisedDigitRuns("").empty());

  EXPECT_EQ(ReducedFontHeight(1250), 875);
  EXPECT_EQ(ReducedFontHeight(5), 4);  // 3.5, halves to even
  // Beyond 16 bits it does not wrap.
  EXPECT_EQ(ReducedFontHeight(100000), 70000);
}

}  // namespace
}  // namespace kv
