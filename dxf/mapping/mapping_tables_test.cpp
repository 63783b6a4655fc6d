/*
 * Pins down what the mapping tables promise: the choice of a substitute font, the lookups in the
 * export lists, the kind given to a DXF line-type name, and what a drawing adds to the used lists.
 * The first tests need no drawing: they pass in their items or fill the export lists by hand. The
 * later ones build entities, symbols and loaded line types through the fixture, run the collection
 * and compare the lists in order, so a changed walk order fails here too.
 */
#include "dxf/mapping/mapping_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxf/mapping/export_assignment.h"
#include "dxf/mapping/testing/mapping_fixture.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using testing::TMappingFixture;

// "Courier Bold" squeezes to COURIERBOLD. COUR matches four characters and ends with k at 5; COURB
// also takes the B of BOLD and ends at 6. The scan runs from the last item down and replaces the
// best only for a larger k, so index 2 keeps its place against index 1.
TEST(MappingTables, BestFontMatch) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    // An index into items. An empty name gives -1 because only an equally empty item could match
    // it.
    int expected;
  } cases[] = {
      {"Arial Narrow", {"ARIAL", "ARIALNARROW"}, 1},       // equal once blanks are gone
      {"Times New Roman Bold", {"TIMESNEWROMAN", "TIMES"}, 0},  // the longest in-order match
      {"Times", {"TIMES", "TIMES"}, 1},                     // an equal item, found from the end
      {"Courier Bold", {"COUR", "COURB", "COURB"}, 2},      // of equal lengths the last
      {"Wingdings", {"ARIAL", "TIMES"}, -1},
      {"Symbol", {"_SYMBOL"}, 0},                           // a leading "_" counts as matched
      {"Symbol", {}, -1},
      {"", {"ARIAL"}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindBestFontMatch(c.name, c.items), c.expected) << c.name;
}

TEST(MappingTables, ExportLookups) {
  testing::FreshContext context;
  // Line type 3 stands twice on purpose: the lookup stops at the first record, so LATER must not
  // come back.
  ExportLineTypeList() = {{3, 3, "DOTDASH"}, {5, 0, "ZIGZAG"}, {3, 1, "LATER"}};
  struct Case {
    int lineType;
    const char* name;
    std::int16_t kind;
  } cases[] = {{3, "DOTDASH", 3}, {-3, "DOTDASH", 3}, {5, "ZIGZAG", 0}, {-5, "ZIGZAG", 0}, {9, "CONTINUOUS", 1}};
  for (const Case& c : cases) {
    // Both outputs start with values that no case expects, so a lookup that leaves one unset is
    // noticed.
    std::string name = "x";
    std::int16_t kind = -1;
    LookupExportLineType(c.lineType, name, kind);
    EXPECT_EQ(name, c.name) << c.lineType;
    EXPECT_EQ(kind, c.kind) << c.lineType;
  }

  // The fields are DXF font, style, kind and program font. The match is made on the last and the
  // style is returned, so "arial" gives ARIAL and not ARIAL.TTF.
  ExportFontList() = {{"ARIAL.TTF", "ARIAL", 2, "Arial"}, {"ROMANS.SHX", "ROMANS", 1, "ROMAN"}};
  for (const auto& [font, expected] : std::vector<std::pair<std::string, std::string>>{
           {"arial", "ARIAL"}, {"Roman", "ROMANS"}, {"Isocp", "Isocp"}}) {
    std::string name;
    LookupExportFont(font, name);
    EXPECT_EQ(name, expected) << font;
  }

  FreeLineTypeTable(kExportTable);
  FreeFontTable(kExportTable);
  EXPECT_TRUE(ExportLineTypeList().empty());
  EXPECT_TRUE(ExportFontList().empty());
}

// The fixture supplies the drawing and its helpers but is mixed in beside the gtest base that
// TEST_F needs.
class MappingTablesTest : public ::testing::Test, public TMappingFixture {};

TEST_F(MappingTablesTest, LineTypeKindsOfDxfNames) {
  // Loaded types count from 5, so " Okraj " is number 6; its blanks check the trimming.
  LoadLineTypes({"Carka", " Okraj ", "Osa"});
  EXPECT_EQ(ProgramLineTypeNames(), (std::vector<std::string>{"{135}", "{137}", "{136}", "{138}", "CARKA", "OKRAJ", "OSA"}));
  // These keys are looked up before the program's names, which is why "zigzag" gives 0 and not the
  // fallback 1.
  ExportAssignmentModel().dfgLineTypes = {"ZIGZAG", "DOT2"};
  struct Case {
    const char* name;
    std::int16_t kind;
  } cases[] = {{"zigzag", 0}, {"DOT2", 0}, {"DOT", 2}, {"continuous", 1}, {"DOTDASH", 3}, {"DASHED1", 4},
               {"{137}", 2}, {"osa", 7}, {"Okraj", 6}, {"HIDDEN", 1}, {"", 1}};
  for (const Case& c : cases) EXPECT_EQ(ExportLineTypeKind(c.name), c.kind) << c.name;
}

TEST_F(MappingTablesTest, UsedListsHoldEachNameOnce) {
  AddUsedLineType(4);
  EXPECT_TRUE(IsLineTypeUsed(4));
  EXPECT_FALSE(IsLineTypeUsed(5));
  AddUsedFont("", kUsedVectorFont);
  AddUsedFont("Roman", kUsedVectorFont);
  // Longer than a program font name may be: 300 characters are stored as 255.
  AddUsedFont(std::string(300, 'a'), kUsedWindowsFace);
  ASSERT_EQ(UsedFontList().size(), 2u) << "an empty name is ignored";
  EXPECT_TRUE(IsFontUsed("ROMAN"));
  EXPECT_EQ(UsedFontList()[1].programFont.size(), 255u);
  FreeLineTypeTable(kUsedTable);
  FreeFontTable(kUsedTable);
  EXPECT_TRUE(UsedLineTypeList().empty());
  EXPECT_TRUE(UsedFontList().empty());
}

// Each entity gets its own mix of line type, font and flag, so a wrong branch shows up as an
// extra, missing or misplaced entry in the two lists compared below.
TEST_F(MappingTablesTest, CollectsTheLineTypesAndFontsOfTheDrawingAndItsUsedSymbols) {
  const std::string reference = "{6788}";  // the name of a text's font reference
  const TEntityAddress vector = AddOnLayer(Text("ROMAN", false), 2);
  AddStringAttribute(vector, reference, "TIgnored Face");  // the flag decides, not the attribute
  AddStringAttribute(AddOnLayer(Text("ROMAN", true), 2), reference, "TArial");
  AddStringAttribute(AddOnLayer(Text("roman", true), 3), reference, "Tarial");  // the same face
  // Since this one adds nothing, the later lower-case "iso" is the first of its name and is
  // recorded in that spelling.
  AddOnLayer(Text("ISO", true), 3);  // flagged without a reference: nothing
  AddOnLayer(Text("iso", false), 1);

  TEntityRecord dimension;
  dimension.type = TEntityType::disTxt;
  dimension.dmfont = "DIMFONT";
  const TEntityAddress plainDimension = AddOnLayer(dimension, 1);
  (void)plainDimension;
  // AddOnLayer takes its record by value, so the dimension stored before keeps its vector font and
  // both branches are covered.
  dimension.WinFont = 1;
  AddStringAttribute(AddOnLayer(dimension, 1), reference, "WDejaVu Serif");

  TEntityRecord room;
  room.type = TEntityType::polyline;
  const TEntityAddress roomAddress = AddOnLayer(room, 1);
  AddStringAttribute(roomAddress, "@RoomText1", "Kuchyn", "ROOM1");
  AddStringAttribute(roomAddress, "@RoomText2", "{area:a|12}", "ROOM2");
  AddStringAttribute(roomAddress, reference + "2", "TCourier New");
  AddStringAttribute(roomAddress, "@RoomText3", "{dis:o|14}", "ROOM3");
  AddStringAttribute(roomAddress, reference + "3", "T");  // too short: the label's own font
  AddStringAttribute(roomAddress, "@RoomText4", "101", "ROOM4");
  // Labels are looked up first and only for 1 to 4, so a reference without a label is not reached.
  AddStringAttribute(roomAddress, reference + "5", "TNobody");  // no label 5

  const TEntityAddress used = Define("USED");
  AddToDefinition(used, Text("SYMFONT", false), 7);
  const TEntityAddress unused = Define("UNUSED");
  AddToDefinition(unused, Text("UNUSEDFONT", false), 9);
  Place("USED");
  // A stale mark on the unused definition must not bring in its line type.
  TSymbolDefRecord stale = Def(unused);
  // The collection clears the marks and sets them again from the inserts, so this one must be gone
  // before the definitions are walked.
  stale.refFlag = true;
  WriteSymbolDef(stale);

  CollectUsedLineTypesAndFonts();
  std::vector<int> lineTypes;
  for (const TDxfLineTypeRecord& r : UsedLineTypeList()) lineTypes.push_back(r.lineType);
  // Type 7 comes from the definition's member; 2, 3 and 1 follow in the order the entities were
  // added.
  EXPECT_EQ(lineTypes, (std::vector<int>{7, 2, 3, 1})) << "the used symbol's members first, each once, no 9";
  std::vector<std::string> fonts;
  for (const TDxfFontRecord& r : UsedFontList()) fonts.push_back(std::to_string(r.kind) + " " + r.programFont);
  EXPECT_EQ(fonts, (std::vector<std::string>{"1 SYMFONT", "1 ROMAN", "2 Arial", "1 iso", "1 DIMFONT", "2 DejaVu Serif",
                                             "1 ROOM1", "2 Courier New", "1 ROOM3", "1 ROOM4"}));

  // A dimension's second flag, the one of its text, takes the reference as well.
  FreeFontTable(kUsedTable);
  TEntityRecord second;
  second.type = TEntityType::disTxt;
  second.dmfont = "DIMFONT";
  second.WinFontNum = 1;
  const TEntityAddress secondAddress = AddOnLayer(second, 1);
  AddStringAttribute(secondAddress, reference, "TSecond Face");
  TEntityRecord read;
  // The record is read back because the attribute was hung on the stored entity; the local one
  // does not know of it.
  ASSERT_TRUE(ReadEntity(read, secondAddress));
  read.WinFontNum = 1;
  CollectEntityLineTypeAndFont(read);
  ASSERT_EQ(UsedFontList().size(), 1u);
  EXPECT_EQ(UsedFontList()[0].programFont, "Second Face");

  // A wall dimension in a vector font gives its font.
  TEntityRecord wallDim;
  wallDim.type = TEntityType::wallDim;
  // A wall dimension takes its vector font from this field, while texts use font and dimensions
  // dmfont.
  wallDim.Font = "WDFONT";
  CollectEntityLineTypeAndFont(wallDim);
  // The list still holds "Second Face", so the new name is looked for at the end.
  EXPECT_EQ(UsedFontList().back().programFont, "WDFONT");
}

}  // namespace
}  // namespace kv
