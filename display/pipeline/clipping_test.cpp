/*
 * Pins down four clipping operations with hand-worked numbers: the outcode of a point against a
 * box, a segment cut to that box, a segment cut at the near distance, and a segment divided at a
 * height. The last three work in place on the end points passed in, so each test loads fresh
 * points before a call and reads the same variables afterwards.
 */
#include "display/pipeline/clipping.h"

#include <gtest/gtest.h>

#include "foundation/testing/test_values.h"

namespace kv {
namespace {

using testing::kNaN;

const TVec3 kMin{0, 0, 0};
const TVec3 kMax{100, 50, 10};

// A coordinate that is not a number carries both bits of its axis, so it can never pass for
// inside.
TEST(Clipping, Outcodes) {
  const struct {
    TVec3 p;
    bool threeD;
    std::uint8_t code;
  } cases[] = {
      {{50, 25, 5}, true, 0},
      {{-1, 25, 5}, true, kOutLeft},
      {{101, 60, 5}, true, kOutRight | kOutTop},
      {{50, -1, -1}, true, kOutBottom | kOutNear},
      {{50, -1, 11}, false, kOutBottom},  // z not looked at in 2D
      {{100, 50, 10}, true, 0},           // the edges are inside
      {{kNaN, 25, 5}, true, kOutLeft | kOutRight},
  };
  for (const auto& c : cases) EXPECT_EQ(ComputeOutcode(c.p, kMin, kMax, c.threeD), c.code) << c.p.x << " " << c.p.y;
}

TEST(Clipping, CohenSutherland) {
  struct Case {
    TVec3 a, b;
    bool threeD, visible;
    TVec3 ca, cb;  // the clipped ends when visible
  };
  // In the fourth row the ends' outcodes (left, top) share no bit, so they alone cannot reject it:
  // at x = 0 the line is at y = 45 + 25 / 2 = 57.5, above the box's 50.
  const Case cases[] = {
      {{10, 10, 0}, {20, 20, 0}, false, true, {10, 10, 0}, {20, 20, 0}},
      {{-50, 25, 0}, {150, 25, 0}, false, true, {0, 25, 0}, {100, 25, 0}},
      {{-10, -10, 0}, {-5, 60, 0}, false, false, {}, {}},
      // Through the corner region outside: rejected after clipping.
      {{-10, 45, 0}, {10, 70, 0}, false, false, {}, {}},
      {{50, 25, -10}, {50, 25, 30}, true, true, {50, 25, 0}, {50, 25, 10}},
      {{kNaN, 25, 0}, {kNaN, 30, 0}, false, false, {}, {}},
  };
  for (const Case& c : cases) {
    TVec3 a = c.a, b = c.b;
    EXPECT_EQ(ClipSegmentToBox(a, b, kMin, c.threeD, kMax), c.visible) << c.a.x << " " << c.a.y;
    if (!c.visible) continue;
    EXPECT_FLOAT_EQ(a.x, c.ca.x);
    EXPECT_FLOAT_EQ(a.y, c.ca.y);
    EXPECT_FLOAT_EQ(a.z, c.ca.z);
    EXPECT_FLOAT_EQ(b.x, c.cb.x);
    EXPECT_FLOAT_EQ(b.y, c.cb.y);
    EXPECT_FLOAT_EQ(b.z, c.cb.z);
  }
  // One end not a number: no visible part, and the clipper ends.
  TVec3 a{kNaN, 25, 0}, b{50, 25, 0};
  EXPECT_FALSE(ClipSegmentToBox(a, b, kMin, false, kMax));
}

// The result tells which end was replaced: 1 or 2 for that end, 0 for neither, -1 when nothing
// lies in front.
TEST(Clipping, NearPlane) {
  double w1 = 1, w2 = 3;
  TVec3 p1{0, 0, -1}, p2{10, 20, -2};  // near 5: both behind
  EXPECT_EQ(ClipToNearPlane(p1, p2, w1, 5, w2), -1);
  p1 = {0, 0, -10};
  p2 = {10, 20, -20};
  EXPECT_EQ(ClipToNearPlane(p1, p2, w1, 5, w2), 0);
  EXPECT_EQ(p1.z, -10);
  // p1 behind: replaced at z = -5, a third of the way to p2 (z -2 to -11).
  p1 = {0, 0, -2};
  p2 = {9, 18, -11};
  EXPECT_EQ(ClipToNearPlane(p1, p2, w1, 5, w2), 1);
  EXPECT_FLOAT_EQ(p1.x, 3);
  EXPECT_FLOAT_EQ(p1.y, 6);
  EXPECT_FLOAT_EQ(p1.z, -5);
  // The weight is interpolated by the same third as the point: 1 + 2 / 3.
  EXPECT_DOUBLE_EQ(w1, 1 + (3 - 1) / 3.0);
  p1 = {9, 18, -11};
  p2 = {0, 0, -2};
  EXPECT_EQ(ClipToNearPlane(p1, p2, w1, 5, w2), 2);
  EXPECT_FLOAT_EQ(p2.z, -5);
}

TEST(Clipping, SplitAtAHeight) {
  TVec3 lower{};
  bool below = false, above = false;
  TVec3 a{0, 0, 1}, b{10, 0, 2};
  SplitSegmentAtHeight(a, b, lower, below, above, 5);
  EXPECT_TRUE(below);
  EXPECT_FALSE(above);
  EXPECT_EQ(lower.z, 1);

  a = {0, 0, 0};
  b = {10, 0, 10};
  // The cut lies at 4 / 10 of the length, so x = 4; b becomes the cut point and the old lower end
  // moves to `lower`.
  SplitSegmentAtHeight(a, b, lower, below, above, 4);
  EXPECT_TRUE(below);
  EXPECT_TRUE(above);
  EXPECT_EQ(a.z, 10);  // the higher end first
  EXPECT_EQ(lower.z, 0);
  EXPECT_FLOAT_EQ(b.x, 4);
  EXPECT_FLOAT_EQ(b.z, 4);

  a = {0, 0, 6};
  b = {10, 0, 8};
  SplitSegmentAtHeight(a, b, lower, below, above, 5);
  EXPECT_FALSE(below);
  EXPECT_TRUE(above);
}

}  // namespace
}  // namespace kv
