#pragma once
// One 3D face, hole or edge line in view coordinates, as the face store keeps it and the
// hidden-line method reads it, and its preparation from a polygon entity: projection (with the
// near-plane cut of a perspective), bounds, orientation, plane and a canonical first vertex.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr int kFaceMaxVertices = 36;
inline constexpr std::int16_t kFaceKindLine = 1;
inline constexpr std::int16_t kFaceKindFace = 2;

struct TFacePolygon {
  std::int16_t kind = kFaceKindFace;
  TEntityAddress address;     // of its record in the face store
  TEntityAddress link;        // the next record of its list
  TEntityAddress firstPiece;  // the first vertex piece
  TEntityAddress holes;       // the head of its hole list
  TEntityAddress source;      // the entity it came from
  std::uint8_t convex = 0;
  std::int16_t n = 0;
  std::int16_t p = 0;
  std::int16_t orientation = 0;  // 1 definite, 0 seen edge-on
  TVec3 max{};
  TVec3 min{};
  TPlane plane{};
  TVec3 vertices[kFaceMaxVertices]{};
  std::uint8_t flags[kFaceMaxVertices]{};
};

struct TFaceClass {
  std::uint8_t convex = 1;
  std::int16_t orientation = 0;  // 1 counter-clockwise, -1 clockwise, 0 flat
};

// Newell's plane of the closed polygon, made unit and turned toward +z.
TPlane FacePolygonNormal(const TVec3* vertices, int n);
// By the corner turns against the flatness tolerance.
TFaceClass ClassifyPolygon(const TFacePolygon& polygon, double flatness);
// Reverses the order; each flag stays with the edge it described.
void ReverseFacePolygon(TFacePolygon& polygon);
// The vertex of least y (then least x) becomes the first.
void RotatePolygonStart(TFacePolygon& polygon);
void PolygonBounds(TFacePolygon& polygon);

struct TFaceProjection {
  TMat4 matrix{};
  bool perspective = false;
  double nearDistance = 0;
  double flatness = 0.02;
};

// Prepares polygon entity `entity` (vertices poly, flags isln) into `face`. False when it is
// refused: fewer than 3 or more than 36 points after the near-plane cut, or points that are not
// numbers.
bool BuildFacePolygon(const TFaceProjection& projection, TFacePolygon& face, const TEntityRecord& entity);

}  // namespace kv
