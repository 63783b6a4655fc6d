/*
 * Measures 3D primitives as they stand after their model matrix, giving the radii and heights the
 * matrix leaves them with. Each query first checks the record's type and returns with its outputs
 * untouched on a mismatch, so callers must set them beforehand. It then takes the matrix's images
 * of the origin and unit axes, sets the irregular flag from their angles and, where one radius
 * must serve several axes, their lengths, and scales or projects the record's own sizes. The
 * cylinder query also draws.
 */
#include "database/access/primitive_queries.h"

#include <cmath>

#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// One hundredth cubed: the tolerance of the right-angle and equal-scale tests.
constexpr float kShapeTolerance = (One / Hundred) * (One / Hundred) * (One / Hundred);

// The axis images are not normalised: their lengths are the scales along x, y and z.
struct TAxes {
  TVec3 x, y, z, origin;
};

TVec3 Direction(const TVec4& v, const TMat4& m) {
  const TVec4 r = MulVec4Matrix(v, m);
  return MakeVec(r.x, r.y, r.z);
}

TAxes AxesOf(const TMat4& m) {
  return {Direction(UnitAxis(0), m), Direction(UnitAxis(1), m), Direction(UnitAxis(2), m),
          TransformPoint(MakeVec(0, 0, 0), m)};
}

// The dot products are not divided by the lengths, so the tolerance is absolute and the same skew
// counts for more on larger axes.
bool RightAngles(const TAxes& a) {
  return std::fabs(DotVec(a.x, a.y)) < kShapeTolerance && std::fabs(DotVec(a.y, a.z)) < kShapeTolerance &&
         std::fabs(DotVec(a.x, a.z)) < kShapeTolerance;
}

bool SameScale(const TVec3& a, const TVec3& b) { return std::fabs(VecLength(a) - VecLength(b)) < kShapeTolerance; }

// Both ends pass through the whole matrix, so its translation cancels out: a radius of 5 under a
// scale of 2 gives 10.
float RadiusAlong(const TAxes& a, const TMat4& m, const TVec3& end) {
  return PointDistance3D(a.origin, TransformPoint(end, m));
}

// The image of the axis vector taken as a direction, measured along the image of z.
float HeightAlongZ(const TAxes& a, const TMat4& m, const TVec3& axis) {
  // Dividing by the length of z once leaves the scaled height: an axis of (0, 0, 10) under a z
  // scale of 3 gives 30 * 3 / 3 = 30. It is negative when the axis points against z.
  const float zLength = VecLength(a.z);
  if (zLength == 0) return 0;
  return DotVec(Direction(TVec4{axis.x, axis.y, axis.z, 0}, m), a.z) / zLength;
}

}  // namespace

// The fourth component of 0 makes these directions, which a translation does not move. Any other n
// gives the zero vector.
TVec4 UnitAxis(int n) {
  switch (n) {
    case 0: return {1, 0, 0, 0};
    case 1: return {0, 1, 0, 0};
    case 2: return {0, 0, 1, 0};
    default: return {0, 0, 0, 0};
  }
}

float PointDistance3D(const TVec3& a, const TVec3& b) { return VecLength(SubVec(a, b)); }

void Arc3DRadius(const TEntityRecord& record, std::uint8_t& irregular, float& radius) {
  if (record.type != TEntityType::arc3d) return;
  const TAxes a = AxesOf(record.modmat);
  irregular = RightAngles(a) && SameScale(a.x, a.y) ? 0 : 1;
  // An irregular arc has no single radius, so the caller's value stays as it was.
  if (irregular == 0) radius = record.rad * VecLength(a.x);
}

void ConeDimensions(const TEntityRecord& record, std::uint8_t& irregular, float& radiusX, float& radiusY,
                    float& height) {
  if (record.type != TEntityType::cone3d) return;
  const TMat4& m = record.modmat;
  const TAxes a = AxesOf(m);
  // Unequal x and y scales are not irregular here, since the two radii are reported separately.
  irregular = RightAngles(a) ? 0 : 1;
  radiusX = RadiusAlong(a, m, MakeVec(record.rad, 0, 0));
  radiusY = RadiusAlong(a, m, MakeVec(0, record.rad, 0));
  height = HeightAlongZ(a, m, record.cent);
}

void CylinderDimensions(const TEntityRecord& record, std::uint8_t& irregular, float& radiusX, float& radiusY,
                        float& length) {
  if (record.type != TEntityType::cylin3d) return;
  const TMat4& m = record.modmat;
  const TAxes a = AxesOf(m);
  irregular = RightAngles(a) ? 0 : 1;
  const TVec3 endX = TransformPoint(MakeVec(record.rad, 0, 0), m);
  const TVec3 endY = TransformPoint(MakeVec(0, record.rad, 0), m);
  radiusX = PointDistance3D(a.origin, endX);
  radiusY = PointDistance3D(a.origin, endY);
  length = record.cylLen * VecLength(a.z);
  // Marks on the display the two points the radii were measured to.
  for (const TVec3& end : {endX, endY}) {
    TEntityRecord marker;
    InitEntityRecord(marker, TEntityType::pt);
    marker.mrkpnt = end;
    EditDisplayPort().DrawEntity(marker, kDrawMarker);
  }
}

void TruncConeDimensions(const TEntityRecord& record, std::uint8_t& irregular, float& baseRadius,
                         float& topRadius, float& height) {
  if (record.type != TEntityType::trunc3d) return;
  // Cleared first, so an irregular cone reports zeros rather than the caller's old values.
  baseRadius = topRadius = height = 0;
  const TMat4& m = record.modmat;
  const TAxes a = AxesOf(m);
  irregular = RightAngles(a) && SameScale(a.x, a.y) ? 0 : 1;
  if (irregular != 0) return;
  baseRadius = record.rad1 * VecLength(a.x);
  topRadius = record.rad2 * VecLength(a.x);
  height = HeightAlongZ(a, m, record.cent);
}

void DomeRadii(const TEntityRecord& record, std::uint8_t& irregular, float& radiusX, float& radiusY,
               float& radiusZ) {
  if (record.type != TEntityType::dome3d) return;
  const TMat4& m = record.modmat;
  const TAxes a = AxesOf(m);
  irregular = RightAngles(a) ? 0 : 1;
  radiusX = RadiusAlong(a, m, MakeVec(record.rad, 0, 0));
  radiusY = RadiusAlong(a, m, MakeVec(0, record.rad, 0));
  radiusZ = RadiusAlong(a, m, MakeVec(0, 0, record.rad));
}

void TorusRadii(const TEntityRecord& record, std::uint8_t& irregular, float& radius1, float& radius2) {
  if (record.type != TEntityType::torus3d) return;
  const TAxes a = AxesOf(record.modmat);
  // All three scales must agree, because both radii are scaled by the x axis alone. Otherwise they
  // are left unset.
  irregular = RightAngles(a) && SameScale(a.x, a.y) && SameScale(a.y, a.z) ? 0 : 1;
  if (irregular != 0) return;
  radius1 = record.rad1 * VecLength(a.x);
  radius2 = record.rad2 * VecLength(a.x);
}

}  // namespace kv
