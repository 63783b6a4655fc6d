// Text links: the delimited strings they rest on, the header column match, table lookups through
// the catalogue's port and lines of delimited text files.
#include "annotation/text_links/text_links.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "annotation/ports/catalogue.h"
#include "database/records/attributes.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace text_links_test {

// Passing 0 lets a string name its own delimiter by its last character: "a|b|c|" is split at the
// bars, while "ab" is split at its b and so has one field, a.
TEST(DelimitedStrings, CountGetAndAppend) {
  struct Count {
    const char* str;
    char delimiter;
    int n;
  };
  // A closing delimiter opens no further field, so "a;b" and "a;b;" both count 2; ";;" counts 2 as
  // well, both of them empty.
  for (const Count& c : std::vector<Count>{{"", ';', 0}, {"x", ';', 1}, {"a;b;", 0, 2}, {"a;b", ';', 2},
                                           {"a|b|c|", 0, 3}, {";;", 0, 2}, {"ab", 0, 1}}) {
    EXPECT_EQ(CountDelimitedFields(c.str, c.delimiter), c.n) << c.str;
  }
  EXPECT_EQ(GetDelimitedField("a;b;", 0, 1), "a");
  EXPECT_EQ(GetDelimitedField("a;b;", 0, 2), "b");
  EXPECT_EQ(GetDelimitedField("a;b;", 0, 3), "");
  EXPECT_EQ(GetDelimitedField("a;b", ';', 3), "");
  EXPECT_EQ(GetDelimitedField("abc;d", ';', 0), "abc");
  EXPECT_EQ(GetDelimitedField("abcdef;d", ';', 1, 3), "abc");
  EXPECT_EQ(GetDelimitedField("", ';', 1), "");

  // The limit covers what out already holds: two characters are there, so three of "cdef" fit and
  // no room is left for the delimiter.
  std::string out = "ab";
  AppendDelimitedField(out, 5, ';', "cdef");
  EXPECT_EQ(out, "abcde");
  out = "ab";
  AppendDelimitedField(out, 5, ';', "c");
  EXPECT_EQ(out, "abc;");
}

// Wanted names may be longer than the header's, which is how "namesake" finds NAME; the empty name
// is shorter than ID and finds nothing.
TEST(DelimitedStrings, HeaderColumnsMatchTheBeginningOfTheName) {
  EXPECT_EQ(FindHeaderColumn("ID;NAME;", 0, "namesake"), 2);
  EXPECT_EQ(FindHeaderColumn("ID;NAME;", 0, "Name"), 2);
  // A header field longer than the name asked for is no match.
  EXPECT_EQ(FindHeaderColumn("ID;NAME;", 0, "NAM"), 0);
  EXPECT_EQ(FindHeaderColumn("ID;NAME;", 0, "X"), 0);
  EXPECT_EQ(FindHeaderColumn("", 0, "X"), 0);
  EXPECT_EQ(FindHeaderColumn("ID;", 0, ""), 0);
}

// Answers lookups from rows by key value alone and notes each call as table|key field|key
// value|field. The tests hand it to nobody: constructing it is enough for the lookups to reach it.
class FakeTable final : public testing::TPortFake<TTableLookupPort> {
 public:
  int ReadTableField(std::string_view table, std::string_view keyField, std::int32_t, std::string_view keyValue,
                     std::string_view field, std::string& value) override {
    calls.push_back(std::string(table) + "|" + std::string(keyField) + "|" + std::string(keyValue) + "|" +
                    std::string(field));
    auto found = rows.find(std::string(keyValue));
    // A missing key answers 4 and leaves value alone; the tests look for that same status in what
    // ResolveTextLink returns.
    if (found == rows.end()) return 4;
    value = found->second;
    return 0;
  }
  std::map<std::string, std::string> rows;
  std::vector<std::string> calls;
};

class TextLinks : public ::testing::Test {
 protected:
  TextLinks() {
    // The file extension is a message text, so without this hook a base name would not lead to the
    // .TXT files that Base writes.
    Hooks().messageText = [](int n) -> std::string { return n == kTextLinkExtensionMessage ? ".TXT" : ""; };
    paths.slots[18] = "/db/";
  }
  ~TextLinks() override { Hooks().messageText = nullptr; }
  std::string Base(const std::string& name, const std::string& content) {
    testing::WriteFileBytes(folder.Path(name + ".TXT"), content);
    return folder.Path(name);
  }
  testing::TTempFolder folder;
  testing::FakePaths paths;
};

TEST_F(TextLinks, ATableLinkLooksUpEveryKeyValue) {
  FakeTable table;
  table.rows = {{"K1", "one"}, {"K2", "two"}};
  TAttributeRecord link;
  InitAttribute(link, kAttrDatabaseLink);
  link.db_name = TShortString("STENY");
  link.db_type = kTextLinkTable;
  link.art_name = TShortString("SIRKA");
  TTextLinkQuery q;
  InitTextLinkQuery(q);
  EXPECT_EQ(q.Delimiter, 7);
  SetTextLinkSourceFromAttribute(q, link);
  SetTextLinkFieldFromAttribute(q, link);
  SetTextLinkKeyDelimited(q, "K1;MISSING;K2;");
  EXPECT_EQ(PrepareTextLink(q), 0);
  std::string out;
  // The failed middle lookup leaves an empty field, which keeps the values in step with the keys,
  // and the answer is 0 because the last key was found.
  EXPECT_EQ(ResolveTextLink(q, 255, out), 0);
  EXPECT_EQ(out, "one;;two;");
  EXPECT_EQ(table.calls.front(), "/db/STENY||K1|SIRKA");
  EXPECT_EQ(GetDelimitedField(out, 0, 1), "one");

  SetTextLinkKeyDelimited(q, "K1;MISSING;");
  EXPECT_EQ(ResolveTextLink(q, 255, out), 4);
  EXPECT_EQ(out, "one;;");
}

// The setter drops each of these names, so resolving must empty the old text and never reach the
// table.
TEST_F(TextLinks, ANameFromTheDrawingThatIsNoPlainFileNameResolvesToNothing) {
  FakeTable table;
  table.rows = {{"K1", "one"}};
  for (const char* name : {"../x", "a/b", "a\\b", ""}) {
    TAttributeRecord link;
    InitAttribute(link, kAttrDatabaseLink);
    link.db_name = TShortString(name);
    link.db_type = kTextLinkTable;
    TTextLinkQuery q;
    InitTextLinkQuery(q);
    SetTextLinkSourceFromAttribute(q, link);
    SetTextLinkKey(q, "K1");
    std::string out = "old";
    EXPECT_EQ(ResolveTextLink(q, 255, out), kTextLinkNothing) << name;
    EXPECT_EQ(out, "");
  }
  EXPECT_TRUE(table.calls.empty());
}

TEST_F(TextLinks, ATextFileLinkReadsTheLineAskedForByItsHeader) {
  // The header ends with its own delimiter, a bar, while the data lines are split at the query's
  // semicolon.
  const std::string base = Base("PARCELS", "ID|NAME|AREA|\r\n1;North;120\r\n2;South;80\r\n");
  TTextLinkQuery q;
  InitTextLinkQuery(q);
  SetTextLinkSource(q, base, kTextLinkTextFile);
  SetTextLinkKeyDelimited(q, "areas;nameless;id;");
  q.Delimiter = ';';
  ASSERT_EQ(PrepareTextLink(q), 0);
  EXPECT_EQ(q.ColumnCount, 3);
  EXPECT_EQ(q.Columns[0], 3);
  EXPECT_EQ(q.Columns[1], 2);
  EXPECT_EQ(q.Columns[2], 1);
  q.LineNumber = 3;
  std::string out;
  EXPECT_EQ(ResolveTextLink(q, 255, out), 0);
  EXPECT_EQ(out, "80;South;2;");
  EXPECT_EQ(ResolveTextLink(q, 4, out), 0);
  EXPECT_EQ(out, "80;S");

  // A field name on a text-file link, or a record number with a line past the first, is nothing.
  q.FieldName = "NAME";
  EXPECT_EQ(ResolveTextLink(q, 255, out), kTextLinkNothing);
  q.FieldName.clear();
  q.RecordNumber = 2;
  EXPECT_EQ(ResolveTextLink(q, 255, out), kTextLinkNothing);

  TTextLinkQuery missing;
  InitTextLinkQuery(missing);
  SetTextLinkSource(missing, folder.Path("NONE"), kTextLinkTextFile);
  SetTextLinkKey(missing, "ID");
  EXPECT_NE(PrepareTextLink(missing), 0);
}

TEST_F(TextLinks, AKeyOfMoreThanAHundredNamesUsesAHundredColumns) {
  std::string header, key;
  // One name more than the column map holds; the last one is dropped and preparing still succeeds.
  for (int i = 1; i <= 101; ++i) key += "C" + std::to_string(i) + ";";
  const std::string base = Base("WIDE", "C1;\r\n");
  TTextLinkQuery q;
  InitTextLinkQuery(q);
  SetTextLinkSource(q, base, kTextLinkTextFile);
  SetTextLinkKeyDelimited(q, key);
  ASSERT_EQ(PrepareTextLink(q), 0);
  EXPECT_EQ(q.ColumnCount, 100);
  // "C1" heads every name beginning with it.
  EXPECT_EQ(q.Columns[0], 1);
  EXPECT_EQ(q.Columns[9], 1);
  // C2 has no header field: its column is 0, yet it keeps its place in the count.
  EXPECT_EQ(q.Columns[1], 0);
}

}  // namespace text_links_test
}  // namespace kv
