// The symbol report over a drawing: the used symbols of the current list, the report file of its
// own, its pages on the console and its copy into a text file.
#include "symbols/report/symbol_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/drawing/drawing_header.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/symbol_fixture.h"
#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "platform/testing/temp_folder.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {
namespace {
namespace symbol_report_test {

using testing::TSymbolFixture;

// Tests the parts of the report directly, without running the command: collecting the used
// symbols, filling a template, the temporary report file, the console pages and the text copy.
// Symbol puts definitions with attributes and inserts into the drawing, and WriteList writes the
// list that CollectReportedSymbols reads. The symbols found feed GenerateReport, whose rows
// ReportLines turns into text; the paging and copy tests fill such rows by hand. The drawing store
// is checked after each test.
class SymbolReportTest : public ::testing::Test {
 protected:
  SymbolReportTest() {
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : std::string();
    };
    SetConfiguredPath(kPathSlotTemp, folder.Dir());
    list = folder.Path("REPORT.SEZ");
  }
  ~SymbolReportTest() override { EXPECT_EQ(CheckDrawingStore(), kCheckSound); }

  void WriteList(const std::vector<std::string>& entries) {
    std::vector<std::string> lines = NewSymbolListLines(2, 2, {});
    lines.insert(lines.end(), entries.begin(), entries.end());
    ASSERT_TRUE(WriteSymbolList(list, lines));
  }
  // A definition with a string attribute NAME and a real attribute WIDTH, inserted `inserts` times.
  void Symbol(const std::string& name, const std::string& title, float width, int inserts) {
    // AddAttribute moves the head and tail of the attribute chain in the local record, so
    // WriteSymbolDef must follow, or the stored definition would not know its attributes. The
    // record is read after AddMember, so that the copy written back is the current one.
    const TEntityAddress def = TSymbolFixture::Define(name);
    s.AddMember(def, TSymbolFixture::Line(0, 0));
    TSymbolDefRecord record = TSymbolFixture::Def(def);
    TAttributeRecord text;
    InitAttribute(text, kAttrString);
    text.name = TShortString("NAME");
    text.str = TShortString(title);
    ASSERT_TRUE(AddAttribute(text, record.attrHead, record.attrTail));
    TAttributeRecord real;
    InitAttribute(real, kAttrReal);
    real.name = TShortString("WIDTH");
    real.rl = width;
    ASSERT_TRUE(AddAttribute(real, record.attrHead, record.attrTail));
    ASSERT_TRUE(WriteSymbolDef(record));
    for (int n = 0; n < inserts; ++n) s.Place(name);
  }

  TSymbolFixture s;
  testing::TTempFolder folder{"kv_symbol_report"};
  std::string list;
};

TEST_F(SymbolReportTest, UsedSymbolsOfTheListEachOnceInListOrder) {
  Symbol("DOOR", "Door 90", 0.9f, 2);
  Symbol("WINDOW", "Window", 1.25f, 3);
  Symbol("UNUSED", "Unused", 1, 0);
  // MISSING has no definition, UNUSED no inserts, and the second WINDOW is a repeat; what is left
  // keeps the list's order, not the order of definition.
  WriteList({"WINDOW", "MISSING", "UNUSED", "DOOR", "WINDOW"});
  std::vector<TReportSymbol> symbols;
  ASSERT_EQ(CollectReportedSymbols(list, symbols), TReportSymbols::kFound);
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0].inserts, 3);
  EXPECT_EQ(symbols[1].inserts, 2);

  TReportFieldTable fields;
  TReportMemoryRows rows;
  // The @ counts towards a field's width: the name has 9 columns, the count 3, the width 5 and the
  // total 19. T=[C] adds up the count column, 3 + 2 = 5, and the returned 3 counts the total line
  // too.
  const int count = GenerateReport(ParseReportTemplate({"*", "@NNNNNNNN @CC @WWWW", "*", "@TTTTTTTTTTTTTTTTTT", "-",
                                                        "N=<NAME>", "C=<#>", "W=<WIDTH>", "T=[C]"}),
                                   symbols, fields, rows);
  EXPECT_EQ(count, 3);
  const std::vector<std::string> expected = {"Window      3  1.25", "Door 90     2  0.90", std::string(18, ' ') + "5"};
  EXPECT_EQ(ReportLines(rows), expected);
}

TEST_F(SymbolReportTest, AListThatDoesNotOpenOrUsesNothing) {
  Symbol("DOOR", "Door", 1, 0);
  std::vector<TReportSymbol> symbols;
  EXPECT_EQ(CollectReportedSymbols(folder.Path("NONE.SEZ"), symbols), TReportSymbols::kListMissing);
  // One entry is defined but never inserted and the other not defined at all; neither counts as
  // used.
  WriteList({"DOOR", "OTHER"});
  EXPECT_EQ(CollectReportedSymbols(list, symbols), TReportSymbols::kNoneUsed);
  EXPECT_TRUE(symbols.empty());
}

TEST_F(SymbolReportTest, ReportFilesAreUniqueOwnedAndGoneAfterwards) {
  std::string first, second;
  {
    // The inner scope ends the life of both files while their names live on outside, so the test
    // can see that the destructors delete them.
    TReportFile a, b;
    ASSERT_TRUE(a.IsOpen() && b.IsOpen());
    first = a.Name();
    second = b.Name();
    EXPECT_NE(first, second);
    EXPECT_EQ(std::filesystem::path(first).parent_path(), std::filesystem::path(folder.Dir()));
    struct stat info {};
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    // The mask 0077 covers the group and other bits: the file's owner alone has access.
    EXPECT_EQ(info.st_mode & 0077, 0u);

    // Writing record 2 of an empty file also creates records 0 and 1 as blanks, so the size is
    // three whole records.
    ASSERT_TRUE(a.Write(2, "third"));
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.Read(0), ReportRecord({}));
    EXPECT_EQ(a.Read(2), ReportRecord("third"));
    EXPECT_EQ(std::filesystem::file_size(first), 3u * kReportRecordSize);
    EXPECT_EQ(b.Count(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(SymbolReportTest, ThirtyLinesPageInStepsOf22) {
  testing::FakeTextConsole console;
  TReportMemoryRows rows;
  for (int n = 0; n < 30; ++n) rows.Write(n, "line " + std::to_string(n));
  // ShowReportPage takes the index of the last line, 29 here and not the count 30, and corrects
  // first in place; the lambda returns the corrected value.
  const auto page = [&](int first) {
    console.calls.clear();
    ShowReportPage(29, first, rows);
    return first;
  };
  const auto status = [&] {
    for (const auto& call : console.calls)
      if (call.rfind("write 1 25 ", 0) == 0) return call.substr(11, call.find_last_not_of(' ') - 10);
    return std::string("none");
  };
  const std::string more = testing::ShippedMessageTexts().at(1749);
  const std::string above = testing::ShippedMessageTexts().at(1751);
  const std::string both = testing::ShippedMessageTexts().at(1750);

  EXPECT_EQ(page(0), 0);
  // One reset, 22 lines on rows 2 to 23, and the status line on row 25.
  ASSERT_EQ(console.calls.size(), 1u + 22u + 1u);
  EXPECT_EQ(console.calls[0], "reset 2");
  EXPECT_EQ(console.calls[1], "write 1 2 " + ReportRecord("line 0").substr(0, 79));
  EXPECT_EQ(console.calls[22], "write 1 23 " + ReportRecord("line 21").substr(0, 79));
  EXPECT_EQ(status(), more);

  EXPECT_EQ(page(22), 22);
  ASSERT_EQ(console.calls.size(), 1u + 8u + 1u);
  EXPECT_EQ(console.calls[1], "write 1 2 " + ReportRecord("line 22").substr(0, 79));
  EXPECT_EQ(console.calls[8], "write 1 9 " + ReportRecord("line 29").substr(0, 79));
  EXPECT_EQ(status(), above);

  EXPECT_EQ(page(3), 3);
  EXPECT_EQ(status(), both);
  EXPECT_EQ(page(-5), 0);
  // A start past the end is pulled back to 28, which still shows the last two lines, 28 and 29.
  EXPECT_EQ(page(400), 28);

  // A short report: all of it, the status line left alone.
  TReportMemoryRows few;
  // Rows 0 to 3 are blank but count as lines, so five are drawn after the reset.
  few.Write(4, "five");
  int first = 0;
  console.calls.clear();
  ShowReportPage(4, first, few);
  EXPECT_EQ(console.calls.size(), 1u + 5u);
  EXPECT_EQ(status(), "none");
}

TEST_F(SymbolReportTest, CopyWritesTrimmedLinesWithCrLf) {
  TReportMemoryRows rows;
  rows.Write(0, "Symbols   ");
  // Row 1 is skipped on purpose: it must come out as an empty line. Blanks at the end of a line
  // are cut, those at its start kept.
  rows.Write(2, "  DOOR   2");
  const std::string out = folder.Path("REPORT.TXT");
  ASSERT_EQ(CopyReportToFile(out, rows), 0);
  // Binary mode keeps the CR LF pairs as they were written.
  std::ifstream in(out, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "Symbols\r\n\r\n  DOOR   2\r\n");
  EXPECT_NE(CopyReportToFile(folder.Path("NO/SUCH/FOLDER/R.TXT"), rows), 0);
}

}  // namespace symbol_report_test
}  // namespace
}  // namespace kv
