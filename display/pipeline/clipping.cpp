/*
 * Cuts segments by linear interpolation, moving the caller's end points in place and keeping no
 * state between calls. The box clipper classes both ends by outcode, then cuts and reclassifies
 * one end at a time until the codes settle the answer. The near plane and height cuts decide from
 * z alone; the height split shares the clipper's interpolation, while the near plane does its own
 * so that w can follow.
 */
#include "display/pipeline/clipping.h"

#include <cmath>
#include <utility>

namespace kv {
namespace {

constexpr double kSplitTolerance = 1e-6;

double Coordinate(const TVec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

void SetCoordinate(TVec3& p, int axis, double v) {
  const auto f = static_cast<float>(v);
  if (axis == 0) {
    p.x = f;
  } else if (axis == 1) {
    p.y = f;
  } else {
    p.z = f;
  }
}

// The point of the segment a..b at which the axis reaches the value.
TVec3 AtValue(const TVec3& a, const TVec3& b, int axis, double value) {
  // The ends must differ on this axis, or the division is by zero; both callers cut only between
  // ends on different sides.
  const double from = Coordinate(a, axis);
  const double t = (value - from) / (Coordinate(b, axis) - from);
  TVec3 p{static_cast<float>(a.x + t * (b.x - a.x)), static_cast<float>(a.y + t * (b.y - a.y)),
          static_cast<float>(a.z + t * (b.z - a.z))};
  SetCoordinate(p, axis, value);  // exactly on the boundary, whatever the rounding
  return p;
}

}  // namespace

std::uint8_t ComputeOutcode(const TVec3& p, const TVec3& min, const TVec3& max, bool threeD) {
  std::uint8_t code = 0;
  const auto side = [&](double v, double lo, double hi, std::uint8_t below, std::uint8_t above) {
    // Written negated so that NaN counts as below; the later test adds the above bit. Values on a
    // limit are inside.
    if (!(v >= lo)) {
      code |= below;
    } else if (v > hi) {
      code |= above;
    }
    if (std::isnan(v)) code |= above;
  };
  side(p.x, min.x, max.x, kOutLeft, kOutRight);
  side(p.y, min.y, max.y, kOutBottom, kOutTop);
  if (threeD) side(p.z, min.z, max.z, kOutNear, kOutFar);
  return code;
}

bool ClipSegmentToBox(TVec3& p1, TVec3& p2, const TVec3& min, bool threeD, const TVec3& max) {
  std::uint8_t c1 = ComputeOutcode(p1, min, max, threeD);
  std::uint8_t c2 = ComputeOutcode(p2, min, max, threeD);
  // Each pass puts one end on one more boundary, so six passes (and one to accept) are enough.
  for (int pass = 0; pass < 8; ++pass) {
    if ((c1 | c2) == 0) return true;
    // A shared bit puts both ends beyond the same side.
    if ((c1 & c2) != 0) return false;
    const bool first = c1 != 0;
    const std::uint8_t code = first ? c1 : c2;
    int axis = 0;
    double value = 0;
    if (code & kOutLeft) {
      value = min.x;
    } else if (code & kOutRight) {
      value = max.x;
    } else if (code & kOutBottom) {
      axis = 1, value = min.y;
    } else if (code & kOutTop) {
      axis = 1, value = max.y;
    } else if (code & kOutNear) {
      axis = 2, value = min.z;
    } else {
      axis = 2, value = max.z;
    }
    if (first) {
      // With x from 0 to 10, cutting (-5, 0)..(5, 10) at the left gives t = 0.5 and p1 = (0, 5).
      p1 = AtValue(p1, p2, axis, value);
      c1 = ComputeOutcode(p1, min, max, threeD);
    } else {
      p2 = AtValue(p2, p1, axis, value);
      c2 = ComputeOutcode(p2, min, max, threeD);
    }
  }
  // A NaN end can use up the passes, and its remaining bits reject it here.
  return (c1 | c2) == 0;
}

int ClipToNearPlane(TVec3& p1, TVec3& p2, double& w1, double near, double& w2) {
  const double plane = -near;
  const bool behind1 = p1.z > plane;
  const bool behind2 = p2.z > plane;
  if (behind1 && behind2) return -1;
  if (!behind1 && !behind2) return 0;
  const double t = -(near + p1.z) / (static_cast<double>(p2.z) - p1.z);
  const TVec3 cut{static_cast<float>(p1.x + t * (p2.x - p1.x)), static_cast<float>(p1.y + t * (p2.y - p1.y)),
                  static_cast<float>(plane)};
  // w takes the same t as the point: near 1, z -3 to 1 and w 3 to -1 give t = 0.5, w = 1.
  const double w = w1 + t * (w2 - w1);
  if (behind1) {
    p1 = cut;
    w1 = w;
    return 1;
  }
  p2 = cut;
  w2 = w;
  return 2;
}

void SplitSegmentAtHeight(TVec3& p1, TVec3& p2, TVec3& lower, bool& below, bool& above, double height) {
  if (p1.z < height && p2.z < height) {
    lower = p1;
    below = true;
    above = false;
    return;
  }
  above = true;
  if (p1.z < height - kSplitTolerance || p2.z < height - kSplitTolerance) {
    // May reverse the segment's direction.
    if (p1.z < p2.z) std::swap(p1, p2);
    lower = p2;
    // The lower end must be saved first, since p2 is overwritten. If p1 lies exactly at the
    // height, the above part has no length.
    p2 = AtValue(lower, p1, 2, height);
    below = true;
    return;
  }
  // Here `lower` keeps the caller's value.
  below = false;
}

}  // namespace kv
