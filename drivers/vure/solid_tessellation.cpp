#include "drivers/vure/solid_tessellation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "database/access/display_context.h"
#include "display/pipeline/vectorise.h"
#include "geometry/matrices.h"

namespace kv::vure {
namespace {

// One drawing unit is 0.79375 mm.
constexpr double kMetresPerUnit = 0.79375 / 1000;
constexpr int kMaxSegments = 1024;
// The steps one ring of the vectorisers holds whole: 32 steps are 33 stations, within 36.
constexpr int kStepsPerSector = 32;

// The face callback is a plain function: the faces go to this mesh.
TSolidMesh* faceSink = nullptr;

void CollectFace(TDisplayContext&, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t, bool,
                 const TMat4& matrix) {
  if (!faceSink || face.npnts < 3) return;
  std::vector<std::size_t> corners;
  const int n = std::min<int>(face.npnts, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) {
    const TVec3 p = TransformPoint(face.poly[i], matrix);
    corners.push_back(faceSink->points.size());
    faceSink->points.push_back({p.x, p.y, p.z});
  }
  faceSink->faces.push_back(std::move(corners));
}

void Vectorise(const TEntityRecord& e, TSolidMesh& mesh) {
  TDisplayContext ctx;
  const TMat4 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  faceSink = &mesh;
  VectoriseEntityFaces(ctx, e, identity, false, CollectFace);
  faceSink = nullptr;
}

// The sweep angle the sectors divide: the first angle pair of a torus or dome, else the one pair.
std::pair<float*, float*> SweepAngles(TEntityRecord& e) {
  if (e.type == TEntityType::torus3d || e.type == TEntityType::dome3d) return {&e.bang1, &e.eang1};
  return {&e.bang, &e.eang};
}

// The closing edge of a full turn ends at an angle computed in floats: the stations meet within
// the float's precision of the size, not exactly.
// The edges used by one face only, chained into closed rings; each ring becomes a face. Points are
// joined first where the sectors met (the same station computed twice).
void CloseOpenRings(TSolidMesh& mesh) {
  MergeCloseVertices(mesh, 1e-6 * std::max(1.0, LargestBoxSize(mesh)));
  std::map<std::pair<std::size_t, std::size_t>, int> uses;
  for (const auto& face : mesh.faces)
    for (std::size_t i = 0; i < face.size(); ++i) {
      const std::size_t a = face[i], b = face[(i + 1) % face.size()];
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  // A border edge a -> b as its face runs; the ring goes the other way.
  std::map<std::size_t, std::size_t> next;
  for (const auto& face : mesh.faces)
    for (std::size_t i = 0; i < face.size(); ++i) {
      const std::size_t a = face[i], b = face[(i + 1) % face.size()];
      if (uses[{std::min(a, b), std::max(a, b)}] == 1) next[b] = a;
    }
  while (!next.empty()) {
    std::vector<std::size_t> ring;
    std::size_t at = next.begin()->first;
    while (true) {
      const auto it = next.find(at);
      if (it == next.end()) break;
      ring.push_back(at);
      at = it->second;
      next.erase(it);
    }
    if (ring.size() >= 3) mesh.faces.push_back(std::move(ring));
  }
}

}  // namespace

std::int16_t SegmentCount(const TEntityRecord& e, const TVureRequest& request) {
  int count = 16 << (std::clamp(request.precision, 1, 4) - 1);
  const double radius = std::max({std::fabs(double(e.rad)), std::fabs(double(e.rad1)), std::fabs(double(e.rad2)),
                                  std::fabs(double(e.Radius))});
  const double chord = request.chordLength / kMetresPerUnit;
  if (chord > 0 && std::isfinite(radius) && radius > 0) {
    const double needed = std::ceil(2 * std::numbers::pi * radius / chord);
    if (needed > count) count = static_cast<int>(std::min<double>(needed, kMaxSegments));
  }
  return static_cast<std::int16_t>(count);
}

void TessellateSolid(const TEntityRecord& solid, const TVureRequest& request, TSolidMesh& mesh) {
  TEntityRecord e = solid;
  const std::int16_t segments = SegmentCount(e, request);
  // The second angle of a torus or dome (its tube or meridian) is one ring whatever: it stays
  // within the stations a ring holds.
  e.division = e.division1 = segments;
  e.division2 = std::min<std::int16_t>(segments, kStepsPerSector);
  const bool round = e.type == TEntityType::cylin3d || e.type == TEntityType::cone3d ||
                     e.type == TEntityType::trunc3d || e.type == TEntityType::torus3d ||
                     e.type == TEntityType::dome3d;
  if (!round || segments <= kStepsPerSector) {
    Vectorise(e, mesh);
    return;
  }
  auto [from, to] = SweepAngles(e);
  const double start = *from;
  double end = *to;
  const double turn = 2 * std::numbers::pi;
  while (end <= start) end += turn;
  // A part of a turn keeps its cut faces only when vectorised whole: its steps are fewer then. Its
  // end angle is a float, a hair beyond the steps' own: that hair is no step of its own.
  if (std::fabs(end - start - turn) > 1e-5) {
    const double part = (end - start) / turn;
    e.division = e.division1 = static_cast<std::int16_t>(
        std::clamp<double>(std::floor(kStepsPerSector / part + 1e-4), 1, std::min<double>(segments, kMaxSegments)));
    Vectorise(e, mesh);
    return;
  }
  const int sectors = (segments + kStepsPerSector - 1) / kStepsPerSector;
  // The turn the sweep covers is cut where the steps of the full turn fall, so the sectors' stations
  // are the whole sweep's.
  const int steps = std::max(1, static_cast<int>(std::ceil((end - start) / turn * segments - 1e-6)));
  const int per = (steps + sectors - 1) / sectors;
  TSolidMesh sides;
  e.clos = 0;
  for (int first = 0; first < steps; first += per) {
    const int last = std::min(steps, first + per);
    *from = static_cast<float>(start + turn * first / segments);
    *to = static_cast<float>(last == steps ? end : start + turn * last / segments);
    Vectorise(e, sides);
  }
  CloseOpenRings(sides);
  const std::size_t offset = mesh.points.size();
  mesh.points.insert(mesh.points.end(), sides.points.begin(), sides.points.end());
  for (auto& face : sides.faces) {
    for (std::size_t& v : face) v += offset;
    mesh.faces.push_back(std::move(face));
  }
}

}  // namespace kv::vure
