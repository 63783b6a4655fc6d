/*
 * Works out which way a point polygon turns, brings it into a normal form and tests points against
 * it by counting ray crossings. Normalising chains the other steps: orientation decides on a
 * reversal, then the ring is rotated to its lowest vertex and its box is taken. That ring and box
 * are what the point test is meant to be given. Nothing is kept between calls; results go into the
 * caller's array and reference arguments.
 */
#include "geometry/polygon_orientation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/constants.h"
#include "geometry/lines.h"

namespace kv {

void GetPolygonOrientation(const TVec3* points, int n, bool& convex, int& orientation) {
  convex = true;
  orientation = kPolygonDegenerate;
  if (!points || n < 3) return;
  if (n == 3) {
    const float z = Orientation2D(points[0], points[1], points[2]);
    if (std::fabs(z) >= kStraightTurn) orientation = z > 0 ? kPolygonCounterClockwise : kPolygonClockwise;
    return;
  }
  int left = 0;
  int right = 0;
  // Adding n - 1 rather than subtracting 1 keeps the index from going negative at k = 0. An
  // L-shaped ring gives left = 5 and right = 1, so it is counter-clockwise but not convex.
  for (int k = 0; k < n; ++k) {
    const float z = Orientation2D(points[(k + n - 1) % n], points[k], points[(k + 1) % n]);
    if (std::fabs(z) < kStraightTurn) continue;
    if (z > 0) {
      ++left;
    } else {
      ++right;
    }
  }
  convex = !(left > 0 && right > 0);
  if (left == 0 && right == 0) return;
  orientation = right > left ? kPolygonClockwise : kPolygonCounterClockwise;
}

void ReversePolygon(TVec3* points, int n) {
  if (!points || n < 2) return;
  std::reverse(points, points + n);
}

void GetPolygonBounds(const TVec3* points, int n, TVec3& min, TVec3& max) {
  if (!points || n < 1) {
    min = max = TVec3{};
    return;
  }
  min = max = points[0];
  for (int i = 1; i < n; ++i) {
    // min never exceeds max, so a value below min cannot also be above max and the else is enough.
    if (points[i].x < min.x) {
      min.x = points[i].x;
    } else if (points[i].x > max.x) {
      max.x = points[i].x;
    }
    if (points[i].y < min.y) {
      min.y = points[i].y;
    } else if (points[i].y > max.y) {
      max.y = points[i].y;
    }
  }
}

void NormalisePolygon(TVec3* points, int n, TVec3& min, TVec3& max) {
  if (!points || n < 1) {
    GetPolygonBounds(points, n, min, max);
    return;
  }
  bool convex = false;
  int orientation = kPolygonDegenerate;
  GetPolygonOrientation(points, n, convex, orientation);
  // Reversing moves the vertices, so it has to come before the search for the lowest index.
  if (orientation == kPolygonClockwise) ReversePolygon(points, n);
  int lowest = 0;
  for (int i = 1; i < n; ++i) {
    if (points[i].y < points[lowest].y || (points[i].y == points[lowest].y && points[i].x < points[lowest].x)) {
      lowest = i;
    }
  }
  // Rotation keeps the cyclic order and thus the orientation. The box comes after it because its z
  // is taken from the new first point.
  std::rotate(points, points + lowest, points + n);
  GetPolygonBounds(points, n, min, max);
}

void MinVec(const TVec3& a, TVec3& b) {
  b.x = std::min(a.x, b.x);
  b.y = std::min(a.y, b.y);
  b.z = std::min(a.z, b.z);
}

void MaxVec(const TVec3& a, TVec3& b) {
  b.x = std::max(a.x, b.x);
  b.y = std::max(a.y, b.y);
  b.z = std::max(a.z, b.z);
}

int PointInPolygon(const TVec3& point, const TVec3* vertices, int n, const TVec3& boxMin, const TVec3& boxMax) {
  if (!vertices || n < 1) return kPointOutside;
  // Written as a negated conjunction so that a NaN coordinate also ends up outside.
  if (!(point.x > boxMin.x && point.x < boxMax.x && point.y > boxMin.y && point.y < boxMax.y)) {
    return kPointOutside;
  }
  // As far as a Single reaches to the right: every edge lies before it.
  const TVec3 far{1e15f, point.y, 0.0f};
  int crossings = 0;
  bool pending = false;
  TVec3 remembered{};
  for (int i = 0; i < n; ++i) {
    const TVec3& a = vertices[i];
    const TVec3& b = vertices[(i + 1) % n];
    TVec3 x{};
    if (!IntersectLines(point, far, a, b, x)) {
      // With no single crossing, the edge matters only if the point itself lies on it. Skipping it
      // leaves pending set, so a vertex reached before a level edge is settled by the edge that
      // leaves the ray.
      if (std::fabs(double{a.y} - point.y) < Epsilon && LocateOnSegment(a, b, point) >= 0) return kPointOnEdge;
      continue;
    }
    const int onEdge = LocateOnSegment(a, b, x);
    if (onEdge < 0) continue;
    // A crossing at the edge's start counts only as the end of the edge before it.
    if (onEdge == 1 && !pending) continue;
    const int onRay = LocateOnSegment(point, far, x);
    if (onRay == 1) return kPointOnEdge;
    if (onRay == 2) return kPointUndecided;
    const bool strictlyOnRay = onRay == 0;
    if (onEdge == 0) {
      if (strictlyOnRay) ++crossings;
    } else if (onEdge == 2) {
      // The ray passes through the edge's end: whether it crosses shows at the next edge.
      if (strictlyOnRay && !pending) {
        pending = true;
        remembered = a;
      }
    } else {
      pending = false;
      // Opposite signs mean the outline passes through the ray. For the ray at y = 20, a
      // remembered y of 0 and a b.y of 40 give -20 * 20 < 0, a crossing; 40 and 40 give 20 * 20 >
      // 0, a mere touch.
      if (strictlyOnRay && (double{remembered.y} - point.y) * (double{b.y} - point.y) < 0) ++crossings;
    }
  }
  return crossings % 2 == 1 ? kPointInside : kPointOutside;
}

}  // namespace kv
