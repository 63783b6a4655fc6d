// The shared reader and writer of the named-set files: names up to the first "," in upper case,
// entries that a cut entry or a description beginning with "*" cannot confuse, replacing sorts,
// numbers without the user's locale, and a rewrite that fails at any step leaving the old file.
#include "annotation/styles/named_sets.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/core/context.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// Compares the two readings of an entry line. The name used for lookup is upper-cased and may
// exceed eight characters, while the listed one has exactly eight, with case and comma kept.
TEST(NamedSets, NamesAreReadUpToTheFirstCommaInUpperCase) {
  struct TCase {
    const char* line;
    const char* name;
    const char* listed;
  } cases[] = {
      {"*ABC,xyz", "ABC", "ABC,xyz "},
      {"*abc", "ABC", "abc     "},
      {"*", "", "        "},
      {"*LONGNAME12", "LONGNAME12", "LONGNAME"},
      {"*,x", "", ",x      "},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(NamedEntryName(c.line), c.name) << c.line;
    EXPECT_EQ(ListedEntryName(c.line), c.listed) << c.line;
  }
  EXPECT_EQ(ChosenEntryName("ABC,xyz "), "ABC");
  EXPECT_EQ(ChosenEntryName("AB      "), "AB");
  EXPECT_FALSE(IsNamedEntryLine("A*"));
}

TEST(NamedSets, EntriesEndAtTheirLengthOrAtTheNextNameLine) {
  // With four lines to an entry, "*described" at index 2 is the second line of A and stays inside
  // it. "*C" at index 7 is the third line from "*B" and cuts B to two. The junk and the tail
  // belong to no entry.
  const std::vector<std::string> lines = {"junk", "*A", "*described", "1", "2", "*B", "x", "*C", "1", "2", "3", "4", "tail"};
  const std::vector<TNamedEntry> entries = ScanNamedEntries(lines, 4);
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_EQ(entries[0].first, 1U);  // a second line beginning with "*" is a description
  EXPECT_EQ(entries[0].count, 4U);
  EXPECT_EQ(entries[1].first, 5U);  // cut short by the next entry
  EXPECT_EQ(entries[1].count, 2U);
  EXPECT_EQ(entries[2].first, 7U);
  EXPECT_EQ(entries[2].count, 4U);
  EXPECT_EQ(FindNamedEntry(lines, entries, "b"), 1);
  EXPECT_EQ(FindNamedEntry(lines, entries, "D"), -1);
}

TEST(NamedSets, AnEntryStoredLastReplacesTheOneOfItsNameAndTheTableStaysSorted) {
  // "*B" and "*b" share the key B, and the stable sort leaves the later one behind the older, so
  // "new b" survives.
  std::vector<std::vector<std::string>> table = {{"*B", "old b"}, {"*D", "d"}, {"*A", "a"}, {"*b", "new b"}};
  SortNamedEntries(table);
  ASSERT_EQ(table.size(), 3U);
  EXPECT_EQ(table[0][1], "a");
  EXPECT_EQ(table[1][1], "new b");
  EXPECT_EQ(table[2][1], "d");
}

TEST(NamedSets, NumbersIgnoreTheUsersLocale) {
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  const std::string saved = before ? before : "C";
  // German is tried only when the Czech locale is not installed. Both write a decimal comma, which
  // would show up in any conversion that followed the locale.
  const bool czech = std::setlocale(LC_NUMERIC, "cs_CZ.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(FormatFileReal(2.5f), "2.5");
  EXPECT_EQ(FormatFileReal(1.0f / 3, 6), "0.333333");
  float v = 0;
  EXPECT_TRUE(ParseFileReal(" 2.5 ", v));
  EXPECT_EQ(v, 2.5f);
  EXPECT_FALSE(ParseFileReal("2,5", v));
  EXPECT_FALSE(ParseFileReal("nan", v));
  // Fits a double but exceeds the largest float, about 3.4e38.
  EXPECT_FALSE(ParseFileReal("1e39", v));
  EXPECT_FALSE(ParseFileReal("", v));
  std::int32_t n = 0;
  EXPECT_TRUE(ParseFileInteger("+7", n));
  EXPECT_EQ(n, 7);
  EXPECT_FALSE(ParseFileInteger("7.5", n));
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, saved.c_str());
  (void)czech;  // without another locale installed the C locale is all there is to check
}

TEST(NamedSets, ARewriteThatFailsAtAnyStepLeavesTheFileAsItWas) {
  testing::TTempFolder folder("namedsets");
  const std::string name = folder.Path("SETS.TXT");
  const std::string old = "*OLD\r\n1\r\n";
  for (const TNamedSetFault step :
       {TNamedSetFault::kCreate, TNamedSetFault::kWrite, TNamedSetFault::kFlush, TNamedSetFault::kRename}) {
    // Each round starts from the old content again, so a failure in one step does not carry over
    // into the next.
    testing::WriteFileBytes(name, old);
    NamedSetFault() = step;
    EXPECT_NE(ReplaceNamedSetFile(name, {"*NEW", "2"}), 0) << static_cast<int>(step);
    // Reset at once, because the chosen step would go on failing in the later rewrites.
    NamedSetFault() = TNamedSetFault::kNone;
    EXPECT_EQ(testing::ReadFileBytes(name), old) << static_cast<int>(step);
    int files = 0;
    // Counts everything in the folder. One entry means that the target alone is left; the create
    // fault strikes before a temporary file exists, the other three after.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Dir())) ++files;
    EXPECT_EQ(files, 1) << "no scratch file is left behind";
  }
  EXPECT_EQ(ReplaceNamedSetFile(name, {"*NEW", "2"}), 0);
  EXPECT_EQ(testing::ReadFileBytes(name), "*NEW\r\n2\r\n");
  std::vector<std::string> lines;
  EXPECT_EQ(ReadNamedSetFile(folder.Path("none.txt"), lines), kNamedSetFileMissing);
  EXPECT_EQ(CreateNamedSetFile(folder.Path("new.txt")), 0);
  EXPECT_EQ(testing::ReadFileBytes(folder.Path("new.txt")), "");
  EXPECT_EQ(ReadNamedSetFile(name, lines), 0);
  // The final CR LF does not produce a third, empty line.
  EXPECT_EQ(lines, (std::vector<std::string>{"*NEW", "2"}));
  EXPECT_EQ(CreateNamedSetFile(name), 0);
  EXPECT_EQ(testing::ReadFileBytes(name), "*NEW\r\n2\r\n") << "an existing file is kept";
}

}  // namespace
}  // namespace kv
