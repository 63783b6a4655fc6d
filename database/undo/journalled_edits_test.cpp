/*
 * Runs the journalled deletions, moves, copies and zone transfers on small drawings and checks
 * that one Undo brings back what was there. The usual path is to build walls and lines through the
 * helpers, dump the drawing, run the edit as one step, check the counts and items it leaves, and
 * compare a dump taken after Undo with the first. The helpers store straight into the current
 * drawing, so a fixture has to exist before they are called. The records a test holds are copies
 * and are read again where the stored entity may have changed since.
 */
#include "database/undo/journalled_edits.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/entity_helpers.h"
#include "database/testing/invariants.h"
#include "database/testing/undo_fixture.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/core/trace.h"
#include "foundation/text/message_numbers.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

using testing::DumpDifferences;
using testing::DumpDrawing;
using testing::TUndoFixture;

using testing::Read;

// The name comes in its full stored width, so callers can copy kLayerNameLength bytes of it
// straight into the key fields of items.
std::string LayerName(TEntityAddress layer) {
  TLayerRecord record;
  return ReadLayer(layer, record) ? std::string(record.name, kLayerNameSize) : std::string();
}

// The wall is numbered as soon as it is stored, because junctions and dimensions name a wall by
// layer name and index, and the index has to be in the returned record when such a key is made.
// The default heights 0 and 300 equal those of zone A in the zone tests.
TEntityRecord AddWall(TEntityAddress layer, TVec3 from, TVec3 to, float base = 0, float top = 300) {
  TEntityRecord w;
  InitEntityRecord(w, TEntityType::wall);
  MakeLineAxis(w.Bound, from, to);
  SetAxisWidth(w.Bound, 20);
  SetAxisBottom(w.Bound, base);
  SetAxisTop(w.Bound, top);
  EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), layer));
  EnsureEntityNumber(w);
  return w;
}

// The wall is read afresh first: writing back a record whose links are stale would cut its chain.
void AddItem(TEntityRecord& wall, TEntityRecord& item) {
  wall = Read(wall.addr);
  // Adding the item changes the wall's links in memory, so the wall has to be written after it.
  // The caller's record is current afterwards, which lets a test follow firstItem from it.
  EXPECT_TRUE(AddWallItem(item, wall));
  EXPECT_TRUE(UpdateEntity(wall));
}

// Each wall gets a junction whose partner key names the other.
void Join(TEntityRecord& a, TEntityRecord& b) {
  // One pass for each direction: first a gets the junction naming b, then b the one naming a. The
  // key is the partner's layer name plus its index, so both walls must be numbered beforehand.
  for (auto [wall, partner] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    TEntityRecord j;
    InitEntityRecord(j, TEntityType::walljunc);
    j.Bound = wall->Bound;
    std::memcpy(j.LyrNm, LayerName(partner->layer).data(), kLayerNameLength);
    j.Index = partner->index;
    AddItem(*wall, j);
  }
}

// Counts on the stored wall and not on a record the caller holds, so it sees what an edit or an
// Undo wrote. The callback returns true to keep the walk going.
int CountItems(TEntityAddress wall, TEntityType type) {
  int n = 0;
  ForEachWallItem(Read(wall), [&](const TEntityRecord& item) {
    n += item.type == type;
    return true;
  });
  return n;
}

TEntityFilter LayerFilter(TEntityAddress layer) {
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterLayer(f, layer);
  SetFilterStopAtLayerEnd(f);
  return f;
}

// Called before a drawing is dumped, so that a number handed out during the edit cannot show up as
// a difference after Undo.
void NumberAll(const TUndoFixture& u) {
  for (const TEntityAddress layer : u.layers) {
    for (const TEntityAddress at : u.Chain(layer)) {
      TEntityRecord r = Read(at);
      EnsureEntityNumber(r);
    }
  }
}

TEST(JournalledEdits, DeletionsAreCounted) {
  struct Case {
    int lines;
    std::string shown;
  };
  // One line is reported through the display port as entity error 98 with its type number, so no
  // text is expected for it. Three lines give the count followed by two messages; the expected
  // texts show a message as its number in braces.
  for (const Case& c : {Case{1, ""}, Case{3, "3{133}{302}"}}) {
    TUndoFixture u;
    for (int i = 0; i < c.lines; ++i) u.AddLine(u.layers[0], float(i));
    BeginUndoStep();
    EXPECT_EQ(DeleteFilteredEntities(LayerFilter(u.layers[0]), true, true), c.lines);
    EndUndoStep(Msg(3279));
    EXPECT_EQ(u.Layer(u.layers[0]).cnt, 0);
    EXPECT_EQ(u.display.Count("erase 1/"), c.lines);
    if (c.lines == 1) {
      EXPECT_EQ(u.display.Count("entity error 98 1"), 1);
    } else {
      EXPECT_TRUE(u.Shown(c.shown));
    }
    Undo();
    EXPECT_EQ(u.Layer(u.layers[0]).cnt, c.lines);
  }

  struct Counts {
    int walls, others;
    std::string shown;
  };
  TUndoFixture u;
  // The wording depends on both counts. One wall alone takes 4974 and three alone 4973, but with
  // others behind them one wall takes 4975 and two take 4976. A single other entity takes 4972, a
  // different count 4971. A zero is left out when the other count is above it, so 0 and 4 give
  // just 4{4971}, while 0 and 0 name both.
  for (const Counts& c : {Counts{0, 0, "0{4976}0{4971}"}, Counts{0, 1, "1{4972}"}, Counts{0, 4, "4{4971}"},
                          Counts{1, 0, "1{4974}"}, Counts{3, 0, "3{4973}"}, Counts{1, 2, "1{4975}2{4971}"},
                          Counts{2, 1, "2{4976}1{4972}"}}) {
    ReportDeletedCounts(c.walls, c.others);
    EXPECT_EQ(u.LastInfo(), c.shown);
  }
}

TEST(JournalledEdits, DeletingOneOfTwoJoinedWallsTakesItsJunctionFromTheOther) {
  TUndoFixture u;
  testing::FakeWallServices walls;
  TEntityRecord a = AddWall(u.layers[0], {0, 0, 0}, {100, 0, 0});
  TEntityRecord b = AddWall(u.layers[1], {100, 0, 0}, {100, 100, 0});
  Join(a, b);
  const std::string before = DumpDrawing();
  // The call makes its own step, so none is opened here. The partner lies in another layer, so its
  // junction has to be found through the key and not by walking the layer of the deleted wall.
  DeleteWallUndoable(a);
  EXPECT_EQ(u.Layer(u.layers[0]).cnt, 0);
  EXPECT_EQ(CountItems(b.addr, TEntityType::walljunc), 0);
  EXPECT_EQ(u.display.Count("entity error 98 32"), 1);
  // Ending a step gives the shell the undo hint and then the redo hint as its last two calls, so
  // the undo hint is the last but one. It is built from the undo word, the label 3279 between its
  // brackets, and the closing text.
  EXPECT_EQ(u.shell.calls[u.shell.calls.size() - 2], "undo hint {6348}{6349}{3279}{6350}{6373}");
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  EXPECT_EQ(CountItems(b.addr, TEntityType::walljunc), 1);
}

TEST(JournalledEdits, DeletingASetFixesTheWallsThatStay) {
  // The drawing must come out the same with the undo trace on and off; the info line is compared
  // in the untraced run alone.
  for (const bool traced : {false, true}) {
    TUndoFixture u;
    testing::FakeWallServices walls;
    SetTraceChannel(kTraceUndo, traced);
    TEntityRecord a = AddWall(u.layers[0], {0, 0, 0}, {100, 0, 0});
    TEntityRecord b = AddWall(u.layers[0], {100, 0, 0}, {100, 100, 0});
    TEntityRecord line = Read(u.AddLine(u.layers[1], 5));
    Join(a, b);
    a = Read(a.addr);
    NumberAll(u);
    // Wall a and the line are chosen, from two layers, while b stays. Set 13 only serves as the
    // work set, so it must be empty at the end, and b, reached as the partner of a, must not stay
    // marked.
    ASSERT_TRUE(AddToSelectionSet(5, a));
    ASSERT_TRUE(AddToSelectionSet(5, line));
    const std::string selected = DumpDrawing();
    DeleteSelectedWalls(5, 13);
    EXPECT_EQ(u.Layer(u.layers[0]).cnt, 1) << traced;
    EXPECT_EQ(u.Layer(u.layers[1]).cnt, 0) << traced;
    EXPECT_EQ(CountItems(b.addr, TEntityType::walljunc), 0) << traced;
    EXPECT_EQ(SelectionSetCount(13), 0);
    EXPECT_FALSE(IsEntityMarked(Read(b.addr)));
    if (!traced) {
      EXPECT_EQ(u.LastInfo(), "1{4975}1{4972}");
    }
    Undo();
    EXPECT_EQ(DumpDifferences(selected, DumpDrawing()), "") << traced;
    EXPECT_EQ(testing::TInvariantChecker().Check(), "");
  }
}

// A wall with a dimension link to a wall dimension that names the wall back.
struct TDimensionedWall {
  TEntityRecord wall, dimension;
};

// The wall is made first because the dimension names it by layer name and index, and the link last
// because it needs the dimension's number in turn. The two lie in different layers, so each can be
// counted through its own layer.
TDimensionedWall MakeDimensionedWall(const TUndoFixture& u) {
  TDimensionedWall w;
  w.wall = AddWall(u.layers[0], {0, 0, 0}, {100, 0, 0});
  InitEntityRecord(w.dimension, TEntityType::wallDim);
  std::memcpy(w.dimension.WallLyr, LayerName(u.layers[0]).data(), kLayerNameLength);
  w.dimension.WallLyrIndex = w.wall.index;
  EXPECT_TRUE(AddEntity(w.dimension, CurrentEntityStyle(), u.layers[1]));
  EnsureEntityNumber(w.dimension);
  UpdateEntity(w.dimension);
  TEntityRecord link;
  InitEntityRecord(link, TEntityType::wallDimLink);
  std::memcpy(link.LyrNm, LayerName(u.layers[1]).data(), kLayerNameLength);
  link.Index = w.dimension.index;
  AddItem(w.wall, link);
  return w;
}

TEST(JournalledEdits, WallDimensionsFollowTheirWallsAndBothComeBackWithOneUndo) {
  TUndoFixture u;
  testing::FakeWallServices walls;
  TDimensionedWall w = MakeDimensionedWall(u);
  const std::string before = DumpDrawing();

  BeginUndoStep();
  TEntityRecord wall = Read(w.wall.addr);
  DeleteEntityUndoable(wall, true);
  EXPECT_EQ(u.Layer(u.layers[1]).cnt, 1);  // the dimension goes when the step ends
  EndUndoStep(kDeleteWallsLabel);
  EXPECT_EQ(u.Layer(u.layers[0]).cnt, 0);
  EXPECT_EQ(u.Layer(u.layers[1]).cnt, 0);
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");

  BeginUndoStep();
  // The other way round: only the dimension is deleted, and the wall stays but loses the link
  // naming it. The dimension is read through its layer, since the address from before the first
  // deletion may no longer hold it.
  TEntityRecord dimension = Read(u.Layer(u.layers[1]).first);
  DeleteEntityUndoable(dimension, true);
  EndUndoStep(kDeleteWallsLabel);
  // The wall was made anew by the first Undo.
  const TEntityAddress again = u.Layer(u.layers[0]).first;
  EXPECT_EQ(CountItems(again, TEntityType::wallDimLink), 0);
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  EXPECT_EQ(CountItems(again, TEntityType::wallDimLink), 1);
}

TEST(JournalledEdits, MovingAndCopying) {
  enum What { kMove, kCopy, kMoveToLayer, kCopyToLayer };
  // Layer 0 holds a line and a wall, layer 1 the wall's dimension and a partner wall. The filter
  // meets only the first two, so count is 2 in each case and the dimension follows its wall
  // uncounted. A copy within layer 0 raises it from 2 to 4 entities; moving or copying into layer
  // 1 raises that one from 2 to 4.
  for (const What what : {kMove, kCopy, kMoveToLayer, kCopyToLayer}) {
    TUndoFixture u;
    testing::FakeWallServices walls;
    testing::FakeAutomation automation;
    u.AddLine(u.layers[0], 1);
    TDimensionedWall w = MakeDimensionedWall(u);
    TEntityRecord partner = AddWall(u.layers[1], {100, 0, 0}, {100, 50, 0});
    Join(w.wall, partner);
    NumberAll(u);
    CloseAllLayerGroups();  // as the move leaves them
    // With this word the copies join selection set 2, which the kCopy case checks.
    DrawingSettings().SetAutoSelection(0x8004);
    const std::string before = DumpDrawing();
    const bool copy = what == kCopy || what == kCopyToLayer;
    // A nil target leaves the entities in their own layer.
    const TEntityAddress target = what == kMoveToLayer || what == kCopyToLayer ? u.layers[1] : TEntityAddress{};
    std::int32_t count = 0;
    std::int16_t breakCode = 0;
    std::uint8_t openingMet = 0;
    BeginUndoStep();
    MoveCopyEntities(LayerFilter(u.layers[0]), {0, 10, 0}, target, count, breakCode, openingMet,
                     kMoveCopyWallSet, copy);
    EndUndoStep(Msg(3279));
    EXPECT_EQ(count, 2) << what;
    EXPECT_EQ(breakCode, 0);
    EXPECT_EQ(openingMet, 0);
    EXPECT_EQ(SelectionSetCount(kMoveCopyWallSet), 1) << what;
    const TLayerRecord from = u.Layer(u.layers[0]);
    const TLayerRecord to = u.Layer(u.layers[1]);
    switch (what) {
      case kMove:
        EXPECT_EQ(Read(from.first).pt1.y, 10);
        EXPECT_EQ(walls.calls.back().rfind("update", 0), 0u);  // the moved wall's dimension
        break;
      case kCopy: {
        EXPECT_EQ(from.cnt, 4);
        // Copies are chained behind the originals in the same order, so the last entity is the
        // copied wall. It takes the junction along but not the dimension link, as the dimension
        // goes on naming the original.
        const TEntityRecord copied = Read(from.last);
        EXPECT_EQ(copied.type, TEntityType::wall);
        EXPECT_TRUE(IsInSelectionSet(2, copied));
        EXPECT_EQ(CountItems(copied.addr, TEntityType::wallDimLink), 0);
        EXPECT_EQ(CountItems(copied.addr, TEntityType::walljunc), 1);  // keys kept within the layer
        break;
      }
      case kMoveToLayer:
        // Clients hear that the line, the wall and the wall's dimension left their layers.
        EXPECT_EQ(std::count_if(automation.events.begin(), automation.events.end(),
                                [](const std::string& e) { return e.rfind("132 ", 0) == 0; }),
                  3);
        EXPECT_EQ(from.cnt, 0);
        EXPECT_EQ(to.cnt, 4);
        // The entity now last in the target was numbered after the dimension that stood there
        // before.
        EXPECT_GT(Read(to.last).index, w.dimension.index);
        break;
      case kCopyToLayer: {
        EXPECT_EQ(from.cnt, 2);
        EXPECT_EQ(to.cnt, 4);
        // A wall copied into another layer keeps no wall dimensions and no partner keys.
        const TEntityRecord copied = Read(to.last);
        EXPECT_EQ(CountItems(copied.addr, TEntityType::wallDimLink), 0);
        ForEachWallItem(copied, [](const TEntityRecord& item) {
          EXPECT_EQ(std::string(item.LyrNm, kLayerNameLength), "        ");
          EXPECT_EQ(item.Index, 0);
          return true;
        });
        break;
      }
    }
    // The call put the wall into this set, which was empty when the drawing was dumped, so it is
    // emptied ahead of the comparison.
    ClearSelectionSet(kMoveCopyWallSet);
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "") << what;
    EXPECT_EQ(testing::TInvariantChecker().Check(), "") << what;
  }
}

TEST(JournalledEdits, MovingStopsAfterTheEntityDuringWhichABreakWasAsked) {
  TUndoFixture u;
  testing::FakeBreak keys;
  // The first question about a break is answered with none and the second with stop; by then one
  // of the three lines has been moved, and the other two must stay uncounted.
  keys.breaks = {kBreakNone, kBreakStop};
  for (int i = 0; i < 3; ++i) u.AddLine(u.layers[0], float(i));
  TEntityRecord wall = AddWall(u.layers[1], {0, 0, 0}, {100, 0, 0});
  TEntityRecord opening;
  InitEntityRecord(opening, TEntityType::wallOpen);
  opening.Bound = wall.Bound;
  AddItem(wall, opening);
  ASSERT_TRUE(AddToSelectionSet(3, opening));
  std::int32_t count = 0;
  std::int16_t breakCode = 0;
  std::uint8_t openingMet = 0;
  MoveCopyEntities(LayerFilter(u.layers[0]), {5, 0, 0}, TEntityAddress{}, count, breakCode, openingMet, 0, false);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(breakCode, kBreakStop);

  TEntityFilter set;
  InitEntityFilter(set);
  SetFilterSelectionSet(set, 3);
  // The count still holds 1 from the first call, so the 0 expected below also shows that each call
  // starts counting afresh. The set holds nothing but an opening, which is passed over and only
  // noted in openingMet.
  MoveCopyEntities(set, {5, 0, 0}, TEntityAddress{}, count, breakCode, openingMet, 0, false);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(openingMet, 1);
}

TEST(JournalledEdits, AnOpeningGoesOntoTheWallAtItsNewPlace) {
  for (const bool copy : {false, true}) {
    TUndoFixture u;
    testing::FakeVectoriser vectoriser;
    // The old wall on the second layer, the new one on the current (first) layer, where the walk
    // for walls looks.
    TEntityRecord old = AddWall(u.layers[1], {0, 0, 0}, {100, 0, 0});
    TEntityRecord opening;
    InitEntityRecord(opening, TEntityType::wallOpen);
    opening.Bound = old.Bound;
    // The opening takes 40 to 60 of the wall's 100 and reaches up to 200. The target wall has the
    // same length and lies exactly one vector away, so these three values must come back
    // unchanged.
    SetAxisStart(opening.Bound, 40);
    SetAxisEnd(opening.Bound, 60);
    SetAxisTop(opening.Bound, 200);
    AddItem(old, opening);
    // The attribute is hung on the record read back through the wall, so that it belongs to the
    // stored item and not to the local one it was made from.
    opening = Read(old.firstItem);
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString("TYP");
    a.Int = 4;
    ASSERT_TRUE(AddAttribute(a, opening.attrHead, opening.attrTail));
    WriteEntityPieces(opening);
    NumberAll(u);
    const std::string before = DumpDrawing();

    // No wall on the current layer: nothing happens.
    TEntityRecord placed;
    EXPECT_FALSE(MoveOpeningToWall(opening, {0, 300, 0}, copy, placed));
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    EXPECT_TRUE(u.Shown("{1057}"));

    TEntityRecord target = AddWall(u.layers[0], {0, 300, 0}, {100, 300, 0});
    // The wall search works on the segments the vectoriser delivers, so the fake has to be given
    // the line of the target wall.
    vectoriser.segments[static_cast<int>(TEntityType::wall)] = {{{0, 300, 0}, {100, 300, 0}}};
    NumberAll(u);
    // The target is added outside the step, so Undo leaves it standing and the comparison needs a
    // dump that already has it.
    const std::string withTarget = DumpDrawing();
    BeginUndoStep();
    opening = Read(opening.addr);
    EXPECT_TRUE(MoveCopyOneOpening(opening, {0, 300, 0}, copy, placed));
    EndUndoStep(Msg(3279));
    EXPECT_EQ(CountItems(target.addr, TEntityType::wallOpen), 1);
    EXPECT_EQ(CountItems(old.addr, TEntityType::wallOpen), copy ? 1 : 0);
    const TEntityRecord moved = Read(Read(target.addr).firstItem);
    EXPECT_EQ(moved.Bound.back, 40);
    EXPECT_EQ(moved.Bound.front, 60);
    EXPECT_EQ(moved.Bound.hite, 200);
    TAttributeRecord kept;
    EXPECT_TRUE(FindAttribute(moved.attrHead, "TYP", kept));
    Undo();
    EXPECT_EQ(DumpDifferences(withTarget, DumpDrawing()), "") << copy;
    EXPECT_EQ(testing::TInvariantChecker().Check(), "") << copy;
  }
}

TEST(JournalledEdits, EntitiesGoIntoTheSameKindOfLayerOfAnotherZone) {
  TUndoFixture u;
  testing::FakeWallServices walls;
  ASSERT_TRUE(CreateZoneLayer("A", "CON", 0, 300));
  // Zone B starts 300 above zone A and is 50 taller. The circle is only shifted, 10 to 310 and 50
  // to 350, while the wall's top goes from 300 to 650 because it follows the top of the zone.
  ASSERT_TRUE(CreateZoneLayer("B", "CON", 300, 650));
  TLayerRecord a, b;
  ASSERT_TRUE(FindZoneLayer(a, "A", "CON", false));
  ASSERT_TRUE(FindZoneLayer(b, "B", "CON", false));
  TEntityRecord circle;
  InitEntityRecord(circle, TEntityType::circle);
  circle.Radius = 5;
  circle.base = 10;
  circle.hite = 50;
  ASSERT_TRUE(AddEntity(circle, CurrentEntityStyle(), a.addr));
  AddWall(a.addr, {0, 0, 0}, {100, 0, 0}, 0, 300);
  TEntityRecord line = Read(u.AddLine(u.layers[0], 1));
  EnsureEntityNumber(circle);
  EnsureEntityNumber(line);
  CloseAllLayerGroups();  // as the transfer leaves them
  const std::string before = DumpDrawing();

  BeginUndoStep();
  TransferEntitiesToZone(LayerFilter(a.addr), {0, 0, 0}, "B", kMoveCopyWallSet, false);
  TEntityRecord kept = Read(line.addr);
  AdjustEntityToZone(kept, "B");  // a layer without a zone: left as it is
  EndUndoStep(Msg(3279));
  const TLayerRecord to = u.Layer(b.addr);
  ASSERT_EQ(to.cnt, 2);
  const TEntityRecord movedCircle = Read(to.first);
  EXPECT_EQ(movedCircle.base, 310);
  EXPECT_EQ(movedCircle.hite, 350);
  const TEntityRecord movedWall = Read(to.last);
  EXPECT_EQ(movedWall.Bound.base, 300);
  EXPECT_EQ(movedWall.Bound.hite, 650);  // the storey height follows the zone's
  EXPECT_TRUE(SameAddress(Read(line.addr).layer, u.layers[0]));
  // The junctions are re-validated for the whole wall set, 12, as the last wall service, when the
  // walls are in their new layer.
  EXPECT_EQ(walls.calls.back(), "junctions 12");
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
}

// A client hears an entity moved into another zone's layer leave its old layer and arrive, numbered,
// in the new one.
TEST(JournalledEdits, ZoneMoveTellsTheClientDeletedThenCreated) {
  TUndoFixture u;
  testing::FakeWallServices walls;
  ASSERT_TRUE(CreateZoneLayer("A", "CON", 0, 300));
  ASSERT_TRUE(CreateZoneLayer("B", "CON", 300, 650));
  TLayerRecord a;
  ASSERT_TRUE(FindZoneLayer(a, "A", "CON", false));
  TEntityRecord circle;
  InitEntityRecord(circle, TEntityType::circle);
  circle.Radius = 5;
  ASSERT_TRUE(AddEntity(circle, CurrentEntityStyle(), a.addr));
  EnsureEntityNumber(circle);
  // Made only after the set-up, so that it hears nothing but the transfer.
  testing::FakeAutomation automation;
  BeginUndoStep();
  TransferEntitiesToZone(LayerFilter(a.addr), {0, 0, 0}, "B", kMoveCopyWallSet, false);
  EndUndoStep(Msg(3279));
  const std::string at = std::to_string(circle.addr.block) + ":" + std::to_string(circle.addr.offset);
  // Both events carry the address the circle had before the move, so it changes layers without
  // changing its place in the store.
  EXPECT_EQ(automation.events, (std::vector<std::string>{"132 " + at, "131 " + at}));
}

}  // namespace
}  // namespace kv
