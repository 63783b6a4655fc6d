#include "render/hidden/line_merge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kv {

bool MergeIntoLine(TMergeLine& line, const TMergeLine& other, bool anyColour) {
  const double dx = double{line.end.x} - line.start.x, dy = double{line.end.y} - line.start.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0 || kMergeTolerance / length >= 1) return false;
  if (other.linetype != line.linetype) return false;
  if (line.linetype != 1 && other.factor != line.factor) return false;
  if (!anyColour && other.colour != line.colour) return false;
  const double slack = kMergeTolerance / length;
  double u[2], distance[2];
  const TVec3 ends[2] = {other.start, other.end};
  for (int k = 0; k < 2; ++k) {
    const double px = double{ends[k].x} - line.start.x, py = double{ends[k].y} - line.start.y;
    u[k] = (px * dx + py * dy) / (length * length);
    distance[k] = std::fabs(px * dy - py * dx) / length;
  }
  if (!(distance[0] < kMergeTolerance && distance[1] < kMergeTolerance)) return false;
  const double low = std::fmin(u[0], u[1]), high = std::fmax(u[0], u[1]);
  if (!(high > -slack && low < 1 + slack)) return false;
  // The line grows over the other's ends that reach beyond its own.
  double from = 0, to = 1;
  TVec3 start = line.start, end = line.end;
  for (int k = 0; k < 2; ++k) {
    if (u[k] < from) {
      from = u[k];
      start = ends[k];
    }
    if (u[k] > to) {
      to = u[k];
      end = ends[k];
    }
  }
  line.start = start;
  line.end = end;
  line.borders = static_cast<std::int16_t>(line.borders | other.borders);
  if (other.join != 0 || other.carry != 0) {
    line.join = other.join;
    line.carry = other.carry;
  }
  return true;
}

void AddMergedLine(std::vector<TMergeLine>& lines, TMergeLine line, bool anyColour) {
  AddMergedLineWhere(lines, line, anyColour, nullptr);
}

bool MergeAcrossBordersOnly(const TMergeLine& line, const TMergeLine& other) {
  return line.tile != other.tile && line.borders != 0 && other.borders != 0;
}

void AddMergedLineWhere(std::vector<TMergeLine>& lines, TMergeLine line, bool anyColour, TMergeAllowed allowed) {
  bool merged = true;
  // Each merge lengthens the line, which may now reach lines it missed before.
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (allowed != nullptr && !allowed(line, lines[i])) continue;
      if (MergeIntoLine(line, lines[i], anyColour)) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        merged = true;
        break;
      }
    }
  }
  lines.push_back(line);
}

namespace {

constexpr int kMergeGridCells = 512;

// The cells of points along a line half a cell apart (Cells, where a line is kept), and the cells
// of points a cell apart with their neighbours (NearCells, where a line looks): where two lines
// come within the tolerance (below a quarter of a cell) of each other, a kept cell of the one is
// among the near cells of the other. The cells lie in one array over the lines' extent (with a
// rim of two cells for the neighbours and for rounding at its edges).
class TMergeGrid {
 public:
  TMergeGrid(double minX, double minY, double maxX, double maxY, double cell)
      : minX_(minX), minY_(minY), cell_(cell),
        columns_(static_cast<std::int32_t>(std::floor((maxX - minX) / cell)) + 1 + 2 * kRim),
        rows_(static_cast<std::int32_t>(std::floor((maxY - minY) / cell)) + 1 + 2 * kRim) {}

  std::size_t Count() const { return static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_); }

  template <class Visit>
  void Cells(const TMergeLine& line, Visit visit) const { Walk(line, 0, 2, visit); }
  template <class Visit>
  void NearCells(const TMergeLine& line, Visit visit) const { Walk(line, 1, 1, visit); }

 private:
  static constexpr std::int32_t kRim = 2;

  template <class Visit>
  void Walk(const TMergeLine& line, std::int32_t reach, int perCell, Visit visit) const {
    const double dx = double{line.end.x} - line.start.x, dy = double{line.end.y} - line.start.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    const int steps = std::max(1, static_cast<int>(std::ceil(length * perCell / cell_)));
    std::int32_t lastX = -1, lastY = -1;
    for (int k = 0; k <= steps; ++k) {
      const double x = line.start.x + dx * k / steps, y = line.start.y + dy * k / steps;
      const std::int32_t cx = Clamp(std::floor((x - minX_) / cell_), columns_);
      const std::int32_t cy = Clamp(std::floor((y - minY_) / cell_), rows_);
      if (cx == lastX && cy == lastY) continue;
      lastX = cx;
      lastY = cy;
      for (std::int32_t i = -reach; i <= reach; ++i)
        for (std::int32_t j = -reach; j <= reach; ++j)
          visit(static_cast<std::size_t>(cy + j) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(cx + i));
    }
  }

  // Within the array with its rim; only rounding puts a point of the extent outside it.
  static std::int32_t Clamp(double cell, std::int32_t count) {
    return static_cast<std::int32_t>(std::clamp(cell + kRim, static_cast<double>(kRim), static_cast<double>(count - 1 - kRim)));
  }
  double minX_, minY_, cell_;
  std::int32_t columns_, rows_;
};

bool MergeLineFinite(const TMergeLine& l) {
  return std::isfinite(l.start.x) && std::isfinite(l.start.y) && std::isfinite(l.end.x) && std::isfinite(l.end.y);
}

}  // namespace

std::vector<TMergeLine> MergeLines(const std::vector<TMergeLine>& lines, bool anyColour, TMergeAllowed allowed) {
  std::vector<TMergeLine> kept;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool first = true;
  for (const TMergeLine& l : lines) {
    if (!MergeLineFinite(l)) continue;
    if (first) {
      minX = maxX = l.start.x;
      minY = maxY = l.start.y;
      first = false;
    }
    for (const TVec3& p : {l.start, l.end}) {
      minX = std::min(minX, double{p.x});
      maxX = std::max(maxX, double{p.x});
      minY = std::min(minY, double{p.y});
      maxY = std::max(maxY, double{p.y});
    }
  }
  const double cell = std::max({(maxX - minX) / kMergeGridCells, (maxY - minY) / kMergeGridCells, 8 * kMergeTolerance});
  const TMergeGrid grid(minX, minY, maxX, maxY, cell);
  std::vector<std::vector<std::uint32_t>> cells(grid.Count());
  std::vector<TMergeLine> all;
  std::vector<bool> alive;
  // Per line the last round that met it, per cell the last round that looked into it (no line
  // enters a cell during a round).
  std::vector<std::uint32_t> stamp;
  std::vector<std::uint32_t> looked(grid.Count(), 0);
  std::uint32_t round = 0;
  std::vector<std::uint32_t> near;
  all.reserve(lines.size());
  for (TMergeLine line : lines) {
    if (!MergeLineFinite(line)) {
      kept.push_back(line);  // joins nothing
      continue;
    }
    ++round;
    near.clear();
    auto gather = [&](const TMergeLine& around) {
      const std::size_t before = near.size();
      grid.NearCells(around, [&](std::size_t cell) {
        if (looked[cell] == round) return;
        looked[cell] = round;
        std::vector<std::uint32_t>& in = cells[cell];
        // Merged lines leave the cells as they are met, so that a line merged many times over
        // is not walked past again and again.
        std::size_t out = 0;
        for (const std::uint32_t i : in) {
          if (!alive[i]) continue;
          in[out++] = i;
          if (stamp[i] == round) continue;
          stamp[i] = round;
          near.push_back(i);
        }
        in.resize(out);
      });
      // In the order the lines came, as a walk over all of them would meet them.
      std::sort(near.begin() + static_cast<std::ptrdiff_t>(before), near.end());
      std::inplace_merge(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(before), near.end());
    };
    gather(line);
    bool merged = true;
    // Each merge lengthens the line over the other one, which may now reach lines it missed
    // before: those near the other line join the ones near it.
    while (merged) {
      merged = false;
      for (std::size_t k = 0; k < near.size(); ++k) {
        const std::uint32_t i = near[k];
        if (allowed != nullptr && !allowed(line, all[i])) continue;
        if (MergeIntoLine(line, all[i], anyColour)) {
          alive[i] = false;
          near.erase(near.begin() + static_cast<std::ptrdiff_t>(k));
          gather(all[i]);
          merged = true;
          break;
        }
      }
    }
    const auto index = static_cast<std::uint32_t>(all.size());
    all.push_back(line);
    alive.push_back(true);
    stamp.push_back(0);
    grid.Cells(line, [&](std::size_t cell) {
      std::vector<std::uint32_t>& in = cells[cell];
      if (in.empty() || in.back() != index) in.push_back(index);
    });
  }
  for (std::size_t i = 0; i < all.size(); ++i)
    if (alive[i]) kept.push_back(all[i]);
  return kept;
}

}  // namespace kv
