/*
 * Works on the plain polygon soup with no geometry kernel: it joins nearly equal points, finds the
 * box extent from which callers derive a joining tolerance, and integrates volume, area and centre
 * over the faces. The functions share no state, and only the merging changes its mesh. Joining
 * gives faces common vertex indices, so that edges computed twice become one.
 */
#include "drivers/vure/solid_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace kv::vure {
namespace {

struct TCellKey {
  std::int64_t x, y, z;
  bool operator==(const TCellKey&) const = default;
};
// Different cells may share a hash value; the equality of TCellKey still tells them apart, so a
// collision costs only time.
struct TCellHash {
  std::size_t operator()(const TCellKey& k) const {
    return static_cast<std::size_t>(k.x * 73856093LL ^ k.y * 19349663LL ^ k.z * 83492791LL);
  }
};

double Distance2(const TPoint& a, const TPoint& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

TPoint Cross(const TPoint& a, const TPoint& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

std::size_t MergeCloseVertices(TSolidMesh& mesh, double tolerance) {
  if (mesh.points.empty()) return 0;
  const double cell = tolerance > 0 ? tolerance : std::numeric_limits<double>::min();
  const double tol2 = tolerance * tolerance;
  std::unordered_map<TCellKey, std::vector<std::size_t>, TCellHash> grid;
  std::vector<std::size_t> remap(mesh.points.size());
  std::vector<TPoint> kept;
  kept.reserve(mesh.points.size());
  for (std::size_t i = 0; i < mesh.points.size(); ++i) {
    const TPoint& p = mesh.points[i];
    const TCellKey key{static_cast<std::int64_t>(std::floor(p[0] / cell)),
                       static_cast<std::int64_t>(std::floor(p[1] / cell)),
                       static_cast<std::int64_t>(std::floor(p[2] / cell))};
    // This value means "none found" and is also the index the point gets if it is kept.
    std::size_t found = kept.size();
    // Points within one cell width can lie on either side of a cell border, so the 26 cells around
    // are searched too.
    for (std::int64_t dx = -1; dx <= 1 && found == kept.size(); ++dx)
      for (std::int64_t dy = -1; dy <= 1 && found == kept.size(); ++dy)
        for (std::int64_t dz = -1; dz <= 1 && found == kept.size(); ++dz) {
          const auto it = grid.find({key.x + dx, key.y + dy, key.z + dz});
          if (it == grid.end()) continue;
          for (std::size_t j : it->second)
            if (Distance2(kept[j], p) <= tol2) {
              found = j;
              break;
            }
        }
    if (found == kept.size()) {
      kept.push_back(p);
      grid[key].push_back(found);
    }
    remap[i] = found;
  }
  const std::size_t merged = mesh.points.size() - kept.size();
  mesh.points = std::move(kept);
  std::vector<std::vector<std::size_t>> faces;
  faces.reserve(mesh.faces.size());
  for (auto& face : mesh.faces) {
    std::vector<std::size_t> corners;
    for (std::size_t v : face) {
      if (v >= remap.size()) continue;
      const std::size_t r = remap[v];
      // Corners 4, 4, 7, 9, 4 become 4, 7, 9, 4 here, and the loop below removes the closing 4.
      if (corners.empty() || corners.back() != r) corners.push_back(r);
    }
    while (corners.size() > 1 && corners.front() == corners.back()) corners.pop_back();
    if (corners.size() >= 3) faces.push_back(std::move(corners));
  }
  mesh.faces = std::move(faces);
  return merged;
}

double LargestBoxSize(const TSolidMesh& mesh) {
  if (mesh.points.empty()) return 0;
  // Starting from a real point, not from zero, keeps the origin out of the box.
  TPoint lo = mesh.points.front(), hi = lo;
  for (const TPoint& p : mesh.points)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

TMeasures MeshMeasures(const TSolidMesh& mesh) {
  TMeasures m;
  double sixVolume = 0;
  TPoint moment{};
  for (const auto& face : mesh.faces) {
    if (face.size() < 3) continue;
    const TPoint& a = mesh.points[face[0]];
    // A face of five corners gives three triangles, i = 1 to 3, all sharing corner a.
    for (std::size_t i = 1; i + 1 < face.size(); ++i) {
      const TPoint& b = mesh.points[face[i]];
      const TPoint& c = mesh.points[face[i + 1]];
      const TPoint n = Cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]});
      m.area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      const TPoint bc = Cross(b, c);
      const double v6 = a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];  // six times the signed volume
      // The sign follows the face's orientation, so the parts of the tetrahedra outside a closed
      // solid cancel out.
      sixVolume += v6;
      for (int k = 0; k < 3; ++k) moment[k] += v6 * (a[k] + b[k] + c[k]);  // the tetrahedron's centre x 4
    }
  }
  m.volume = sixVolume / 6;
  // For the tetrahedron of the origin and the three unit points, only the slanted face counts: v6
  // is 1, the volume 1/6 and each centre coordinate 1/4. With zero volume the centre stays at the
  // origin.
  if (sixVolume != 0)
    for (int k = 0; k < 3; ++k) m.centre[k] = moment[k] / (4 * sixVolume);
  return m;
}

}  // namespace kv::vure
