#include "render/hidden/line_merge.h"

#include <cmath>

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

}  // namespace kv
