/*
 * Checks both rectangle types, mostly with tables of cases whose expected results are written out
 * by hand. Each case of the split and join tables starts from a fresh copy, because those
 * functions change their argument. The loops name the failing case through a scoped trace or a
 * streamed message.
 */
#include "foundation/core/rectangles.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace kv {

// Kept in namespace kv, outside the unnamed one, so that the test macros find it through the
// argument's type.
bool operator==(const TRect16& a, const TRect16& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Lets a failed comparison print the four edges instead of raw bytes.
void PrintTo(const TRect16& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(IntRect, CornersAndPoints) {
  TIntRect r{1, 2, 3, 4};
  ClearIntRect(r);
  // The bitwise or is zero only when all four fields are.
  EXPECT_EQ(r.x | r.y | r.width | r.height, 0);
  // Right is 5 + 10 - 1 = 14 and bottom is -3 + 4 - 1 = 0; the points below step just past each of
  // the four edges.
  MakeIntRect(r, 5, -3, 10, 4);
  std::int32_t left, top, right, bottom;
  GetIntRectCorners(r, left, top, right, bottom);
  EXPECT_EQ(left, 5);
  EXPECT_EQ(top, -3);
  EXPECT_EQ(right, 14);
  EXPECT_EQ(bottom, 0);

  const struct {
    std::int32_t px, py;
    bool inside;
  } cases[] = {
      {5, -3, true}, {14, 0, true}, {15, 0, false}, {4, -3, false}, {5, 1, false}, {5, -4, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PointInIntRect(r, c.px, c.py), c.inside) << c.px << ", " << c.py;

  // Near the end of the 32-bit range the far edge is still found.
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  MakeIntRect(r, kMax - 9, 0, 10, 1);
  EXPECT_TRUE(PointInIntRect(r, kMax, 0));
  GetIntRectCorners(r, left, top, right, bottom);
  EXPECT_EQ(right, kMax);
}

TEST(Rect16, SplitOffABand) {
  const struct {
    std::uint8_t side;
    TRect16 band, rest;
  } cases[] = {
      {0, {0, 0, 9, 49}, {10, 0, 99, 49}},
      {1, {0, 0, 99, 9}, {0, 10, 99, 49}},
      {2, {90, 0, 99, 49}, {0, 0, 89, 49}},
      {3, {0, 40, 99, 49}, {0, 0, 99, 39}},
      {4, {-1, -1, -1, -1}, {0, 0, 99, 49}},  // no such side: nothing changes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.side});
    TRect16 rect{0, 0, 99, 49};
    // Preset to a value no real cut here produces, so the case with side 4 shows that the band was
    // not written.
    TRect16 band{-1, -1, -1, -1};
    SplitRect16(rect, 9, c.side, band);
    EXPECT_EQ(band, c.band);
    EXPECT_EQ(rect, c.rest);
  }
}

TEST(Rect16, InsetJoinAndPoints) {
  TRect16 r{10, 20, 110, 220};
  // Source and destination are the same object on purpose. The far edges move by subtraction: 110
  // - 3 = 107 and 220 - 4 = 216.
  InsetRect16(r, 1, 2, 3, 4, r);
  EXPECT_EQ(r, (TRect16{11, 22, 107, 216}));

  // The last two pairs must leave a unchanged: one overlaps, the other differs in its top edge by
  // a single row.
  const struct {
    const char* name;
    TRect16 a, b, joined;
  } joins[] = {
      {"b right of a", {0, 0, 9, 9}, {20, 0, 29, 9}, {0, 0, 29, 9}},
      {"b left of a", {20, 0, 29, 9}, {0, 0, 9, 9}, {0, 0, 29, 9}},
      {"b below a", {0, 0, 9, 9}, {0, 20, 9, 29}, {0, 0, 9, 29}},
      {"b above a", {0, 20, 9, 29}, {0, 0, 9, 9}, {0, 0, 9, 29}},
      {"overlapping", {0, 0, 9, 9}, {5, 0, 14, 9}, {0, 0, 9, 9}},
      {"neither row nor column", {0, 0, 9, 9}, {20, 1, 29, 9}, {0, 0, 9, 9}},
  };
  for (const auto& j : joins) {
    SCOPED_TRACE(j.name);
    TRect16 a = j.a;
    JoinRect16(a, j.b);
    EXPECT_EQ(a, j.joined);
  }

  // The right and bottom edges belong to the rectangle, so 10 is inside and 11 is not.
  const struct {
    TRect16 rect;
    std::int16_t x, y;
    bool inside;
  } points[] = {
      {{0, 0, 10, 10}, 0, 0, true},   {{0, 0, 10, 10}, 10, 10, true},
      {{0, 0, 10, 10}, 11, 5, false}, {{0, 0, 10, 10}, 5, -1, false},
      {{0, 0, 0, 10}, 0, 5, false},   {{0, 3, 10, 3}, 5, 3, false},  // no width or no height
  };
  for (const auto& p : points)
    EXPECT_EQ(PointInRect16(p.x, p.y, p.rect), p.inside) << p.x << ", " << p.y;
}

}  // namespace
}  // namespace kv
