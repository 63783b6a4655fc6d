// Symbol lists: the header and entries as the grid reads them, the entry under a cell, and every
// rewrite (append, removal, resize) written whole over the list, compared with a golden list.
#include "symbols/lists/symbol_list_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/drawing/drawing_header.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/source_dir.h"
#include "platform/testing/temp_folder.h"
#include "symbols/grid/symbol_grid.h"

namespace kv {
namespace {
namespace symbol_list_file_test {

// Stands up a drawing, a temporary folder that serves as the symbol folder, and a list path inside
// it. Tests write a list with Write, place symbol files with Symbol and read the result back with
// Lines.
class SymbolListFileTest : public ::testing::Test {
 protected:
  SymbolListFileTest() {
    // The texts are held by the lambda itself, so they live as long as the hook does; an unknown
    // message number gives an empty string.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : std::string();
    };
    // Names under this folder count as symbols of the symbol folder, which is why an appended
    // folder.Path("DOOR09") is later found in the list as SYM\DOOR09.
    SetConfiguredPath(kPathSlotSymbols, folder.Dir());
    list = folder.Path("DOORS.SEZ");
  }
  // A failed ASSERT here leaves this helper but not the test that called it, so the test runs on
  // with whatever list is there.
  void Write(const std::vector<std::string>& lines) { ASSERT_TRUE(WriteSymbolList(list, lines)); }
  // The parent folders are made first, so a name with a slash works: "DOORS/D1" becomes the
  // one-byte file DOORS/D1.SM6.
  void Symbol(const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(folder.Path(name)).parent_path());
    testing::WriteFileBytes(folder.Path(name + ".SM6"), "x");
  }
  // EXPECT is used because ASSERT needs a void function; when opening fails, the lines are
  // returned as they stand.
  std::vector<std::string> Lines() {
    TSymbolListText text;
    EXPECT_TRUE(OpenSymbolList(list, text));
    return text.lines;
  }
  // The resolved entry comes back in upper case, so the folder it is compared with must be raised
  // too. The cast keeps toupper defined for bytes above 127.
  std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  // Members are built in this order and before the constructor body, so the drawing and the folder
  // exist when the hooks and the path are set.
  testing::TDrawingFixture drawing{1};
  testing::TTempFolder folder{"kv_symlist"};
  std::string list;
};

TEST_F(SymbolListFileTest, TheHeaderSetsTheGridAndEntriesStopAtTheFirstEmptyLine) {
  Symbol("DOORS/D1");
  // Columns 3 and rows 2 follow the signature and an empty line, the template runs up to "*", and
  // two entries come after it. SYM\LATE lies behind an empty line and must not be reached.
  Write({"KAVREL-SEZNAM-SYMBOLU", "", "3", "2", "SPOPIS", "#KUSY", "*", "SYM\\DOORS\\D1|DOORS\\D1A", "SYM\\X", "",
         "SYM\\LATE"});
  TSymbolListText text;
  ASSERT_TRUE(OpenSymbolList(list, text));
  EXPECT_TRUE(IsSymbolListSignature(text.lines[0]));
  EXPECT_FALSE(IsSymbolListSignature("KAVREL"));
  ASSERT_EQ(ReadSymbolListHeader(text), 0);
  EXPECT_EQ(SymbolGlobals().GridColumns(), 3);
  EXPECT_EQ(SymbolGlobals().GridRows(), 2);
  TShortString line, shown, picked;
  // Each successful call moves the position held in text to the next entry, so the order of these
  // calls matters.
  ASSERT_TRUE(ReadListEntry(text, line, shown, picked));
  // The shown part resolves under the symbol folder; the picked one does not exist and stays.
  EXPECT_EQ(shown.Str().rfind(Upper(folder.Dir()), 0), 0u) << shown.Str();
  // DOORS\D1 has 8 characters, hence the tail of 8.
  EXPECT_EQ(shown.Str().substr(shown.len - 8), "DOORS\\D1") << shown.Str();
  EXPECT_EQ(picked.Str(), "DOORS\\D1A");
  // The line is put together again from the resolved shown part and the picked part, not returned
  // as it was written.
  EXPECT_EQ(line.Str(), shown.Str() + "|DOORS\\D1A");
  ASSERT_TRUE(ReadListEntry(text, line, shown, picked));
  EXPECT_EQ(shown.Str(), "SYM\\X");  // no file under the symbol folder: as written
  EXPECT_EQ(picked.Str(), "SYM\\X");
  EXPECT_FALSE(ReadListEntry(text, line, shown, picked));
}

TEST_F(SymbolListFileTest, TheTemplateGivesTheFixedAttributesThenTheListsLines) {
  // The first character of a list line gives the kind: "S" gives 2, "#" gives 0 and "$" gives 1,
  // and the name follows without it. A POPIS from the list is kept beside the fixed one.
  Write(NewSymbolListLines(3, 4, {"SPOPIS", "#KUSY", "$CENA2"}));
  TSymbolListText text;
  ASSERT_TRUE(OpenSymbolList(list, text));
  std::int32_t index = 1, kind = -1;
  TShortString name;
  std::vector<std::pair<std::string, int>> got;
  while (NextTemplateAttribute(index, text, name, kind)) got.emplace_back(name.Str(), kind);
  const std::vector<std::pair<std::string, int>> expected{
      {"SYMVERSION", 0}, {"POPIS", 2}, {"VYROBCE", 2}, {"OZNACENI", 2}, {"CENA", 1}, {"JEDNOTKA", 2},
      {"POPIS", 2},      {"KUSY", 0},  {"CENA2", 1}};
  EXPECT_EQ(got, expected);
  // Counting starts at 1 and nine attributes were given, so the index ends at 10.
  EXPECT_EQ(index, 10);
}

TEST_F(SymbolListFileTest, AppendRemoveAndResizeGiveTheGoldenList) {
  Symbol("DOOR09");
  Write(NewSymbolListLines(3, 2, {"SPOPIS"}));
  std::int32_t index = -1;
  ASSERT_TRUE(AppendToSymbolList(list, false, folder.Path("DOOR09"), index));
  EXPECT_EQ(index, 0);
  // DOOR10 has no symbol file, yet it is appended and takes the next cell.
  ASSERT_TRUE(AppendToSymbolList(list, false, folder.Path("DOOR10"), index));
  EXPECT_EQ(index, 1);
  ASSERT_TRUE(AppendToSymbolList(list, false, "/ELSEWHERE/WIN1", index));
  EXPECT_EQ(index, 2);
  // Overwriting a symbol adds no line and finds its cell.
  ASSERT_TRUE(AppendToSymbolList(list, true, folder.Path("DOOR10"), index));
  EXPECT_EQ(index, 1);

  std::vector<std::string> out;
  std::string removed;
  // The entries fill cells 0 to 2, so cell 5 has nothing to remove.
  EXPECT_EQ(RemoveListEntryLines(Lines(), 5, out, removed), TEntryRemoval::kNoEntry);
  ASSERT_EQ(RemoveListEntryLines(Lines(), 0, out, removed), TEntryRemoval::kRemoved);
  EXPECT_EQ(removed, "SYM\\DOOR09");
  // The removal works on lines in memory alone; the list on disk changes when out is written.
  ASSERT_TRUE(WriteSymbolList(list, out));
  ASSERT_TRUE(ResizeSymbolList(list, 4, 5));

  const std::string golden = testing::ReadFileBytes(testing::SourceDir() + "/symbols/lists/testdata/doors_list.sez");
  EXPECT_EQ(testing::ReadFileBytes(list), golden);
}

TEST_F(SymbolListFileTest, AListWithoutItsStarLineRemovesNothing) {
  Write({"KAVREL-SEZNAM-SYMBOLU", "", "3", "2", "SYM\\A"});
  std::vector<std::string> out;
  std::string removed;
  // A caller must look at the result before writing out, because here it is empty.
  EXPECT_EQ(RemoveListEntryLines(Lines(), 0, out, removed), TEntryRemoval::kNoEndOfTemplate);
  EXPECT_TRUE(out.empty());
  // Appending to it ends the template first, so the new entry is an entry.
  std::int32_t index = -1;
  ASSERT_TRUE(AppendToSymbolList(list, false, "/X/B", index));
  // SYM\A now stands before the star and so counts as a template line. /X/B lies outside the
  // symbol folder and is written as given.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"KAVREL-SEZNAM-SYMBOLU", "", "3", "2", "SYM\\A", "*", "/X/B"}));
}

TEST_F(SymbolListFileTest, TheEntryUnderACellOfTheCurrentList) {
  Symbol("A");
  Write(NewSymbolListLines(3, 2, {}));
  std::int32_t index = 0;
  ASSERT_TRUE(AppendToSymbolList(list, false, folder.Path("A"), index));
  ASSERT_TRUE(AppendToSymbolList(list, false, "/ELSEWHERE/B", index));
  SymbolGlobals().SetListFile(list);
  TShortString shown, picked;
  ASSERT_TRUE(SymbolListEntryAt(1, shown, picked));
  EXPECT_EQ(picked.Str(), "/ELSEWHERE/B");
  // A grid of 3 by 2 has a cell 2, but just two entries were appended, so the cell is empty.
  EXPECT_FALSE(SymbolListEntryAt(2, shown, picked));
  EXPECT_FALSE(SymbolListEntryAt(-1, shown, picked));
  // After the switch to a list that cannot be opened, cell 0 must fail rather than answer from the
  // list before.
  SymbolGlobals().SetListFile("/nowhere/list.sez");
  EXPECT_FALSE(SymbolListEntryAt(0, shown, picked));
}

}  // namespace symbol_list_file_test
}  // namespace
}  // namespace kv
