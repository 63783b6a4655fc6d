/*
 * Builds outlines, layer fills and end pieces for walls placed in a fixture drawing, then reads
 * the stored polylines back and measures them. The checks use three views of a result: its
 * vertices turned back into the wall's own (across, along) coordinates, its area compared with a
 * figure worked out independently, and the store's used slots plus the layer's entity count, which
 * show whether a failed build left something behind. The shared fixture holds the drawing and a
 * fake symbol catalogue. A test adds its wall and openings first, then begins an outline state,
 * adjusts it if needed, and builds from it.
 */
#include "walls/outline/outline_polylines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/measure.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/store/record_store.h"
#include "database/testing/fake_ports.h"
#include "database/testing/symbol_fixture.h"
#include "foundation/core/system_variables.h"
#include "geometry/junction_box.h"
#include "symbols/hatch/hatch_records.h"
#include "walls/core/wall_queries.h"
#include "walls/outline/box_outline.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::TSymbolFixture;
using testing::TWallFixture;

// Ties two tables of the fake catalogue together: the named integer filled in the fixture's
// constructor yields this key, and the profile door test stores its symbol entry under the same
// key.
constexpr std::int32_t kOutlineJambKey = 21;
// Serves both as an absolute distance for coordinates and, in ExpectArea, as a fraction of the
// expected area.
constexpr float kTolerance = 1e-4f;

// The texts are loaded once and kept for later calls; a number that has no text gives an empty
// string.
std::string OutlineShippedText(int n) {
  static const auto texts = testing::ShippedMessageTexts();
  const auto it = texts.find(n);
  return it != texts.end() ? it->second : std::string();
}

// Copies the cursors in path order, so index i is the vertex where edge i starts. The visitor
// returns true to go on, since a false would end the walk early.
std::vector<TPathCursor> VerticesOf(TEntityAddress head) {
  std::vector<TPathCursor> vertices;
  WalkPath(DrawingStore(), head, [&](const TPathCursor& c) {
    vertices.push_back(c);
    return true;
  });
  return vertices;
}

// Follows the chain from the polyline's first sub-contour until a read fails at its end. The limit
// of 50 stops the loop if a broken chain runs in a circle.
std::vector<TEntityRecord> SubContoursOf(const TEntityRecord& polyline) {
  std::vector<TEntityRecord> contours;
  TEntityAddress at = polyline.firstVoid;
  TEntityRecord c;
  while (contours.size() < 50 && ReadSubContour(c, at, DrawingStore())) {
    contours.push_back(c);
    at = c.next;
  }
  return contours;
}

// Distance in plan; z takes no part.
double Gap(const TVec3& a, const TVec3& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); }

// The sign of an area depends on the way the path runs, which does not matter here, so the
// magnitude is returned.
float AreaWithVoids(const TEntityRecord& polyline) {
  float area = 0;
  EXPECT_TRUE(PolylineArea(polyline, area, true));
  return std::fabs(area);
}

// Relative to the size of the figures measured: Singles of some 1e5.
void ExpectArea(float area, double expected, const char* what) {
  // For the expected 137000 of the door and recess case the allowance is 13.7, whereas a fixed
  // 1e-4 would be finer than a Single can hold at that size.
  EXPECT_NEAR(area, expected, std::fabs(expected) * kTolerance) << what;
}

class OutlinePolylines : public ::testing::Test {
 protected:
  OutlinePolylines() {
    // The hook goes in before the catalogue is filled, and both use the same function, so the text
    // of message 2749 is the same string as the catalogue's name for the jamb key.
    Hooks().messageText = OutlineShippedText;
    catalogue.namedInts[OutlineShippedText(2749)] = kOutlineJambKey;
  }

  // Reads the entity from the store, so the tests judge what was written and not the record the
  // builder had in hand.
  TEntityRecord Polyline(TEntityAddress address) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, address));
    return r;
  }

  // The wall's outline polyline as stored.
  TEntityRecord Outline(const TEntityRecord& wall, const std::function<void(TWallOutlineState&)>& set = {}) {
    TWallOutlineState state;
    BeginWallOutline(wall, state);
    // Runs after BeginWallOutline has filled the state and before the build reads it, so a switch
    // changed here is the one that counts.
    if (set) set(state);
    TEntityAddress address;
    EXPECT_TRUE(MakeWallOutlinePolyline(wall, state, address));
    return Polyline(address);
  }

  // A hatched member of a layer symbol with a style of its own and a hatch.
  TEntityAddress FillMember() {
    const TEntityAddress def = TSymbolFixture::Define("LAYERS");
    TEntityRecord m;
    InitEntityRecord(m, TEntityType::polygon);
    m.npnts = 4;
    m.poly[1] = {10, 0, 0};
    m.poly[2] = {10, 40, 0};
    m.poly[3] = {0, 40, 0};
    m.hatched = true;
    // The member is read back after being added, so the record in hand has its address and can be
    // updated below.
    TEntityRecord member = TSymbolFixture::Entity(TSymbolFixture::AddMember(def, m));
    member.color = 5;
    member.linetype = 3;
    member.width = 2;
    member.ovrshut = 1.5f;
    THatchHeader header;
    InitHatchHeader(header);
    SetHatchHeaderName(header, "BRICK");
    TAttributeRecord attribute;
    WriteHatchHeaderAttribute(attribute, header, true);
    // Adding the attribute changes the chain ends in the record in hand alone; the UpdateEntity
    // that follows is what makes the stored member hold the hatch.
    EXPECT_TRUE(AddAttribute(attribute, member.attrHead, member.attrTail));
    EXPECT_TRUE(UpdateEntity(member));
    return member.addr;
  }

  // Entries 0 and 1 form the start and end pair that index 1 addresses. From -20 to 20 the band's
  // axis lies at across 0 and is 40 wide.
  static void SetFill(TWallOutlineState& state, TEntityAddress member, float from, float to) {
    state.layers[0] = TWallLayerEntry{2, 0, from, 0, 0, 0, member};
    state.layers[1] = TWallLayerEntry{3, 0, to, 0, 0, 0, member};
  }

  // Counts the entities of the first layer, where the outlines are made. It catches a leftover
  // polyline even if the slot total happened to agree.
  std::int32_t LayerCount() { return d.Layer(d.layers[0]).cnt; }

  TWallFixture d;
  testing::FakeCatalogue catalogue;
};

// The bulge is the tangent of a quarter of the arc's angle. A length of 50 pi at radius 100 is a
// quarter turn, pi / 2, so the bulge is tan(pi / 8), about 0.414. Its sign is that of radius times
// length, so reversing either one flips it and reversing both restores it.
TEST(WallArcBulge, FollowsTheWallsCircle) {
  const TWallAxis straight = TWallFixture::AlongX(0, 100, 10);
  const TWallAxis ccw = TWallFixture::Arc(100, 0, 1, 10);
  const TWallAxis cw = TWallFixture::Arc(100, 1, 0, 10);
  TWallAxis point = ccw;
  // Still a curved axis, but its radius is below the 1e-6 limit, so the answer must be 0 instead
  // of a division by almost nothing.
  point.dis = 1e-7f;
  const float quarter = 50 * std::numbers::pi_v<float>;  // a quarter turn at radius 100
  const double tan8 = std::tan(std::numbers::pi / 8);
  const struct {
    const TWallAxis& axis;
    float length;
    double bulge;
  } cases[] = {{straight, 100, 0}, {point, 100, 0},    {ccw, 1e-7f, 0},    {ccw, quarter, tan8},
               {ccw, -quarter, -tan8}, {cw, quarter, -tan8}, {cw, -quarter, tan8}};
  for (const auto& c : cases) EXPECT_NEAR(WallArcBulge(c.axis, c.length), c.bulge, 1e-6) << c.length;
}

// Six pieces going once round the footprint, the second caps without length; the same area as the
// wall's own measure, on straight and on curved walls of either sense.
TEST_F(OutlinePolylines, AWallWithoutOpeningsIsItsClosedFootprint) {
  const TWallAxis axes[] = {TWallFixture::AlongX(0, 1000, 150), TWallFixture::Arc(1000, 0, 1, 150),
                            TWallFixture::Arc(1000, 1, 0, 150)};
  for (const TWallAxis& axis : axes) {
    const TEntityRecord wall = d.AddWall(axis);
    const TEntityRecord polyline = Outline(wall);
    EXPECT_TRUE(polyline.pclos);
    EXPECT_TRUE(SameAddress(polyline.layer, d.layers[0]));
    EXPECT_TRUE(IsNilAddress(polyline.firstVoid));
    const auto v = VerticesOf(polyline.firstVertex);
    // Fatal on a mismatch, because the lines below index the vertices directly.
    ASSERT_EQ(v.size(), 6u) << axis.dis;
    // Vertex i starts box piece i + 1, so the step from v[2] to v[3] is piece 3. The closing edge
    // from v[5] to v[0] is piece 6.
    EXPECT_NEAR(Gap(v[2].pnt, v[3].pnt), 0, kTolerance) << "the end's second cap";
    EXPECT_NEAR(Gap(v[5].pnt, v[0].pnt), 0, kTolerance) << "the start's second cap";
    float area = 0;
    ASSERT_TRUE(ComputeWallArea(wall, area));
    ExpectArea(AreaWithVoids(polyline), area, "the footprint");
  }
}

// A wall that goes all round has two circles for sides, which no single closed path can hold: no
// outline, and nothing left in the drawing.
TEST_F(OutlinePolylines, ARoundWallHasNoOutlinePolyline) {
  const TEntityRecord wall = d.AddWall(TWallFixture::Arc(1000, 0, 2 * std::numbers::pi_v<float>, 150));
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  // Taken after the wall is added and the state begun, so a difference afterwards can come from
  // the build alone.
  const std::int32_t used = DrawingStore().UsedTotal, count = LayerCount();
  TEntityAddress address;
  EXPECT_FALSE(MakeWallOutlinePolyline(wall, state, address));
  EXPECT_TRUE(IsNilAddress(address));
  EXPECT_EQ(DrawingStore().UsedTotal, used);
  EXPECT_EQ(LayerCount(), count);
}

// A door is cut across the whole wall, a recess from its face in by its depth; the outline's area
// is the footprint less both.
TEST_F(OutlinePolylines, OpeningsAreHolesOfTheirCuts) {
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 150));
  // Kind 1 is a framed opening: without a profile its cut runs from across -75 to 75, the whole
  // width, and takes 80 x 150 = 12000 from the area.
  d.AddItem(wall, TWallFixture::Opening(wall, 1, 200, 80));
  TEntityRecord recess = TWallFixture::Opening(wall, 5, 600, 100);
  recess.Depth = 10;
  // Sets the across flag, so the cut starts at the high face: from 75 in to 75 - 10 = 65.
  recess.Bound.hinge = 1;  // on the acrossMax face
  d.AddItem(wall, recess);
  const TEntityRecord polyline = Outline(testing::Fresh(wall));
  ExpectArea(AreaWithVoids(polyline), 1000 * 150 - 80 * 150 - 100 * 10, "less the door and the recess");
  const auto contours = SubContoursOf(polyline);
  // Sub-contours are added in the order of the item chain, so the second one belongs to the
  // recess.
  ASSERT_EQ(contours.size(), 2u);
  // Starting beyond every expected coordinate lets the first vertex set all four limits, whichever
  // corner it is.
  float low = 1e9f, high = -1e9f, back = 1e9f, front = -1e9f;
  for (const TPathCursor& v : VerticesOf(contours[1].firstVertex)) {
    const TVec3 local = AxisWorldToLocal(wall.Bound, v.pnt);
    low = std::min(low, local.x);
    high = std::max(high, local.x);
    back = std::min(back, local.y);
    front = std::max(front, local.y);
  }
  EXPECT_NEAR(high, 75, kTolerance) << "from the acrossMax face";
  EXPECT_NEAR(low, 65, kTolerance) << "10 into the wall";
  EXPECT_NEAR(back, 600, kTolerance);
  EXPECT_NEAR(front, 700, kTolerance);
}

// On a curved wall the hole follows the wall: arcs along it, straight cuts at its ends.
TEST_F(OutlinePolylines, AnOpeningOfACurvedWallHasArcEdgesAlongIt) {
  for (const TWallAxis& axis : {TWallFixture::Arc(1000, 0, 1, 150), TWallFixture::Arc(1000, 1, 0, 150)}) {
    TEntityRecord wall = d.AddWall(axis);
    // The smaller of the two ends is taken so that the opening starts 300 in from the low end for
    // either sense of the arc.
    const float back = std::min(axis.back, axis.front) + 300;
    d.AddItem(wall, TWallFixture::Opening(wall, 3, back, 120));
    const TEntityRecord polyline = Outline(testing::Fresh(wall));
    const auto contours = SubContoursOf(polyline);
    ASSERT_EQ(contours.size(), 1u);
    const auto v = VerticesOf(contours[0].firstVertex);
    ASSERT_EQ(v.size(), 4u);
    // Edge 0 is the cut at the opening's back, edge 1 follows the wall to the front, edge 2 is the
    // mirrored cut, and edge 3 closes along the wall. Edges 1 and 3 therefore carry a bulge, with
    // opposite signs.
    const bool arcs[] = {false, true, false, true};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(IsArcSegment(v[i]), arcs[i]) << axis.dis << " edge " << i;
    float area = 0;
    ASSERT_TRUE(ComputeWallArea(wall, area));
    // An annular sector's area is its length on the centre line times the width.
    ExpectArea(AreaWithVoids(polyline), area - 120.0 * 150, "less the window");
  }
}

// A door with a jamb profile is cut by the profile's chain, scaled to the wall's width, and by its
// mirror at the far jamb; without the profile switch it is cut straight across.
TEST_F(OutlinePolylines, AProfileDoorIsCutByItsProfile) {
  catalogue.symbols[kOutlineJambKey].jambProfile = "JAMB";
  const TEntityAddress def = TSymbolFixture::Define("JAMB");
  TEntityRecord jamb;
  InitEntityRecord(jamb, TEntityType::polygon);
  jamb.npnts = 4;
  // The polygon starts at a corner that is the end of the jamb chain, so the chain's start has to
  // be found and not taken from index 0. Width 150 on a 300 wide wall gives scale 2, which turns
  // the 20 into 40.
  const TVec3 corners[] = {{0, 150, 0}, {0, 0, 0}, {20, 0, 0}, {20, 150, 0}};
  for (int i = 0; i < 4; ++i) {
    jamb.poly[i] = corners[i];
    jamb.isln[i] = true;
  }
  TSymbolFixture::AddMember(def, jamb);
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 300));
  d.AddItem(wall, TWallFixture::Opening(wall, 1, 400, 100));
  wall = testing::Fresh(wall);

  // The chain from (0, 0) to (0, 150) counter-clockwise, twice its size on a 300 wide wall.
  const std::vector<TVec3> profiled = {{-150, 400, 0}, {-150, 440, 0}, {150, 440, 0}, {150, 400, 0},
                                       {150, 500, 0},  {150, 460, 0},  {-150, 460, 0}, {-150, 500, 0}};
  const std::vector<TVec3> straight = {{-150, 400, 0}, {150, 400, 0}, {150, 500, 0}, {-150, 500, 0}};
  // The same wall and catalogue serve both rounds, so the switch alone decides between eight
  // vertices and four.
  for (const std::uint8_t all : {1, 0}) {
    const TEntityRecord polyline = Outline(wall, [&](TWallOutlineState& s) { s.profileAllLines = all; });
    const auto contours = SubContoursOf(polyline);
    ASSERT_EQ(contours.size(), 1u);
    const auto v = VerticesOf(contours[0].firstVertex);
    const auto& expected = all ? profiled : straight;
    ASSERT_EQ(v.size(), expected.size()) << int(all);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const TVec3 local = AxisWorldToLocal(wall.Bound, v[i].pnt);
      EXPECT_NEAR(local.x, expected[i].x, kTolerance) << int(all) << " vertex " << i;
      EXPECT_NEAR(local.y, expected[i].y, kTolerance) << int(all) << " vertex " << i;
    }
  }
}

// A filled layer between -20 and +20: the outline, door included, confined to that band, styled
// and hatched by the layer's member, class 4.
TEST_F(OutlinePolylines, ALayerFillIsTheOutlineWithinItsBand) {
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 150));
  d.AddItem(wall, TWallFixture::Opening(wall, 1, 200, 80));
  wall = testing::Fresh(wall);
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  const TEntityAddress member = FillMember();
  SetFill(state, member, -20, 20);
  TEntityRecord fill;
  ASSERT_TRUE(MakeLayerFillPolyline(wall, state, 1, fill));
  // Replaces the record in hand by the stored one, so the style, class and hatch checked below are
  // those that were written.
  fill = Polyline(fill.addr);
  EXPECT_TRUE(fill.hatched);
  EXPECT_EQ(fill.user0, 4);
  EXPECT_EQ(fill.color, 5);
  EXPECT_EQ(fill.linetype, 3);
  EXPECT_EQ(fill.width, 2);
  EXPECT_FLOAT_EQ(fill.ovrshut, 1.5f);
  TAttributeRecord attribute;
  THatchHeader header;
  ASSERT_TRUE(ReadHatchHeaderAttribute(fill, attribute));
  ReadHatchHeader(attribute, header);
  EXPECT_EQ(HatchHeaderName(header), "BRICK");
  // The outline's own path and the door's are clamped by separate steps, so both are gathered and
  // tested.
  std::vector<TEntityAddress> heads = {fill.firstVertex};
  for (const TEntityRecord& c : SubContoursOf(fill)) heads.push_back(c.firstVertex);
  ASSERT_EQ(heads.size(), 2u);
  for (const TEntityAddress head : heads) {
    for (const TPathCursor& v : VerticesOf(head)) {
      const float across = AxisWorldToLocal(wall.Bound, v.pnt).x;
      EXPECT_GE(across, -20 - kTolerance);
      EXPECT_LE(across, 20 + kTolerance);
      EXPECT_EQ(v.tag, 0) << "no crossing numbers left behind";
    }
  }
  // 40000 for the band less 3200 for the door, that is 36800.
  ExpectArea(AreaWithVoids(fill), 1000 * 40 - 80 * 40, "the band less the door");

  // No filled layer at these indices: nothing made.
  state.layers[2] = TWallLayerEntry{2, 0, 30, 0, 0, 0, member};
  // Entry 2 starts a layer, but this next entry has kind 1 and not 3, so the pair is incomplete.
  state.layers[3] = TWallLayerEntry{1, 0, 40, 0, 0, 0, member};
  const std::int32_t used = DrawingStore().UsedTotal, count = LayerCount();
  // Indices 0, -1 and 20 are out of range, 2 begins at an end entry, and 3 has a start without an
  // end.
  for (const int index : {0, 2, 3, 20, -1}) EXPECT_FALSE(MakeLayerFillPolyline(wall, state, index, fill)) << index;
  EXPECT_EQ(DrawingStore().UsedTotal, used);
  EXPECT_EQ(LayerCount(), count);
}

// The end pieces: from the box where no junction supplies them, else the junction's face.
TEST_F(OutlinePolylines, EndPiecesComeFromTheBoxOrTheJunctions) {
  struct TCase {
    std::int16_t kind;  // 0 no junction
    std::uint16_t hinge;
    int piece;
    TVec3 from, to;  // (across, along) on the wall
  };
  // The junction's face runs obliquely from (-75, 990) to (75, 1000) (or at the start, 0 to 10).
  const TCase cases[] = {
      {0, 0, 1, {75, 0, 0}, {75, 1000, 0}},       {0, 0, 2, {75, 1000, 0}, {-75, 1000, 0}},
      {0, 0, 3, {75, 1000, 0}, {75, 1000, 0}},    {0, 0, 4, {-75, 1000, 0}, {-75, 0, 0}},
      {0, 0, 5, {-75, 0, 0}, {75, 0, 0}},         {0, 0, 6, {75, 0, 0}, {75, 0, 0}},
      {kTeeEnd, 2, 2, {75, 1000, 0}, {-75, 990, 0}},  // reversed
      {kTeeEnd, 0, 5, {-75, 0, 0}, {75, 10, 0}},
      {kThreeWallFirst, 3, 2, {75, 1000, 0}, {-75, 990, 0}},
      {kThreeWallFirst, 2, 3, {-75, 990, 0}, {75, 1000, 0}},
      {kThreeWallSecond, 0, 5, {-75, 0, 0}, {75, 10, 0}},
      {kThreeWallSecond, 1, 6, {-75, 0, 0}, {75, 10, 0}},
  };
  for (const TCase& c : cases) {
    TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 150));
    if (c.kind != 0) {
      // A tee marks the wall's end by bit 2 of its hinge, while a three-wall junction uses the
      // hinge as a slot number, with 2 and 3 at the end.
      const bool atEnd = c.kind == kTeeEnd ? (c.hinge & 2) != 0 : c.hinge >= 2;
      TEntityRecord j = TWallFixture::Junction(wall, c.kind, c.hinge, atEnd ? 990 : 0, atEnd ? 1000 : 10);
      const float along = atEnd ? 990 : 0;
      // The face is stored running from across -75 to 75. WallEndPiece turns it round for piece 2
      // and hands it over as it stands for 3, 5 and 6.
      MakeLineAxis(j.Surf, AxisLocalToWorld(wall.Bound, {-75, along, 0}),
                   AxisLocalToWorld(wall.Bound, {75, along + 10, 250}));
      d.AddItem(wall, j);
      wall = testing::Fresh(wall);
    }
    TEntityRecord piece;
    ASSERT_TRUE(WallEndPiece(wall, c.piece, piece)) << c.kind << " " << c.piece;
    ASSERT_EQ(piece.type, TEntityType::line);
    const TVec3 from = AxisWorldToLocal(wall.Bound, piece.pt1), to = AxisWorldToLocal(wall.Bound, piece.pt2);
    EXPECT_NEAR(from.x, c.from.x, kTolerance) << c.kind << " " << c.piece;
    EXPECT_NEAR(from.y, c.from.y, kTolerance) << c.kind << " " << c.piece;
    EXPECT_NEAR(to.x, c.to.x, kTolerance) << c.kind << " " << c.piece;
    EXPECT_NEAR(to.y, c.to.y, kTolerance) << c.kind << " " << c.piece;
  }
  const TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 150));
  for (const int piece : {0, 7}) {
    TEntityRecord untouched;
    // A type that no end piece has, so a write to the record in spite of the refusal would show.
    untouched.type = TEntityType::pt;
    EXPECT_FALSE(WallEndPiece(wall, piece, untouched));
    EXPECT_EQ(untouched.type, TEntityType::pt);
  }
}

// A store that runs full anywhere in the build leaves nothing behind: the slots and the layer's
// entities as they were, the answer false.
TEST_F(OutlinePolylines, AFullStoreLeavesNothingBehind) {
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 150));
  d.AddItem(wall, TWallFixture::Opening(wall, 1, 200, 80));
  TEntityRecord recess = TWallFixture::Opening(wall, 5, 600, 100);
  // A recess 30 deep from either face ends 45 from the axis, outside the fill's band, so clamping
  // flattens it onto the band's edge while its vertices still need room.
  recess.Depth = 30;
  d.AddItem(wall, recess);
  wall = testing::Fresh(wall);
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  // The member is made while the store still has room, so the shortage below strikes the builds
  // and not their input.
  SetFill(state, FillMember(), -20, 20);
  const std::function<bool()> builds[] = {
      [&] {
        TEntityAddress address;
        return MakeWallOutlinePolyline(wall, state, address);
      },
      [&] {
        TEntityRecord fill;
        return MakeLayerFillPolyline(wall, state, 1, fill);
      },
  };
  for (const auto& build : builds) {
    bool made = false;
    int refusals = 0;
    // Gives the build one more free slot per round until it succeeds, so the failure moves step by
    // step through the appends and splits. The limit of 400 ends the loop if it never does.
    for (int room = 0; !made && room < 400; ++room) {
      testing::TStoreFilledBut filled(DrawingStore(), room);
      // Read after the filler has taken its slots, so the comparison covers what the build itself
      // left.
      const std::int32_t used = DrawingStore().UsedTotal, count = LayerCount();
      {
        // Lives for the build alone and is gone before the counts are compared.
        testing::TDiskFull full;
        made = build();
      }
      if (!made) {
        ++refusals;
        EXPECT_EQ(DrawingStore().UsedTotal, used) << "room for " << room;
        EXPECT_EQ(LayerCount(), count) << "room for " << room;
      }
      d.ClearErrors();
    }
    EXPECT_TRUE(made);
    // Guards against an empty proof: had the first rounds succeeded, hardly any failure path would
    // have been tried.
    EXPECT_GT(refusals, 10);
  }
}

}  // namespace
}  // namespace kv
