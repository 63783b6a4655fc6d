/*
 * Runs the block conversions against a recording module that stands in for the real writer, then
 * compares the calls it received. The base fixture resets the export state, the written-block list
 * and the block counters before each test, because these outlive a single test. Tests define
 * symbols or entities, send them through SendEntity and read the result as short text lines from
 * Log, where order matters as much as content. The room tests build on the same fixture and add a
 * table lookup and a fully labelled room.
 */
#include "dxf/export/block_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "annotation/ports/catalogue.h"
#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/testing/path_builder.h"
#include "dxf/export/entity_conversion.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_state.h"
#include "dxf/export/testing/conversion_recorder.h"
#include "dxf/mapping/testing/mapping_fixture.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "platform/text/codepages.h"

namespace kv {
namespace block_conversion_test {
namespace {

using testing::TConversionRecorder;

// Byte offsets into the raw records the recorder keeps. The tests read the records by position, so
// a change to the record layout has to be followed here.
constexpr std::size_t kLayerAt = 60;
constexpr std::size_t kInsertBlockAt = 170;
constexpr std::size_t kAttribTagAt = 168;
constexpr std::size_t kAttribValueAt = 248;
constexpr std::size_t kAttribKindAt = 362;

// Reads up to the first zero byte, so the offset must be that of a zero-terminated text inside the
// record.
std::string Text(const TConversionRecorder::TCall& c, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(c.bytes.data() + at));
}

// The room table of the fixture: record "R1" of "ROOMS.DBF" in the database folder.
class TRoomTable final : public TTableLookupPort {
 public:
  // Answers 0 with the value set, 4 for another table or key, and 3 for a field the record does
  // not hold; on both failures the value stays as it was.
  int ReadTableField(std::string_view table, std::string_view, std::int32_t, std::string_view keyValue,
                     std::string_view field, std::string& value) override {
    // Noted before the check, so refused lookups are listed too.
    asked.push_back(std::string(table));
    if (table != GetPath(kRoomTablePathSlot) + "ROOMS.DBF" || keyValue != "R1") return 4;
    const std::map<std::string, std::string> record = {{"FAKTOR", "0.5"}, {"DIN277_TXT", platform::Utf8ToOem("Kancelář")},
                                                       {"DIN277_KAT", "HNF2"}};
    const auto found = record.find(std::string(field));
    if (found == record.end()) return 3;
    value = found->second;
    return 0;
  }
  std::vector<std::string> asked;
};

// Sets up a drawing with two layers and an export that ends in the recorder.
struct BlockConversion : ::testing::Test {
  testing::TMappingFixture drawing;
  void SetUp() override {
    DxfOutDll = std::make_unique<TConversionRecorder>();
    TDxfExportState& state = DxfExportState();
    // With a divisor of 1, lengths go out undivided, which keeps the expected numbers those of the
    // drawing.
    state.divisor = 1;
    state.version = 2000;
    WrittenBlockList().clear();
    // The counters last for the program run; without this reset the expected block numbers would
    // depend on the tests run before.
    BlockCounters() = {};
    // The second layer is added before the export layer list is built, so that the list is made
    // from the complete set of layers.
    drawing.layers.push_back(drawing.NewLayer("L1"));
    BuildExportLayerList(kExportAllLayers);
  }
  void TearDown() override { DxfOutDll.reset(); }

  // "block NAME", "end", "insert NAME on LAYER", "entity KIND on LAYER", "attrib TAG=VALUE KIND".
  static std::vector<std::string> Log() {
    // Block starts and ends are recognised by the call's name; whatever else was recorded is taken
    // as a record and told apart by its kind.
    std::vector<std::string> out;
    for (const auto& c : TConversionRecorder::Calls()) {
      if (c.what == "block") {
        out.push_back("block " + c.name);
      } else if (c.what == "end") {
        out.push_back("end");
      } else if (c.Kind() == dxfout::kInsert) {
        out.push_back("insert " + Text(c, kInsertBlockAt) + " on " + Text(c, kLayerAt));
      } else if (c.Kind() == dxfout::kAttrib) {
        out.push_back("attrib " + Text(c, kAttribTagAt) + "=" + Text(c, kAttribValueAt) + " " +
                      std::to_string(c.At<std::int16_t>(kAttribKindAt)));
      } else {
        out.push_back("entity " + std::to_string(c.Kind()) + " on " + Text(c, kLayerAt));
      }
    }
    return out;
  }

  // The member line is given no layer of its own, so the layer seen in the log shows what the
  // block writer chose.
  TEntityAddress Symbol(std::string_view name) {
    const TEntityAddress d = testing::TSymbolFixture::Define(name);
    TEntityRecord line;
    line.type = TEntityType::line3;
    line.pt2 = {100, 0, 0};
    testing::TSymbolFixture::AddMember(d, line);
    return d;
  }
  // The insert has to be stored on its layer before it is sent, since the block is chosen by
  // symbol and layer. A failed ASSERT leaves only this helper, and then nothing is sent.
  void InsertOn(std::string_view name, int layer) {
    TEntityRecord insert = testing::TSymbolFixture::Insert(name);
    ASSERT_TRUE(AddEntity(insert, CurrentEntityStyle(), drawing.layers[layer]));
    SendEntity(insert);
  }
};

// The fourth case shows the replacements: after the slash, "Üöäü Ä.x" becomes "Uoau_A_x", umlauts
// turning into plain letters and the space and the dot into underscores. Hyphen and underscore
// stay, and 40 characters are cut to 33.
TEST_F(BlockConversion, BaseNames) {
  const struct {
    std::string name, base;
  } cases[] = {
      {"DVERE", "DVERE"},
      {"lib/okna\\OKNO-1_a", "OKNO-1_a"},
      {"C:SKRIN", "SKRIN"},
      {platform::Utf8ToOem("a/Üöäü Ä.x"), "Uoau_A_x"},
      {std::string(40, 'x'), std::string(33, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(SymbolBlockBaseName(c.name), c.base) << c.name;
}

// One symbol on two layers gives two blocks, each of members on its insert's layer; a further insert
// on a layer met before writes no block again.
TEST_F(BlockConversion, OneBlockPerSymbolAndLayer) {
  Symbol("lib/OKNO");
  InsertOn("lib/OKNO", 0);
  InsertOn("lib/OKNO", 1);
  InsertOn("lib/OKNO", 0);
  // The second block is OKNO1 because one block with the base name OKNO was already written; the
  // third insert finds the first block again by symbol and layer.
  const std::vector<std::string> expected = {"block OKNO", "entity 1 on L0", "end", "insert OKNO on L0",
                                             "block OKNO1", "entity 1 on L1", "end", "insert OKNO1 on L1",
                                             "insert OKNO on L0"};
  EXPECT_EQ(Log(), expected);
}

// Names alike after their last separator, and long names alike in their first 33 characters, get a
// block each: the number never falls off the end of a full name.
TEST_F(BlockConversion, AlikeNamesAreNumbered) {
  // Both long names shorten to the same 33 letters. The second one needs the number 1, so its base
  // gives up one more letter: 32 letters and the digit make 33 again.
  const std::string longName(35, 'D');
  for (const std::string& name : {std::string("a/DVERE"), std::string("b\\DVERE"), "x/" + longName, "y/" + longName}) {
    Symbol(name);
    InsertOn(name, 0);
  }
  std::vector<std::string> blocks;
  for (const std::string& line : Log())
    if (line.starts_with("block ")) blocks.push_back(line.substr(6));
  EXPECT_EQ(blocks, (std::vector<std::string>{"DVERE", "DVERE1", std::string(33, 'D'), std::string(32, 'D') + "1"}));
}

// The wall and wall-dimension counters run on from one export to the next.
TEST_F(BlockConversion, WallBlocksNumberOnAcrossExports) {
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.layer = drawing.layers[0];
  TEntityRecord dimension;
  dimension.type = TEntityType::wallDim;
  dimension.layer = drawing.layers[1];
  // Only the block list is emptied between the runs; the counters are left alone, so the second
  // run must give W2 and WALLDIM2.
  for (int run = 0; run < 2; ++run) {
    WrittenBlockList().clear();  // as each export starts
    SendEntity(wall);
    SendEntity(dimension);
  }
  std::vector<std::string> inserts;
  for (const std::string& line : Log())
    if (line.starts_with("insert ")) inserts.push_back(line);
  EXPECT_EQ(inserts, (std::vector<std::string>{"insert W1 on L0", "insert WALLDIM1 on L1", "insert W2 on L0",
                                               "insert WALLDIM2 on L1"}));
}

// The pass removes the stale shape source beside the target, whatever dots its folders hold, and
// stops at the user's break.
TEST_F(BlockConversion, SymbolPassRemovesTheShapeSourceBesideTheTarget) {
  std::filesystem::create_directories(drawing.Folder().Path("a.b"));
  drawing.Folder().Write("a.b/plan.shp", "old");
  // A decoy: cutting the target "a.b/plan.dxf" at its first dot instead of its last would lead to
  // "a.shp", which has to survive.
  drawing.Folder().Write("a.shp", "keep");
  Symbol("A");
  Symbol("B");
  // A leftover entry of an earlier export, which the pass must clear.
  WrittenBlockList().push_back({"X", "X", {}});
  DxfExportState().target = drawing.Folder().Path("a.b/plan.dxf");
  testing::FakeBreak keys;
  EXPECT_TRUE(SymbolPass());
  EXPECT_FALSE(std::filesystem::exists(drawing.Folder().Path("a.b/plan.shp")));
  EXPECT_TRUE(std::filesystem::exists(drawing.Folder().Path("a.shp")));
  EXPECT_TRUE(WrittenBlockList().empty());
  // No break first, then a skip: the pass has to report false even though it was let through at
  // the start.
  keys.breaks = {kBreakNone, kBreakSkip};
  EXPECT_FALSE(SymbolPass());
}

// Adds the room table's lookup and folder to the base fixture.
struct RoomBlocks : BlockConversion {
  TRoomTable table;
  TTableLookupPort* replaced = nullptr;
  void SetUp() override {
    BlockConversion::SetUp();
    // The port installed before is kept and put back in TearDown, because the table is a member of
    // this fixture and is gone after the test.
    replaced = InstallPort<TTableLookupPort>(&table);
    // The closing slash is needed, as the table compares the folder joined directly with
    // "ROOMS.DBF".
    SetPath(kRoomTablePathSlot, drawing.Folder().Path("db") + "/");
  }
  void TearDown() override {
    InstallPort<TTableLookupPort>(replaced);
    BlockConversion::TearDown();
  }
  // A labelled room 3 m high with its link to record R1, its name in a Windows font.
  TEntityRecord Room() {
    // The outline is 1000 by 1000, yet the labels below say 25.00 and 20.00. The expected
    // attributes carry the labels' numbers, which shows that they are taken from the texts and not
    // measured from the path.
    const testing::TPathChain path = testing::BuildPath({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    TEntityRecord r;
    r.type = TEntityType::polyline;
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = true;
    r.hite = 3000;
    const TEntityAddress at = drawing.AddOnLayer(r, 0);
    drawing.AddStringAttribute(at, "@RoomText1", platform::Utf8ToOem("Kancelář"), "ROMAN");
    drawing.AddStringAttribute(at, "@RoomText2", "{Plocha: |25.00 m2}", "ROMAN");
    drawing.AddStringAttribute(at, "@RoomText3", "{Obvod: |20.00 m}", "ROMAN");
    drawing.AddStringAttribute(at, "@RoomText4", "1.07", "ROMAN");
    drawing.AddStringAttribute(at, MessageText(6788) + "1", "TDejaVu Sans");
    TEntityRecord room;
    // The room is read back after its texts were added, so that the link is appended to the
    // current attribute chain; UpdateEntity then stores the changed chain ends.
    ReadEntity(room, at);
    TAttributeRecord link;
    InitAttribute(link, kAttrDatabaseLink);
    link.name = TShortString("DB@ROH_ROOM");
    link.db_name = TShortString("ROOMS");
    link.db_extension = TShortString("DBF");
    link.art_name = TShortString("R1");
    EXPECT_TRUE(AddAttribute(link, room.attrHead, room.attrTail));
    EXPECT_TRUE(UpdateEntity(room));
    ReadEntity(room, at);
    return room;
  }
};

// Before any facility-management export a room is its polyline; afterwards a block with an insert
// whose attributes follow in their order, their values prefixed only outside that export.
TEST_F(RoomBlocks, RoomBlockAfterFacilityManagement) {
  // The counters were reset in SetUp, so room blocks are still off for this first send.
  const TEntityRecord room = Room();
  SendEntity(room);
  for (const std::string& line : Log()) EXPECT_FALSE(line.starts_with("block") || line.starts_with("insert")) << line;

  // The counters are not reset between the two passes, so the rooms are numbered 1 and then 2.
  for (const bool facility : {true, false}) {
    TConversionRecorder::Calls().clear();
    BlockCounters().roomBlocks = true;
    BlockCounters().facilityManagement = facility;
    SendEntity(room);
    std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    const std::string n = facility ? "1" : "2";
    EXPECT_EQ(log.front(), "block Room" + n);
    const auto insert = std::find(log.begin(), log.end(), "insert Room" + n + " on L0");
    ASSERT_NE(insert, log.end());
    // The block must be closed directly before its insert.
    EXPECT_EQ(*(insert - 1), "end");
    const std::string area = facility ? "25.00" : MessageText(6153) + "25.00";
    const std::string perimeter = facility ? "20.00" : MessageText(483) + "20.00";
    const std::vector<std::string> attributes(insert + 1, log.end());
    // The last number of an attribute line is its kind. C_AREA_NETTO is the area times the table's
    // factor, 25.00 * 0.5 = 12.5, and A_USE_KEY joins the table's text and category. The record of
    // kind 17 closes the list.
    const std::vector<std::string> expected = {
        "attrib A_NAME1=" + platform::Utf8ToOem("Kancelář") + " 2",
        "attrib C_NUMBER_INDEX=" + n + " 1",
        "attrib C_AREA_BRUTTO=" + area + " 2",
        "attrib C_PERIMETER=" + perimeter + " 2",
        "attrib C_NUMBER=1.07 2",
        "attrib A_HEIGHT=3000.0 1",
        "attrib C_FACTOR=0.5 1",
        "attrib C_AREA_NETTO=12.5 1",
        "attrib A_USE_KEY=" + platform::Utf8ToOem("Kancelář") + "HNF2 1",
        "entity 17 on L0"};
    // Has to stop the test on a difference, since the loop below indexes both lists by the
    // expected size.
    ASSERT_EQ(attributes.size(), expected.size()) << facility;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // The texts reach the module as ANSI: compare what they say.
      EXPECT_EQ(platform::AnsiToUtf8(attributes[i]), platform::OemToUtf8(expected[i])) << facility << " " << i;
    }
  }
}

}  // namespace
}  // namespace block_conversion_test
}  // namespace kv
