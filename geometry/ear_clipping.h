#pragma once
// Triangulation of a planar polygon with holes by ear clipping. The outline and the holes are
// point rings in space; they are taken into a frame of their own plane, the holes are joined into
// the outer ring by bridges as the clipping reaches them, and each triangle is handed back in
// world coordinates with the visibility of its edges and, per corner, the contour and vertex it
// came from.
//
// Contour 0 is the outline, contour k the k-th hole in the order given. A corner's source code is
// contour * 65536 + vertex - 1 (vertex from 1): a ring may hold as many points as a 16-bit count
// can name, and up to 32767 holes keep their contour numbers.
//
// The file depends on no other source of the program, so that the solid kernel module compiles it
// in.
//
// Nothing here shows a message: the result names the failure and the caller reports it.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int32_t kEarSourceStride = 65536;
// Two consecutive points of a ring closer than this in both plane coordinates are one point.
inline constexpr float kEarDuplicateTolerance = 0.001f;

// One ring of the polygon: points[i] and the visibility of the edge from points[i] to the next
// point (edges holds at least as many flags as points holds points).
struct TEarContour {
  std::span<const TVec3> points;
  std::span<const bool> edges;
};

// The plane of the outline: plane-to-world has the rows u, w, N (u along the first edge that is
// not too short, N the unit normal of the outline's fan, w = N x u); world-to-plane is its
// transpose and takes a point of the plane to (x, y, distance) with distance = N . first point.
struct TEarFrame {
  TMat4 planeToWorld{};
  TMat4 worldToPlane{};
  float distance = 0;
};

struct TEarTriangle {
  TVec3 corners[3]{};
  bool edges[3]{};  // edges[i]: the edge from corners[i] to the next corner is visible
  std::int32_t source[3]{};  // source codes of the corners
};

constexpr std::int32_t EarSourceCode(std::int32_t contour, std::int32_t vertex) {
  return contour * kEarSourceStride + vertex - 1;
}
constexpr std::int32_t EarSourceContour(std::int32_t code) { return code / kEarSourceStride; }
constexpr std::int32_t EarSourceVertex(std::int32_t code) { return code % kEarSourceStride + 1; }

enum class TEarResult {
  ok,
  noMemory,  // the node array could not be had; nothing was emitted
  noConvexCorner,  // a whole pass over the ring found no ear to clip (self-overlapping input)
  ringLeft,  // the clipping ended without a ring of three nodes
};

using TEarTriangleSink = std::function<void(const TEarTriangle&)>;

// The frame of the outline's plane (a degenerate outline gives a degenerate frame, whose
// triangulation then finds no convex corner).
TEarFrame EarPlaneFrame(std::span<const TVec3> outline);

// Hands each triangle to emit as it is cut off. Triangles handed out before a failure stay with
// the caller.
TEarResult TriangulateContours(const TEarContour& outline, std::span<const TEarContour> holes,
                               const TEarTriangleSink& emit);
TEarResult TriangulateContours(const TEarContour& outline, std::span<const TEarContour> holes,
                               std::vector<TEarTriangle>& triangles);

}  // namespace kv
