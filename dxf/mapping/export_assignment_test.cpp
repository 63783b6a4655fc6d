/*
 * Runs the preparation of the export assignment on a small drawing, with a mapping file, without
 * one, and with a scripted dialog. The first two tests collect the used line types and fonts and
 * then load the tables, in that order because the grid rows come from the used lists;
 * PrepareExportAssignment does both itself. The results are read from the single model kept in the
 * context, and a recording scope catches what goes to the writer. The dialog maker outlives a
 * call, so the last test takes it out again.
 */
#include "dxf/mapping/export_assignment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/veviviz/testing/dejavu_fonts.h"
#include "dxf/mapping/mapping_tables.h"
#include "dxf/mapping/testing/mapping_fixture.h"

namespace kv {
namespace {

using testing::TMappingFixture;
using testing::TRecordingWriterScope;

// Flattens at most count rows, so that a long grid can be checked by its start. The mark after
// each cell keeps empty cells visible: a row of "a" and "" gives "a||" and a line end.
std::string Rows(const std::vector<std::vector<std::string>>& rows, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < rows.size() && i < count; ++i) {
    for (const std::string& cell : rows[i]) text += cell + "|";
    text += "\n";
  }
  return text;
}

// The text with the zero that ends it.
std::string Z(const std::string& text) { return text + '\0'; }

// Each item is closed by a semicolon, so an empty list (nothing) differs from a list with one
// empty item (";").
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + ";";
  return text;
}

// The texts expected below name DejaVu faces and files, so the fonts are restricted before each
// test; when that fails, the fatal assertion keeps the test body from running.
class ExportAssignmentTest : public ::testing::Test, public TMappingFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly()); }

  // Texts in a vector font and in a Windows face, and a line in a loaded line type.
  void Drawing() {
    // The line type has to be loaded before the line that uses it: it becomes number 5, after the
    // four of the program. The numbers 1, 5, 2 and 1 given to AddOnLayer come back in the used
    // list as 1, 5, 2, in the order of first use and without the repeat.
    LoadLineTypes({"CARKA"});
    AddOnLayer(Text("ROMAN", false), 1);
    AddOnLayer(Line(0, 0), 5);
    // The attribute holds a kind letter and then the face, "T" and "DejaVu Sans"; the font grid
    // shows this text under the file of the face, not under ROMAN.
    AddStringAttribute(AddOnLayer(Text("ROMAN", true), 2), "{6788}", "TDejaVu Sans");
    AddOnLayer(Text("ISO", false), 1);
  }
};

TEST_F(ExportAssignmentTest, TheTablesComeFromTheDrawingAndTheMappingFile) {
  Drawing();
  // The entries cover the edge cases. DASHED=X gives no complex line type, so only ZIGZAG reaches
  // the lists and the writer. HIDDEN and BORDER both name CARKA in different case, and the first
  // wins. Colour 300 lies outside 1 to 255, so colour 3 keeps its own number. ISO is not mentioned
  // and keeps its name.
  UseMappingFile("plan.dfg",
                 "[LTYPE_SEG]\r\nZIGZAG=A,.5,-.25\r\nDASHED=X\r\n"
                 "[LINETYPE]\r\nDASHED=X\r\nHIDDEN=carka\r\nBORDER=CARKA\r\n"
                 "[FONT_STYLE]\r\nROMANS.SHX=romans_style\r\ndejavusans.ttf=DV\r\n"
                 "[FONTS]\r\nROMANS.SHX=roman\r\n"
                 "[COLOR]\r\nA_Color_2=5\r\nA_Color_3=300\r\n");
  // The recorder has to stand before the tables are loaded, because loading itself hands the line
  // types and styles to the writer.
  TRecordingWriterScope writer;
  CollectUsedLineTypesAndFonts();
  LoadDxfMappingTables();
  const TExportAssignmentModel& model = ExportAssignmentModel();

  // Each string reaches the writer with its zero, counted by its length.
  EXPECT_EQ(writer.Calls(), (std::vector<std::string>{
                                "AddLinetype " + Z("ZIGZAG") + "|" + Z("A,.5,-.25"),
                                "AddStyleFont " + Z("romans_style") + "|" + Z("ROMANS.SHX"),
                                "AddStyleFont " + Z("DV") + "|" + Z("dejavusans.ttf"),
                            }));
  // The place in this list is the line type's number: 1 is {135}, 2 is {137} and 5 is CARKA, which
  // agrees with the used records checked at the end.
  EXPECT_EQ(Joined(model.programLineTypes), "{135};{137};{136};{138};CARKA;");
  EXPECT_EQ(Joined(model.dfgLineTypes), "ZIGZAG;");
  EXPECT_TRUE(model.dfgLineTypesVisible);
  EXPECT_EQ(Rows(model.lineTypeRows, 10),
            "{135}|{135}|\n"
            "CARKA|HIDDEN|\n"  // the first of two keys with its value
            "{137}|{137}|\n");
  EXPECT_EQ(Joined(model.dfgFonts), "ROMANS.SHX;dejavusans.ttf;");
  EXPECT_EQ(Joined(model.dfgStyles), "romans_style;DV;");
  EXPECT_TRUE(model.dfgFontsVisible);
  EXPECT_TRUE(model.fontPageVisible);
  // The grid shows style names in upper case (romans_style as ROMANS_STYLE), while the writer and
  // the style list above get them as the file spells them.
  EXPECT_EQ(Rows(model.fontRows, 10),
            "ROMAN|ROMANS.SHX|ROMANS_STYLE|\n"
            "DEJAVUSANS.TTF|DEJAVUSANS.TTF|DV|\n"  // a face under its font file
            "ISO|ISO|ISO|\n");
  // Colour n stands in row n - 1. Colours 1 to 15 show message 601 + n, so row 14 is {616}; from
  // 16 on the number itself is the name.
  ASSERT_EQ(model.colourRows.size(), 255u);
  EXPECT_EQ(Rows(model.colourRows, 3), "{602}|1|\n{603}|5|\n{604}|3|\n");
  EXPECT_EQ(Rows({model.colourRows[14], model.colourRows[15], model.colourRows[254]}, 3),
            "{616}|15|\n16|16|\n255|255|\n");
  EXPECT_EQ(model.colourChoices.front(), "1");
  EXPECT_EQ(model.colourChoices.back(), "255");
  std::string faces;
  // Vector fonts are left out of the comparison, so that only the faces of the restricted font set
  // count.
  for (const TExportFaceItem& f : model.faces) {
    if (f.kind != kFaceVectorFont) faces += std::to_string(f.kind) + f.face + ";";
  }
  EXPECT_EQ(faces, "0DejaVu Sans;0DejaVu Sans Mono;0DejaVu Serif;");

  // The used records carry their DXF names and kinds.
  std::vector<std::string> used;
  for (const TDxfLineTypeRecord& r : UsedLineTypeList()) {
    used.push_back(std::to_string(r.lineType) + " " + r.dxfName + " " + std::to_string(r.kind));
  }
  EXPECT_EQ(used, (std::vector<std::string>{"1 {135} 1", "5 HIDDEN 1", "2 {137} 2"}));
}

TEST_F(ExportAssignmentTest, WithoutAMappingFileEveryNameIsItsOwn) {
  Drawing();
  TRecordingWriterScope writer;
  CollectUsedLineTypesAndFonts();
  LoadDxfMappingTables();
  const TExportAssignmentModel& model = ExportAssignmentModel();
  EXPECT_TRUE(writer.Calls().empty());
  EXPECT_FALSE(model.dfgLineTypesVisible);
  EXPECT_FALSE(model.dfgFontsVisible);
  EXPECT_EQ(Rows(model.lineTypeRows, 10), "{135}|{135}|\nCARKA|CARKA|\n{137}|{137}|\n");
  // The style is the font name without its extension: DEJAVUSANS.TTF gives DEJAVUSANS, while ROMAN
  // has none to lose.
  EXPECT_EQ(Rows(model.fontRows, 10), "ROMAN|ROMAN|ROMAN|\nDEJAVUSANS.TTF|DEJAVUSANS.TTF|DEJAVUSANS|\nISO|ISO|ISO|\n");
  EXPECT_EQ(Rows(model.colourRows, 2), "{602}|1|\n{603}|2|\n");
}

// Stands in for the dialog and answers a fixed result. The maker builds a new view at each
// showing, so the count lives in the caller's variable, which must outlive the view. Finding
// headers in the model shows that the grids are headed before the dialog opens.
class TScriptedView final : public TExportAssignmentView {
 public:
  TScriptedView(int result, int& shown) : result_(result), shown_(shown) {}
  int ShowExportAssignment(TExportAssignmentModel& model) override {
    ++shown_;
    EXPECT_FALSE(model.lineTypeHeaders.empty());
    return result_;
  }

 private:
  int result_;
  int& shown_;
};

TEST_F(ExportAssignmentTest, PreparingHeadsTheGridsSplitsTheLayersAndShowsTheDialog) {
  Drawing();
  std::vector<dxfout::TDxfOutLayer> layers(4);
  const std::string longName(80, 'L');
  // The null entry stands for the 80-character name, which is copied without a terminator, so
  // reading a layer name must stop at the field's end.
  const char* names[] = {"Zdi", "abc", "Texty", nullptr};
  const std::int16_t visible[] = {1, 0, 1, 1};
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (names[i]) {
      std::strncpy(layers[i].name, names[i], sizeof layers[i].name);
    } else {
      std::memcpy(layers[i].name, longName.data(), longName.size());  // a full field, no zero
    }
    layers[i].visible = visible[i];
  }

  EXPECT_TRUE(PrepareExportAssignment(true, layers)) << "with no dialog the assignment stands as prepared";
  const TExportAssignmentModel& model = ExportAssignmentModel();
  EXPECT_EQ(Joined(model.lineTypeHeaders), "{6749};{6748};");
  EXPECT_EQ(Joined(model.fontHeaders), "{6751};{6750};DXF Stylename;");
  EXPECT_EQ(Joined(model.colourHeaders), "{6756};{6755};");
  EXPECT_TRUE(model.lineTypePageVisible);
  // The layers come out sorted, not in the order given (Zdi, Texty, then the long name).
  EXPECT_EQ(Joined(model.layersOn), longName + ";Texty;Zdi;");
  EXPECT_EQ(Joined(model.layersOff), "abc;");
  EXPECT_EQ(UsedLineTypeList().size(), 3u);

  int shown = 0;
  // shownAfter is the running total, not the count of one case. In the third case the view would
  // cancel, but show is false, so it is not asked: the total stays 2 and the result is true.
  struct Case {
    bool show;
    int result;
    bool expected;
    int shownAfter;
  } cases[] = {{true, kExportAssignmentOk, true, 1}, {true, kExportAssignmentCancel, false, 2},
               {false, kExportAssignmentCancel, true, 2}};
  for (const Case& c : cases) {
    // Empties the used lists, so that each case collects them anew from the drawing.
    FreeLineTypeTable(kUsedTable);
    FreeFontTable(kUsedTable);
    const int result = c.result;
    InstallExportAssignmentDialog([result, &shown] { return std::make_unique<TScriptedView>(result, shown); });
    EXPECT_EQ(PrepareExportAssignment(c.show, layers), c.expected) << c.result;
    EXPECT_EQ(shown, c.shownAfter);
  }
  // The installed maker refers to the local shown, so it must not stay behind when the test ends.
  InstallExportAssignmentDialog(nullptr);
}

}  // namespace
}  // namespace kv
