/*
 * Runs the room volume functions on a small fixture drawing and checks the returned totals, the
 * pieces left on the volume layer, their attributes and the info-line messages. The rooms and
 * roofs are built as stored entities in zone "A", then handed to a run, and the results are read
 * back from the drawing store instead of from the run's own state. Several tests end by comparing
 * the entity counts per layer with the rooms, roofs and pieces expected, which exposes a working
 * entity left behind. After each test the whole drawing must also pass the integrity check.
 */
#include "database/regions/room_volumes.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/message_attributes.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/fake_solid_kernel.h"
#include "database/testing/path_builder.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::TPathPoint;

// Two opposite corners in plan. Both builders go from (x0, y0) to (x1, y0) first, so x0 < x1 and
// y0 < y1 give a counter-clockwise outline.
struct TRoomRect {
  float x0, y0, x1, y1;
};

// Holds the drawing, the fakes and the two layers a run reads from. The volume layer is not
// prepared here, so its creation is part of what the runs are tested for.
class RoomVolumesTest : public ::testing::Test {
 protected:
  RoomVolumesTest() {
    // Distinct attribute names without the message file.
    Hooks().messageText = [](int n) { return "M" + std::to_string(n); };
    // The drawing name is the first field of the reference texts, which the tests expect as
    // "DUM:layer:number".
    Sys().drawingName = TShortString("DUM");
    TLayerRecord layer;
    FindZoneLayer(layer, "A", "ROM", true);
    roomLayer = layer.addr;
    MakeLayerCurrent(roomLayer, false);
    FindZoneLayer(layer, "A", "ROF", true);
    roofLayer = layer.addr;
  }
  // Whatever a test did, the drawing it leaves passes the integrity check.
  void TearDown() override { EXPECT_EQ(CheckDrawingStore(), 0); }
  // The hooks are global and outlive the fixture, so the naming function must be taken out again
  // for the tests that follow.
  ~RoomVolumesTest() override { Hooks().messageText = nullptr; }

  // A closed room polyline on the room layer, with the openings as sub-contours.
  TEntityRecord Room(const TRoomRect& r, float base, float top, const std::vector<TRoomRect>& openings = {}) {
    TEntityRecord room;
    InitEntityRecord(room, TEntityType::polyline);
    const auto path = BuildPath({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}});
    room.firstVertex = path.head;
    room.lastVertex = path.tail;
    room.pclos = true;
    room.base = base;
    room.hite = top;
    // The room is stored before its openings are made, because a sub-contour is attached to a
    // polyline already in the drawing.
    EXPECT_TRUE(AddEntity(room, CurrentEntityStyle(), roomLayer));
    EnsureEntityNumber(room);
    for (const TRoomRect& o : openings) {
      TEntityRecord sub;
      EXPECT_TRUE(AddSubContour(room, sub));
      const auto inner = BuildPath({{o.x0, o.y0}, {o.x1, o.y0}, {o.x1, o.y1}, {o.x0, o.y1}});
      sub.firstVertex = inner.head;
      sub.lastVertex = inner.tail;
      EXPECT_TRUE(WriteSubContour(sub));
    }
    // Read back so that the returned record agrees with the stored one after the openings were
    // attached and written.
    ReadEntity(room, room.addr);
    return room;
  }

  // A roof polygon (or slab extruded by `extrusion` along z) over the rectangle with heights
  // z = a x + b y + c.
  TEntityRecord Roof(const TRoomRect& r, float a, float b, float c, float extrusion = 0) {
    TEntityRecord roof;
    InitEntityRecord(roof, extrusion != 0 ? TEntityType::slab3d : TEntityType::polygon);
    const float xs[] = {r.x0, r.x1, r.x1, r.x0}, ys[] = {r.y0, r.y0, r.y1, r.y1};
    roof.npnts = 4;
    for (int i = 0; i < 4; ++i) {
      // The height comes from the plane equation at the corner itself: with a = 2, b = 0, c = 1000
      // the corner at x = 1001 gets z = 3002.
      roof.poly[i] = {xs[i], ys[i], a * xs[i] + b * ys[i] + c};
      roof.isln[i] = true;
    }
    // An absolute point, the first corner moved along z, not an offset. With z = 2800 and an
    // extrusion of -300 it lies at 2500.
    roof.thick = {roof.poly[0].x, roof.poly[0].y, roof.poly[0].z + extrusion};
    roof.slab = extrusion != 0;
    EXPECT_TRUE(AddEntity(roof, CurrentEntityStyle(), roofLayer));
    EnsureEntityNumber(roof);
    return roof;
  }

  // Looks the layer up without asking for it to be made, so the expectation fails when no run has
  // prepared it.
  TEntityAddress VolumeLayer() {
    TLayerRecord layer;
    EXPECT_TRUE(FindZoneLayer(layer, "A", "VOL", false));
    return layer.addr;
  }

  std::vector<TEntityRecord> Pieces() {
    std::vector<TEntityRecord> pieces;
    // The records are copies in chain order; changing one does not touch the drawing.
    for (TEntityAddress a : d.Chain(VolumeLayer())) {
      TEntityRecord r;
      ReadEntity(r, a);
      pieces.push_back(r);
    }
    return pieces;
  }

  // Entities on every layer of the list by name: working entities left behind show up here.
  std::map<std::string, int> LayerCounts() {
    std::map<std::string, int> counts;
    ForEachListLayer([&](TEntityAddress address, const TLayerRecord& layer) {
      // Layer names have a fixed width and are filled up with blanks, which are cut off so that
      // they can serve as map keys and in reference texts.
      std::string name(layer.name, kLayerNameSize);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      const int n = static_cast<int>(d.Chain(address).size());
      // Empty layers get no entry, so layers that a run merely made or emptied do not disturb the
      // comparison with Expected.
      if (n > 0) counts[name] = n;
      return true;
    });
    return counts;
  }
  std::string LayerName(TEntityAddress address) {
    std::string name(d.Layer(address).name, kLayerNameSize);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }
  // What a run may leave: the rooms, the roofs and the pieces.
  std::map<std::string, int> Expected(int rooms, int roofs, int pieces) {
    // Zero counts are left out to match LayerCounts. With pieces = 0 the volume layer is not
    // looked up at all, so tests in which it does not exist can use this too.
    std::map<std::string, int> counts;
    if (rooms) counts[LayerName(roomLayer)] = rooms;
    if (roofs) counts[LayerName(roofLayer)] = roofs;
    if (pieces) counts[LayerName(VolumeLayer())] = pieces;
    return counts;
  }

  static bool Attribute(const TEntityRecord& r, std::int16_t message, TAttributeRecord& a) {
    return FindAttribute(r.attrHead, MessageAttributeName(message).View(), a);
  }
  // NaN for an absent attribute makes every near comparison fail, so a piece without the attribute
  // cannot pass as one with the value 0.
  static float Real(const TEntityRecord& r, std::int16_t message) {
    TAttributeRecord a;
    return Attribute(r, message, a) ? a.rl : std::nanf("");
  }
  static int SubContourCount(const TEntityRecord& r) {
    int n = 0;
    TEntityRecord sub;
    // The cap of 100 ends the count even if the links of the sub-contours formed a ring.
    for (TEntityAddress at = r.firstVoid; n < 100 && ReadSubContour(sub, at, DrawingStore()); at = sub.next) ++n;
    return n;
  }

  // Members are built before the constructor body runs, so the drawing already exists when the
  // body asks for the layers.
  testing::TDrawingFixture d{1};
  testing::FakeEngine engine;
  testing::FakeBreak breaks;
  testing::FakeEditDisplay display;
  TEntityAddress roomLayer, roofLayer;
};

// The allowance is relative plus absolute, since float totals carry about seven digits: 0.251 for
// a height of 2500, about 250000 for a volume of 2.5e9. The absolute part keeps a small expected
// value from demanding exact equality.
void RoomExpectNear(float actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-4 + 1e-3) << what;
}

// The roof at 2600 lies below the room's top at 3100, so nothing is cut off and the height is 2600
// - 100 = 2500. The height attributes count from the room's base, while the piece's own top is the
// absolute 2600.
TEST_F(RoomVolumesTest, FlatSlabOverTheRoomGivesAreaTimesHeight) {
  const TEntityRecord room = Room({0, 0, 1000, 1000}, 100, 3100);
  const TEntityRecord roof = Roof({-500, -500, 1500, 1500}, 0, 0, 2600);
  float volume = 0, area = 0;
  EXPECT_TRUE(RoomVolumeUnderRoofs(false, room, volume, 0, 0, area));
  RoomExpectNear(volume, 1e6 * 2500, "volume");
  RoomExpectNear(area, 1e6, "area");
  EXPECT_EQ(engine.calls.front(), "info 6407");

  const auto pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  const TEntityRecord& piece = pieces[0];
  RoomExpectNear(Real(piece, kPieceMeanMessage), 2500, "mean height");
  RoomExpectNear(Real(piece, kPieceRoofAreaMessage), 1e6, "roof area");
  RoomExpectNear(Real(piece, kPieceHighestMessage), 2500, "highest");
  RoomExpectNear(Real(piece, kPieceLowestMessage), 2500, "lowest");
  EXPECT_FLOAT_EQ(piece.base, 100);
  RoomExpectNear(piece.hite, 2600, "piece top");
  TAttributeRecord reference;
  ASSERT_TRUE(Attribute(piece, kRoomReferenceMessage, reference));
  EXPECT_EQ(reference.str.Str(), "DUM:" + LayerName(roomLayer) + ":" + std::to_string(room.index));
  ASSERT_TRUE(Attribute(piece, kRoofReferenceMessage, reference));
  EXPECT_EQ(reference.str.Str(), "DUM:" + LayerName(roofLayer) + ":" + std::to_string(roof.index));
  EXPECT_EQ(LayerCounts(), Expected(1, 1, 1));
}

// The mean height of a plane over a rectangle is its height at the centre: 375 + 125 + 1000 = 1500
// at (750, 500). The area is the plan area times sqrt(1.3125), about 1.1456, and the extreme
// heights are 1750 and 1250 at opposite corners of the overlap.
TEST_F(RoomVolumesTest, SlopingRoofOverPartOfTheRoomCoversTheOverlapOnly) {
  const TEntityRecord room = Room({0, 0, 1000, 1000}, 0, 5000);
  const float a = 0.5f, b = 0.25f;
  Roof({500, -500, 1500, 1500}, a, b, 1000);
  float volume = 0, area = 0;
  EXPECT_TRUE(RoomVolumeUnderRoofs(false, room, volume, 0, 0, area));
  // The overlap 500..1000 x 0..1000, mean height over it 0.5 * 750 + 0.25 * 500 + 1000.
  const double plan = 5e5, slope = std::sqrt(a * a + b * b + 1.0);
  RoomExpectNear(volume, plan * 1500, "volume");
  RoomExpectNear(area, plan * slope, "area");
  const auto pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  RoomExpectNear(Real(pieces[0], kPieceRoofAreaMessage), plan * slope, "4923");
  RoomExpectNear(Real(pieces[0], kPieceMeanMessage), 1500, "4928");
  RoomExpectNear(Real(pieces[0], kPieceHighestMessage), 0.5 * 1000 + 0.25 * 1000 + 1000, "4926");
  RoomExpectNear(Real(pieces[0], kPieceLowestMessage), 0.5 * 500 + 1000, "4927");
  EXPECT_EQ(LayerCounts(), Expected(1, 1, 1));
}

// The roof plane 2x + 1000 reaches the lowered top of 2000 at x = 500, which splits the room into
// halves: 7.5e8 below the sloping part and 1e9 below the flat cap, 1.75e9 together.
TEST_F(RoomVolumesTest, RoofAboveTheCutHeightCapsTheRoomThere) {
  // Heights 1000 at x = 0 to 3000 at x = 1000; the room's top lowered by b = 500 to 2000.
  const TEntityRecord room = Room({0, 0, 1000, 1000}, 0, 2500);
  Roof({-1, -1, 1001, 1001}, 2, 0, 1000);
  float volume = 0, area = 0;
  EXPECT_TRUE(RoomVolumeUnderRoofs(false, room, volume, 500, 0, area));
  // Below the cut: x 0..500 under the plane (mean 1500); above it: x 500..1000 at 2000.
  RoomExpectNear(volume, 5e5 * 1500 + 5e5 * 2000, "volume");
  RoomExpectNear(area, 5e5 * std::sqrt(5.0) + 5e5, "area");
  // The piece above the cut carries no roof reference, and that tells it from the piece under the
  // roof's own plane.
  int withoutRoof = 0;
  for (const TEntityRecord& piece : Pieces()) {
    TAttributeRecord reference;
    if (!Attribute(piece, kRoofReferenceMessage, reference)) ++withoutRoof;
  }
  EXPECT_EQ(withoutRoof, 1);
  EXPECT_EQ(LayerCounts(), Expected(1, 1, 2));
}

// A roof of 36 points whose highest corner alone rises above the cut height: the part below it has
// 37 points, more than an outline holds, and counts through the kernel's pieces.
TEST_F(RoomVolumesTest, ARoofWhoseCutPasses36PointsCountsThroughThePieces) {
  testing::FakeSolidKernel kernel;
  // Makes the fake kernel refuse this operation while its other calls still work.
  kernel.refuse.insert("polyop");
  const TEntityRecord room = Room({0, 0, 1000, 1000}, 0, 2245);
  TEntityRecord roof;
  InitEntityRecord(roof, TEntityType::polygon);
  roof.npnts = 36;
  // The corners lie 10 degrees apart. The first is at x = 2500 and 2250 high; its neighbours are
  // at x of about 2470 and 2235 high, already below the cut at 2245. Cutting off one corner puts
  // two points in its place: 36 - 1 + 2 = 37.
  for (int i = 0; i < 36; ++i) {
    const double t = 2 * 3.14159265358979 * i / 36;
    const float x = float(500 + 2000 * std::cos(t)), y = float(500 + 2000 * std::sin(t));
    roof.poly[i] = {x, y, 0.5f * x + 1000};
    roof.isln[i] = true;
  }
  ASSERT_TRUE(AddEntity(roof, CurrentEntityStyle(), roofLayer));
  EnsureEntityNumber(roof);
  float volume = 0, area = 0;
  EXPECT_TRUE(RoomVolumeUnderRoofs(false, room, volume, 0, 0, area));
  // Under the plane z = 0.5 x + 1000 over x 0..1000: mean height 1250; only the corner at x = 2500
  // (2250 high) lies above the cut at 2245.
  RoomExpectNear(volume, 1e6 * 1250, "volume");
  // The recorded call proves that the outline of 37 points really reached the kernel; the volume
  // alone would not show which way was taken.
  EXPECT_NE(std::find(kernel.calls.begin(), kernel.calls.end(), "init 37 holes 0"), kernel.calls.end())
      << ::testing::PrintToString(kernel.calls);
}

// The opening of 200 x 200 takes 4e4 off the plan area, leaving 960000 x 2500. Its piece must not
// stay as an entity of its own but become a sub-contour of the room's piece, hence one piece in
// the counts.
TEST_F(RoomVolumesTest, OpeningIsSubtractedAndMergedIntoTheRoomPiece) {
  const TEntityRecord room = Room({0, 0, 1000, 1000}, 0, 3000, {{200, 200, 400, 400}});
  Roof({-500, -500, 1500, 1500}, 0, 0, 2500);
  float volume = 0, area = 0;
  EXPECT_TRUE(RoomVolumeUnderRoofs(false, room, volume, 0, 0, area));
  RoomExpectNear(volume, (1e6 - 4e4) * 2500, "volume");
  RoomExpectNear(area, 1e6 - 4e4, "area");
  const auto pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(SubContourCount(pieces[0]), 1);
  // Volume and area shrink in proportion under a flat roof, so the mean height and with it the top
  // stay as they were.
  RoomExpectNear(pieces[0].hite, 2500, "outer top");
  // The opening's attributes went with its outline.
  TEntityRecord sub;
  ASSERT_TRUE(ReadSubContour(sub, pieces[0].firstVoid, DrawingStore()));
  TAttributeRecord reference;
  EXPECT_TRUE(Attribute(sub, kRoomReferenceMessage, reference));
  EXPECT_EQ(LayerCounts(), Expected(1, 1, 1));
}

// The corners lie at 2800 and the extrusion goes down by 300, so the room ends at 2500 and not at
// the corners' height.
TEST_F(RoomVolumesTest, SlabExtrudedDownwardsIsMeasuredAtItsLowerFace) {
  const TEntityRecord room = Room({0, 0, 1000, 1000}, 0, 3000);
  Roof({-500, -500, 1500, 1500}, 0, 0, 2800, -300);
  float volume = 0, area = 0;
  EXPECT_TRUE(RoomVolumeUnderRoofs(false, room, volume, 0, 0, area));
  RoomExpectNear(volume, 1e6 * 2500, "volume");
  EXPECT_EQ(LayerCounts(), Expected(1, 1, 1));
}

TEST_F(RoomVolumesTest, BreakEndsTheWalkWithTheTotalsSoFar) {
  const TEntityRecord room = Room({0, 0, 1000, 1000}, 0, 3000);
  Roof({-100, -100, 500, 1100}, 0, 0, 2500);
  Roof({500, -100, 1100, 1100}, 0, 0, 2000);
  // The first break check already answers with a stop. It comes after the first roof has been
  // added, so that roof's 5e5 x 2500 is in the totals and the second roof's share is not.
  breaks.breaks = {kBreakStop};
  float volume = 0, area = 0;
  EXPECT_FALSE(RoomVolumeUnderRoofs(false, room, volume, 0, 0, area));
  RoomExpectNear(volume, 5e5 * 2500, "volume");
  RoomExpectNear(area, 5e5, "area");
  EXPECT_EQ(engine.calls.back(), "info 6408");
  EXPECT_EQ(breaks.checks, 1);
  EXPECT_EQ(LayerCounts(), Expected(1, 2, 1));

  // Unbroken, both halves count.
  EXPECT_TRUE(RoomVolumeUnderRoofs(true, room, volume, 0, 0, area));
  // This run replaced the layer's contents: the piece of the broken run is gone, which leaves two
  // pieces instead of three.
  RoomExpectNear(volume, 5e5 * 2500 + 5e5 * 2000, "whole volume");
  EXPECT_EQ(LayerCounts(), Expected(1, 2, 2));
}

TEST_F(RoomVolumesTest, RoofLayerWithoutElementsAndRoomsOfOtherTypesAreRefused) {
  const TEntityRecord room = Room({0, 0, 1000, 1000}, 0, 3000);
  d.AddLine(roofLayer, 5);  // not a roof element
  // Starting from 1 shows that a refused run sets the totals to 0 itself.
  float volume = 1, area = 1;
  EXPECT_FALSE(RoomVolumeUnderRoofs(false, room, volume, 0, 0, area));
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(area, 0);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"info 6407", "info 6577"}));

  engine.calls.clear();
  // A room that is not a polyline ends the run after the start message, without the message about
  // the roof elements.
  TEntityRecord line = d.Line(0, 0);
  EXPECT_FALSE(RoomVolumeUnderRoofs(false, line, volume, 0, 0, area));
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"info 6407"}));
}

TEST_F(RoomVolumesTest, OpeningCoveringItsPieceBringsTheOuterTopToItsBase) {
  // The roof lies wholly inside the opening: the outer piece and the opening's piece are the same
  // region, nothing remains to average over.
  const TEntityRecord room = Room({0, 0, 1000, 1000}, 0, 3000, {{100, 100, 600, 600}});
  Roof({200, 200, 400, 400}, 0, 0, 2500);
  // The roof's piece and the opening's piece are both 200 x 200 x 2500 = 1e8, so the totals cancel
  // out.
  float volume = 1, area = 1;
  EXPECT_TRUE(RoomVolumeUnderRoofs(false, room, volume, 0, 0, area));
  EXPECT_NEAR(volume, 0, 1);
  EXPECT_NEAR(area, 0, 1e-3);
  const auto pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  // With no net area left, a mean taken as volume / area would divide by zero and store an
  // infinite or undefined top.
  EXPECT_TRUE(std::isfinite(pieces[0].hite));
  EXPECT_FLOAT_EQ(pieces[0].hite, pieces[0].base);
  EXPECT_EQ(LayerCounts(), Expected(1, 1, 1));
}

TEST_F(RoomVolumesTest, PieceReachingTheAreaLimitIsRefused) {
  // Calls the piece step directly on a hand-made state, with the room layer standing in as the
  // volume layer.
  TRoofVolumeState state;
  state.volumeLayer = roomLayer;
  TEntityRecord piece = Room({0, 0, 100, 100}, 0, 0);
  const TPlane plane{0, 0, 10, 0};
  // The piece is 100 x 100 under a flat plane at 10, so its area is 1e4 and its volume 1e5. A
  // limit equal to the area refuses it. The refused case can come first because a refusal leaves
  // the piece in the drawing.
  for (const auto& [limit, accepted] : std::vector<std::pair<float, bool>>{{1e4f, false}, {1.1e4f, true}}) {
    state.areaLimit = limit;
    state.volume = state.area = 0;
    EXPECT_EQ(AddPieceVolume(piece, plane, state), accepted) << limit;
    EXPECT_EQ(state.volume, accepted ? 1e5f : 0) << limit;
  }
  // An opening's piece with no outer piece to merge into is taken off the totals and deleted.
  TEntityRecord opening = Room({0, 0, 10, 10}, 0, 0);
  state.subtract = true;
  state.outerPiece.addr = NilAddress();
  EXPECT_TRUE(AddPieceVolume(opening, plane, state));
  // The opening takes 10 x 10 x 10 = 1e3 off the 1e5 still in the state from the accepted piece.
  EXPECT_FLOAT_EQ(state.volume, 1e5f - 1e3f);
  EXPECT_TRUE(IsNilAddress(opening.addr));
  EXPECT_EQ(d.Chain(roomLayer).size(), 1u);
}

TEST_F(RoomVolumesTest, CheckAgainstRoofsMarksRoofVerticesBelowAndRoomVerticesUnder) {
  struct Case {
    const char* what;
    bool underRoof;
    int mode;
    float b, c;
    float roofZ;  // a flat roof over the room; NaN: a triangle dipping into the room
    bool result;
    int marks;
  };
  // NaN is a marker in the table for the triangular roof; it is tested with isnan because it
  // compares unequal even to itself.
  const float dip = std::nanf("");
  // The limit height is h = 0 - c + b, here 0 in all cases under a roof. In the second flat case
  // base' is 100 and top' is 0, hence the refusal. The dipping triangle has one corner inside the
  // room, at -100, and two outside at 100. In mode 1 a flat roof at 2500 marks all four room
  // corners.
  const Case cases[] = {
      {"flat: base' below top'", false, 0, 1000, 500, 0, true, 0},
      {"flat: base' above top'", false, 0, 3000, -100, 0, false, 0},
      {"mode 0: roof vertices all outside", true, 0, 0, 0, 2500, true, 0},
      {"mode 0: a roof vertex inside, below h", true, 0, 0, 0, dip, false, 1},
      {"mode 1: every room vertex under the roof", true, 1, 0, 0, 2500, false, 4},
      {"mode 1: roof below h", true, 1, 0, 0, -50, true, 0},
  };
  for (const Case& k : cases) {
    // Both layers are emptied so that each case sees exactly one room and one roof.
    for (TEntityAddress layer : {roomLayer, roofLayer}) {
      TLayerRecord record = d.Layer(layer);
      DeleteLayerEntities(record);
    }
    const TEntityRecord room = Room({0, 0, 1000, 1000}, 0, 3000);
    if (std::isnan(k.roofZ)) {
      TEntityRecord roof;
      InitEntityRecord(roof, TEntityType::polygon);
      roof.npnts = 3;
      roof.poly[0] = {-500, -500, 100};
      roof.poly[1] = {1500, -500, 100};
      roof.poly[2] = {500, 500, -100};
      EXPECT_TRUE(AddEntity(roof, CurrentEntityStyle(), roofLayer));
    } else {
      Roof({-500, -500, 1500, 1500}, 0, 0, k.roofZ);
    }
    display.calls.clear();
    EXPECT_EQ(CheckRoomAgainstRoofs(room, k.underRoof, k.mode, k.b, k.c), k.result) << k.what;
    EXPECT_EQ(display.Count("draw 5/"), k.marks) << k.what;
    // The marks are drawn but not stored, so the counts hold just the room and the roof even where
    // marks were made.
    EXPECT_EQ(LayerCounts(), Expected(1, 1, 0)) << k.what;
  }
}

// With b = 100 and c = 50 the prism runs from -50 to 2900, so the net area of 960000 is multiplied
// by 2950.
TEST_F(RoomVolumesTest, FlatVolumeIsThePrismOfTheNetArea) {
  const TEntityRecord room = Room({0, 0, 1000, 1000}, 0, 3000, {{200, 200, 400, 400}});
  float volume = 0, area = 0;
  EXPECT_TRUE(FlatRoomVolume(false, room, volume, 100, 50, area));
  RoomExpectNear(area, 1e6 - 4e4, "area");
  RoomExpectNear(volume, (1e6 - 4e4) * (2900 - (-50)), "volume");
  auto pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_FLOAT_EQ(pieces[0].base, -50);
  EXPECT_FLOAT_EQ(pieces[0].hite, 2900);
  EXPECT_EQ(pieces[0].color, CurrentEntityStyle().color);
  EXPECT_EQ(SubContourCount(pieces[0]), 1);

  // Replacing clears the volume layer first.
  EXPECT_TRUE(FlatRoomVolume(true, room, volume, 0, 0, area));
  pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_FLOAT_EQ(pieces[0].hite, 3000);
  EXPECT_TRUE(IsLayerVisible(VolumeLayer()));
}

}  // namespace
}  // namespace kv
