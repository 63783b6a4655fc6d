#pragma once
// Glyph outlines as the caller's buffers can hold them: the contours of lines and quadratic and
// cubic Bézier pieces, already in pixels, flattened into closed polygons of integer pixels. Curves
// are cut finely at first; when the points do not fit, the cut is coarsened until only the pieces'
// end points are left, and after that every contour keeps each n-th point. Contours beyond the
// limit are dropped, and so is a contour that shrinks to a single pixel.
#include <cstdint>
#include <vector>

namespace veviviz {

struct TPathPoint {
  double x = 0, y = 0;
};

struct TPathPiece {
  int order = 1;  // 1 a line, 2 a quadratic, 3 a cubic Bézier piece
  TPathPoint c1, c2, to;
};

struct TPathContour {
  TPathPoint start;
  std::vector<TPathPiece> pieces;
};

struct TPolygons {
  std::vector<std::int32_t> sizes;  // points of each polygon, its first point repeated at its end
  std::vector<std::int32_t> xy;     // the points, x and y
};

// The coordinates must lie well inside the 32-bit integers (the caller keeps them there).
TPolygons FitPolygons(const std::vector<TPathContour>& contours, int maxContours, int maxPoints);

}  // namespace veviviz
