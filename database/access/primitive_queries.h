#pragma once
// World sizes of the matrix-placed solids: a 3D arc, cone, cylinder, truncated cone, dome or torus
// keeps its size in its own fields and its placement, turn and any scaling in modmat. Each query
// reads the record only and leaves its outputs untouched for a record of another type.
//
// irregular is 0 when the matrix keeps the shape regular (its axis images at right angles, and
// equal scales where the shape needs them) and 1 when it distorts it. The arc, truncated cone and
// torus then leave their sizes unset; the cone, cylinder and dome give them all the same.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

// The unit axis n (0 x, 1 y, 2 z) as a direction; all zero for any other n.
TVec4 UnitAxis(int n);
float PointDistance3D(const TVec3& a, const TVec3& b);

// 13: rad scaled by the x axis.
void Arc3DRadius(const TEntityRecord& record, std::uint8_t& irregular, float& radius);
// 17: the radii along x and y (distances of the images of (rad, 0, 0) and (0, rad, 0) from the
// image of the origin) and the apex's height along the z axis.
void ConeDimensions(const TEntityRecord& record, std::uint8_t& irregular, float& radiusX, float& radiusY,
                    float& height);
// 16: the radii as for the cone and the length scaled by the z axis. The two radius end points are
// marked in the current view.
void CylinderDimensions(const TEntityRecord& record, std::uint8_t& irregular, float& radiusX, float& radiusY,
                        float& length);
// 24: base and top radius scaled by the x axis, the axis's height along z; all three 0 first.
void TruncConeDimensions(const TEntityRecord& record, std::uint8_t& irregular, float& baseRadius,
                         float& topRadius, float& height);
// 20: the distances of the images of rad along x, y and z from the image of the origin.
void DomeRadii(const TEntityRecord& record, std::uint8_t& irregular, float& radiusX, float& radiusY,
               float& radiusZ);
// 19: rad1 and rad2 scaled by the x axis; the torus needs all three scales equal.
void TorusRadii(const TEntityRecord& record, std::uint8_t& irregular, float& radius1, float& radius2);

}  // namespace kv
