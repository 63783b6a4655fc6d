#pragma once
// Arcs through three points in space with their own plane frame, their point lists, and the two
// matrices that place pictures and textures on faces: one on the plane of three points, one
// carrying a polygon's frame onto another polygon's.
//
// A point list is the vertex array of a polygon record: at most kArcPolygonPoints points and a
// 16-bit count. Texture flags are the drawing's texture byte, handed in by the caller.
#include <cstdint>
#include <span>

#include "geometry/vectors.h"

namespace kv {

inline constexpr int kArcPolygonPoints = 36;

// ArcPolygon kinds.
inline constexpr int kArcPolygonArc = 4;
inline constexpr int kArcPolygonCircle = 5;

// Texture flag bits.
inline constexpr std::uint8_t kTextureFitEdge = 0x01;     // scale along origin->B to its length
inline constexpr std::uint8_t kTextureYAlongEdge = 0x02;  // y (not z) along origin->B, z on the normal
inline constexpr std::uint8_t kTextureFitHeight = 0x04;   // scale x to A's distance from the edge
inline constexpr std::uint8_t kTextureNoTargetMove = 0x08;  // PolygonToPolygonMatrix keeps out t0

// The circle through p1, p2 and p3. frame: rows x, y, z (the plane normal) and the centre, so
// that (r cos a, r sin a, 0) maps to the circle's point at angle a. The arc from startAngle
// counter-clockwise (about z) to endAngle runs from p3 through p2 to p1; the angles are
// normalised (start in [0, 2pi), end above it by at most 2pi). False, with nothing written, for
// (nearly) collinear points or a radius not above 1e-6.
bool ArcThroughThreePoints(const TVec3& p1, const TVec3& p2, const TVec3& p3, TMat4& frame,
                           float& endAngle, float& startAngle, float& radius, TVec3& centre);

TVec3 ArcPoint(const TMat4& frame, float radius, float angle);

// Replaces the point list by the points of a full circle (kind 5: n points from angle 0, no
// closing point) or of an arc (kind 4: from points[1], which lies at angleB, in steps of 2pi/n
// centred on the span |angleB - angleA|, to points[0]). n is at least 4; a circle takes at most
// 36 points, and an arc lowers n until its points fit. Any other kind, a non-finite span, or an
// arc that does not fit even at n = 4, gives count 0.
void ArcPolygon(int kind, TVec3 (&points)[kArcPolygonPoints], std::int16_t& count,
                const TMat4& frame, int n, float angleA, float angleB, float radius);

// Stands in for a polygon operation this build does not provide: copies the points and throws
// the "GMset" runtime_error.
[[noreturn]] void PolygonPlaceholder(const TVec3 (&points)[kArcPolygonPoints], std::int16_t count);

// The matrix that puts a picture (corners pictureP1, pictureP2) on the plane of origin, A and B:
// a picture point (x, y, z), scaled by the flags and moved by -offset (x and y), lands at
// origin + x v + y n + z u, u the direction origin->B, n the plane normal and v = n x u (with
// kTextureYAlongEdge: origin + x v + y u + z n). A scale whose picture extent is 0 is left out.
// False, with matrix the identity, when origin, A and B are collinear.
bool PlaneTextureMatrix(const TVec3& pictureP1, const TVec3& pictureP2, const TVec3& offset,
                        const TVec3& origin, TMat4& matrix, const TVec3& pointA,
                        const TVec3& pointB, std::uint8_t textureFlags);

// matrix := placement . T(-s0) . R . T(t0): R carries the source frame (s2 - s0, s1 - s0, their
// normal) onto the target's x and y (t2 - t0, t1 - t0, their normal) and flattens z, so the
// source's first three vertices (after placement) land on the target's in x and y, at z = t0.z.
// kTextureNoTargetMove leaves t0 out (R's w column is zeroed, so the result's w is 0). Both
// lists need three points. False, with matrix the identity, when the source frame is singular
// or a list is shorter.
bool PolygonToPolygonMatrix(std::span<const TVec3> source, std::span<const TVec3> target,
                            const TMat4& placement, TMat4& matrix, std::uint8_t textureFlags);

}  // namespace kv
