#include "geometry/point_in_path.h"

#include <cmath>

#include "geometry/lines.h"

namespace kv {

namespace {
namespace point_in_path {

// The far end of the test ray.
constexpr double kRayEnd = 1e15;

// Answers of LocateOnSegmentTol.
constexpr int kRingAtStart = 1, kRingAtEnd = 2, kRingBetween = 0, kRingBefore = -1;

// Whether p lies within t of the segment a-b (its ends included).
bool NearSegment(const TVec3& p, const TVec3& a, const TVec3& b, double t) {
  const double ux = double{b.x} - a.x, uy = double{b.y} - a.y;
  const double wx = double{p.x} - a.x, wy = double{p.y} - a.y;
  const double length = ux * ux + uy * uy;
  double k = length > 0 ? (wx * ux + wy * uy) / length : 0;
  k = k < 0 ? 0 : k > 1 ? 1 : k;
  const double dx = wx - k * ux, dy = wy - k * uy;
  return dx * dx + dy * dy <= t * t;
}

}  // namespace point_in_path
}  // namespace

std::uint8_t ClassifyPointInPath(const TVec3& p, const TVec3* ring, int n, const TVec3& boxMin, const TVec3& boxMax,
                                 const TPathTolerances& tol, int* segmentTests) {
  using namespace point_in_path;
  if (segmentTests != nullptr) *segmentTests = 0;
  // A point on the box itself may lie on an edge of the path, so only one beyond it is outside at
  // once.
  if (!(boxMin.x <= p.x && p.x <= boxMax.x && boxMin.y <= p.y && p.y <= boxMax.y)) return kPathOutside;
  if (ring == nullptr || n < 2) return kPathOutside;
  const TVec3 far{static_cast<float>(kRayEnd), p.y, p.z};
  const double t = tol.point;
  // The walk starts off the ray's line, so that a vertex on it is met first as the end of one
  // segment and then as the start of the next.
  int start = 0;
  for (int i = 0; i < n; ++i) {
    if (std::fabs(double{ring[i].y} - p.y) > t) {
      start = i;
      break;
    }
  }
  int crossings = 0;
  bool pending = false;
  TVec3 pendingPoint{};
  for (int k = 0; k < n; ++k) {
    const TVec3& a = ring[(start + k) % n];
    const TVec3& b = ring[(start + k + 1) % n];
    if (segmentTests != nullptr) ++*segmentTests;
    // A point on the edge is on the contour, however nearly the edge runs along the ray: the
    // crossing below would land on the edge's end for an edge that only almost does.
    if (NearSegment(p, a, b, t)) return kPathOnContour;
    const double dy = double{b.y} - a.y;
    const double det = dy * (kRayEnd - p.x);
    if (!(std::fabs(det) > t * t)) {
      // Along the ray's line: only the point itself lying on the edge counts.
      if (std::fabs(double{a.y} - p.y) < tol.line && LocateOnSegmentTol(a, b, p, tol.point) >= 0) {
        return kPathOnContour;
      }
      continue;
    }
    const double x = a.x + (double{p.y} - a.y) * (double{b.x} - a.x) / dy;
    const TVec3 cross{static_cast<float>(x), p.y, p.z};
    const int onSegment = LocateOnSegmentTol(a, b, cross, tol.point);
    if (onSegment < 0) continue;
    const int onRay = LocateOnSegmentTol(p, far, cross, tol.point);
    if (onRay == kRingAtStart) {
      if (onSegment != kRingAtStart || pending) return kPathOnContour;
      continue;
    }
    const bool ahead = onRay == kRingBetween;
    const bool behind = onRay == kRingBefore;
    switch (onSegment) {
      case kRingBetween:
        if (ahead) ++crossings;
        break;
      case kRingAtEnd:
        if (ahead && !pending) {
          pending = true;
          pendingPoint = a;
        }
        break;
      case kRingAtStart:
        if (!pending) break;
        if (ahead) {
          if (SameSideOfLine(p, far, pendingPoint, b) == -1) ++crossings;
          pending = false;
        } else if (behind) {
          pending = false;
        }
        break;
      default: break;
    }
  }
  return crossings % 2 == 1 ? kPathInside : kPathOutside;
}

}  // namespace kv
