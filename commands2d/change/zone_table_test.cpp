// The change command's zone table (Shift+F9) through the engine, with an editor whose edits the
// test scripts: heights carried to the zone's layers and entities, rows that do not parse left
// out, deleted zones losing their layers.
#include "commands2d/change/zone_table.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/change/change_2d.h"
#include "commands2d/ports/building.h"
#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_dump.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/port_fake.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
namespace zone_table_test {

using testing::DumpDifferences;
using testing::DumpDrawing;

// The grid as texts: a row's name, base and top; the total row ends it once sorted.
struct TGridRow {
  std::string name, base, top;
};

// Plays the table's dialog in memory: the rows stay as texts, so a test can type anything into a
// cell, and ShowZoneEditor runs the test's edit where a user would work in the grid.
class FakeZoneEditor final : public testing::TPortFake<TZoneTableEditorPort> {
 public:
  bool OpenZoneEditor() override {
    ++opened;
    // Opening leaves one blank row, because AddZoneRow fills the last row and then appends a new
    // blank one. After two zones the grid holds three rows, the last still blank until
    // DropLastZoneRow takes it away.
    rows = {TGridRow{}};
    return true;
  }
  // The heights arrive as ceiling, top, base, while TGridRow holds base before top; swapping them
  // here would turn every zone upside down. The ceiling is no cell of the grid and goes to its own
  // list.
  void AddZoneRow(std::string_view name, float ceiling, float top, float base) override {
    rows.back() = {std::string(name), std::to_string(base), std::to_string(top)};
    ceilings.push_back(ceiling);
    rows.push_back(TGridRow{});
  }
  bool GetZoneRow(int row, TShortString& name, float& top, float& base) override {
    // Rows are counted from 1, so row 1 is rows[0]; anything outside the grid answers false and
    // leaves the outputs alone.
    if (row < 1 || row > static_cast<int>(rows.size())) return false;
    const TGridRow& r = rows[static_cast<std::size_t>(row - 1)];
    name = TShortString(r.name);
    // The base is parsed first, so a bad top still leaves the new base in the output; a caller may
    // use the heights only when the answer is true.
    return Parse(r.base, base) && Parse(r.top, top);
  }
  int ZoneRowCount() override { return static_cast<int>(rows.size()); }
  void DropLastZoneRow() override { rows.pop_back(); }
  void SortZoneRows() override {
    // The highest base comes first and equal bases keep their order. std::stof throws on an empty
    // text, so the blank last row has to be dropped before sorting, and a grid that already ends
    // in the total row cannot be sorted again.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TGridRow& a, const TGridRow& b) { return std::stof(a.base) > std::stof(b.base); });
    // The total row has no base and no top, so GetZoneRow answers false for it just as for a row
    // with unreadable heights.
    rows.push_back({"Celkem:", "", ""});
  }
  bool ShowZoneEditor(std::int32_t& deleted, std::int32_t& added) override {
    // Copied before the edit runs, so a test can check the order and number of rows as the command
    // handed them over.
    shownRows = rows;
    if (edit) edit(rows);
    // The fake does not count erased rows itself; a test that erases some sets deletedCount to
    // match.
    deleted = deletedCount;
    added = 0;
    return confirmed;
  }
  void CloseZoneEditor() override { ++closed; }

  static bool Parse(const std::string& text, float& value) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // The whole text must be a number: "350" is read to its end, while "abc" stops at its first
    // letter and fails. The empty text needs its own check, since there the end pointer already
    // stands on the terminating zero.
    if (text.empty() || *end != 0) return false;
    value = v;
    return true;
  }

  std::vector<TGridRow> rows, shownRows;
  std::vector<float> ceilings;
  std::function<void(std::vector<TGridRow>&)> edit;
  std::int32_t deletedCount = 0;
  bool confirmed = true;
  int opened = 0, closed = 0;
};

// The row of the zone in the grid.
TGridRow& RowOf(std::vector<TGridRow>& rows, const std::string& zone) {
  // The reference points into the vector, so it holds until rows are added or erased. An unknown
  // zone fails the test and yields the first row, which needs a grid that is not empty.
  for (TGridRow& r : rows)
    if (r.name == zone) return r;
  ADD_FAILURE() << "no row " << zone;
  return rows.front();
}

class ZoneTableTest : public testing::TConstructionFixture {
 protected:
  ZoneTableTest() {
    Fresh();
    RegisterChange2DMode();
    testing::RegisterSelectionStandIn(selection);
  }
  ~ZoneTableTest() override { testing::SelectionStandIn() = nullptr; }

  // The zone's layer of the kind with the workspace; its zone written as given (case kept).
  TLayerRecord ZoneLayer(const std::string& zone, std::string_view kind, float base, float top) {
    TLayerRecord layer;
    // The last argument is true here and false in HasLayer: this call must succeed in a fresh
    // drawing, whereas HasLayer must be able to find nothing.
    EXPECT_TRUE(FindZoneLayer(layer, zone, kind, true));
    SetLayerWorkspace(layer, base, top);
    TAttributeRecord a;
    if (FindAttribute(layer.attrHead, kZoneAttribute, a)) {
      // Zone "a" with a kind K becomes "@a@K@K", which keeps the small letter that the test of
      // deleted zones depends on.
      a.str = TShortString("@" + zone + "@" + std::string(kind) + "@" + std::string(kind));
      EXPECT_TRUE(WriteAttribute(a));
    }
    EXPECT_TRUE(WriteLayer(layer));
    ReadLayer(layer.addr, layer);
    return layer;
  }
  TEntityRecord On(const TLayerRecord& layer, TEntityRecord r) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer.addr));
    EnsureEntityNumber(r);
    CloseAllLayerGroups();
    return r;
  }
  // The wall's heights live in its Bound, unlike those of the outlines below, which sit in the
  // record itself; the tests read them back from the same places.
  TEntityRecord Wall(const TLayerRecord& layer, float base, float top) {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    MakeLineAxis(w.Bound, MakeVec(0, 0, 0), MakeVec(500, 0, 0));
    SetAxisWidth(w.Bound, 30);
    w.Bound.base = base;
    w.Bound.hite = top;
    return On(layer, w);
  }
  TEntityRecord Outline(const TLayerRecord& layer, std::int16_t kind, float base, float top) {
    TEntityRecord p;
    InitEntityRecord(p, TEntityType::polyline);
    p.Typ = kind;
    p.base = base;
    p.hite = top;
    return On(layer, p);
  }
  TEntityRecord Opening(TEntityRecord& wall, std::int16_t kind, float base, float top) {
    TEntityRecord o;
    InitEntityRecord(o, TEntityType::wallOpen);
    o.Bound = wall.Bound;
    o.Kind = kind;
    o.Bound.base = base;
    o.Bound.hite = top;
    // The wall is read again before the item is added and stored afterwards, so a second opening
    // builds on the wall that already carries the first. The caller's record is updated along with
    // it.
    wall = Reread(wall);
    EXPECT_TRUE(AddWallItem(o, wall));
    EXPECT_TRUE(UpdateEntity(wall));
    return o;
  }
  static TEntityRecord Item(const TEntityRecord& item) {
    TEntityRecord r;
    EXPECT_TRUE(FetchEntity(r, item.addr));
    return r;
  }
  static bool HasLayer(const std::string& zone, std::string_view kind) {
    TLayerRecord layer;
    return FindZoneLayer(layer, zone, kind, false);
  }
  void OpenTable() {
    // The key is given before the mode runs, so the change command finds Shift+F9 waiting.
    h().Key(FunctionKeyCode(19));
    h().Run(kChange2DMode);
  }

  testing::TSelectionStandIn selection;
};

// The top goes from 300 to 350. The slab from 300 to 320 is 20 thick, which is the ceiling passed
// to the editor, so it must end up from 350 to 370.
TEST_F(ZoneTableTest, RaisingTheTopMovesWallsAndOutlinesAndTheCeilingKeepsItsThickness) {
  const TLayerRecord con = ZoneLayer("1", LayerKindCON(), 0, 300);
  const TLayerRecord floor = ZoneLayer("1", LayerKindFLO(), 0, 300);
  const TEntityRecord wall = Wall(con, 0, 300);
  const TEntityRecord outline = Outline(con, 1, 0, 300);
  const TEntityRecord slab = Outline(floor, 2, 300, 320);
  FakeZoneEditor editor;
  editor.edit = [](std::vector<TGridRow>& rows) { RowOf(rows, "1").top = "350"; };
  const std::string before = DumpDrawing();
  OpenTable();
  ASSERT_EQ(editor.ceilings, (std::vector<float>{20}));
  EXPECT_EQ(Reread(wall).Bound.base, 0);
  EXPECT_EQ(Reread(wall).Bound.hite, 350);
  EXPECT_EQ(Reread(outline).hite, 350);
  EXPECT_EQ(Reread(slab).base, 350);
  EXPECT_EQ(Reread(slab).hite, 370);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(con.addr, layer));
  float base = 0, top = 0;
  ASSERT_TRUE(GetLayerWorkspace(layer, base, top));
  EXPECT_EQ(top, 350);
  EXPECT_EQ(editor.closed, 1);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kChange2DMode, kSelectionByMessageMode}));
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kZoneTableUndoLabel));
  // A single undo has to bring back the wall, the slab and the layer's workspace together.
  Undo();
  EXPECT_EQ(Reread(wall).Bound.hite, 300);
  EXPECT_EQ(Reread(slab).base, 300);
  ASSERT_TRUE(ReadLayer(con.addr, layer));
  ASSERT_TRUE(GetLayerWorkspace(layer, base, top));
  EXPECT_EQ(top, 300);
  (void)before;
}

// The base rises by 50. The kind 3 opening stood 100 above it and goes from 100..200 to 150..250;
// the door stands on the new base and keeps its height of 200, giving 50..250.
TEST_F(ZoneTableTest, RaisingTheBaseKeepsAKind3OpeningsOffsetAndSetsTheOthersOnIt) {
  const TLayerRecord con = ZoneLayer("1", LayerKindCON(), 0, 300);
  TEntityRecord wall = Wall(con, 0, 300);
  const TEntityRecord raised = Opening(wall, 3, 100, 200);
  const TEntityRecord door = Opening(wall, 1, 0, 200);
  FakeZoneEditor editor;
  editor.edit = [](std::vector<TGridRow>& rows) { RowOf(rows, "1").base = "50"; };
  OpenTable();
  EXPECT_EQ(Reread(wall).Bound.base, 50);
  EXPECT_EQ(Item(raised).Bound.base, 150);
  EXPECT_EQ(Item(raised).Bound.hite, 250);
  EXPECT_EQ(Item(door).Bound.base, 50);
  EXPECT_EQ(Item(door).Bound.hite, 250);
}

// One bad row must not stop the others: zone 1 keeps its top of 300 while zone 2 below it in the
// test's edit still rises to 650.
TEST_F(ZoneTableTest, RowsThatDoNotParseAreLeftOut) {
  const TLayerRecord one = ZoneLayer("1", LayerKindCON(), 0, 300);
  const TLayerRecord two = ZoneLayer("2", LayerKindCON(), 300, 600);
  const TEntityRecord low = Wall(one, 0, 300);
  const TEntityRecord high = Wall(two, 300, 600);
  FakeZoneEditor editor;
  editor.edit = [](std::vector<TGridRow>& rows) {
    RowOf(rows, "1").top = "abc";
    RowOf(rows, "2").top = "650";
  };
  OpenTable();
  // Two zones and the total row make three; the blank row must be gone by now.
  ASSERT_EQ(editor.shownRows.size(), 3U);
  EXPECT_EQ(editor.shownRows[0].name, "2") << "highest base first";
  EXPECT_EQ(Reread(low).Bound.hite, 300);
  EXPECT_EQ(Reread(high).Bound.hite, 650);
}

TEST_F(ZoneTableTest, ADeletedZoneLosesItsLayersAndAKeptZoneInSmallLettersKeepsThem) {
  ZoneLayer("a", LayerKindCON(), 0, 300);
  ZoneLayer("a", LayerKindFLO(), 0, 300);
  ZoneLayer("B", LayerKindCON(), 300, 600);
  ZoneLayer("B", LayerKindROM(), 300, 600);
  FakeZoneEditor editor;
  editor.deletedCount = 1;
  editor.edit = [](std::vector<TGridRow>& rows) {
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const TGridRow& r) { return r.name == "B"; }),
               rows.end());
  };
  OpenTable();
  EXPECT_TRUE(HasLayer("a", LayerKindCON()));
  EXPECT_TRUE(HasLayer("a", LayerKindFLO()));
  EXPECT_FALSE(HasLayer("B", LayerKindCON()));
  EXPECT_FALSE(HasLayer("B", LayerKindROM()));
}

TEST_F(ZoneTableTest, ACancelledTableOrNoEditorChangesNothing) {
  const TLayerRecord con = ZoneLayer("1", LayerKindCON(), 0, 300);
  const TEntityRecord wall = Wall(con, 0, 300);
  {
    // The inner block ends the fake's life, so the second half of the test runs with no editor at
    // all.
    FakeZoneEditor editor;
    editor.confirmed = false;
    editor.edit = [](std::vector<TGridRow>& rows) { RowOf(rows, "1").top = "400"; };
    OpenTable();
    EXPECT_EQ(editor.closed, 1);
  }
  EXPECT_EQ(Reread(wall).Bound.hite, 300);
  // Without the building parts there is no editor: back on page 1 at once.
  h().Key(FunctionKeyCode(19));
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kChange2DMode, kSelectionByMessageMode}));
  EXPECT_EQ(Reread(wall).Bound.hite, 300);
}

}  // namespace zone_table_test
}  // namespace
}  // namespace kv
