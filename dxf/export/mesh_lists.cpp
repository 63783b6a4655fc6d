#include "dxf/export/mesh_lists.h"

#include <algorithm>
#include <cmath>

#include "geometry/distances.h"

namespace kv {
namespace {
namespace mesh_lists {

// Wider than the sharing distance (0.0316), so that a shared vertex lies in one of the 27 cells
// around the point.
constexpr double kCellSize = 0.05;
constexpr std::int64_t kCellLimit = std::int64_t{1} << 52;

// Far coordinates fall into the border cells: those cells hold more, the answer stays the same.
std::int64_t Cell(float v) {
  const double c = std::floor(double(v) / kCellSize);
  return static_cast<std::int64_t>(std::clamp(c, double(-kCellLimit), double(kCellLimit)));
}

TMeshLists::TCell Key(std::int64_t x, std::int64_t y, std::int64_t z) { return {x, y, z}; }

bool Finite(const TVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace mesh_lists
}  // namespace

void OpenMeshLists(TMeshLists& lists) {
  lists = TMeshLists{};
  lists.open = true;
}

void CloseMeshLists(TMeshLists& lists) { lists = TMeshLists{}; }

std::int32_t AddMeshVertex(const TVec3& point, bool share, TMeshLists& lists) {
  using namespace mesh_lists;
  if (!lists.open) return -1;
  const bool finite = Finite(point);
  std::int64_t cx = 0, cy = 0, cz = 0;
  if (finite) {
    cx = Cell(point.x);
    cy = Cell(point.y);
    cz = Cell(point.z);
  }
  if (share && finite) {
    // The first vertex in list order within the distance, as a search from the first would find.
    std::int32_t best = -1;
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          const auto cell = lists.cells.find(Key(cx + dx, cy + dy, cz + dz));
          if (cell == lists.cells.end()) continue;
          for (const std::int32_t i : cell->second) {
            if (best >= 0 && i >= best) break;  // each cell lists its indexes in rising order
            if (DistSq3D(lists.vertices[std::size_t(i)], point) < kMeshShareDistanceSq) best = i;
          }
        }
    if (best >= 0) return best;
  }
  const auto index = static_cast<std::int32_t>(lists.vertices.size());
  lists.vertices.push_back(point);
  // A point that is not finite is never within the distance of another: it takes no cell.
  if (finite) lists.cells[Key(cx, cy, cz)].push_back(index);
  return index;
}

bool AddMeshFace(const TMeshFace& face, TMeshLists& lists) {
  if (!lists.open || face.count < 3 || face.count > 4) return false;
  lists.faces.push_back(face);
  return true;
}

}  // namespace kv
