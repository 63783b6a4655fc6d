// Placing symbols: the parameters' limits, an insert placed by the matrix, an exploded symbol
// (its members transformed on the current layer, one group, all or nothing), renaming inserts and
// purging definitions no insert uses.
#include "symbols/commands/symbol_insert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/symbols/symbol_walks.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "database/testing/symbol_fixture.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
namespace symbol_insert_test {

// The constructor makes the fixture's first layer current, and the destructor checks the whole
// drawing store. A test therefore fails when it leaves the store inconsistent, even if its own
// expectations hold.
class SymbolInsertTest : public ::testing::Test {
 protected:
  SymbolInsertTest() { DrawingSettings().SetCurrentLayer(s.layers[0]); }
  ~SymbolInsertTest() override { EXPECT_EQ(CheckDrawingStore(), kCheckSound); }

  // The entities of the current layer in chain order.
  std::vector<TEntityRecord> LayerEntities() {
    std::vector<TEntityRecord> out;
    // The walk follows the next addresses from the layer's first entity until a nil address. An
    // entity that can't be read ends it early, so the list comes out short and the size checks
    // catch it.
    for (TEntityAddress at = s.Layer(s.layers[0]).first; !IsNilAddress(at);) {
      TEntityRecord e;
      if (!ReadEntity(e, at)) break;
      out.push_back(e);
      at = e.next;
    }
    return out;
  }
  // Builds DOOR from three lines that start at x = 0, 10 and 20, so a test can tell the members
  // apart by position. The record is fetched by address after the members are added, not before.
  TSymbolDefRecord Door() {
    const TEntityAddress door = s.Define("DOOR");
    s.AddMember(door, s.Line(0, 0));
    s.AddMember(door, s.Line(10, 0));
    s.AddMember(door, s.Line(20, 0));
    return testing::TSymbolFixture::Def(door);
  }

  testing::TSymbolFixture s;
};

TEST_F(SymbolInsertTest, ScalesStayWithinTheirLimitsAndSurviveInTheDrawing) {
  // Zero and negative scales both rise to the lower limit 0.01, 12000 falls to the upper limit
  // 9999, and 2.5 lies between them and passes unchanged.
  EXPECT_FLOAT_EQ(ClampSymbolScale(0), 0.01f);
  EXPECT_FLOAT_EQ(ClampSymbolScale(12000), 9999);
  EXPECT_FLOAT_EQ(ClampSymbolScale(-3), 0.01f);
  EXPECT_FLOAT_EQ(ClampSymbolScale(2.5f), 2.5f);
  const TSymbolInsertSettings defaults = SymbolInsertSettings();
  EXPECT_FLOAT_EQ(defaults.xScale, 1);
  EXPECT_FALSE(defaults.explode);
  TSymbolInsertSettings changed = defaults;
  changed.xScale = 2;
  changed.angle = 0.5f;
  changed.explode = true;
  changed.lastName = TShortString("DOOR09");
  ASSERT_TRUE(SetSymbolInsertSettings(changed));
  const TSymbolInsertSettings read = SymbolInsertSettings();
  EXPECT_FLOAT_EQ(read.xScale, 2);
  EXPECT_FLOAT_EQ(read.angle, 0.5f);
  EXPECT_TRUE(read.explode);
  EXPECT_EQ(read.lastName.Str(), "DOOR09");
}

TEST_F(SymbolInsertTest, AnInsertCarriesTheNameAndThePlacement) {
  const TSymbolDefRecord door = Door();
  TSymbolInsertSettings settings;
  settings.xScale = 2;
  settings.height = 5;
  ASSERT_TRUE(SetSymbolInsertSettings(settings));
  ASSERT_EQ(InsertSymbol(door, false, {1, 0, 0}, 0, {100, 50, 0}), kInsertDone);
  const std::vector<TEntityRecord> placed = LayerEntities();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].type, TEntityType::symbol);
  EXPECT_EQ(placed[0].symname.Str(), "DOOR");
  EXPECT_TRUE(placed[0].last);
  // (1, 0) the base point lands on the point, (2, 0) one scaled unit further along x.
  TVec3 p{2, 0, 0};
  const TMat4& m = placed[0].modmat;
  // With x scale 2 and no rotation, base x 1 must land on 100, so the translation is 100 - 1 * 2 =
  // 98. The point at x = 2 then goes to 2 * 2 + 98 = 102.
  EXPECT_FLOAT_EQ(p.x * m.m[0] + p.y * m.m[4] + m.m[12], 102);
  // Base and insertion point both have z 0, so the 5 comes from the height setting alone.
  EXPECT_FLOAT_EQ(m.m[14], 5);
}

TEST_F(SymbolInsertTest, AnExplodedSymbolIsItsMembersTransformedInOneGroup) {
  const TSymbolDefRecord door = Door();
  ASSERT_EQ(InsertSymbol(door, true, {0, 0, 0}, static_cast<float>(M_PI / 2), {100, 0, 0}), kInsertDone);
  const std::vector<TEntityRecord> placed = LayerEntities();
  ASSERT_EQ(placed.size(), 3u);
  // (10, 0) turned a quarter about the origin and moved to (100, 0).
  EXPECT_NEAR(placed[1].pt1.x, 100, 1e-3);
  EXPECT_NEAR(placed[1].pt1.y, 10, 1e-3);
  // The last flag marks the end of a group: it is clear on the first two members and set on the
  // third, which makes the three lines one group.
  EXPECT_FALSE(placed[0].last);
  EXPECT_FALSE(placed[1].last);
  EXPECT_TRUE(placed[2].last);
  EXPECT_EQ(testing::TSymbolFixture::Members(door.addr).size(), 3u);  // the definition stays
}

// Offers the store a growing amount of room until the explode succeeds. Each failed attempt must
// leave the layer empty, which also lets the next attempt start from the same state.
TEST_F(SymbolInsertTest, AnExplodeThatDoesNotFitLeavesNoHalfSymbol) {
  const TSymbolDefRecord door = Door();
  bool sawFailure = false, sawSuccess = false;
  for (int room = 0; room < 40 && !sawSuccess; ++room) {
    std::int16_t result = 0;
    {
      // The fill and the full disk end with this block, so the entities are counted and the store
      // is checked under normal conditions.
      testing::TStoreFilledBut filled(DrawingStore(), room);
      testing::TDiskFull full;
      result = InsertSymbol(door, true, {}, 0, {0, 0, 0});
    }
    const std::size_t count = LayerEntities().size();
    if (result == kInsertDone) {
      sawSuccess = true;
      EXPECT_EQ(count, 3u);
    } else {
      sawFailure = true;
      EXPECT_EQ(count, 0u) << "room " << room;
    }
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << "room " << room;
  }
  // Both outcomes must occur: without a failure the loop would not have tested the clean-up, and
  // without a success the room offered was too small to prove anything about a complete insert.
  EXPECT_TRUE(sawFailure);
  EXPECT_TRUE(sawSuccess);
}

TEST_F(SymbolInsertTest, ReplacingRenamesOnlyTheInsertsOfTheOldSymbol) {
  Door();
  s.Define("WINDOW");
  s.Define("GATE");
  s.Place("DOOR");
  s.Place("WINDOW");
  s.Place("DOOR");
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, s.layers[0]);
  // The old name is given in lower case and still matches DOOR. Two of the three inserts are
  // renamed, and WINDOW keeps its place in the chain.
  EXPECT_EQ(ReplaceInserts(filter, "door", "GATE", false), 2);
  std::vector<std::string> names;
  for (const TEntityRecord& e : LayerEntities()) names.push_back(e.symname.Str());
  EXPECT_EQ(names, (std::vector<std::string>{"GATE", "WINDOW", "GATE"}));
  const std::vector<TEntityRecord> after = LayerEntities();
  // The renamed insert refers to the definition of its new name.
  EXPECT_TRUE(SameAddress(after[0].defAddr, SymbolDefAddress(DrawingStore(), FirstSymbolDef(), "GATE")));
  InitEntityFilter(filter);
  SetFilterLayer(filter, s.layers[0]);
  // The layer now holds GATE, WINDOW, GATE. The count is 2 because the insert already named WINDOW
  // is not counted.
  EXPECT_EQ(ReplaceInserts(filter, "", "WINDOW", true), 2);
}

TEST_F(SymbolInsertTest, PurgingKeepsWhatInsertsUseNestedOnesIncluded) {
  const TEntityAddress outer = s.Define("OUTER");
  s.Define("INNER");
  s.Define("UNUSED");
  s.AddMember(outer, testing::TSymbolFixture::Insert("INNER"));
  s.Place("OUTER");
  // OUTER is placed on the layer and INNER is used just inside OUTER, so UNUSED is the one
  // definition that goes. The second purge at the end finds nothing left to remove.
  EXPECT_EQ(PurgeUnusedSymbolDefs(), 1);
  TSymbolDefRecord found;
  EXPECT_TRUE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), "INNER", found));
  EXPECT_FALSE(FindSymbolDefByName(DrawingStore(), FirstSymbolDef(), "UNUSED", found));
  EXPECT_EQ(PurgeUnusedSymbolDefs(), 0);
}

}  // namespace symbol_insert_test
}  // namespace
}  // namespace kv
