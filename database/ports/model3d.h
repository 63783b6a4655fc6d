#pragma once
// What the drawing database asks of 3D modelling: its ports, each naming its implementer.
#include <cstdint>
#include <functional>
#include <string_view>

#include "foundation/core/port.h"
#include "geometry/vectors.h"

namespace kv {

// The solid kernel's polygon services, as the geometry of planes, cuts and clipping calls them:
// kernel polygons with holes split into faces, and the polygon Booleans of two outlines.
//
// Counts are the kernel's 16-bit words. Points are TVec3; the Booleans read x and y only and give
// their result points the z of A's first point.
inline constexpr std::uint16_t kKernUnion = 0;       // KernPolyOp: A together with B
inline constexpr std::uint16_t kKernKeepInside = 1;  // KernPolyOp: A within B
inline constexpr std::uint16_t kKernCutAway = 3;     // KernPolyOp: A less B
// The cases KernPolyOp leaves in its operation word.
inline constexpr std::uint16_t kKernApart = 0;     // apart or only touching
inline constexpr std::uint16_t kKernCrossing = 1;  // the outlines cross: the result loops wait
inline constexpr std::uint16_t kKernAInsideB = 2;  // also when A equals B
inline constexpr std::uint16_t kKernBInsideA = 3;

// Called once per face with its points and one flag per edge (the edge from points[i] to the next
// point): a face edge on an edge of the source keeps that edge's flag, an edge the cut made has 0.
using TSolidFaceVisitor =
    std::function<void(std::uint16_t count, const TVec3* points, const std::uint8_t* edgeFlags)>;

class TSolidKernelPort {
 public:
  static constexpr std::string_view kImplementer = "model3d";
  virtual ~TSolidKernelPort() = default;

  // A kernel polygon of the outline, one edge flag per point; the holes to come are announced by
  // their number and the points of outline and holes together. The handle is valid until
  // KernFreePolygon.
  virtual bool KernInitPolygon(std::int32_t& handle, const TVec3* points, const std::uint8_t* edgeFlags,
                               std::uint16_t count, std::uint16_t holeCount, std::uint16_t totalPoints) = 0;
  virtual bool KernAddHoleToPolygon(std::int32_t handle, const TVec3* points, const std::uint8_t* edgeFlags,
                                    std::uint16_t count) = 0;
  // Resolves the holes into the outline.
  virtual bool KernRemoveHoles(std::int32_t handle) = 0;
  virtual void KernFreePolygon(std::int32_t handle) = 0;
  // The faces of the kernel polygon, none with more than mostPoints points, one call of the
  // visitor each.
  virtual bool EnumerateSolidFaces(const TSolidFaceVisitor& visitor, std::int32_t handle,
                                   std::uint16_t mostPoints) = 0;

  // Combines outline A with outline B; the word carries the operation in and the case out. On
  // success the caller takes the result loops with KernPolyGetLoop (case kKernCrossing) and
  // always ends with KernExplodeExit.
  virtual bool KernPolyOp(const TVec3* a, std::uint16_t countA, const TVec3* b, std::uint16_t countB,
                          std::uint16_t& operation, float tolerance) = 0;
  // The next result loop, as the kernel's own array (valid until the next KernPolyOp or
  // KernExplodeExit); false when none is left.
  virtual bool KernPolyGetLoop(const TVec3*& points, std::uint16_t& count) = 0;
  // The next hole contour of the result (the union's holes), likewise.
  virtual bool KernPolyGetHole(const TVec3*& points, std::uint16_t& count) = 0;
  // Releases the kernel's working state after a polygon operation or an explode run.
  virtual bool KernExplodeExit() = 0;

  // The explode of one solid (a wall): a block profile in (u, v) extruded across w, hole blocks
  // cut into it, then the faces of stretches [from, to] along u, handed to the visitor. One run at
  // a time: the kernel keeps the visitor until KernExplodeExit, which ends every run. Mode 0 gives
  // every face, 1 the faces for rendering, 3 those facing the viewer as well.
  virtual bool KernExplodeInit(const TSolidFaceVisitor& visitor, float tolerance, std::uint16_t mode) = 0;
  // Profiles of at most 36 points, one flag per edge; the across range is passed as its two ends.
  virtual bool KernAddSolidBlock(const TVec3* profile, const std::uint8_t* edgeFlags, std::uint16_t count,
                                 float depthLow, float depthHigh) = 0;
  virtual bool KernAddHoleBlock(const TVec3* profile, const std::uint8_t* edgeFlags, std::uint16_t count,
                                float depthLow, float depthHigh) = 0;
  // The depth of a second surface for the next stretch alone.
  virtual void KernSetExtraDepth(float value) = 0;
  // A joined end continues into a neighbouring stretch (it gets no cap); the modes are the seam
  // codes of curved pieces.
  virtual bool KernCalcPartial(float from, bool fromJoined, std::uint16_t fromMode, float to, bool toJoined,
                               std::uint16_t toMode) = 0;
};

// The default refuses every operation, until 3D modelling installs the kernel binding.
template <>
TSolidKernelPort& DefaultPort<TSolidKernelPort>();
inline TSolidKernelPort& SolidKernelPort() { return Port<TSolidKernelPort>(); }

}  // namespace kv
