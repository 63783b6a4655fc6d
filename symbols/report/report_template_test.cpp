// The report template language: layout and repeat sections, field markers, value lines and the
// way numbers and texts land in their fields, over an in-memory row store.
#include "symbols/report/report_template.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/testing/source_dir.h"
#include "platform/testing/temp_folder.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {
namespace {
namespace report_template_test {

// NAME goes in first and AREA second. The order matters, since the golden test reads attributes[1]
// to make a third attribute.
TReportSymbol Symbol(std::string name, std::int16_t inserts, double area = 0) {
  TReportSymbol s;
  s.inserts = inserts;
  s.attributes.push_back({"NAME", TReportValue::String(std::move(name))});
  s.attributes.push_back({"AREA", TReportValue::Real(area)});
  return s;
}

// Parses and generates over a fresh field table and an empty row store, so no value carries over
// between reports. The record width is checked before trimming, because the trimmed lines the
// tests compare would hide a short record.
std::vector<std::string> Report(const std::vector<std::string>& lines, const std::vector<TReportSymbol>& symbols,
                                int* count = nullptr) {
  TReportFieldTable fields;
  TReportMemoryRows rows;
  const int n = GenerateReport(ParseReportTemplate(lines), symbols, fields, rows);
  if (count != nullptr) *count = n;
  std::vector<std::string> out;
  for (int r = 0; r < rows.Count(); ++r) {
    EXPECT_EQ(rows.Read(r).size(), std::size_t{kReportRecordSize});
    out.push_back(TrimReportRecord(rows.Read(r)));
  }
  return out;
}

TEST(ReportTemplateTest, RepeatSectionListsEachSymbolAndTheTotal) {
  int count = 0;
  const auto rows = Report({"Symbols of the drawing", "*", "@NNNNNNN @CCC", "*", "", "Total    @TTT", "-",
                            "N=<NAME>", "C=<#>", "T=[C]"},
                           {Symbol("DOOR", 3), Symbol("WINDOW", 12), Symbol("STAIR", 1)}, &count);
  // One heading, three symbols and one total make five: the star lines and the empty line take no
  // row. T adds up the values of C, 3 + 12 + 1 = 16.
  EXPECT_EQ(count, 5);
  const std::vector<std::string> expected = {"Symbols of the drawing", "DOOR        3", "WINDOW     12",
                                             "STAIR       1", "Total      16"};
  EXPECT_EQ(rows, expected);
}

TEST(ReportTemplateTest, ValuesAreWrittenWithTwoDecimalsHalvesToEven) {
  struct Case {
    TReportValue value;
    const char* text;
  };
  // 0.125 and 0.375 are exact in binary and so true halves: 12.5 hundredths go down to the even
  // 12, 37.5 up to the even 38.
  const Case cases[] = {
      {TReportValue::Real(3.14159), "3.14"},  {TReportValue::Real(0.05), "0.05"},
      {TReportValue::Real(-0.05), "-0.05"},   {TReportValue::Integer(7), "7"},
      {TReportValue::Integer(-12), "-12"},    {TReportValue::Real(0.125), "0.12"},
      {TReportValue::Real(0.375), "0.38"},    {TReportValue::Real(0), "0.00"},
      {TReportValue::Real(1234.5), "1234.50"}, {TReportValue::String("abc"), "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatReportValue(c.value), c.text) << c.text;
}

TEST(ReportTemplateTest, ValueLinesEvaluateLeftToRightOrStopTheirLine) {
  struct Case {
    const char* line;
    bool ok;
    const char* row;  // the row after the line, trailing blanks removed
  };
  // Field A: column 2, width 10.
  const Case cases[] = {
      {"A=1+2*3", true, "           7"},
      {"A=(1+2)*3", true, "           9"},
      {"A=10-2-3", true, "           5"},
      {"A=100/10/5", true, "           2"},
      {"A=7/2", true, "           3"},
      {"A=7.0/2", true, "        3.50"},
      {"A=300*300", true, "    90000.00"},  // past 16 bits: a real, never a wrapped count
      {"A=-30000-30000", false, ""},        // no value before the first "-"
      {"A=0-30000-30000", true, "   -60000.00"},
      {"A=40000", true, "    40000.00"},
      {"A=2*3!+4", true, "           6"},
      {"A=((2+3)*(4-1))/(1+2)", true, "           5"},
      {"A=1/0", false, ""},
      {"A=1.5/0", false, ""},
      {"A=(1+2", false, ""},
      {"A=1+'x'", false, ""},
      {"A=1+?", false, ""},
      {"A=<#>", false, ""},  // no current symbol
      {"A='ab'", true, "  ab"},
      {"A=\\R'ab'", true, "          ab"},
      {"A=\\C'ab'", true, "  ab"},
      {"A=\\L5", true, "  5"},
      {"A='abcdefghijklmnop'", true, "  abcdefghij"},
      {"A=\\R'abcdefghijkl'", true, "abcdefghij"},  // starts left of the field
      {"A=\\R'abcdefghijklmnopqrstuvwxyz'", true, ""},  // its field's part lies before the first column
      {"A=", false, ""},
      {"A=1..2", false, ""},
  };
  // Field A covers columns 2 to 11, so a right-aligned digit stands at column 11 behind eleven
  // blanks. Each case gets its own table, as a field keeps its last value and a failed line would
  // otherwise find the one from the case before.
  for (const auto& c : cases) {
    TReportFieldTable fields;
    fields['A'].column = 2;
    fields['A'].width = 10;
    TReportMemoryRows rows;
    // A line that fails writes nothing, so row 0 is made here to give those cases a blank record
    // to compare with.
    rows.Write(0, ReportRecord({}));
    EXPECT_EQ(EvaluateReportLine(c.line, fields, rows, 0, nullptr), c.ok) << c.line;
    // A right-aligned text starts at 2 + 10 minus its length, and at most its first ten characters
    // are written. Twelve letters start at column 0 and show a to j; twenty-six start at -14, so
    // those ten end at -5 and none shows.
    EXPECT_EQ(TrimReportRecord(rows.Read(0)), c.row) << c.line;
    EXPECT_EQ(rows.Read(0).size(), std::size_t{kReportRecordSize}) << c.line;
  }
}

TEST(ReportTemplateTest, FieldsNeverLeaveTheirRecord) {
  TReportFieldTable fields;
  fields['A'].column = 250;
  fields['A'].width = 10;
  TReportMemoryRows rows;
  // Row 0 plus the offset 3 gives row 3. The field claims columns 250 to 259 but the record ends
  // at 255, which leaves room for six of the ten letters.
  EXPECT_TRUE(EvaluateReportLine("A='abcdefghij'", fields, rows, 3, nullptr));
  ASSERT_EQ(rows.Count(), 4);  // blank rows first
  EXPECT_EQ(rows.Read(3).substr(250), "abcdef");
  EXPECT_EQ(TrimReportRecord(rows.Read(2)), "");

  // A marker past the record's end names no field; the line is cut at the record.
  const auto report = Report({std::string(300, '.') + "@ZZZ", "-", "Z=5"}, {});
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0], std::string(256, '.'));
}

TEST(ReportTemplateTest, AnErrorStopsOnlyItsLineAndLastValuesCarryOn) {
  // Value lines run in the order given, so B already holds 5 when C=B+B is reached and gives 10.
  const auto rows = Report({"@AAA @BBB @CCC @DDD", "-", "A=1/0", "B=5", "C=(B*3", "D=B*2+A", "C=B+B"}, {});
  ASSERT_EQ(rows.size(), 1u);
  // A failed, so D (which needs A) failed too; C's second line took its place.
  EXPECT_EQ(rows[0], "        5   10");
}

TEST(ReportTemplateTest, NestedBracketsTotalsAndAttributes) {
  const std::vector<std::string> lines = {
      "Name      Count  Area   Sum",
      "*",
      "@NNNNNNNN @CCCCC @AAAAA @SSSSSS",
      "*",
      "* a third star line is ignored",
      "Totals    @TTTTT @UUUUU @VVVVVV",
      "Mean area @MMMMMM",
      "-",
      "this line is no value line",
      "N=\\R<NAME>",
      "C=<#>",
      "A=<AREA>",
      "S=((<#>*<AREA>)+(1-1))*(2/2)",
      "T=[C]",
      "U=[A]",
      "V=[S]",
      "M=V/T",
      "X=<NAME>",
  };
  // S comes to 2 * 1.5 = 3, 300 * 0.25 = 75 and 4 * 2.125 = 8.5, so V is 86.5 and M is 86.5 / 306,
  // about 0.28. The areas add up to 3.875, a true half that goes to the even 3.88. X has no
  // marker, so its line shows nothing.
  const auto rows =
      Report(lines, {Symbol("DOOR", 2, 1.5), Symbol("KITCHEN-SINK", 300, 0.25), Symbol("BED", 4, 2.125)});
  const std::vector<std::string> expected = {
      "Name      Count  Area   Sum",
      "     DOOR      2   1.50    3.00",
      // The field's first nine characters, right-aligned by the whole name's length: the start
      // falls before the first column and is cut there.
      "CHEN-S       300   0.25   75.00",
      "      BED      4   2.12    8.50",
      "Totals       306   3.88   86.50",
      "Mean area    0.28",
  };
  EXPECT_EQ(rows, expected);
}

TEST(ReportTemplateTest, TemplateSectionsAndBlankLines) {
  // The "-x" line ends the layout by its first character alone; behind it an empty line and a
  // further "-" are kept as values. The third star opens no new repeat section, so E is written
  // once.
  const auto parsed = ParseReportTemplate({"A", "", "*", "B", "C", "*", "D", "*", "E", "-x", "V=1", "", "-"});
  ASSERT_EQ(parsed.layout.size(), 5u);
  EXPECT_FALSE(parsed.layout[0].repeat);
  EXPECT_TRUE(parsed.layout[1].repeat);
  EXPECT_TRUE(parsed.layout[2].repeat);
  EXPECT_FALSE(parsed.layout[3].repeat);
  EXPECT_FALSE(parsed.layout[4].repeat);
  EXPECT_EQ(parsed.values, (std::vector<std::string>{"V=1", "", "-"}));
}

TEST(ReportTemplateTest, MultiplicationCountsStayRightWhenPast16Bits) {
  // 300 inserts of a symbol counted 300 times over: 90000, where 16 bits would have wrapped.
  const auto rows = Report({"*", "@CCCCCCCCC", "*", "@TTTTTTTTT", "-", "C=<#>*300", "T=[C]"},
                           {Symbol("A", 300), Symbol("B", 1)});
  // The form is chosen per value: 300 * 300 is past 32767 and becomes a real, while 1 * 300 stays
  // an integer in the same field.
  const std::vector<std::string> expected = {"  90000.00", "       300", "  90300.00"};
  EXPECT_EQ(rows, expected);
}

TEST(ReportTemplateTest, GoldenTemplatesGiveGoldenReports) {
  std::vector<TReportSymbol> symbols = {Symbol("DOOR", 3, 0.9), Symbol("WINDOW", 12, 1.25), Symbol("STAIR", 1, 0.875)};
  // The braces copy the value into a temporary before push_back can move the vector's elements, so
  // reading attributes[1] here does not depend on the old storage.
  for (auto& s : symbols) s.attributes.push_back({"WIDTH", s.attributes[1].value});
  for (const char* name : {"example", "nested"}) {
    const std::string folder = testing::SourceDir() + "/symbols/report/testdata/";
    TReportFieldTable fields;
    TReportMemoryRows rows;
    GenerateReport(ParseReportTemplate(SplitTextLines(testing::ReadFileBytes(folder + name + ".sab"))), symbols,
                   fields, rows);
    std::string text;
    for (int r = 0; r < rows.Count(); ++r) text += TrimReportRecord(rows.Read(r)) + "\r\n";
    // With the variable set, the expected file is replaced first and the comparison below reads
    // back the new text, so such a run accepts the current output instead of checking it.
    if (std::getenv("KV_WRITE_GOLDEN") != nullptr) testing::WriteFileBytes(folder + name + ".txt", text);
    EXPECT_EQ(text, testing::ReadFileBytes(folder + name + ".txt")) << name;
  }
}

}  // namespace report_template_test
}  // namespace
}  // namespace kv
