/*
 * Takes polygon soups through one gate, BuildSolid, which yields a closed, triangulated, outward
 * CGAL mesh or an exit code. A Boolean corefines two such meshes, checks that the outcome is
 * non-empty and closed, and lets TFaceMerger turn its triangles back into larger convex polygons.
 * The measures take a single mesh and combine CGAL's volume and area with the centre from
 * MeshMeasures. Both paths use mesh indices as positions in plain vectors, so garbage must be
 * collected before any index is read.
 */
#include "drivers/vure/solid_booleans.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <vector>

namespace kv::vure {
namespace {

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TCgalPoint = TKernel::Point_3;
using TVector = TKernel::Vector_3;
using TMesh = CGAL::Surface_mesh<TCgalPoint>;
namespace PMP = CGAL::Polygon_mesh_processing;

// The solid as a closed, outward, triangulated surface; kExitDone or why not (notClosed for an open
// or non-manifold surface).
int BuildSolid(const TSolidMesh& solid, TMesh& mesh, int notClosed) {
  // Working copies: the repair and the orientation below may renumber, drop or duplicate points,
  // and the face indices then fit only this local list.
  std::vector<TCgalPoint> points;
  points.reserve(solid.points.size());
  for (const TPoint& p : solid.points) points.emplace_back(p[0], p[1], p[2]);
  std::vector<std::vector<std::size_t>> faces = solid.faces;
  PMP::repair_polygon_soup(points, faces);
  if (faces.empty()) return notClosed;
  // False means points had to be duplicated to get a consistent orientation, so the surface is not
  // manifold.
  if (!PMP::orient_polygon_soup(points, faces)) return notClosed;
  PMP::polygon_soup_to_polygon_mesh(points, faces, mesh);
  if (mesh.is_empty() || !CGAL::is_closed(mesh)) return notClosed;
  // The self-intersection and volume tests below take triangle meshes only, so this has to come
  // first.
  if (!PMP::triangulate_faces(mesh)) return notClosed;
  if (PMP::does_self_intersect(mesh)) return kExitSelfIntersecting;
  if (!PMP::does_bound_a_volume(mesh)) return kExitNotBounding;
  // The soup was oriented consistently, but possibly inward as a whole. Corefinement would take an
  // inward surface for the space outside the solid.
  if (!PMP::is_outward_oriented(mesh)) PMP::reverse_face_orientations(mesh);
  return kExitDone;
}

TPoint ToPoint(const TCgalPoint& p) { return {CGAL::to_double(p.x()), CGAL::to_double(p.y()), CGAL::to_double(p.z())}; }

// Coplanar neighbour triangles grown into convex faces of at most kMaxFaceCorners corners.
class TFaceMerger {
 public:
  // Flags are looked up by face index, so the mesh must hold no removed faces: the vector is only
  // as long as the count of live ones.
  explicit TFaceMerger(const TMesh& mesh) : mesh_(mesh), used_(mesh.number_of_faces(), false) {}

  TSolidMesh Run() {
    TSolidMesh out;
    // All vertices are copied in index order, which lets Run write a vertex's own index as the
    // corner number.
    for (const auto v : mesh_.vertices()) out.points.push_back(ToPoint(mesh_.point(v)));
    for (const auto f : mesh_.faces()) {
      if (used_[f.idx()]) continue;
      used_[f.idx()] = true;
      const TVector normal = PMP::compute_face_normal(f, mesh_);
      std::vector<TMesh::Halfedge_index> ring;  // the polygon's border halfedges in order
      for (const auto h : CGAL::halfedges_around_face(mesh_.halfedge(f), mesh_)) ring.push_back(h);
      bool grown = true;
      // Each neighbour taken adds exactly one corner, so a ring grows from 3 to at most
      // kMaxFaceCorners. Passes repeat until one adds nothing, since a new border edge may open
      // the way to further triangles.
      while (grown && ring.size() < kMaxFaceCorners) {
        grown = false;
        for (std::size_t i = 0; i < ring.size() && ring.size() < kMaxFaceCorners; ++i) {
          const auto opposite = mesh_.opposite(ring[i]);
          const auto g = mesh_.face(opposite);
          if (g == TMesh::null_face() || used_[g.idx()]) continue;
          const TVector n2 = PMP::compute_face_normal(g, mesh_);
          // Both normals have unit length, so this admits about 4.5e-5 radians of tilt. Comparing
          // with the first triangle's normal, not the last one's, keeps small tilts from adding up
          // across a face.
          if (normal * n2 < 1 - 1e-9) continue;
          // The neighbour's two other halfedges replace ring[i].
          const auto h1 = mesh_.next(opposite);
          const auto h2 = mesh_.next(h1);
          // With ring r0, r1, r2 and i = 1 the candidate is r0, h1, h2, r2: h1 starts where r1
          // started and h2 ends where r1 ended, so the border stays connected.
          std::vector<TMesh::Halfedge_index> candidate(ring.begin(), ring.begin() + static_cast<long>(i));
          candidate.push_back(h1);
          candidate.push_back(h2);
          candidate.insert(candidate.end(), ring.begin() + static_cast<long>(i) + 1, ring.end());
          // A refused neighbour stays unused and can still join at another edge or start a face of
          // its own.
          if (!Convex(candidate, normal)) continue;
          used_[g.idx()] = true;
          ring = std::move(candidate);
          grown = true;
        }
      }
      std::vector<std::size_t> face;
      for (const auto h : ring) face.push_back(mesh_.source(h).idx());
      out.faces.push_back(std::move(face));
    }
    return out;
  }

 private:
  bool Convex(const std::vector<TMesh::Halfedge_index>& ring, const TVector& normal) const {
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
      const TCgalPoint& a = mesh_.point(mesh_.source(ring[i]));
      const TCgalPoint& b = mesh_.point(mesh_.source(ring[(i + 1) % n]));
      const TCgalPoint& c = mesh_.point(mesh_.source(ring[(i + 2) % n]));
      // The border runs out along an edge and straight back, a spike that the turn test would let
      // pass because its cross product is zero.
      if (mesh_.source(ring[i]) == mesh_.source(ring[(i + 2) % n])) return false;
      const TVector turn = CGAL::cross_product(b - a, c - b);
      const double scale = std::sqrt((b - a).squared_length() * (c - b).squared_length());
      // Dividing by both edge lengths leaves the sine of the turn, so the limit does not depend on
      // the model's size. Straight corners pass.
      if (turn * normal < -1e-12 * scale) return false;
    }
    return true;
  }

  const TMesh& mesh_;
  std::vector<bool> used_;
};

}  // namespace

int SolidBoolean(int operation, const TSolidMesh& a, const TSolidMesh& b, TSolidMesh& result) {
  TMesh meshA, meshB, out;
  if (const int code = BuildSolid(a, meshA, kExitSolidA); code != kExitDone) return code;
  if (const int code = BuildSolid(b, meshB, kExitSolidB); code != kExitDone) return code;
  bool ok = false;
  try {
    switch (operation) {
      // Corefinement also refines its two inputs in place, which is harmless here as both are
      // local meshes.
      case kOperationDifference: ok = PMP::corefine_and_compute_difference(meshA, meshB, out); break;
      case kOperationIntersection: ok = PMP::corefine_and_compute_intersection(meshA, meshB, out); break;
      case kOperationUnion: ok = PMP::corefine_and_compute_union(meshA, meshB, out); break;
      default: return kExitParameterValue;
    }
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception; without this earlier handler a lack of memory would be
    // reported as a failed corefinement.
    throw;
  } catch (const std::exception&) {
    return kExitCorefinement;
  }
  if (!ok) return kExitCorefinement;
  // Solids that do not overlap have an empty intersection, which succeeds in CGAL but leaves
  // nothing to write.
  if (out.is_empty() || out.number_of_faces() == 0) return kExitEmpty;
  if (!CGAL::is_closed(out)) return kExitResultOpen;
  // Closes the gaps left by removed elements; TFaceMerger relies on vertex and face indices
  // running without holes.
  out.collect_garbage();
  result = TFaceMerger(out).Run();
  return kExitDone;
}

int SolidMeasures(const TSolidMesh& a, TMeasures& measures) {
  TMesh mesh;
  if (const int code = BuildSolid(a, mesh, kExitSolidA); code != kExitDone) return code;
  // The corner indices written below must match the order in which the points are copied.
  mesh.collect_garbage();
  TSolidMesh triangles;
  for (const auto v : mesh.vertices()) triangles.points.push_back(ToPoint(mesh.point(v)));
  for (const auto f : mesh.faces()) {
    std::vector<std::size_t> face;
    for (const auto v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) face.push_back(v.idx());
    triangles.faces.push_back(std::move(face));
  }
  measures = MeshMeasures(triangles);
  // Only the centre is kept from MeshMeasures; volume and area are replaced by CGAL's own values.
  measures.volume = CGAL::to_double(PMP::volume(mesh));
  measures.area = CGAL::to_double(PMP::area(mesh));
  return kExitDone;
}

}  // namespace kv::vure
