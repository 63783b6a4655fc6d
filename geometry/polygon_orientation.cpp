#include "geometry/polygon_orientation.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
  if (orientation == kPolygonClockwise) ReversePolygon(points, n);
  int lowest = 0;
  for (int i = 1; i < n; ++i) {
    if (points[i].y < points[lowest].y || (points[i].y == points[lowest].y && points[i].x < points[lowest].x)) {
      lowest = i;
    }
  }
  std::rotate(points, points + lowest, points + n);
  GetPolygonBounds(points, n, min, max);
}

}  // namespace kv
