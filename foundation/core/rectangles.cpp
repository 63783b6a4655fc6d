/*
 * Does the edge arithmetic of both rectangle types. TIntRect stores a size, so its far edges are
 * derived at each use; TRect16 stores inclusive edges, so cutting and joining only move edges by
 * whole pixels. The functions keep no state and work on the caller's rectangles alone.
 */
#include "foundation/core/rectangles.h"

namespace kv {
namespace {

// Edges are computed in a wider type and stored back as the 16 and 32 bits they are kept in.
std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }
std::int32_t S32(std::int64_t v) { return static_cast<std::int32_t>(v); }

}  // namespace

void ClearIntRect(TIntRect& rect) { rect = {0, 0, 0, 0}; }

void MakeIntRect(TIntRect& rect, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) {
  rect = {x, y, width, height};
}

void GetIntRectCorners(const TIntRect& rect, std::int32_t& left, std::int32_t& top,
                       std::int32_t& right, std::int32_t& bottom) {
  // Copied so that an output referring to a field of rect cannot change what the later lines read.
  const TIntRect r = rect;
  left = r.x;
  top = r.y;
  right = S32(std::int64_t{r.x} + r.width - 1);
  bottom = S32(std::int64_t{r.y} + r.height - 1);
}

bool PointInIntRect(const TIntRect& rect, std::int32_t px, std::int32_t py) {
  // The far edge is summed in 64 bits: x = 2147483638 with width 10 gives 2147483648, one more
  // than 32 bits hold. A width or height of zero or less contains no point.
  return rect.x <= px && px < std::int64_t{rect.x} + rect.width && rect.y <= py &&
         py < std::int64_t{rect.y} + rect.height;
}

void InsetRect16(const TRect16& source, std::int16_t dLeft, std::int16_t dTop, std::int16_t dRight,
                 std::int16_t dBottom, TRect16& destination) {
  const TRect16 s = source;
  destination = {S16(s.left + dLeft), S16(s.top + dTop), S16(s.right - dRight),
                 S16(s.bottom - dBottom)};
}

void SplitRect16(TRect16& rect, std::int16_t n, std::uint8_t side, TRect16& band) {
  const TRect16 r = rect;
  switch (side) {
    case 0:
      band = {r.left, r.top, S16(r.left + n), r.bottom};
      // The extra 1 keeps the two parts from sharing a column, as both edges are inclusive: n = 9
      // on columns 0..99 gives band 0..9 and rest 10..99.
      rect.left = S16(r.left + n + 1);
      break;
    case 1:
      band = {r.left, r.top, r.right, S16(r.top + n)};
      rect.top = S16(r.top + n + 1);
      break;
    case 2:
      band = {S16(r.right - n), r.top, r.right, r.bottom};
      rect.right = S16(r.right - n - 1);
      break;
    case 3:
      band = {r.left, S16(r.bottom - n), r.right, r.bottom};
      rect.bottom = S16(r.bottom - n - 1);
      break;
    default:
      break;
  }
}

void JoinRect16(TRect16& a, const TRect16& b) {
  if (a.top == b.top && a.bottom == b.bottom) {
    // Strictly less, so rectangles that share even one column count as overlapping, while directly
    // adjacent ones are joined.
    if (a.right < b.left) {
      a.right = b.right;
    } else if (b.right < a.left) {
      a.left = b.left;
    }
  } else if (a.left == b.left && a.right == b.right) {
    if (a.bottom < b.top) {
      a.bottom = b.bottom;
    } else if (b.bottom < a.top) {
      a.top = b.top;
    }
  }
}

bool PointInRect16(std::int16_t x, std::int16_t y, const TRect16& rect) {
  // A band cut by SplitRect16 with n = 0 has two equal edges and so contains no point here.
  if (rect.left == rect.right || rect.top == rect.bottom) return false;
  return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

}  // namespace kv
