#include "walls/outline/box_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/constants.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::TWallFixture;

// A piece as "L x,y x,y" (a line from its start to its end), "A cx,cy r from-to" (an arc, angles
// in degrees) or "C cx,cy r", rounded to whole units; -0 shows as 0.
std::string Describe(const TEntityRecord& piece) {
  const auto n = [](double v) {
    const long r = std::lround(v);
    return std::to_string(r == 0 ? 0L : r);
  };
  const auto xy = [&](const TVec3& p) { return n(p.x) + "," + n(p.y); };
  switch (piece.type) {
    case TEntityType::line: return "L " + xy(piece.pt1) + " " + xy(piece.pt2);
    case TEntityType::arc:
      return "A " + xy(piece.Center) + " " + n(piece.Radius) + " " + n(piece.Startang * 180 / Pi) + "-" +
             n(piece.Endang * 180 / Pi);
    case TEntityType::circle: return "C " + xy(piece.Center) + " " + n(piece.Radius);
    default: return "?" + std::to_string(static_cast<int>(piece.type));
  }
}

std::vector<std::string> Pieces(const TEntityRecord& wall) {
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  std::vector<std::string> pieces;
  TEntityRecord piece;
  while (pieces.size() < 10 && NextWallBoxSegment(wall, state, piece)) pieces.push_back(Describe(piece));
  return pieces;
}

using TPieces = std::vector<std::string>;

// Six pieces once round the footprint, counter-clockwise for a straight wall from its start on the
// plus side; the second caps have no length. An arc wall's sides are counter-clockwise arcs
// whichever way it runs, and a wall all round has circles for sides.
TEST(WallBoxOutline, GivesSixPiecesRoundTheFootprintOfAWallWithoutItems) {
  TWallFixture d;
  const float half = Pi / 2;
  const struct {
    const char* name;
    TWallAxis axis;
    TPieces pieces;
  } cases[] = {
      {"straight",
       TWallFixture::AlongX(0, 100, 20),
       {"L 0,-10 100,-10", "L 100,-10 100,10", "L 100,10 100,10", "L 100,10 0,10", "L 0,10 0,-10",
        "L 0,-10 0,-10"}},
      {"counter-clockwise arc",
       TWallFixture::Arc(100, 0, half, 20),
       {"A 0,0 110 0-90", "L 0,110 0,90", "L 0,90 0,90", "A 0,0 90 0-90", "L 90,0 110,0", "L 110,0 110,0"}},
      {"clockwise arc",
       TWallFixture::Arc(100, half, 0, 20),
       {"A 0,0 90 0-90", "L 90,0 110,0", "L 110,0 110,0", "A 0,0 110 0-90", "L 0,110 0,90", "L 0,90 0,90"}},
      {"all round",
       TWallFixture::Arc(100, 0, 2 * Pi, 20),
       {"C 0,0 110", "L 110,0 90,0", "L 90,0 90,0", "C 0,0 90", "L 90,0 110,0", "L 110,0 110,0"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pieces(d.AddWall(c.axis)), c.pieces) << c.name;
  }
}

// Junctions cut the box's ends: a butt corner squares the end at its range, a mitre corner or tee
// end of another colour makes its face the cap between sides ending apart, and the two faces of a
// three-wall end take the two caps of their end. The chain stays closed in each.
TEST(WallBoxOutline, JunctionsCutTheEndsAndLendTheirFacesToTheCaps) {
  const auto face = [](const TVec3& p, const TVec3& q) {
    TWallAxis a = InitAxis();
    MakeLineAxis(a, p, q);
    return a;
  };
  struct TJunction {
    std::int16_t kind;
    std::uint16_t hinge;
    float back, front;
    TWallAxis face;
    std::int16_t colour;
  };
  const struct {
    const char* name;
    std::vector<TJunction> junctions;
    TPieces pieces;
  } cases[] = {
      {"butt corner at the end",
       {{2, 2, 60, 80, InitAxis(), 9}},
       {"L 0,-10 80,-10", "L 80,-10 80,10", "L 80,10 80,10", "L 80,10 0,10", "L 0,10 0,-10", "L 0,-10 0,-10"}},
      {"butt corner at the start",
       {{2, 0, 20, 40, InitAxis(), 9}},
       {"L 20,-10 100,-10", "L 100,-10 100,10", "L 100,10 100,10", "L 100,10 20,10", "L 20,10 20,-10",
        "L 20,-10 20,-10"}},
      {"mitre corner at the end, plus side inside",
       {{1, 3, 70, 90, face({90, 10, 0}, {70, -10, 250}), 9}},
       {"L 0,-10 70,-10", "L 70,-10 90,10", "L 90,10 90,10", "L 90,10 0,10", "L 0,10 0,-10", "L 0,-10 0,-10"}},
      {"mitre corner of the wall's colour: the plain cap across the trimmed sides",
       {{1, 3, 70, 90, face({50, 50, 0}, {60, 60, 0}), 1}},
       {"L 0,-10 70,-10", "L 70,-10 90,10", "L 90,10 90,10", "L 90,10 0,10", "L 0,10 0,-10", "L 0,-10 0,-10"}},
      {"three-wall end",
       {{5, 3, 80, 95, face({95, 0, 0}, {80, -10, 250}), 9}, {6, 2, 85, 95, face({85, 10, 0}, {95, 0, 250}), 9}},
       {"L 0,-10 80,-10", "L 80,-10 95,0", "L 95,0 85,10", "L 85,10 0,10", "L 0,10 0,-10", "L 0,-10 0,-10"}},
  };
  for (const auto& c : cases) {
    TWallFixture d;
    TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 100, 20));
    for (const TJunction& j : c.junctions) {
      TEntityRecord junction = TWallFixture::Junction(wall, j.kind, j.hinge, j.back, j.front, j.colour);
      junction.Surf = j.face;
      d.AddItem(wall, junction);
    }
    EXPECT_EQ(Pieces(wall), c.pieces) << c.name;
  }
}

// The four parts of a box one by one, and a part switched off writes nothing.
TEST(WallBoxOutline, BoxPiecesGoRoundTheBoxAndOffPiecesAreNotWritten) {
  TWallFixture d;
  const TWallAxis axis = TWallFixture::AlongX(0, 100, 20);
  TAxisBox box = GetAxisBox(axis);
  box.endMin = 90;
  const TPieces expected = {"L 0,-10 100,-10", "L 100,-10 90,10", "L 90,10 0,10", "L 0,10 0,-10"};
  for (int piece = 1; piece <= 4; ++piece) {
    TEntityRecord record;
    ASSERT_TRUE(WallBoxPiece(box, axis, piece, record)) << piece;
    EXPECT_EQ(Describe(record), expected[static_cast<std::size_t>(piece - 1)]) << piece;
  }
  const int parts[] = {kBoxSideMax, kBoxEndCap, kBoxSideMin, kBoxStartCap};
  for (int piece = 1; piece <= 4; ++piece) {
    TAxisBox off = box;
    off.faces[parts[piece - 1]] = 0;
    TEntityRecord record;
    record.type = TEntityType::pt;
    EXPECT_FALSE(WallBoxPiece(off, axis, piece, record)) << piece;
    EXPECT_EQ(record.type, TEntityType::pt) << piece;
  }
}

// An arc axis with no span is the line between its ends, rising from its base to its top.
TEST(WallBoxOutline, AnArcAxisWithoutSpanIsALine) {
  TWallFixture d;
  TWallAxis axis = TWallFixture::Arc(100, 0.5f, 0.5f, 20);
  axis.base = 10;
  axis.hite = 30;
  TEntityRecord record;
  WallAxisToEntity(axis, record);
  ASSERT_EQ(record.type, TEntityType::line);
  EXPECT_NEAR(record.pt1.x, 100 * std::cos(0.5), 1e-3);
  EXPECT_EQ(record.pt1.z, 10);
  EXPECT_EQ(record.pt2.z, 30);
}

}  // namespace
}  // namespace kv
