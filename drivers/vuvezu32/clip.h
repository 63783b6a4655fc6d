#pragma once
// The one clipper of VUVEZU32 (Liang-Barsky), for drawing through a viewport and for picking.
#include <algorithm>

namespace kv::vuvezu {

// Cuts the segment to the rectangle (edges inclusive) in place; false when nothing of it is inside.
inline bool ClipSegment(double xmin, double ymin, double xmax, double ymax, double& x1, double& y1, double& x2,
                        double& y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const double sx = x1, sy = y1;
  x1 = sx + t0 * dx;
  y1 = sy + t0 * dy;
  x2 = sx + t1 * dx;
  y2 = sy + t1 * dy;
  return true;
}

}  // namespace kv::vuvezu
