// The pen table's conversions: the plot pen file in pen order and always 255 pen lines, the colour
// file from the table and back, form-2 tables through their fractions, and a colour file that is
// only read.
#include "output/pens/pen_table_conversions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "symbols/pens/pen_files.h"
#include "foundation/testing/source_dir.h"
#include "symbols/testing/pen_home.h"

namespace kv {
namespace {
using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Splits at CR LF. A last line without an ending still counts, and a closing CR LF adds no empty
// line, so the sizes checked below are true line counts.
std::vector<std::string> PenTableLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Width and colours are texts so that a row can leave a field empty, which a number could not
// express.
struct TPenRow {
  int pen;
  const char* width;
  const char* red;
  const char* green;
  const char* blue;
};

// A form-1 table of the given pens at path (with extension).
void MakePenTable(const std::string& path, const std::vector<TPenRow>& pens, int form = kPenTableForm) {
  std::vector<platform::dbase::TDbfField> fields;
  BuildPenFieldList(10, form, fields);
  // The writes below go by index and rely on the list being complete. A failed ASSERT ends this
  // helper alone; the calling test goes on.
  ASSERT_EQ(fields.size(), 9u);
  ASSERT_EQ(TDbfTable::Create(path, fields), TDbfResult::kOk);
  // Destroyed when the helper returns, before the test opens the same file for its conversion.
  std::unique_ptr<TDbfTable> t;
  ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  for (const TPenRow& p : pens) {
    std::uint32_t rec = 0;
    ASSERT_EQ(t->Append(rec), TDbfResult::kOk);
    // Indexes follow the order in BuildPenFieldList: 0 is the number, 2 the width, 3 to 5 the
    // colours. The name (1) and the plotter values (6 to 8) stay unwritten.
    ASSERT_EQ(t->WriteField(rec, 0, std::to_string(p.pen)), TDbfResult::kOk);
    ASSERT_EQ(t->WriteField(rec, 2, p.width), TDbfResult::kOk);
    ASSERT_EQ(t->WriteField(rec, 3, p.red), TDbfResult::kOk);
    ASSERT_EQ(t->WriteField(rec, 4, p.green), TDbfResult::kOk);
    ASSERT_EQ(t->WriteField(rec, 5, p.blue), TDbfResult::kOk);
  }
}

class PenTableConversions : public ::testing::Test {
 protected:
  // Field names and the table extension come from these texts, so tables made and read in a test
  // agree on them, and "DBF" matches the file names the tests use. Other numbers answer with
  // themselves, such as M4903 for the progress message. Member home is built before this body
  // runs, so the hook is set after whatever home prepares.
  PenTableConversions() {
    Hooks().messageText = [](int n) {
      switch (n) {
        case 4881: return std::string("PERO");
        case 4882: return std::string("NAZEV");
        case 4883: return std::string("SIRKA");
        case 4884: return std::string("RYCHLOST");
        case 4885: return std::string("PRITLAK");
        case 4886: return std::string("ZRYCHLENI");
        case 4894: return std::string("255 255 255 ");
        case 2889: return std::string("DBF");
        default: return "M" + std::to_string(n);
      }
    };
  }
  testing::TPenHome home;
};

TEST_F(PenTableConversions, PenFileInPenOrderWithFillersAndColourLines) {
  MakePenTable(home.PenPath("T.DBF"), {{5, "1.00", "0", "0", "255"}, {1, "", "", "", ""}, {2, "0.50", "255", "0", "0"},
                                        {300, "0.25", "1", "1", "1"}});
  SetPenOfColour(16, 5);
  ASSERT_TRUE(ConvertPenTableToPenFile(home.PenPath("T.DBF"), "OUT"));
  const std::vector<std::string> lines = PenTableLines(ReadFileBytes(home.PenPath("OUT.pen")));
  // 255 pen lines and then 255 colour lines.
  ASSERT_EQ(lines.size(), 510u);
  EXPECT_EQ(lines[0], "RW0.25;100");
  EXPECT_EQ(lines[1], "RW0.50;-100:clRed");
  EXPECT_EQ(lines[2], "RW1.00;-100:clBlue");
  // Three of the four rows give a line, so the fillers run from index 3 to the last pen line at
  // 254.
  for (int i = 3; i < 255; ++i) EXPECT_EQ(lines[i], "RW0.25;100") << i;
  EXPECT_EQ(lines[255], AssignmentLine(1, PenOfColour(1)));
  // Colour 16 stands at 255 + 16 - 1 = 270 and shows the pen 5 set above.
  EXPECT_EQ(lines[270], "Barva 16  = Nr. [  5]");

  // The table is opened before anything is written, so a missing one leaves no pen file.
  EXPECT_FALSE(ConvertPenTableToPenFile(home.PenPath("NONE.DBF"), "NONE"));
  EXPECT_FALSE(std::filesystem::exists(home.PenPath("NONE.pen")));
}

// Tries one record too few, the exact number and one too many: 254 needs a filler, 255 fits, and
// with 256 the last pen line must be cut. Otherwise the colour lines would move.
TEST_F(PenTableConversions, ColourLinesAlwaysStartAtLine256) {
  for (int usable : {254, 255, 256}) {
    std::vector<TPenRow> pens;
    // Row 256 repeats pen 7, since number 256 itself would be dropped before the cut is reached.
    for (int p = 1; p <= usable; ++p) pens.push_back({p > 255 ? 7 : p, "0.25", "0", "0", "0"});
    const std::string table = home.PenPath("U" + std::to_string(usable) + ".DBF");
    MakePenTable(table, pens);
    ASSERT_TRUE(ConvertPenTableToPenFile(table, "U"));
    const std::vector<std::string> lines = PenTableLines(ReadFileBytes(home.PenPath("U.pen")));
    ASSERT_EQ(lines.size(), 510u) << usable;
    // A pen line such as "RW0.25;100" is ten characters long, so one in this place would give an
    // empty text and fail the check.
    EXPECT_EQ(lines[255].substr(10, 7), "= Nr. [") << usable;
  }
}

TEST_F(PenTableConversions, ColourFileToTableKeepsTheSourceAndCountsPens) {
  struct Case {
    int lines;
    std::uint32_t pens;
  } cases[] = {{256, 255}, {300, 256}, {2, 1}};
  for (const Case& c : cases) {
    std::vector<std::string> rgb;
    // Red repeats the line's index, so the value found in a record tells which line it came from.
    for (int i = 0; i < c.lines; ++i) rgb.push_back(std::to_string(i % 256) + " 0 0 ");
    const std::string name = home.PenPath("SRC" + std::to_string(c.lines));
    const std::string source = testing::TPenHome::Lines(rgb);
    WriteFileBytes(name + ".RGB", source);
    ASSERT_EQ(CreatePenTableFromRgb(name, kPenTableForm), 0);
    EXPECT_EQ(ReadFileBytes(name + ".RGB"), source) << c.lines;
    std::unique_ptr<TDbfTable> t;
    ASSERT_EQ(TDbfTable::Open(name + ".DBF", true, t), TDbfResult::kOk);
    EXPECT_EQ(t->RecordCount(), c.pens) << c.lines;
    std::string text;
    ASSERT_EQ(t->ReadField(1, 3, text), TDbfResult::kOk);
    EXPECT_EQ(text, "0");  // pen 1 from line 1
    if (c.pens > 1) {
      ASSERT_EQ(t->ReadField(2, 0, text), TDbfResult::kOk);
      EXPECT_EQ(text, "2");
      ASSERT_EQ(t->ReadField(2, 3, text), TDbfResult::kOk);
      EXPECT_EQ(text, "2");  // pen 2 from line 3: line 2 is colour 1's and gives nothing
    }
  }
  // The loop above has already made this table, and a second run must refuse to replace it.
  EXPECT_EQ(CreatePenTableFromRgb(home.PenPath("SRC256"), kPenTableForm), -4);
  // An unreadable colour file also answers 0, so the check that no table appeared is what tells
  // the two cases apart.
  EXPECT_EQ(CreatePenTableFromRgb(home.PenPath("MISSING"), kPenTableForm), 0);
  EXPECT_FALSE(std::filesystem::exists(home.PenPath("MISSING.DBF")));
}

TEST_F(PenTableConversions, LineNumbers) {
  struct Case {
    const char* line;
    int form;
    std::vector<float> values;
  } cases[] = {{"12 34 56", 1, {12, 34, 56}},
               {"12 34 5678", 1, {12, 34, 0}},  // a last value of four characters reads 0
               {"0.5 1 ", 2, {0.5f, 1, 0}},
               {"x 1 2", 1, {0, 1, 2}}};
  for (const Case& c : cases) {
    std::string line = c.line;
    std::vector<float> got;
    // The same string goes into each call, so later values come out right when the earlier ones
    // were taken off the front.
    for (std::size_t i = 0; i < c.values.size(); ++i) got.push_back(NextLineNumber(line, c.form));
    EXPECT_EQ(got, c.values) << c.line;
  }
  const TPenRecord form2 = ParsePenRgbLine("1 2 3", 9, kPenTableFractionForm);
  EXPECT_EQ(form2.pen, 9);
  // Form 2 sets the three values to 1, which add up to 3; the defaults would give 4 + 4 + 99 =
  // 107.
  EXPECT_EQ(form2.value7 + form2.value8 + form2.value9, 3);
  EXPECT_FLOAT_EQ(form2.width, 0.25f);
}

// Colour 2 goes to pen 7, whose empty green must read 0, and colour 3 to pen 99, which has no
// record. The other colours stay on pen 1, which lets colour 250 show the switch to its own pen.
TEST_F(PenTableConversions, ColourFileFromTableTakesOwnPensForHighColours) {
  MakePenTable(home.PenPath("C.DBF"), {{1, "0.25", "1", "2", "3"}, {7, "0.25", "10", "", "30"}, {250, "0.25", "9", "8", "7"}});
  for (int c = 1; c <= 255; ++c) SetPenOfColour(c, 1);
  SetPenOfColour(2, 7);
  SetPenOfColour(3, 99);
  // The table holds integers in both rounds, so form may change the substitute line for a missing
  // pen but not the colours read.
  for (int form : {kPenTableForm, kPenTableFractionForm}) {
    ASSERT_TRUE(WriteRgbFromPenTable(home.PenPath("C"), form));
    const std::vector<std::string> lines = PenTableLines(ReadFileBytes(home.PenPath("C.RGB")));
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines[0], "255 255 255 ");
    EXPECT_EQ(lines[1], "0 0 0 ");
    EXPECT_EQ(lines[2], "10 0 30 ");
    EXPECT_EQ(lines[3], form == kPenTableForm ? "255 255 255 " : "0 0 0 ");  // pen 99 is not in the table
    EXPECT_EQ(lines[4], "1 2 3 ");
    EXPECT_EQ(lines[250], "9 8 7 ");  // colour 250 on pen 1 takes pen 250
  }
  EXPECT_FALSE(WriteRgbFromPenTable(home.PenPath("NONE"), kPenTableForm));
}

// Channels are multiples of 51, which are fifths of 255: as fractions they are 0.00, 0.20 and so
// on to 1.00, so two decimals lose nothing. Colour 45 gives 153 51 51, stored as 0.60 0.20 0.20 in
// form 2.
TEST_F(PenTableConversions, ColoursSurviveTableAndPenFileInBothForms) {
  std::vector<std::string> rgb = {"255 255 255 ", "0 0 0 "};
  // Colour 216 comes out as 0 0 0, so the pen line without a colour is tested on the way as well.
  for (int c = 2; c <= 255; ++c) {
    rgb.push_back(std::to_string(c % 6 * 51) + " " + std::to_string((c / 6) % 6 * 51) + " " +
                  std::to_string((c / 36) % 6 * 51) + " ");
  }
  // With colour c on pen c, a mismatch points straight to one record.
  for (int c = 1; c <= 255; ++c) SetPenOfColour(c, static_cast<std::int16_t>(c));
  for (int form : {kPenTableForm, kPenTableFractionForm}) {
    const std::string name = home.PenPath("F" + std::to_string(form));
    WriteFileBytes(name + ".RGB", testing::TPenHome::Lines(rgb));
    ASSERT_EQ(CreatePenTableFromRgb(name, form), 0);
    ASSERT_TRUE(ConvertPenTableToPenFile(name + ".DBF", "F" + std::to_string(form)));
    // WriteTempRgbFile works from the pen file selected here, so the name must be set before the
    // call.
    home.penFile.name = "F" + std::to_string(form) + ".pen";
    std::string temp;
    ASSERT_TRUE(WriteTempRgbFile(temp));
    const std::vector<std::string> back = PenTableLines(ReadFileBytes(temp));
    ASSERT_EQ(back.size(), 256u);
    // Starts at 2 because the line for colour 1 never reaches the table.
    for (int c = 2; c <= 255; ++c) EXPECT_EQ(back[c], rgb[c]) << "form " << form << " colour " << c;
    // And straight back from the table.
    ASSERT_TRUE(WriteRgbFromPenTable(name, form));
    // The direct way has now overwritten the colour file the table was made from, so the
    // comparison goes to the lines kept in memory.
    const std::vector<std::string> direct = PenTableLines(ReadFileBytes(name + ".RGB"));
    for (int c = 2; c <= 255; ++c) EXPECT_EQ(direct[c], rgb[c]) << "form " << form << " colour " << c;
  }
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The pen table and pen file a fresh home gets read as they are meant.
TEST_F(PenTableConversions, TheShippedPenTableAndPenFile) {
  // The table is copied into the home folder, so the conversion works there and not on the source
  // tree.
  const std::string init = testing::SourceDir() + "/data/INIT/";
  std::filesystem::copy_file(init + "PERA.DBF", home.PenPath("PERA.DBF"));
  ASSERT_TRUE(ConvertPenTableToPenFile(home.PenPath("PERA.DBF"), "SHIPPED"));
  const std::vector<std::string> lines = PenTableLines(ReadFileBytes(home.PenPath("SHIPPED.pen")));
  ASSERT_EQ(lines.size(), 510u);
  EXPECT_EQ(lines[0], "RW0.13;100");
  EXPECT_EQ(lines[1], "RW0.18;-100:clRed");
  // A colour without a name comes out in hexadecimal, unlike clRed above.
  EXPECT_EQ(lines[6], "RW1.00;-100:$000078FA");

  std::vector<std::string> list;
  ASSERT_TRUE(LoadPenFile(init + "STANDARD.PEN", list));
  // These checks read what LoadPenFile has put into PenDefinitions(), so the load must succeed
  // first.
  EXPECT_EQ(PenDefinitions()[1].Width, "0.13");
  EXPECT_EQ(PenDefinitions()[2].Colour, "clRed");
  EXPECT_EQ(PenDefinitions()[16].HasColour, false);
  EXPECT_EQ(AssignmentPen(list[14]), 15);
  EXPECT_EQ(AssignmentPen(list[15]), 1);
}

}  // namespace
}  // namespace kv
