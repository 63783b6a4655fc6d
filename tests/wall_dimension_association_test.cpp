// Wall dimensions bound to their walls through the walls' services: made on a wall, rebuilt when
// the wall moves (hand-placed texts kept by item number), deleted with the junction their stretch
// ends at and brought back by Undo, and the rules of which junctions and openings get points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "annotation/wall_dimensions/wall_dim_association.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/testing/fake_ports.h"
#include "database/undo/entity_journal.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "geometry/constants.h"
#include "geometry/single.h"
#include "geometry/wall_axis.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace {
namespace wall_dimension_association_test {

using testing::Fresh;

// The fixture's opening in the wall's colour, as the openings command makes it.
TEntityRecord Opening(const TEntityRecord& wall, std::int16_t kind, float back, float length = 50) {
  TEntityRecord o = testing::TWallFixture::Opening(wall, kind, back, length);
  o.color = 1;
  return o;
}

// The points of a chain from its head (the end record last).
std::vector<TWallDimSub> Points(TEntityAddress head) {
  // Follows the Next() links from the head and copies each record, so the result is a snapshot
  // that later edits to the store leave unchanged.
  std::vector<TWallDimSub> points;
  // The cap of 50 points ends the walk on a chain that links back into itself, so a damaged chain
  // shows up as a wrong list instead of a hang.
  for (TEntityAddress at = head; !IsNilAddress(at) && points.size() < 50;) {
    TWallDimSub p;
    InitWallDimSub(p);
    // A failed read ends the list quietly with the points read so far, which is why the tests
    // compare whole lists or sizes.
    if (!ReadWallDimSub(p, at)) break;
    points.push_back(p);
    at = p.Next();
  }
  return points;
}

// The chain reduced to the item numbers behind its points. The end record belongs to no item and
// gives 0, so a complete chain reads like {door, window, 0}.
std::vector<std::int32_t> Numbers(TEntityAddress head) {
  std::vector<std::int32_t> numbers;
  for (const TWallDimSub& p : Points(head)) numbers.push_back(p.ItemNumber());
  return numbers;
}

struct WallDimensionAssociation : ::testing::Test {
  testing::TWallFixture d;
  WallDimensionAssociation() {
    InstallWallServices();
    // New wall dimensions take their Size from this setting; the first test expects the 10 back.
    DrawingSettings().SetReal(settings_at::kDimTextSize, 10);
  }

  // Every row on, every kind of opening dimensioned, sill and recess texts on.
  static TWallDimRequest Request(std::int32_t startItem = 0, std::int32_t endItem = 0) {
    TWallDimRequest r;
    InitEntityRecord(r.style, TEntityType::wallDim);
    r.style.WallAlign = 1 | 16 | 32 | 64;
    r.style.ExtType = 4 | 8;
    r.startItem = startItem;
    // A junction's number here stops the stretch at that junction; 0 names none.
    r.endItem = endItem;
    return r;
  }

  // Makes the dimension in an undo step of its own, so an Undo after one further step takes back
  // that step and leaves the dimension standing. The result is read again from the store.
  TEntityRecord Create(TEntityRecord& wall, const TWallDimRequest& request) {
    TEntityRecord dim;
    BeginUndoStep();
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(CreateWallDimension(wall, request, dim));
    EndUndoStep(3279);
    return Fresh(dim);
  }

  // Looks the dimension up by layer name and number, as a wall's link does, so an old copy of the
  // record is enough to ask whether it is still there.
  bool Stands(const TEntityRecord& dim) {
    TEntityRecord r;
    return FindWallDimByLink(r, LayerNameOf(dim), dim.index);
  }
  // The name sits in one static buffer that the next call overwrites; copy it to keep it. The
  // array reference keeps the length in the type.
  static const char (&LayerNameOf(const TEntityRecord& r))[kLayerNameLength] {
    static char name[kLayerNameLength];
    TLayerRecord layer;
    ReadLayer(r.layer, layer);
    std::memcpy(name, layer.name, kLayerNameLength);
    return name;
  }
};

TEST_F(WallDimensionAssociation, MadeOnAWallAndRebuiltWhenItMoves) {
  TEntityRecord wall = d.AddWall(testing::TWallFixture::AlongX(0, 1000, 30));
  const TEntityRecord junction = d.AddItem(wall, testing::TWallFixture::Junction(wall, 4, 0, 300, 330));
  const TEntityRecord door = d.AddItem(wall, Opening(wall, 2, 100, 90));
  const TEntityRecord window = d.AddItem(wall, Opening(wall, 1, 500, 120));
  d.AddItem(wall, Opening(wall, 1, 950, 100));  // reaches past the wall's end
  wall = Fresh(wall);
  TEntityRecord dim = Create(wall, Request());

  // Openings go to the parts chain in their order along the wall, junctions to the inner chain.
  // The opening at 950 would end at 1050 on a wall of 1000 and gets no point.
  EXPECT_EQ(Numbers(PartsChainHead(dim)), (std::vector<std::int32_t>{door.index, window.index, 0}));
  EXPECT_EQ(Numbers(InnerChainHead(dim)), (std::vector<std::int32_t>{junction.index, 0}));
  EXPECT_EQ(dim.Size, 10);
  EXPECT_EQ(dim.WallLyrIndex, wall.index);
  EXPECT_EQ(WallItemsOf(Fresh(wall), TEntityType::wallDimLink).size(), 1u);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);

  // A hand-placed width text of the window.
  TWallDimSub w = Points(PartsChainHead(dim))[1];
  // Point 1 is the window, after the door. The flags and the offset set here have to survive the
  // rebuild below.
  w.SetSlotFlags(1, kSlotShown | kSlotByHand);
  w.SetSlotOffset(1, TVec3{5, 6, 0});
  ASSERT_TRUE(WriteWallDimSub(w));

  BeginUndoStep();
  wall = Fresh(wall);
  // Journalled while the record still holds the old position, since that is the state Undo has to
  // bring back.
  JournalEntityBeforeChange(wall);
  // The shift is square to a wall along x, so it shows in Bound.dis. The test does not touch the
  // dimension itself; it has to follow the wall within this step.
  ASSERT_TRUE(MoveEntity(wall, TVec3{0, 100, 0}));
  ASSERT_TRUE(UpdateEntity(wall));
  EndUndoStep(3279);

  const TEntityRecord moved = Fresh(dim);
  EXPECT_NEAR(moved.Bound.dis, Fresh(wall).Bound.dis, 1e-3);
  EXPECT_NE(moved.Bound.dis, dim.Bound.dis);
  const std::vector<TWallDimSub> points = Points(PartsChainHead(moved));
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1].ItemNumber(), window.index);
  EXPECT_EQ(points[1].SlotFlags(1), kSlotShown | kSlotByHand);
  EXPECT_EQ(points[1].SlotOffset(1).y, 6);

  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  Undo();
  // Compared exactly, unlike the rebuilt value above: Undo restores the earlier state and does not
  // work it out anew.
  EXPECT_EQ(Fresh(dim).Bound.dis, dim.Bound.dis);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(WallDimensionAssociation, DeletedWithTheJunctionItEndsAtAndBroughtBackByUndo) {
  TEntityRecord wall = d.AddWall(testing::TWallFixture::AlongX(0, 1000, 30));
  TEntityRecord junction = d.AddItem(wall, testing::TWallFixture::Junction(wall, 4, 0, 600, 630));
  wall = Fresh(wall);
  const TEntityRecord dim = Create(wall, Request(0, junction.index));
  // The stretch ends at the near side of the junction, 600, and not at its far side, 630.
  EXPECT_EQ(Fresh(dim).Bound.front, 600);
  ASSERT_TRUE(Stands(dim));

  BeginUndoStep();
  junction = Fresh(junction);
  DeleteEntityUndoable(junction, false);
  EndUndoStep(3279);
  EXPECT_FALSE(Stands(dim));
  EXPECT_TRUE(WallItemsOf(Fresh(wall), TEntityType::walljunc).empty());
  // The link on the wall has to go with the dimension, or the wall would still refer to a record
  // that no longer stands.
  EXPECT_TRUE(WallItemsOf(Fresh(wall), TEntityType::wallDimLink).empty());

  Undo();
  EXPECT_TRUE(Stands(dim));
  EXPECT_EQ(WallItemsOf(Fresh(wall), TEntityType::walljunc).size(), 1u);
  EXPECT_EQ(WallItemsOf(Fresh(wall), TEntityType::wallDimLink).size(), 1u);
}

// A corner counts when its partner meets within a degree of a right angle; a T-joint on the
// dimensioned side of askew rows shifts by tan(skew) x width.
TEST_F(WallDimensionAssociation, CornersAndAskewTJoints) {
  TEntityRecord wall = d.AddWall(testing::TWallFixture::AlongX(0, 1000, 30));
  TEntityRecord dim;
  InitEntityRecord(dim, TEntityType::wallDim);
  // This dimension is not added to the drawing; JunctionCounts is handed the bare record with the
  // wall's axis and a normal.
  dim.Bound = wall.Bound;
  dim.Normal = {0, -1, 0};
  const struct {
    float degrees;
    bool counts;
  } corners[] = {{89.5f, true}, {90.5f, true}, {88, false}, {92, false}};
  for (const auto& c : corners) {
    // At 89.5 degrees the partner runs from (500, 0) to about (503.5, -400), on the side the
    // normal points to.
    const double a = double{c.degrees} * Pi / 180;
    TWallAxis axis = InitAxis();
    MakeLineAxis(axis, {500, 0, 0}, {Single(500 + 400 * std::cos(a)), Single(-400 * std::sin(a)), 250});
    axis.width = 30;
    TEntityRecord partner = d.AddWall(axis);
    // The corner names its partner by layer name and number, so the partner needs its number
    // before partner.index is copied below.
    EnsureEntityNumber(partner);
    // 485 to 515 is the meeting point at 500, give or take half the partner's width of 30.
    TEntityRecord corner = testing::TWallFixture::Junction(wall, 1, 0, 485, 515);
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(partner.layer, layer));
    std::memcpy(corner.LyrNm, layer.name, kLayerNameLength);
    corner.Index = partner.index;
    TEntityRecord back = testing::TWallFixture::Junction(partner, 1, 0, 0, 30);
    // The partner's own junction carries the same Surf as the corner, which makes the two a pair.
    back.Surf = corner.Surf;
    d.AddItem(partner, back);
    // Starts at 5 so that the 0 expected below proves the call sets it, also for a corner that
    // does not count.
    float shift = 5;
    EXPECT_EQ(JunctionCounts(corner, dim, shift), c.counts) << c.degrees;
    EXPECT_EQ(shift, 0);
  }

  const TEntityRecord tJoint = testing::TWallFixture::Junction(wall, 4, 0, 300, 330);
  const double skew = 0.1;
  // The normal turned by 0.1 radians from square; the expected shift is tan(0.1) x 30, about 3.01.
  dim.Normal = {Single(std::sin(skew)), Single(-std::cos(skew)), 0};
  float shift = 0;
  EXPECT_TRUE(JunctionCounts(tJoint, dim, shift));
  EXPECT_NEAR(shift, std::tan(skew) * 30, 1e-3);
  // On the other side it counts as it is.
  TEntityRecord otherSide = tJoint;
  otherSide.Bound.hinge = 1;
  EXPECT_TRUE(JunctionCounts(otherSide, dim, shift));
  // shift still held about 3.01 from the call before, so it has to be reset here.
  EXPECT_EQ(shift, 0);
}

TEST_F(WallDimensionAssociation, RecessesOperationZeroLockedLayersAndUnreadableWalls) {
  TWallAxis axis = testing::TWallFixture::AlongX(0, 1000, 30);
  axis.hite = 100;
  TEntityRecord wall = d.AddWall(axis);
  // 40 wide and as high as the wall (100), 10 deep.
  TEntityRecord recess = Opening(wall, 5, 200, 40);
  recess.Depth = 10;
  d.AddItem(wall, recess);
  wall = Fresh(wall);
  const TEntityRecord dim = Create(wall, Request());
  const std::vector<TWallDimSub> parts = Points(PartsChainHead(dim));
  // One point for the recess and the end record.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].Recess(), 16);
  char name[kLayerNameLength];
  // Copied because each Stands call below refills the buffer LayerNameOf returns.
  std::memcpy(name, LayerNameOf(dim), kLayerNameLength);

  // An unreadable wall: left as it was, and drawn again.
  testing::FakeEditDisplay display;
  TEntityRecord unbound = Fresh(dim);
  // No wall of this drawing has number 999. The change is stored, because the update finds the
  // dimension by name and number and not through this copy.
  unbound.WallLyrIndex = 999;
  ASSERT_TRUE(UpdateEntity(unbound));
  BeginUndoStep();
  EXPECT_FALSE(UpdateLinkedWallDimension(name, dim.index, kDimUpdateWallChanged));
  EndUndoStep(3279);
  EXPECT_TRUE(Stands(dim));
  // An ASSERT, since back() on an empty list is undefined.
  ASSERT_FALSE(display.calls.empty());
  EXPECT_EQ(display.calls.back().substr(0, 5), "draw ");

  // A layer that may not be edited: left alone.
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(dim.layer, layer));
  layer.owneratr = true;
  ASSERT_TRUE(WriteLayer(layer));
  BeginUndoStep();
  // The same call deletes the dimension further down, once the layer may be edited again; here the
  // layer alone holds it back.
  EXPECT_FALSE(UpdateLinkedWallDimension(name, dim.index, kDimUpdateWallDeleted));
  EndUndoStep(3279);
  EXPECT_TRUE(Stands(dim));
  layer.owneratr = false;
  ASSERT_TRUE(WriteLayer(layer));

  BeginUndoStep();
  // The result is false even though the dimension is deleted, so Stands is what tells this case
  // from the two before. The stored wall number is still 999: deleting does not need a readable
  // wall.
  EXPECT_FALSE(UpdateLinkedWallDimension(name, dim.index, kDimUpdateWallDeleted));
  EndUndoStep(3279);
  EXPECT_FALSE(Stands(dim));
}

}  // namespace wall_dimension_association_test
}  // namespace
}  // namespace kv
