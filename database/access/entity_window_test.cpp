/*
 * Runs tables of entities against a box and an L-shaped polygon. Each row is asked twice: without
 * crossing through the EntityWindowPort, and with crossing by calling the function directly. Both
 * routes must agree with the two answers written in the row.
 */
#include "database/access/entity_window.h"

#include <gtest/gtest.h>
#include <vector>

#include "database/ports/engine.h"
#include "geometry/polygon_orientation.h"

namespace kv {
namespace {

TEntityRecord Line(TVec3 a, TVec3 b) {
  TEntityRecord r;
  r.type = TEntityType::line;
  r.pt1 = a;
  r.pt2 = b;
  return r;
}

TEntityRecord Circle(TVec3 centre, float radius) {
  TEntityRecord r;
  r.type = TEntityType::circle;
  r.Center = centre;
  r.Radius = radius;
  return r;
}

TEntityRecord Triangle(TVec3 a, TVec3 b, TVec3 c) {
  TEntityRecord r;
  r.type = TEntityType::polygon;
  r.npnts = 3;
  r.poly[0] = a;
  r.poly[1] = b;
  r.poly[2] = c;
  r.isln[0] = r.isln[1] = r.isln[2] = true;
  return r;
}

// The field inside is the expected answer without crossing, and crossing the expected answer with
// it.
struct TWindowCase {
  const char* what;
  TEntityRecord record;
  bool inside, crossing;
};

TEST(EntityWindow, InABox) {
  // The box runs from 0 to 10 in x and y. The line along x = 0 gets no from both questions,
  // because the border is not inside and running along an edge is not crossing it. The circle of
  // radius 20 gets no as well: it passes round the box without touching it.
  const TWindowCase cases[] = {
      {"line inside", Line({1, 1, 0}, {9, 9, 0}), true, true},
      {"line out of one side", Line({5, 5, 0}, {15, 5, 0}), false, true},
      {"line across, both ends outside", Line({-5, 5, 0}, {15, 5, 0}), false, true},
      {"line on the border", Line({0, 5, 0}, {0, 8, 0}), false, false},
      {"line outside", Line({20, 20, 0}, {30, 30, 0}), false, false},
      {"circle inside", Circle({5, 5, 0}, 3), true, true},
      {"circle round the box", Circle({5, 5, 0}, 20), false, false},
      {"circle over a corner", Circle({10, 10, 0}, 2), false, true},
      {"polygon inside, by its vertices", Triangle({1, 1, 0}, {9, 1, 0}, {5, 9, 0}), true, true},
      {"polygon over an edge", Triangle({1, 1, 0}, {19, 1, 0}, {5, 9, 0}), false, true},
  };
  for (const TWindowCase& c : cases) {
    // The port's default answers from the same tests; the corners come in any order.
    EXPECT_EQ(EntityWindowPort().IsEntityInsideBox(c.record, {10, 0, 0}, {0, 10, 0}, false, false), c.inside)
        << c.what;
    // These corners are already lowest first, so ordered may be true and nothing is sorted.
    EXPECT_EQ(EntityInsideBox(c.record, {0, 0, 0}, {10, 10, 0}, true, true), c.crossing) << c.what;
  }
  TEntityRecord nothing;
  nothing.type = TEntityType::torus3d;  // drawn with no point at all
  // Even a huge box must refuse this entity. No point of it fails the test, so the answer depends
  // on the rule that at least one point must be seen.
  EXPECT_FALSE(EntityInsideBox(nothing, {-1e6f, -1e6f, 0}, {1e6f, 1e6f, 0}, false, true));
  EXPECT_FALSE(EntityInsideBox(nothing, {-1e6f, -1e6f, 0}, {1e6f, 1e6f, 0}, true, true));
}

TEST(EntityWindow, InAPolygon) {
  // An L: the square 0..400 without its upper right quarter (points closer than a drawing unit
  // count as one).
  std::vector<TVec3> ell = {{0, 400, 0}, {0, 0, 0}, {400, 0, 0}, {400, 200, 0}, {200, 200, 0}, {200, 400, 0}};
  TVec3 reference, bound;
  // Has to come before the checks, which need the polygon in its normal form and the box returned
  // in reference and bound.
  NormalisePolygon(ell.data(), 6, reference, bound);
  // The line from (100, 300) to (300, 100) touches the inner corner (200, 200) halfway. Both ends
  // are inside, so with crossing the answer is yes, but without crossing the contact with the
  // edges makes it no. The circle of radius 1000 encloses the whole L, whose corners lie at most
  // about 283 from its centre, so no edge is met.
  const TWindowCase cases[] = {
      {"line inside", Line({100, 100, 0}, {100, 300, 0}), true, true},
      {"line between two inside points over the corner", Line({100, 300, 0}, {300, 100, 0}), false, true},
      {"line outside", Line({500, 100, 0}, {500, 300, 0}), false, false},
      {"line across, both ends outside", Line({-100, 100, 0}, {500, 100, 0}), false, true},
      {"circle in the missing quarter", Circle({300, 300, 0}, 50), false, false},
      {"circle inside", Circle({100, 100, 0}, 50), true, true},
      {"circle over an edge", Circle({400, 100, 0}, 50), false, true},
      {"circle round it all", Circle({200, 200, 0}, 1000), false, false},
  };
  for (const TWindowCase& c : cases) {
    EXPECT_EQ(EntityWindowPort().IsEntityInWindow(c.record, ell.data(), 6, false, reference, bound), c.inside)
        << c.what;
    EXPECT_EQ(EntityInPolygon(c.record, ell.data(), 6, true, reference, bound), c.crossing) << c.what;
  }
}

}  // namespace
}  // namespace kv
