/*
 * Finds the three nearest points in each of a node's eight sectors without scanning the whole
 * list. The constructor sorts the list's first points once into a uniform grid of cells, and
 * FillSectors then visits the cells in square rings growing around the node. It reads the node,
 * radius, exponent and section flag from the neighbour state, so these must be set before the
 * call, and leaves its result in the same state's counts and entries. Points appended to the list
 * after construction are not found. Equal keys are ranked by list index, which makes the result
 * independent of the order of visiting.
 */
#include "building/terrain/terrain_index.h"

#include <algorithm>
#include <cmath>

namespace kv {
namespace {
namespace terrain_index {

constexpr double kPointsPerCell = 2;
constexpr int kMaxCellsPerAxis = 2048;
// Keys of points beyond the next ring's bound must be strictly greater than the third entry's:
// the margin keeps a rounding of pow from making them equal.
constexpr double kBoundMargin = 1e-9;
// Has to agree with the least distance in TerrainKey: points nearer than this share one key, so
// the stop test may not treat them as closer.
constexpr double kLeastKeyDistance = 0.1;

// The sector edges' directions: sector k lies between kEdges[k - 1] and kEdges[k].
constexpr double kEdges[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};

// Intersects the stretches of t in which the ray from the node, the origin here, lies between the
// box's sides on each axis. Starting tmin at 0 leaves out boxes behind the node.
bool RayMeetsBox(double ux, double uy, double x0, double y0, double x1, double y1) {
  double tmin = 0, tmax = 1e300;
  const double u[2] = {ux, uy}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
  for (int a = 0; a < 2; ++a) {
    if (u[a] == 0) {
      if (lo[a] > 0 || hi[a] < 0) return false;
      continue;
    }
    double t1 = lo[a] / u[a], t2 = hi[a] / u[a];
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
  }
  return tmin <= tmax;
}

// Whether the box (relative to the node, already widened) meets the closed wedge of the sector.
bool WedgeMeetsBox(int sector, double x0, double y0, double x1, double y1) {
  if (x0 <= 0 && x1 >= 0 && y0 <= 0 && y1 >= 0) return true;
  const double* u1 = kEdges[sector - 1];
  const double* u2 = kEdges[sector];
  const double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  // Both cross products are non-negative for a corner on or between the two edges: for sector 1
  // the corner (2, 1) gives 1 and 1.
  for (const auto& c : corners) {
    if (u1[0] * c[1] - u1[1] * c[0] >= 0 && c[0] * u2[1] - c[1] * u2[0] >= 0) return true;
  }
  // A box can cross the wedge with every corner outside, as x 1..2, y -5..5 does for sector 1;
  // then an edge runs through it.
  return RayMeetsBox(u1[0], u1[1], x0, y0, x1, y1) || RayMeetsBox(u2[0], u2[1], x0, y0, x1, y1);
}

}  // namespace terrain_index
}  // namespace

TTerrainIndex::TTerrainIndex(const TTerrainPointList& list, std::int32_t count)
    : list_(list), count_(std::clamp(count, 0, list.Count())) {
  using namespace terrain_index;
  if (count_ == 0) return;
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (std::int32_t i = 1; i <= count_; ++i) {
    const TVec3 p = list_.Point(i);
    minX = std::min(minX, double(p.x));
    minY = std::min(minY, double(p.y));
    maxX = std::max(maxX, double(p.x));
    maxY = std::max(maxY, double(p.y));
  }
  // The least size keeps the cells' width and height above zero when the points share one x or y,
  // since positions are divided by them.
  const double w = std::max(maxX - minX, 1e-3), h = std::max(maxY - minY, 1e-3);
  const double cells = std::max(1.0, count_ / kPointsPerCell);
  // Makes the cells roughly square: 100 points want 50 cells, and an extent twice as wide as high
  // gets sqrt(50 * 2) = 10 columns and 5 rows.
  nx_ = std::clamp(static_cast<int>(std::ceil(std::sqrt(cells * w / h))), 1, kMaxCellsPerAxis);
  ny_ = std::clamp(static_cast<int>(std::ceil(cells / nx_)), 1, kMaxCellsPerAxis);
  x0_ = minX;
  y0_ = minY;
  cellW_ = w / nx_;
  cellH_ = h / ny_;
  std::vector<std::int32_t> cellOf(static_cast<std::size_t>(count_));
  std::vector<std::int32_t> counts(static_cast<std::size_t>(nx_) * ny_ + 1, 0);
  for (std::int32_t i = 1; i <= count_; ++i) {
    const TVec3 p = list_.Point(i);
    // A point on the upper limit divides to nx_ and is put back into the last column.
    const int cx = std::clamp(static_cast<int>((p.x - x0_) / cellW_), 0, nx_ - 1);
    const int cy = std::clamp(static_cast<int>((p.y - y0_) / cellH_), 0, ny_ - 1);
    cellOf[static_cast<std::size_t>(i - 1)] = cy * nx_ + cx;
    ++counts[static_cast<std::size_t>(cy * nx_ + cx) + 1];
  }
  // Turns counts into starts: cells holding 2, 0 and 3 points have 0, 2, 0, 3 here and then 0, 2,
  // 2, 5, so that cell c spans counts[c] up to counts[c + 1].
  for (std::size_t c = 1; c < counts.size(); ++c) counts[c] += counts[c - 1];
  cells_.resize(static_cast<std::size_t>(nx_) * ny_);
  for (std::size_t c = 0; c < cells_.size(); ++c) cells_[c] = TCellRange{counts[c], counts[c + 1]};
  order_.resize(static_cast<std::size_t>(count_));
  xs_.resize(order_.size());
  ys_.resize(order_.size());
  zs_.resize(order_.size());
  std::vector<std::int32_t> fill(counts.begin(), counts.end() - 1);
  for (std::int32_t i = 1; i <= count_; ++i) {  // ascending, so each cell holds its indices in order
    const auto at = static_cast<std::size_t>(fill[static_cast<std::size_t>(cellOf[static_cast<std::size_t>(i - 1)])]++);
    const TVec3 p = list_.Point(i);
    order_[at] = i;
    xs_[at] = p.x;
    ys_[at] = p.y;
    zs_[at] = p.z;
  }
}

void TTerrainIndex::FillSectors(TNearPoints& near) const {
  using namespace terrain_index;
  near.ResetSectors();
  if (count_ == 0) return;
  std::int32_t index[kTerrainSectors][kTerrainSectorEntries] = {};
  double distance[kTerrainSectors][kTerrainSectorEntries] = {};
  const double nodeX = near.node.x, nodeY = near.node.y;
  const std::uint8_t section = near.sectionPass ? 1 : 0;
  // Keeps a sector sorted by key and, for equal keys, by list index. The rings do not follow the
  // list's order, so without the index a tie would go to whichever cell was visited first.
  const auto insert = [&](int sector, std::int32_t id, const TVec3& p, double d, double key) {
    const int s = sector - 1;
    std::int8_t& count = near.count[s];
    TTerrainEntry* e = near.entries[s];
    int at = count;
    for (int i = 0; i < count; ++i) {
      if (e[i].key > key || (e[i].key == key && index[s][i] > id)) {
        at = i;
        break;
      }
    }
    if (at >= kTerrainSectorEntries) return;
    for (int j = std::min<int>(count, kTerrainSectorEntries - 1); j > at; --j) {
      e[j] = e[j - 1];
      index[s][j] = index[s][j - 1];
      distance[s][j] = distance[s][j - 1];
    }
    e[at] = TTerrainEntry{p, key, section};
    index[s][at] = id;
    distance[s][at] = d;
    if (count < kTerrainSectorEntries) ++count;
  };
  const int cx = std::clamp(static_cast<int>(std::floor((nodeX - x0_) / cellW_)), 0, nx_ - 1);
  const int cy = std::clamp(static_cast<int>(std::floor((nodeY - y0_) / cellH_)), 0, ny_ - 1);
  // Wider than the rounding of single coordinates, so that a cell touching a wedge is never missed.
  const double widen = 1e-6 * (std::fabs(x0_) + std::fabs(y0_) + nx_ * cellW_ + ny_ * cellH_) + 1e-9;
  // The rings cross every wedge in turn only from a node inside the grid: outside it, a wedge may
  // meet a far ring and miss a near one.
  const bool inside = nodeX >= x0_ - widen && nodeX <= x0_ + nx_ * cellW_ + widen && nodeY >= y0_ - widen &&
                      nodeY <= y0_ + ny_ * cellH_ + widen;
  bool done[kTerrainSectors] = {};
  int open = kTerrainSectors;
  for (int r = 0; open > 0; ++r) {
    bool met[kTerrainSectors] = {};
    bool anyCell = false;
    const auto visit = [&](int i, int j) {
      if (i < 0 || j < 0 || i >= nx_ || j >= ny_) return;
      anyCell = true;
      const double bx0 = x0_ + i * cellW_ - nodeX - widen, bx1 = x0_ + (i + 1) * cellW_ - nodeX + widen;
      const double by0 = y0_ + j * cellH_ - nodeY - widen, by1 = y0_ + (j + 1) * cellH_ - nodeY + widen;
      bool wanted = false;
      for (int k = 0; k < kTerrainSectors; ++k) {
        if (done[k] || !WedgeMeetsBox(k + 1, bx0, by0, bx1, by1)) continue;
        met[k] = true;
        wanted = true;
      }
      if (!wanted) return;
      const TCellRange range = cells_[static_cast<std::size_t>(j) * nx_ + i];
      for (std::int32_t at = range.first; at < range.end; ++at) {
        const auto a = static_cast<std::size_t>(at);
        const double dx = double(xs_[a]) - nodeX, dy = double(ys_[a]) - nodeY;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > near.radius) continue;
        const int sector = TerrainSector(dx, dy);
        if (done[sector - 1]) continue;
        insert(sector, order_[a], TVec3{xs_[a], ys_[a], zs_[a]}, d, TerrainKey(d, near.exponent));
      }
    };
    if (r == 0) {
      visit(cx, cy);
    } else {
      for (int i = cx - r; i <= cx + r; ++i) {
        visit(i, cy - r);
        visit(i, cy + r);
      }
      // The corners belong to the loop above; visiting them again would enter their points twice,
      // as insert does not look for repeats.
      for (int j = cy - r + 1; j <= cy + r - 1; ++j) {
        visit(cx - r, j);
        visit(cx + r, j);
      }
    }
    // The first ring starts inside the grid, so once a ring lies wholly outside it, the later ones
    // do too.
    if (!anyCell) break;
    // Nothing beyond this ring lies nearer than the block of rings 0..r reaches.
    const double bound = std::max(0.0, std::min({nodeX - (x0_ + (cx - r) * cellW_), x0_ + (cx + r + 1) * cellW_ - nodeX,
                                                  nodeY - (y0_ + (cy - r) * cellH_), y0_ + (cy + r + 1) * cellH_ - nodeY}));
    for (int k = 0; k < kTerrainSectors; ++k) {
      if (done[k]) continue;
      // The bound must exceed the third distance strictly: with 50 for both, a later point at 50
      // could have a lower index and win the tie.
      const bool full = near.count[k] == kTerrainSectorEntries &&
                        std::max(distance[k][kTerrainSectorEntries - 1], kLeastKeyDistance) * (1 + kBoundMargin) < bound;
      if ((inside && !met[k]) || full) {
        done[k] = true;
        --open;
      }
    }
  }
}

}  // namespace kv
