#include "drivers/veviviz/outline_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace veviviz {

namespace {

// How far a chord may stray from its curve, in pixels, when the points fit.
constexpr double kFinestTolerance = 0.2;
// Beyond this every curve is a single chord: no coordinate comes near it.
constexpr double kChordOnlyTolerance = 1e12;
constexpr int kMostChords = 64;

struct TPixel {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const TPixel&, const TPixel&) = default;
};
// A polygon without its closing point.
using TRing = std::vector<TPixel>;

void AddPixel(TRing& ring, const TPathPoint& p) {
  const TPixel q{static_cast<std::int32_t>(std::lround(p.x)), static_cast<std::int32_t>(std::lround(p.y))};
  if (ring.empty() || !(ring.back() == q)) ring.push_back(q);
}

double Length(double x, double y) { return std::hypot(x, y); }

// The chords a curve needs so that none strays more than the tolerance, given the largest
// straying of a single chord.
int ChordCount(double straying, double tolerance) {
  if (!(straying > tolerance)) return 1;
  return static_cast<int>(std::min<double>(kMostChords, std::ceil(std::sqrt(straying / tolerance))));
}

void AddQuadratic(TRing& ring, const TPathPoint& a, const TPathPoint& c, const TPathPoint& b, double tolerance) {
  // A chord over a parameter step h strays at most |B''| h^2 / 8, with B'' = 2 (a - 2c + b).
  const int n = ChordCount(Length(a.x - 2 * c.x + b.x, a.y - 2 * c.y + b.y) / 4, tolerance);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, s = 1 - t;
    AddPixel(ring, {s * s * a.x + 2 * s * t * c.x + t * t * b.x, s * s * a.y + 2 * s * t * c.y + t * t * b.y});
  }
}

void AddCubic(TRing& ring, const TPathPoint& a, const TPathPoint& c1, const TPathPoint& c2, const TPathPoint& b,
              double tolerance) {
  const double bend = std::max(Length(a.x - 2 * c1.x + c2.x, a.y - 2 * c1.y + c2.y),
                               Length(c1.x - 2 * c2.x + b.x, c1.y - 2 * c2.y + b.y));
  const int n = ChordCount(3 * bend / 4, tolerance);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, s = 1 - t;
    const double k0 = s * s * s, k1 = 3 * s * s * t, k2 = 3 * s * t * t, k3 = t * t * t;
    AddPixel(ring, {k0 * a.x + k1 * c1.x + k2 * c2.x + k3 * b.x, k0 * a.y + k1 * c1.y + k2 * c2.y + k3 * b.y});
  }
}

std::vector<TRing> Flatten(const std::vector<TPathContour>& contours, double tolerance) {
  std::vector<TRing> rings;
  for (const TPathContour& contour : contours) {
    TRing ring;
    AddPixel(ring, contour.start);
    TPathPoint from = contour.start;
    for (const TPathPiece& piece : contour.pieces) {
      if (piece.order == 2) AddQuadratic(ring, from, piece.c1, piece.to, tolerance);
      else if (piece.order == 3) AddCubic(ring, from, piece.c1, piece.c2, piece.to, tolerance);
      else AddPixel(ring, piece.to);
      from = piece.to;
    }
    while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    if (ring.size() >= 2) rings.push_back(std::move(ring));
  }
  return rings;
}

std::size_t PointCount(const std::vector<TRing>& rings) {
  std::size_t n = 0;
  for (const TRing& ring : rings) n += ring.size() + 1;
  return n;
}

// Every step-th point of each ring; rings left with one point go.
std::vector<TRing> Thin(const std::vector<TRing>& rings, std::size_t step) {
  std::vector<TRing> thinned;
  for (const TRing& ring : rings) {
    TRing kept;
    for (std::size_t i = 0; i < ring.size(); i += step) kept.push_back(ring[i]);
    if (kept.size() >= 2) thinned.push_back(std::move(kept));
  }
  return thinned;
}

}  // namespace

TPolygons FitPolygons(const std::vector<TPathContour>& contours, int maxContours, int maxPoints) {
  const std::size_t contourRoom = static_cast<std::size_t>(std::max(maxContours, 0));
  const std::size_t pointRoom = static_cast<std::size_t>(std::max(maxPoints, 0));
  std::vector<TRing> rings;
  for (double tolerance = kFinestTolerance;; tolerance *= 4) {
    rings = Flatten(contours, std::min(tolerance, kChordOnlyTolerance));
    if (rings.size() > contourRoom) rings.resize(contourRoom);
    if (PointCount(rings) <= pointRoom || tolerance >= kChordOnlyTolerance) break;
  }
  if (PointCount(rings) > pointRoom) {
    const std::vector<TRing> corners = rings;
    for (std::size_t step = 2; PointCount(rings) > pointRoom; ++step) rings = Thin(corners, step);
  }
  TPolygons polygons;
  for (const TRing& ring : rings) {
    polygons.sizes.push_back(static_cast<std::int32_t>(ring.size() + 1));
    for (const TPixel& p : ring) polygons.xy.insert(polygons.xy.end(), {p.x, p.y});
    polygons.xy.insert(polygons.xy.end(), {ring.front().x, ring.front().y});
  }
  return polygons;
}

}  // namespace veviviz
