#pragma once
// Clipping of segments for the view: outcodes and the Cohen-Sutherland clipper against a window or
// a box, the cut at the near plane of a perspective, and the split of a segment at a section
// height. Pure geometry on doubles; the view pipeline calls them with projected points.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

// Outcode bits: x below / above, y below / above, z below / above the box.
inline constexpr std::uint8_t kOutLeft = 1;
inline constexpr std::uint8_t kOutRight = 2;
inline constexpr std::uint8_t kOutBottom = 4;
inline constexpr std::uint8_t kOutTop = 8;
inline constexpr std::uint8_t kOutNear = 16;
inline constexpr std::uint8_t kOutFar = 32;

// With `threeD` also the z bits. A coordinate that is not a number lies outside on every side it is
// tested against, so such a segment is always rejected.
std::uint8_t ComputeOutcode(const TVec3& p, const TVec3& min, const TVec3& max, bool threeD);
// Cohen-Sutherland: true when a part lies inside; the ends are moved onto the box.
bool ClipSegmentToBox(TVec3& p1, TVec3& p2, const TVec3& min, bool threeD, const TVec3& max);

// The near plane z = -near of a perspective, on eye-space points with their w: -1 both behind it
// (z greater than -near), 0 both in front (unchanged), 1 p1 replaced by the intersection, 2 p2.
int ClipToNearPlane(TVec3& p1, TVec3& p2, double& w1, double near, double& w2);

// Splits at z = height: `below` and `above` say which parts exist. When both ends are below, the
// whole segment is below (lower := p1). When an end is below height - 1e-6, p1 becomes the higher
// end, lower the lower end and p2 the intersection. The above part is p1..p2.
void SplitSegmentAtHeight(TVec3& p1, TVec3& p2, TVec3& lower, bool& below, bool& above, double height);

}  // namespace kv
