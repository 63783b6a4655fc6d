/*
 * Golden tests that run the wall outline walk and compare the records it gives with lists worked
 * out by hand. Walk starts a state, applies the case's switches and calls NextWallOutlineSegment
 * until it answers false, turning each record into a TSeg; Same then compares the two lists in
 * order, so a change in the sequence fails just as a moved point does. The straight cases share
 * one wall and differ in their items, merge flag and switches. Further tests cover arc walls, an
 * opening walked alone, an item chain closed into a cycle, and the translation of wall flags into
 * switches.
 */
#include "walls/outline/wall_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "database/records/entity_io.h"
#include "database/records/wall_items.h"
#include "geometry/constants.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::TWallFixture;

// A record as its kind and class ("L1": a line of class 1; A arc, C circle, T text) and its
// numbers: a line's two ends, an arc's centre, radius and angles in degrees, a circle's centre and
// radius, a text's position and height.
struct TSeg {
  // The second character is the class digit, which the colour check of the straight cases reads
  // back.
  std::string head;
  std::vector<double> values;
};

// The class goes into the head, so a record of the right shape but the wrong class fails on the
// string compare. Arc angles are turned from radians to degrees here, and expected lists must use
// degrees too. A kind not handled gets a "?" head and no values, which matches no expected entry.
TSeg Seg(const TEntityRecord& r) {
  const std::string cls = std::to_string(r.user0);
  switch (r.type) {
    case TEntityType::line: return {"L" + cls, {r.pt1.x, r.pt1.y, r.pt2.x, r.pt2.y}};
    case TEntityType::arc:
      return {"A" + cls, {r.Center.x, r.Center.y, r.Radius, r.Startang * 180 / Pi, r.Endang * 180 / Pi}};
    case TEntityType::circle: return {"C" + cls, {r.Center.x, r.Center.y, r.Radius}};
    case TEntityType::chars: return {"T" + cls + " " + std::string(r.txt.View()), {r.start.x, r.start.y, r.txtsiz}};
    default: return {"?" + std::to_string(static_cast<int>(r.type)), {}};
  }
}

// Every point of the record at the wall's base.
bool FlatAt(const TEntityRecord& r, float base) {
  // The compare is exact, with no tolerance: a point pressed onto the base must hold that very
  // float. For arcs and circles the base and hite must equal it as well, so a record that keeps a
  // height fails.
  switch (r.type) {
    case TEntityType::line: return r.pt1.z == base && r.pt2.z == base;
    case TEntityType::arc:
    case TEntityType::circle: return r.Center.z == base && r.base == base && r.hite == base;
    case TEntityType::chars: return r.start.z == base;
    default: return false;
  }
}

// Entry i of colours belongs to entry i of segs. The flat flag drops at the first record off the
// base and stays down; it is also true for a walk that gave nothing, so it means something only
// beside the segment compare.
struct TWalk {
  std::vector<TSeg> segs;
  std::vector<std::int16_t> colours;
  bool flat = true;
};

// The setup runs after BeginWallOutline and before the first record, the one point where switches
// can be changed for the whole walk.
template <class Setup>
TWalk Walk(const TEntityRecord& wall, std::uint8_t merge, Setup setup) {
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  setup(state);
  TWalk w;
  TEntityRecord r;
  // The longest expected list has 12 records, so the limit of 200 only turns a walk that does not
  // end into a failed compare instead of a hang.
  while (w.segs.size() < 200 && NextWallOutlineSegment(wall, state, r, merge)) {
    // The same record is filled again by the next call, so its numbers are copied out now.
    w.segs.push_back(Seg(r));
    w.colours.push_back(r.color);
    w.flat = w.flat && FlatAt(r, wall.Bound.base);
  }
  return w;
}

std::string Show(const std::vector<TSeg>& segs) {
  std::string s;
  for (const TSeg& g : segs) {
    s += g.head;
    // Rounded to four decimals, the same scale as the tolerance in Same, so the printed lists show
    // the differences that made it fail.
    for (double v : g.values) s += " " + std::to_string(std::round(v * 1e4) / 1e4);
    s += "\n";
  }
  return s;
}

// Compares entry by entry without sorting. A line given from its other end counts as different,
// because its four numbers are swapped.
bool Same(const std::vector<TSeg>& a, const std::vector<TSeg>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].head != b[i].head || a[i].values.size() != b[i].values.size()) return false;
    for (std::size_t k = 0; k < a[i].values.size(); ++k) {
      // One tolerance serves lengths and degrees alike, and angles are not wrapped: 0 and 360
      // differ.
      if (std::fabs(a[i].values[k] - b[i].values[k]) > 1e-4) return false;
    }
  }
  return true;
}

using TItems = std::vector<TEntityRecord>;

// The wall runs along x from 0 to 100, 20 wide: its acrossMax side is y = -10, its acrossMin side
// y = 10; openings stand from 30 to 70. Openings are drawn from the hinge corner on the y = 10 face,
// their swings out of that face.
TEST(WallOutline, GoldenSegmentsOfStraightWalls) {
  // Hinge 0 puts the opening on the y = 10 face and hinge 1 on the y = -10 face. Depth decides how
  // far a recess goes in: depth 5 from y = -10 puts its back at y = -5, and from y = 10 at y = 5.
  // The through hole of depth 19 still gets reveals over the full width of 20. Colour 5 sets the
  // opening's own lines apart from the wall's colour 1.
  const auto opening = [](const TEntityRecord& w, std::int16_t kind, std::uint16_t hinge, float depth) {
    TEntityRecord o = TWallFixture::Opening(w, kind, 30, 40);
    o.Bound.hinge = hinge;
    o.Depth = depth;
    o.color = 5;
    return o;
  };
  // Back and front are the stretch taken along x. For 40 to 60 in the wall's colour with merge 0,
  // the side is given as 60 to 0 and 100 to 40, two lines that overlap and so leave no gap. With
  // merge 1 they stop at 40 and 60 and the gap stays open. Colour 9 leaves the gap open even with
  // merge 0.
  const auto junction = [](const TEntityRecord& w, std::int16_t kind, std::uint16_t hinge, float back, float front,
                           std::int16_t colour) { return TWallFixture::Junction(w, kind, hinge, back, front, colour); };
  // The axis crosses the end of the wall at x = 100 from y = 4 to y = -4. With hite 250 the cap
  // from -10 to 10 loses that middle part and comes out as 4 to 10 and -10 to -4; with hite 251 no
  // cap is given at all.
  const auto corner = [](const TEntityRecord& w, float hite) {
    TEntityRecord j = TWallFixture::Junction(w, 2, 2, 80, 100, 9);
    MakeLineAxis(j.Surf, {100, 4, 0}, {100, -4, 250});
    j.Bound.hite = hite;
    return j;
  };
  const auto none = [](TWallOutlineState&) {};
  // One closed loop: out along y = -10, across the far end, back along y = 10 and across the near
  // end, each line starting where the one before it ended.
  const std::vector<TSeg> sides = {{"L1", {0, -10, 100, -10}}, {"L1", {100, -10, 100, 10}},
                                   {"L1", {100, 10, 0, 10}}, {"L1", {0, 10, 0, -10}}};
  // The wall up to 30 and on from 70, with both reveals.
  const std::vector<TSeg> broken = {{"L1", {0, -10, 30, -10}},  {"L1", {30, -10, 30, 10}},
                                    {"L1", {30, 10, 0, 10}},    {"L1", {0, 10, 0, -10}},
                                    {"L1", {70, -10, 100, -10}}, {"L1", {100, -10, 100, 10}},
                                    {"L1", {100, 10, 70, 10}},   {"L1", {70, 10, 70, -10}}};
  // The first list is taken by value, so the shared lists stay unchanged. The opening's lines go
  // in front of the wall's because the walk gives them first.
  const auto join = [](std::vector<TSeg> a, const std::vector<TSeg>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct TCase {
    const char* name;
    std::function<TItems(const TEntityRecord&)> items;
    std::uint8_t merge;
    std::function<void(TWallOutlineState&)> setup;
    std::vector<TSeg> segs;
  };
  // The lambdas hold the helpers above by reference, which works because the table is used up
  // within this same test. Double door leaves are half the opening: 40 wide gives two of 20,
  // swinging about x = 30 and x = 70.
  const std::vector<TCase> cases = {
      {"no items", [](const TEntityRecord&) { return TItems{}; }, 0, none, sides},
      {"no items, labelled", [](const TEntityRecord&) { return TItems{}; }, 0,
       [](TWallOutlineState& s) { s.wallLabel = 1; }, join(sides, {{"T0 7", {50, -5, 10}}})},
      {"door", [&](const TEntityRecord& w) { return TItems{opening(w, 1, 0, 20)}; }, 0, none,
       join({{"L2", {30, 10, 30, 50}}, {"A2", {30, 10, 40, 0, 90}}}, broken)},
      {"double door", [&](const TEntityRecord& w) { return TItems{opening(w, 2, 0, 20)}; }, 0, none,
       join({{"L2", {30, 10, 30, 30}},
             {"A2", {30, 10, 20, 0, 90}},
             {"L2", {70, 10, 70, 30}},
             {"A2", {70, 10, 20, 90, 180}}},
            broken)},
      {"window", [&](const TEntityRecord& w) { return TItems{opening(w, 3, 0, 20)}; }, 0, none,
       join({{"L2", {30, 0, 70, 0}}, {"L2", {30, -10, 70, -10}}, {"L2", {30, 10, 70, 10}}}, broken)},
      {"through hole (depth off the width by 1)", [&](const TEntityRecord& w) { return TItems{opening(w, 4, 0, 19)}; },
       0, none,
       {{"L1", {70, -10, 70, 10}},
        {"L1", {30, 10, 30, -10}},
        {"L1", {0, -10, 30, -10}},
        {"L1", {30, 10, 0, 10}},
        {"L1", {0, 10, 0, -10}},
        {"L1", {70, -10, 100, -10}},
        {"L1", {100, -10, 100, 10}},
        {"L1", {100, 10, 70, 10}}}},
      {"recess on the acrossMax face", [&](const TEntityRecord& w) { return TItems{opening(w, 5, 1, 5)}; }, 0, none,
       {{"L1", {30, -5, 70, -5}},
        {"L1", {70, -5, 70, -10}},
        {"L1", {30, -10, 30, -5}},
        {"L1", {0, -10, 30, -10}},
        {"L1", {0, 10, 0, -10}},
        {"L1", {70, -10, 100, -10}},
        {"L1", {100, -10, 100, 10}},
        {"L1", {100, 10, 0, 10}}}},
      {"recess on the acrossMin face", [&](const TEntityRecord& w) { return TItems{opening(w, 6, 0, 5)}; }, 0, none,
       {{"L1", {70, 10, 70, 5}},
        {"L1", {70, 5, 30, 5}},
        {"L1", {30, 5, 30, 10}},
        {"L1", {30, 10, 0, 10}},
        {"L1", {0, 10, 0, -10}},
        {"L1", {0, -10, 100, -10}},
        {"L1", {100, -10, 100, 10}},
        {"L1", {100, 10, 70, 10}}}},
      {"T join of its colour, display", [&](const TEntityRecord& w) { return TItems{junction(w, 4, 0, 40, 60, 1)}; },
       0, none,
       {{"L1", {60, 10, 0, 10}},
        {"L1", {0, 10, 0, -10}},
        {"L1", {0, -10, 100, -10}},
        {"L1", {100, -10, 100, 10}},
        {"L1", {100, 10, 40, 10}}}},
      {"T join of its colour, snapping", [&](const TEntityRecord& w) { return TItems{junction(w, 4, 0, 40, 60, 1)}; },
       1, none,
       {{"L1", {40, 10, 0, 10}},
        {"L1", {0, 10, 0, -10}},
        {"L1", {0, -10, 100, -10}},
        {"L1", {100, -10, 100, 10}},
        {"L1", {100, 10, 60, 10}}}},
      {"T join of colour 9 on the acrossMax side",
       [&](const TEntityRecord& w) { return TItems{junction(w, 4, 1, 40, 60, 9)}; }, 0, none,
       {{"L1", {0, -10, 40, -10}},
        {"L1", {0, 10, 0, -10}},
        {"L1", {60, -10, 100, -10}},
        {"L1", {100, -10, 100, 10}},
        {"L1", {100, 10, 0, 10}}}},
      {"kind-2 corner: its cap in two pieces", [&](const TEntityRecord& w) { return TItems{corner(w, 250)}; }, 0, none,
       {{"L1", {100, 4, 100, 10}},
        {"L1", {100, -10, 100, -4}},
        {"L1", {0, -10, 100, -10}},
        {"L1", {100, 10, 0, 10}},
        {"L1", {0, 10, 0, -10}}}},
      {"kind-2 corner 1 higher: no cap", [&](const TEntityRecord& w) { return TItems{corner(w, 251)}; }, 0, none,
       {{"L1", {0, -10, 100, -10}}, {"L1", {100, 10, 0, 10}}, {"L1", {0, 10, 0, -10}}}},
      {"door above the cut",
       [&](const TEntityRecord& w) {
         // An opening the cut misses gets class 3 lines instead of class 2 and does not break the
         // wall: the second stretch starts at x = 30, not 70, and no reveals are given.
         TEntityRecord o = opening(w, 1, 0, 20);
         o.Bound.base = 1300;
         o.Bound.hite = 2000;
         return TItems{o};
       },
       0, [](TWallOutlineState& s) { s.cutTest = 1; },
       {{"L3", {30, 10, 30, 50}},
        {"A3", {30, 10, 40, 0, 90}},
        {"L1", {0, -10, 30, -10}},
        {"L1", {30, 10, 0, 10}},
        {"L1", {0, 10, 0, -10}},
        {"L1", {30, -10, 100, -10}},
        {"L1", {100, -10, 100, 10}},
        {"L1", {100, 10, 30, 10}}}},
      {"two openings: three stretches",
       [&](const TEntityRecord& w) {
         // Openings at 10 to 30 and 60 to 80 leave stretches 0 to 10, 30 to 60 and 80 to 100. Each
         // opening's reveals come just before the stretch that ends at it, and the last stretch
         // follows when the items run out.
         TEntityRecord a = TWallFixture::Opening(w, 4, 10, 20);
         TEntityRecord b = TWallFixture::Opening(w, 4, 60, 20);
         a.Depth = b.Depth = 20;
         return TItems{a, b};
       },
       0, none,
       {{"L1", {30, -10, 30, 10}},
        {"L1", {10, 10, 10, -10}},
        {"L1", {0, -10, 10, -10}},
        {"L1", {10, 10, 0, 10}},
        {"L1", {0, 10, 0, -10}},
        {"L1", {80, -10, 80, 10}},
        {"L1", {60, 10, 60, -10}},
        {"L1", {30, -10, 60, -10}},
        {"L1", {60, 10, 30, 10}},
        {"L1", {80, -10, 100, -10}},
        {"L1", {100, -10, 100, 10}},
        {"L1", {100, 10, 80, 10}}}},
  };
  for (const TCase& c : cases) {
    // A new fixture for each case keeps one case's items out of the next.
    TWallFixture d;
    TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 100, 20));
    // This is the number the labelled case expects in its text, "T0 7".
    wall.index = 7;
    // Items must be listed in order along the wall, since the walk does not sort them.
    for (const TEntityRecord& item : c.items(wall)) d.AddItem(wall, item);
    const TWalk w = Walk(wall, c.merge, c.setup);
    EXPECT_TRUE(Same(w.segs, c.segs)) << c.name << "\n" << Show(w.segs) << "expected\n" << Show(c.segs);
    EXPECT_TRUE(w.flat) << c.name;
    for (std::size_t i = 0; i < w.segs.size(); ++i) {
      // Class 2 and 3 lines carry the opening's colour 5. Reveals are class 1 and carry the wall's
      // colour 1, even where they belong to an opening of colour 5.
      const bool openingLine = w.segs[i].head[1] == '2' || w.segs[i].head[1] == '3';
      EXPECT_EQ(w.colours[i], openingLine ? 5 : 1) << c.name << " record " << i;
    }
  }
}

// Arc walls: the sides are arcs about the wall's centre, broken at a window whose generic lines
// stand on the chord of its centre line from the inner corner; all round, the sides are circles.
TEST(WallOutline, GoldenSegmentsOfCurvedWalls) {
  TWallFixture d;
  TEntityRecord arc = d.AddWall(TWallFixture::Arc(100, 0, Pi / 2, 20));
  // Lengths run along the centre line of radius 100, so 50 and 40 become the angles 0.5 and 0.9,
  // with the middle at 0.7.
  TEntityRecord window = TWallFixture::Opening(arc, 3, 50, 40);
  d.AddItem(arc, window);
  // The frame: origin on the inner side (r 90) at angle 0.5, x along the tangent at angle 0.7.
  const double c = 2 * 100 * std::sin(0.2);
  const double ox = 90 * std::cos(0.5), oy = 90 * std::sin(0.5);
  const double tx = -std::sin(0.7), ty = std::cos(0.7);
  // The frame's y axis is (cos 0.7, sin 0.7), pointing outward, so y = 0, 10 and 20 are the inner,
  // middle and outer lines of the window.
  const auto at = [&](double x, double y) { return std::vector<double>{ox + x * tx + y * ty, oy + x * ty - y * tx}; };
  const auto line = [&](double y) {
    std::vector<double> v = at(0, y), e = at(c, y);
    v.insert(v.end(), e.begin(), e.end());
    return TSeg{"L2", v};
  };
  const double deg = 180 / Pi;
  const std::vector<TSeg> curved = {
      line(10),
      line(20),
      line(0),
      {"A1", {0, 0, 110, 0, 0.5 * deg}},
      {"L1", {110 * std::cos(0.5), 110 * std::sin(0.5), ox, oy}},
      {"A1", {0, 0, 90, 0, 0.5 * deg}},
      {"L1", {90, 0, 110, 0}},
      {"A1", {0, 0, 110, 0.9 * deg, 90}},
      {"L1", {0, 110, 0, 90}},
      {"A1", {0, 0, 90, 0.9 * deg, 90}},
      {"L1", {90 * std::cos(0.9), 90 * std::sin(0.9), 110 * std::cos(0.9), 110 * std::sin(0.9)}},
  };
  TWalk w = Walk(arc, 0, [](TWallOutlineState&) {});
  EXPECT_TRUE(Same(w.segs, curved)) << Show(w.segs) << "expected\n" << Show(curved);
  EXPECT_TRUE(w.flat);

  // Even when the wall closes on itself, both end caps are still expected, lying on each other at
  // angle 0.
  TEntityRecord round = d.AddWall(TWallFixture::Arc(100, 0, 2 * Pi, 20));
  const std::vector<TSeg> circles = {
      {"C1", {0, 0, 110}}, {"L1", {110, 0, 90, 0}}, {"C1", {0, 0, 90}}, {"L1", {90, 0, 110, 0}}};
  w = Walk(round, 0, [](TWallOutlineState&) {});
  EXPECT_TRUE(Same(w.segs, circles)) << Show(w.segs);
}

// The opening alone: its own lines, none of the wall's sides nor of the other openings.
TEST(WallOutline, AnOpeningAloneGivesOnlyItsRecords) {
  TWallFixture d;
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 100, 20));
  TEntityRecord hole = TWallFixture::Opening(wall, 4, 5, 10);
  hole.Depth = 20;
  // The record is taken back from AddItem because the stored one has the address that the walk is
  // started with.
  hole = d.AddItem(wall, hole);
  TEntityRecord door = d.AddItem(wall, TWallFixture::Opening(wall, 1, 30, 40));
  d.AddItem(wall, TWallFixture::Opening(wall, 3, 80, 10));
  // The door gives only its leaf and swing, without reveals. The hole has no lines but its
  // reveals, at x = 15 and x = 5, so class 1 records appear here too.
  const struct {
    TEntityAddress opening;
    std::vector<TSeg> segs;
  } cases[] = {
      {door.addr, {{"L2", {30, 10, 30, 50}}, {"A2", {30, 10, 40, 0, 90}}}},
      {hole.addr, {{"L1", {15, -10, 15, 10}}, {"L1", {5, 10, 5, -10}}}},
  };
  for (const auto& c : cases) {
    TWallOutlineState state;
    BeginOpeningOutline(wall, state, c.opening);
    std::vector<TSeg> segs;
    TEntityRecord r;
    while (segs.size() < 20 && NextWallOutlineSegment(wall, state, r, 0)) segs.push_back(Seg(r));
    EXPECT_TRUE(Same(segs, c.segs)) << Show(segs) << "expected\n" << Show(c.segs);
  }
}

// A damaged chain whose last item names the first again: the walk still ends, after as many items
// as the store has slots.
TEST(WallOutline, AnItemChainRunningRoundACycleEndsTheWalk) {
  TWallFixture d;
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 100, 20));
  d.AddItem(wall, TWallFixture::Opening(wall, 1, 10, 20));
  d.AddItem(wall, TWallFixture::Opening(wall, 3, 50, 20));
  SetStoredNext(WallItemStore(wall), wall.lastItem, wall.firstItem);
  // The bound is taken from the store itself, so the test holds whatever the number of slots.
  const std::size_t limit = static_cast<std::size_t>(WallItemWalkLimit(wall));
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  std::size_t records = 0;
  TEntityRecord r;
  while (records <= 10 * limit + 10 && NextWallOutlineSegment(wall, state, r, 0)) ++records;
  // A walk that never ended would leave the loop with a count one above this bound and fail here.
  EXPECT_LE(records, 10 * limit + 10);
  // Step 0 shows that the walk itself came to its end.
  EXPECT_EQ(state.step, 0);
}

// The display's wall word: the symbol and the marked-profile bits exclude each other.
TEST(WallOutline, WallFlagsSetTheSymbolAndProfileSwitches) {
  const struct {
    std::uint16_t flags;
    int symbols, marked;
  } cases[] = {{0, 0, 0}, {2, 1, 0}, {4, 0, 1}, {6, 0, 0}, {1 | 8, 0, 0}};
  for (const auto& c : cases) {
    TWallOutlineState s;
    SetOutlineSwitchesFromWallFlags(s, c.flags);
    EXPECT_EQ(s.showOpeningSymbol, c.symbols) << c.flags;
    EXPECT_EQ(s.windowProfile, c.symbols) << c.flags;
    EXPECT_EQ(s.profileAllLines, c.symbols) << c.flags;
    EXPECT_EQ(s.profileMarkedLines, c.marked) << c.flags;
    EXPECT_EQ(s.genericOpeningLines, 1) << c.flags;
  }
}

}  // namespace
}  // namespace kv
