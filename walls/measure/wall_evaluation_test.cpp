#include "walls/measure/wall_evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/layers/zone_layers.h"
#include "database/testing/path_builder.h"
#include "foundation/core/context.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace wall_evaluation_test {

using testing::TWallFixture;

struct TPiece {
  std::int16_t status, itemCode, kind;
  float area, width, height;
  TVec3 point;
  std::string room, wall, piece;
};

// A zone "EG" whose construction layer carries the walls and whose room layer the rooms; the
// walls run along x, side A (y > 0) facing the rooms.
class WallEvaluationTest : public ::testing::Test {
 protected:
  WallEvaluationTest() {
    EXPECT_TRUE(CreateZoneLayer("EG", "CON", 0, 250));
    EXPECT_TRUE(CreateZoneLayer("EG", "ROM", 0, 250));
    TLayerRecord layer;
    EXPECT_TRUE(FindZoneLayer(layer, "EG", "CON", false));
    wallLayer = layer.addr;
    EXPECT_TRUE(FindZoneLayer(layer, "EG", "ROM", false));
    roomLayer = layer.addr;
  }
  ~WallEvaluationTest() override {
    if (handle != 0) Call(kEvaluationFree);
  }

  TEntityRecord Wall(float length = 1000, float width = 20) {
    return d.AddWall(TWallFixture::AlongX(0, length, width), wallLayer);
  }

  // A closed rectangle polyline on the room layer.
  TEntityRecord Room(float x0, float y0, float x1, float y1, std::int16_t typ = 1) {
    TEntityRecord room;
    room.type = TEntityType::polyline;
    const testing::TPathChain path = testing::BuildPath({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    room.firstVertex = path.head;
    room.lastVertex = path.tail;
    room.pclos = true;
    room.Typ = typ;
    EXPECT_TRUE(AddEntity(room, CurrentEntityStyle(), roomLayer));
    return room;
  }

  static TEntityRecord Recess(const TEntityRecord& wall, std::int16_t kind, std::uint16_t side, float back,
                              float length, float base, float top, float depth) {
    TEntityRecord r = TWallFixture::Opening(wall, kind, back, length);
    r.Bound.hinge = side;
    r.Bound.base = base;
    r.Bound.hite = top;
    r.Depth = depth;
    return r;
  }

  std::int16_t Call(std::int16_t op, const TEntityRecord& wall = {}, std::int16_t side = 0) {
    WallEvaluation(op, handle, wall, side, result);
    return result.status;
  }

  // Begins on the wall, chooses the side and takes its pieces.
  std::vector<TPiece> Pieces(const TEntityRecord& wall, std::int16_t side) {
    std::vector<TPiece> pieces;
    if (handle == 0) {
      EXPECT_EQ(Call(kEvaluationCreate), 0);
    }
    EXPECT_EQ(Call(kEvaluationBegin, wall), 0);
    if (Call(kEvaluationSide, wall, side) != 0) return pieces;
    for (int i = 0; i < 50; ++i) {
      Call(kEvaluationNext);
      const TOpeningMeasure& m = result.measure;
      pieces.push_back({result.status, result.itemCode, m.Kind, m.Area, m.Width, m.Height, result.point,
                        result.roomText, result.wallText, result.pieceText});
      if (result.status != 0) break;
    }
    return pieces;
  }

  std::string RefOf(const TEntityRecord& r) { return ElementRefText(testing::Fresh(r)); }

  TWallFixture d;
  testing::TWallPicking picking;
  TEntityAddress wallLayer, roomLayer;
  std::int32_t handle = 0;
  TWallEvaluationResult result;
};

// Side A with a door, a recess on A, a recess on B, a recess through the wall and a tee landing
// on A from 600 to 620 with a second one right after it (620.5 to 640): the door and the recesses
// cutting A come as negative areas, the face in two pieces around the tees, and their sum is A's
// net area worked out by hand. The recess on B belongs to side B alone.
TEST_F(WallEvaluationTest, SideAIsItsFacePiecesLessItsOpenings) {
  Room(0, 10, 1000, 400);
  TEntityRecord wall = Wall();
  const TEntityRecord door = d.AddItem(wall, Recess(wall, 1, 0, 100, 90, 0, 210, 20));
  d.AddItem(wall, Recess(wall, 4, 0, 300, 100, 50, 150, 10));
  const TEntityRecord recessB = d.AddItem(wall, Recess(wall, 5, 1, 500, 50, 0, 100, 10));
  d.AddItem(wall, TWallFixture::Junction(wall, 4, 0, 600, 620));
  d.AddItem(wall, TWallFixture::Junction(wall, 4, 0, 620.5f, 640));
  d.AddItem(wall, Recess(wall, 6, 1, 800, 50, 0, 100, 20));

  const std::vector<TPiece> a = Pieces(wall, 0);
  ASSERT_EQ(a.size(), 5u);
  const std::int16_t codes[] = {1, 4, 0, 6, 0}, statuses[] = {0, 0, 0, 0, 1};
  const float widths[] = {90, 100, 600, 50, 360};
  double net = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].itemCode, codes[i]) << i;
    EXPECT_EQ(a[i].status, statuses[i]) << i;
    EXPECT_NEAR(a[i].width, widths[i], 1e-3) << i;
    EXPECT_EQ(a[i].kind, kMeasureRectangle) << i;
    EXPECT_FALSE(a[i].room.empty()) << i;
    EXPECT_EQ(a[i].room, a[0].room) << i;
    EXPECT_EQ(a[i].wall, RefOf(wall)) << i;
    net += a[i].area;
  }
  const double byHand = 600.0 * 250 + 360.0 * 250 - 90.0 * 210 - 100.0 * 100 - 50.0 * 100;
  EXPECT_NEAR(net, byHand, byHand * 1e-3);
  EXPECT_LT(a[0].area, 0);
  EXPECT_EQ(a[0].piece, RefOf(door));
  EXPECT_EQ(a[2].piece, RefOf(wall));
  // The door's point lies on face A (y = 10) in its middle; the last piece's in the middle of
  // 640 .. 1000.
  EXPECT_NEAR(a[0].point.x, 145, 1e-3);
  EXPECT_NEAR(a[0].point.y, 10, 1e-3);
  EXPECT_NEAR(a[0].point.z, 105, 1e-3);
  EXPECT_NEAR(a[4].point.x, 820, 1e-3);

  // Side A chosen again, without beginning anew, is walked afresh, the tees' piece included.
  EXPECT_EQ(Call(kEvaluationSide, wall, 0), 0);
  EXPECT_EQ(Call(kEvaluationNext), 0);
  EXPECT_EQ(Call(kEvaluationNext), 0);
  EXPECT_EQ(Call(kEvaluationNext), 0);
  EXPECT_NEAR(result.measure.Width, 600, 1e-3);

  // Side B: the door, its own recess, the one through the wall and the whole face; no room lies
  // on B (the room on A is 20 away, more than half the wall), so its pieces name none.
  const std::vector<TPiece> b = Pieces(wall, 1);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[1].itemCode, 5);
  EXPECT_EQ(b[1].piece, RefOf(recessB));
  EXPECT_NEAR(b[3].width, 1000, 1e-3);
  for (const TPiece& p : b) EXPECT_EQ(p.room, "") << p.itemCode;
}

// Each piece names the room it faces: the face pieces on either side of x = 500 face two rooms,
// and a polyline of another kind drawn along the face (as near as the room) is passed over.
TEST_F(WallEvaluationTest, EachPieceNamesTheRoomItFaces) {
  Room(0, 10, 1000, 12, 0);
  const TEntityRecord west = Room(0, 10, 500, 300);
  const TEntityRecord east = Room(500, 10, 1000, 300);
  TEntityRecord wall = Wall();
  d.AddItem(wall, TWallFixture::Junction(wall, 4, 0, 600, 620));
  const std::vector<TPiece> a = Pieces(wall, 0);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].room, RefOf(west));
  EXPECT_EQ(a[1].room, RefOf(east));
  EXPECT_EQ(a[0].room.substr(0, 5), "EGROM");
}

// A roof cut z = 150 + x / 10 over the whole wall: the faces report Kind 2 with the height met,
// the end faces the height under the cut at their end.
TEST_F(WallEvaluationTest, ARoofCutMakesTheFacesSloped) {
  TEntityRecord wall = Wall();
  TEntityRecord roof = TWallFixture::LevelRoofCut(wall, 0, 1000, 150);
  roof.plane1 = -0.1f;
  d.AddItem(wall, roof);
  const std::vector<TPiece> a = Pieces(wall, 0);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].kind, kMeasureSloped);
  EXPECT_NEAR(a[0].area, 1000 * 200, 200 * 1e-3 * 1000);
  EXPECT_NEAR(a[0].height, 249.5f, 1e-2);
  const struct {
    std::int16_t side;
    float height, x;
  } ends[] = {{2, 150, 0}, {3, 250, 1000}};
  for (const auto& e : ends) {
    const std::vector<TPiece> p = Pieces(wall, e.side);
    ASSERT_EQ(p.size(), 1u) << e.side;
    EXPECT_EQ(p[0].kind, kMeasureSloped) << e.side;
    EXPECT_NEAR(p[0].height, e.height, 1e-2) << e.side;
    EXPECT_NEAR(p[0].area, 20 * e.height, 0.5) << e.side;
    EXPECT_NEAR(p[0].point.x, e.x, 1e-3) << e.side;
    EXPECT_NEAR(p[0].point.z, e.height / 2, 1e-2) << e.side;
  }
}

// End faces: whole without a junction; refused under a corner; a butt junction narrower than the
// wall leaves one or two pieces of the end face standing, its surface given by its across range.
TEST_F(WallEvaluationTest, EndFacesAreWhatTheJunctionsLeaveFree) {
  const auto butt = [](const TEntityRecord& wall, float from, float to) {
    TEntityRecord j = TWallFixture::Junction(wall, 2, 0, 0, 30);
    MakeLineAxis(j.Surf, AxisLocalToWorld(wall.Bound, {from, 0, 0}), AxisLocalToWorld(wall.Bound, {to, 0, 250}));
    return j;
  };
  struct TCase {
    const char* name;
    int junction;  // 0 none, 1 a corner, 2 a full butt, 3 a butt over -10 .. 2, 4 one over -4 .. 4
    std::vector<float> widths;
    std::vector<std::int16_t> statuses;
  };
  const TCase cases[] = {
      {"plain", 0, {20}, {1}},          {"corner", 1, {}, {}},
      {"full butt", 2, {}, {}},         {"butt leaving side B", 3, {8}, {1}},
      {"butt in the middle", 4, {6, 6}, {0, 1}},
  };
  for (const TCase& c : cases) {
    TEntityRecord wall = Wall();
    if (c.junction == 1) d.AddItem(wall, TWallFixture::Junction(wall, 1, 0, 0, 30));
    if (c.junction == 2) d.AddItem(wall, butt(wall, -10, 10));
    if (c.junction == 3) d.AddItem(wall, butt(wall, 2, -10));
    if (c.junction == 4) d.AddItem(wall, butt(wall, -4, 4));
    const std::vector<TPiece> p = Pieces(wall, 2);
    ASSERT_EQ(p.size(), c.widths.size()) << c.name;
    if (p.empty()) {
      EXPECT_EQ(result.status, -1) << c.name;
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
      EXPECT_NEAR(p[i].width, c.widths[i], 1e-3) << c.name << " " << i;
      EXPECT_EQ(p[i].status, c.statuses[i]) << c.name << " " << i;
      EXPECT_NEAR(p[i].area, c.widths[i] * 250, 0.1) << c.name << " " << i;
      EXPECT_EQ(p[i].kind, kMeasureRectangle) << c.name;
    }
    EXPECT_EQ(Call(kEvaluationNext), -1) << c.name << ": nothing after the last piece";
    EXPECT_EQ(Pieces(wall, 3).size(), 1u) << c.name << ": the other end is plain";
  }
}

// Handles: slots are reused, and 0, a freed handle or a made-up number are refused without
// touching a live cursor; ResetContext leaves none.
TEST_F(WallEvaluationTest, HandlesAreCheckedAndReused) {
  const TEntityRecord wall = Wall();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(Call(kEvaluationCreate), 0);
    ASSERT_EQ(handle & 0xFFFF, 1) << i;
    ASSERT_EQ(Call(kEvaluationFree), 0);
    ASSERT_EQ(handle, 0);
  }
  EXPECT_EQ(WallEvaluationCursorCount(), 0);

  std::int32_t stale = 0, live = 0;
  WallEvaluation(kEvaluationCreate, stale, wall, 0, result);
  std::int32_t freeing = stale;
  WallEvaluation(kEvaluationFree, freeing, wall, 0, result);
  WallEvaluation(kEvaluationCreate, live, wall, 0, result);
  WallEvaluation(kEvaluationBegin, live, wall, 0, result);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(live & 0xFFFF, stale & 0xFFFF) << "the freed slot is reused";
  for (std::int32_t bad : {std::int32_t{0}, stale, std::int32_t{0x12345678}, std::int32_t{-7}, live + 1}) {
    for (std::int16_t op : {kEvaluationBegin, kEvaluationSide, kEvaluationNext, kEvaluationFree}) {
      std::int32_t h = bad;
      result.status = 7;
      WallEvaluation(op, h, wall, 0, result);
      EXPECT_EQ(result.status, -1) << bad << " op " << op;
      EXPECT_EQ(h, bad);
      EXPECT_EQ(result.measure.Kind, kMeasureNone);
      EXPECT_EQ(result.point.x, kUndefinedPoint.x);
    }
  }
  WallEvaluation(kEvaluationSide, live, wall, 0, result);
  EXPECT_EQ(result.status, 0) << "the live cursor is untouched";
  WallEvaluation(kEvaluationNext, live, wall, 0, result);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(WallEvaluationCursorCount(), 1);
}

TEST(WallEvaluationContext, ResetContextFreesEveryCursor) {
  std::int32_t a = 0, b = 0;
  TWallEvaluationResult result;
  WallEvaluation(kEvaluationCreate, a, TEntityRecord{}, 0, result);
  WallEvaluation(kEvaluationCreate, b, TEntityRecord{}, 0, result);
  EXPECT_EQ(WallEvaluationCursorCount(), 2);
  EXPECT_NE(a, b);
  ResetContext();
  EXPECT_EQ(WallEvaluationCursorCount(), 0);
  WallEvaluation(kEvaluationNext, b, TEntityRecord{}, 0, result);
  EXPECT_EQ(result.status, -1);
  ResetContext();
}

}  // namespace wall_evaluation_test
}  // namespace kv
