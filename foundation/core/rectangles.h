#pragma once
// Two small rectangle types: TIntRect, a position and size in pixels, and TRect16, a screen area
// with inclusive 16-bit edges, from which the screen layout cuts its bands.
#include <cstdint>

namespace kv {

// Covers the columns x .. x + width - 1 and the rows y .. y + height - 1.
struct TIntRect {
  std::int32_t x, y, width, height;
};

// All four edges inclusive: a rectangle one pixel wide has left = right.
struct TRect16 {
  std::int16_t left, top, right, bottom;
};

void ClearIntRect(TIntRect& rect);
void MakeIntRect(TIntRect& rect, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height);
// The inclusive corners: right = x + width - 1, bottom = y + height - 1.
void GetIntRectCorners(const TIntRect& rect, std::int32_t& left, std::int32_t& top,
                       std::int32_t& right, std::int32_t& bottom);
// x <= px < x + width and y <= py < y + height.
bool PointInIntRect(const TIntRect& rect, std::int32_t px, std::int32_t py);

// Moves each edge inwards by its amount; destination may be source.
void InsetRect16(const TRect16& source, std::int16_t dLeft, std::int16_t dTop, std::int16_t dRight,
                 std::int16_t dBottom, TRect16& destination);
// Cuts a band n + 1 pixels thick off side 0 (left), 1 (top), 2 (right) or 3 (bottom); the
// rectangle keeps the rest. Any other side changes nothing and leaves band as it was.
void SplitRect16(TRect16& rect, std::int16_t n, std::uint8_t side, TRect16& band);
// Widens a over the gap to b when the two lie in one row (same top and bottom) or one column
// (same left and right); overlapping rectangles are not merged.
void JoinRect16(TRect16& a, const TRect16& b);
// False for a rectangle with left = right or top = bottom; else the edges are inside.
bool PointInRect16(std::int16_t x, std::int16_t y, const TRect16& rect);

}  // namespace kv
