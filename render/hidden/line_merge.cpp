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
// A line is kept in every cell its segment passes through, widened by a rounding margin (which
// grows with the coordinates), and looks into every cell within the reach of its segment: a line
// that may merge into it has a point within the tolerance of its carrier and within the tolerance
// beyond its ends, so within the tolerance times the square root of two of the segment.
constexpr double kKeepMargin = 0.01;
constexpr double kLookReach = kMergeTolerance * 1.5;

// The cells of a grid over the lines' extent, in one array (with a rim of two cells for rounding at
// its edges), visited column by column over the part of a segment each column's strip holds.
class TMergeGrid {
 public:
  TMergeGrid(double minX, double minY, double maxX, double maxY, double cell)
      : minX_(minX), minY_(minY), cell_(cell),
        columns_(static_cast<std::int32_t>(std::floor((maxX - minX) / cell)) + 1 + 2 * kRim),
        rows_(static_cast<std::int32_t>(std::floor((maxY - minY) / cell)) + 1 + 2 * kRim) {}

  std::size_t Count() const { return static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_); }

  // Every cell holding a point within `reach` of the line's segment.
  template <class Visit>
  void Cells(const TMergeLine& line, double reach, Visit visit) const {
    const double x0 = line.start.x, y0 = line.start.y, x1 = line.end.x, y1 = line.end.y;
    const double dx = x1 - x0, dy = y1 - y0;
    const double lowX = std::min(x0, x1) - reach, highX = std::max(x0, x1) + reach;
    const std::int32_t first = Column(lowX), last = Column(highX);
    for (std::int32_t c = first; c <= last; ++c) {
      // The segment's points whose x lies in the column widened by the reach; a point within the
      // reach of one of them lies in the column's cells between their y's widened by the reach.
      double from = 0, to = 1;
      if (dx != 0) {
        // The outer columns hold whatever the clamp puts there.
        const double a = (c == 0 ? lowX : std::max(lowX, Left(c) - reach)) - x0;
        const double b = (c == columns_ - 1 ? highX : std::min(highX, Left(c + 1) + reach)) - x0;
        from = std::clamp(std::min(a / dx, b / dx), 0.0, 1.0);
        to = std::clamp(std::max(a / dx, b / dx), 0.0, 1.0);
      }
      const double ya = y0 + dy * from, yb = y0 + dy * to;
      const std::int32_t bottom = Row(std::min(ya, yb) - reach), top = Row(std::max(ya, yb) + reach);
      for (std::int32_t r = bottom; r <= top; ++r)
        visit(static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c));
    }
  }

 private:
  static constexpr std::int32_t kRim = 2;

  double Left(std::int32_t column) const { return minX_ + (column - kRim) * cell_; }
  std::int32_t Column(double x) const { return Clamp(std::floor((x - minX_) / cell_), columns_); }
  std::int32_t Row(double y) const { return Clamp(std::floor((y - minY_) / cell_), rows_); }
  // Within the array; only rounding puts a point of the extent (widened by the reach) outside it,
  // and the clamp keeps the order of cells, so that a kept cell stays among the looked-at ones.
  static std::int32_t Clamp(double cell, std::int32_t count) {
    return static_cast<std::int32_t>(std::clamp(cell + kRim, 0.0, static_cast<double>(count - 1)));
  }
  double minX_, minY_, cell_;
  std::int32_t columns_, rows_;
};

bool MergeLineFinite(const TMergeLine& l) {
  return std::isfinite(l.start.x) && std::isfinite(l.start.y) && std::isfinite(l.end.x) && std::isfinite(l.end.y);
}

// False when `other` surely does not lie along `line` (an end farther than the tolerance from its
// carrier, by a margin over rounding), so that most of the lines met cost no more than this.
struct TMergeCarrier {
  explicit TMergeCarrier(const TMergeLine& line)
      : x(line.start.x), y(line.start.y), dx(double{line.end.x} - line.start.x),
        dy(double{line.end.y} - line.start.y),
        limit(kMergeTolerance * std::sqrt(dx * dx + dy * dy) * (1 + 1e-9) + 1e-9) {}
  bool Near(const TMergeLine& other) const {
    return std::fabs((other.start.x - x) * dy - (other.start.y - y) * dx) < limit &&
           std::fabs((other.end.x - x) * dy - (other.end.y - y) * dx) < limit;
  }
  double x, y, dx, dy, limit;
};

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
  const double keep =
      kKeepMargin + 1e-12 * std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY), cell});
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
    auto gather = [&] {
      grid.Cells(line, kLookReach + keep, [&](std::size_t cell) {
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
    };
    gather();
    // The line merges with the first line (in the order they came, as a walk over all of them
    // would meet them) it may merge with; each merge lengthens it, so it may now reach lines it
    // missed before: those near it join the ones met.
    for (;;) {
      const TMergeCarrier carrier(line);
      std::size_t best = near.size();
      TMergeLine grown{};
      for (std::size_t k = 0; k < near.size(); ++k) {
        const std::uint32_t i = near[k];
        if (best != near.size() && i > near[best]) continue;
        if (!carrier.Near(all[i])) continue;
        if (allowed != nullptr && !allowed(line, all[i])) continue;
        TMergeLine trial = line;
        if (MergeIntoLine(trial, all[i], anyColour)) {
          best = k;
          grown = trial;
        }
      }
      if (best == near.size()) break;
      alive[near[best]] = false;
      near[best] = near.back();
      near.pop_back();
      line = grown;
      gather();
    }
    const auto index = static_cast<std::uint32_t>(all.size());
    all.push_back(line);
    alive.push_back(true);
    stamp.push_back(0);
    grid.Cells(line, keep, [&](std::size_t cell) { cells[cell].push_back(index); });
  }
  for (std::size_t i = 0; i < all.size(); ++i)
    if (alive[i]) kept.push_back(all[i]);
  return kept;
}

}  // namespace kv
