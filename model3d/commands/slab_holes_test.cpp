// The holes of polygons and slabs (mode 1023) through the engine harness: the owner picked, faces
// selected as its holes (the selection is a stand-in that takes the entities the test names),
// holes deleted and released, each one undo step; what a full store and a locked layer refuse.
#include "model3d/commands/slab_holes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/basic_vectoriser.h"
#include "database/access/picking.h"
#include "database/ports/display.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/holes.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/store_fixture.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "geometry/constants.h"
#include "geometry/planes.h"
#include "geometry/testing/pixel_size.h"
#include "model3d/testing/primitive_fixture.h"
#include "model3d/testing/slab_outline_vectoriser.h"

namespace kv {
namespace {
namespace slab_holes_test {

using testing::DumpDifferences;
using testing::DumpDrawing;
using testing::ExpectNear;
using testing::F;

constexpr float kLift = 200;  // the owner's extrusion

using testing::SlabOutlineVectoriser;

// Drives the mode as a user would, by keys and points through the harness, and compares text dumps
// of the drawing to show that nothing else changed. Start gives a new drawing, so a test can call
// it again for another case.
class SlabHolesTest : public testing::TPrimitiveFixture {
 protected:
  SlabHolesTest() { Start(); }
  ~SlabHolesTest() override { outlines.reset(); }
  void Start() {
    // The vectoriser is dropped before the drawing is replaced and built anew for the new one.
    outlines.reset();
    FreshDrawing();
    outlines.emplace();
    RegisterSlabHoleMode();
    selection = testing::TSelectionStandIn{};
    testing::RegisterSelectionStandIn(selection);
    // With the pixel size of 1 below, a pick reaches edges less than 5 drawing units away.
    DrawingSettings().SetShort(kPickApertureAt, 5);
    ViewState().SetHoleSubcommand(0);
  }

  // A face of the type through the corners, a slab lifted by kLift along z.
  TEntityRecord Face(TEntityType type, std::vector<TVec3> corners, int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.npnts = static_cast<std::int16_t>(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
      r.poly[i] = corners[i];
      r.isln[i] = true;
    }
    r.slab = type == TEntityType::slab3d;
    // The extrusion is stored as a point, not as a vector: a slab starting at (1000, 1000, 0) gets
    // (1000, 1000, 200).
    r.thick = r.slab ? AddVec(corners[0], MakeVec(0, 0, kLift)) : ZeroVec;
    TEntityRecord stored = Add(r, layer);
    // A style of its own, not the current one.
    stored.color = static_cast<std::int16_t>(CurrentEntityStyle().color + 3);
    stored.linetype = 2;
    EXPECT_TRUE(UpdateEntity(stored));
    // Read back so that tests hold the record as stored, links included.
    EXPECT_TRUE(ReadEntity(stored, stored.addr));
    return stored;
  }
  static std::vector<TVec3> Square(float x, float y, float side, float z = 0) {
    return {{x, y, z}, {x + side, y, z}, {x + side, y + side, z}, {x, y + side, z}};
  }
  // The owner is read again first, since the test's copy still has the first hole address from
  // before the mode ran.
  std::vector<TEntityRecord> Holes(const TEntityRecord& owner) {
    std::vector<TEntityRecord> out;
    const TEntityRecord now = Reread(owner);
    ForEachHole(DrawingStore(), now.firstHole, [&](const TEntityRecord& h) {
      out.push_back(h);
      return true;
    });
    return out;
  }
  void Press(std::int16_t key) {
    h().Key(key);
    h().Run();
  }
  void Pick(float x, float y) {
    h().Point(x, y);
    h().Run();
  }
  // The mode on the owner picked at the point.
  void Begin(float x, float y) {
    h().Run(kSlabHoleMode);
    Pick(x, y);
  }
  // The stand-in selection takes the entities at its next point.
  void Select(const std::vector<TEntityRecord>& picks) {
    selection.picks.clear();
    for (const TEntityRecord& r : picks) selection.picks.push_back(r.addr);
    // The point lies outside all the faces used here; the picks listed above decide what is taken.
    Pick(-5000, -5000);
  }
  // Shown on the info line, by its number or by its line of the message file (-n is n + 5000).
  bool Said(std::int16_t message) {
    // Message -100, for example, also counts when it was shown as 5100.
    return Shown(message) > 0 || (message < 0 && Shown(static_cast<std::int16_t>(5000 - message)) > 0);
  }
  TEntityRecord Line3(TVec3 a, TVec3 b) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line3);
    r.pt1 = a;
    r.pt2 = b;
    return Add(r);
  }
  // An int rather than a bool, so that several results can be added up in one expectation. The
  // type is compared too, so another kind of record at the same address does not count.
  int Exists(const TEntityRecord& r) {
    TEntityRecord now;
    return ReadEntity(now, r.addr) && now.type == r.type ? 1 : 0;
  }

  testing::TSelectionStandIn selection;
  testing::TPixelSizeScope pixel{1.0f};
  std::optional<SlabOutlineVectoriser> outlines;
};

// The owner's plane rises by 1 in z for every 10 in x: a hole made from a face tilted the other way,
// or lying far above, lands in that plane and carries the owner's extrusion from its first vertex.
TEST_F(SlabHolesTest, SelectedFacesBecomeHolesInTheOwnersPlaneAsOneUndoStep) {
  const auto tilted = [](float x, float y, float side) {
    std::vector<TVec3> c = Square(x, y, side);
    // The corner (1000, 1000) gets z = 500 - 300 + 200 = 400. Moved along the owner's normal it
    // lands near (1029.7, 1000, 102.97), which fits z = 0.1 x; a drop straight down would have
    // kept x.
    for (TVec3& p : c) p.z = 500 - 0.3f * p.x + 0.2f * p.y;
    return c;
  };
  std::vector<TVec3> ownerCorners = Square(0, 0, 10000);
  for (TVec3& p : ownerCorners) p.z = 0.1f * p.x;
  const TEntityRecord owner = Face(TEntityType::slab3d, ownerCorners);
  const TEntityRecord a = Face(TEntityType::polygon, tilted(1000, 1000, 2000));
  const TEntityRecord b = Face(TEntityType::slab3d, Square(6000, 6000, 2000, 3000));
  TEntityRecord holed = Face(TEntityType::polygon, Square(4000, 4000, 1000));
  {
    TEntityRecord inner;
    inner.npnts = 3;
    inner.poly[0] = MakeVec(4100, 4100, 0), inner.poly[1] = MakeVec(4200, 4100, 0), inner.poly[2] = MakeVec(4100, 4200, 0);
    // With a hole of its own this face must be skipped, although its type is accepted.
    ASSERT_TRUE(AddHoleRecord(holed, inner));
  }
  const TEntityRecord line = Line3({0, 0, 0}, {100, 100, 0});
  // Switched on beforehand, so that both the switching off and the return to the old value can be
  // seen.
  DrawingSettings().SetByte(settings_at::kHatchingSwitch, 1);
  const std::string before = DumpDrawing();

  // The point lies on the owner's edge along y = 0, as picking goes by the outline.
  Begin(5000, 0);
  EXPECT_EQ(SelectionSetCount(9), 1) << "set 9 holds the owner";
  EXPECT_EQ(selection.prompts, std::vector<std::int16_t>{-434});
  // Of the five, a and b qualify. The owner is the target itself, holed has a hole, and the line
  // is of the wrong type.
  Select({owner, a, holed, b, line});
  EXPECT_EQ(DrawingSettings().Byte(settings_at::kHatchingSwitch), 0) << "off while the next selection runs";

  const std::vector<TEntityRecord> holes = Holes(owner);
  ASSERT_EQ(holes.size(), 2u) << "the owner itself and a face with holes are not taken";
  EXPECT_EQ(Exists(owner) + Exists(holed) + Exists(line), 3);
  EXPECT_EQ(Exists(a) + Exists(b), 0) << "the faces made holes leave the drawing";
  const TEntityRecord now = Reread(owner);
  const TPlane plane = PolygonPlane(now.poly, now.npnts);
  // The stored extrusion point less the first vertex gives the bare vector, which can then be set
  // on each hole's own first vertex.
  const TVec3 lift = SubVec(now.thick, now.poly[0]);
  for (const TEntityRecord& hole : holes) {
    EXPECT_EQ(hole.type, TEntityType::hole3d);
    EXPECT_EQ(hole.npnts, 4);
    for (int i = 0; i < hole.npnts; ++i) {
      const TVec3& p = hole.poly[i];
      EXPECT_NEAR(plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d, 0, 1e-3) << "vertex " << i;
      EXPECT_NEAR(p.z, 0.1 * p.x, 2e-3) << "vertex " << i << " in the owner's plane";
    }
    ExpectNear(hole.thick, AddVec(hole.poly[0], lift), "the owner's extrusion", 1e-2);
  }
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(kMakeHolesLabel)));
  EXPECT_TRUE(Said(Msg(5149))) << "the count is shown";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);

  // The first press goes from the selection back to picking an owner, the second leaves the mode.
  Press(F(20));
  Press(F(20));
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  EXPECT_EQ(SelectionSetCount(9), 0);
  EXPECT_EQ(DrawingSettings().Byte(settings_at::kHatchingSwitch), 1) << "the hatching is back";
  // One Undo has to bring back both faces and take both holes away, which shows they were made in
  // a single step.
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(SlabHolesTest, HolesAreDeletedAndReleasedByTheNearestEdge) {
  struct TCase {
    const char* name;
    TEntityType ownerType;
    std::int16_t key;  // F9 delete, F10 release
    TVec3 pick;
    bool changed;
  };
  // The holes span 1000 to 2000 and 6000 to 7000 in x and y. The first pick is 3 units from the
  // edge y = 2000 and within reach of 5; the second is 500 from all four sides. The third lies on
  // the edge x = 2000, and the last is over 1400 from either hole.
  const TCase cases[] = {
      {"F9 on the first hole's top edge", TEntityType::polygon, F(9), {1500, 2003, 0}, true},
      {"F9 off every edge", TEntityType::polygon, F(9), {1500, 1500, 0}, false},
      {"F10 on a slab's hole", TEntityType::slab3d, F(10), {2000, 1500, 0}, true},
      {"F10 off every edge", TEntityType::slab3d, F(10), {5000, 5000, 0}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // On layer 1 and not the default 0, so a released entity can be seen to follow its owner's
    // layer.
    TEntityRecord owner = Face(c.ownerType, Square(0, 0, 10000), 1);
    TEntityRecord style = owner;
    // Two holes, so that the test also shows the farther one is left alone.
    for (const std::vector<TVec3>& corners : {Square(1000, 1000, 1000), Square(6000, 6000, 1000)}) {
      TEntityRecord hole;
      hole.npnts = 4;
      for (int i = 0; i < 4; ++i) hole.poly[i] = corners[static_cast<std::size_t>(i)];
      ASSERT_TRUE(AddHoleRecord(owner, hole));
    }
    CloseAllLayerGroups();
    const std::string before = DumpDrawing();
    Begin(5000, 0);
    Press(c.key);
    EXPECT_TRUE(Said(c.key == F(9) ? Msg(-307) : Msg(-308)));
    EXPECT_EQ(ViewState().HoleSubcommand(), c.key == F(9) ? 1 : 2);
    Pick(c.pick.x, c.pick.y);
    const std::vector<TEntityRecord> holes = Holes(owner);
    if (!c.changed) {
      EXPECT_TRUE(Said(Msg(-100)));
      EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
      // A miss must leave the drawing unchanged, so the checks on the hole that went do not apply.
      continue;
    }
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_NEAR(holes[0].poly[0].x, 6000, 1e-3) << "the other hole stays";
    EXPECT_EQ(testing::LastUndoLabel(),
              testing::UndoLabelOf(Msg(c.key == F(9) ? kDeleteHoleLabel : kReleaseHoleLabel)));
    std::vector<TEntityRecord> released;
    // What layer 1 holds besides the owner can only have come from a release, as the test puts
    // nothing else there.
    for (TEntityAddress at : h().Chain(h().layers[1])) {
      TEntityRecord r;
      if (ReadEntity(r, at) && !SameAddress(at, owner.addr)) released.push_back(r);
    }
    if (c.key == F(10)) {
      ASSERT_EQ(released.size(), 1u) << "on the owner's layer";
      const TEntityRecord& r = released[0];
      EXPECT_EQ(r.type, TEntityType::slab3d);
      EXPECT_TRUE(r.slab);
      EXPECT_EQ(r.color, style.color);
      EXPECT_EQ(r.linetype, style.linetype);
      EXPECT_EQ(r.npnts, 4);
      ExpectNear(r.poly[0], {1000, 1000, 0}, "first corner");
      // The owner's lift of 200 now starts at the released face's own first corner.
      ExpectNear(r.thick, {1000, 1000, kLift}, "the slab's extrusion");
    } else {
      EXPECT_TRUE(released.empty());
    }
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  }
}

// A hole that the store cannot take leaves its face in the drawing with no deletion journalled (an
// Undo would bring back a second face); a released hole that cannot be stored stays a hole.
TEST_F(SlabHolesTest, AFullStoreLosesNeitherFaceNorHole) {
  TEntityRecord owner = Face(TEntityType::slab3d, Square(0, 0, 10000));
  const TEntityRecord face = Face(TEntityType::polygon, Square(1000, 1000, 1000));
  const std::string before = DumpDrawing();
  {
    // Copies, because the function writes to both records and the originals are needed for the
    // checks after it.
    TEntityRecord target = owner, entity = face;
    int count = 0;
    BeginUndoStep();
    {
      // The store is full and the disk has no room for this scope alone, so the undo step is
      // closed and the drawing checked under normal conditions.
      testing::TStoreFilledBut filled(DrawingStore(), 0);
      testing::TDiskFull full;
      EXPECT_EQ(MakeHoleFromEntity(target, entity, count), THoleMaking::refused);
    }
    EndUndoStep(Msg(kMakeHolesLabel));
    EXPECT_EQ(count, 0);
  }
  EXPECT_TRUE(Said(Msg(5041)));
  EXPECT_EQ(Exists(face), 1);
  EXPECT_TRUE(Holes(owner).empty());
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  // The target was journalled before the refusal, but undoing that must give the same drawing and
  // no second face.
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");

  // With room again the same face is accepted, which prepares a real hole for the release below.
  Begin(5000, 0);
  Select({face});
  ASSERT_EQ(Holes(owner).size(), 1u);
  const std::string holed = DumpDrawing();
  Press(F(10));
  // Only queued here, on the hole's edge y = 1000, so that the release itself runs while the store
  // is full.
  h().Point(1500, 1000);
  {
    testing::TStoreFilledBut filled(DrawingStore(), 0);
    testing::TDiskFull full;
    h().Run();
  }
  EXPECT_EQ(Holes(owner).size(), 1u);
  EXPECT_EQ(DumpDifferences(holed, DumpDrawing()), "");
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(SlabHolesTest, AnOwnerOnALockedLayerIsNotPicked) {
  Face(TEntityType::slab3d, Square(0, 0, 10000), 1);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[1], layer));
  // This flag is what closes the layer to editing in this test; the slab itself could otherwise be
  // picked.
  layer.owneratr = true;
  ASSERT_TRUE(WriteLayer(layer));
  Begin(5000, 0);
  EXPECT_TRUE(Said(Msg(-100)));
  EXPECT_EQ(SelectionSetCount(9), 0);
  EXPECT_TRUE(selection.prompts.empty()) << "still asking for the owner";
}

// Shift+F9 defines the view and comes back to the owner. The way chosen is the drawing's: the next
// call goes straight to picking a hole.
TEST_F(SlabHolesTest, TheWayChosenStaysWithTheDrawing) {
  TEntityRecord owner = Face(TEntityType::polygon, Square(0, 0, 10000));
  const TEntityRecord face = Face(TEntityType::polygon, Square(1000, 1000, 1000));
  h().Run(kSlabHoleMode);
  // Pressed before an owner is picked, so the mode has to return to the owner question.
  Press(F(19));
  EXPECT_EQ(viewDefinitions, 1);
  // The view definition runs on top of the mode, which stays on the stack beneath it.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kSlabHoleMode, 3}));
  // Accepted as the owner pick, which shows that the interrupted question was taken up again.
  Pick(5000, 0);
  Select({face});
  Press(F(9));
  Press(F(20));
  Press(F(20));
  EXPECT_EQ(ViewState().HoleSubcommand(), 1);
  Begin(5000, 0);
  // No way key was pressed in this call: the stored way 1 makes the point on the edge y = 2000
  // delete the hole.
  Pick(1500, 2000);
  EXPECT_TRUE(Holes(owner).empty());
  Press(F(8));
  EXPECT_TRUE(Said(Msg(-306)));
  // The first prompt follows the owner pick, the second comes after the face was taken, and the
  // third after F8. The second call of the mode added none, as it went straight to the hole pick.
  EXPECT_EQ(selection.prompts.size(), 3u) << "F8 asks for faces again";
}

}  // namespace slab_holes_test
}  // namespace
}  // namespace kv
