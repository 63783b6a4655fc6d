#pragma once
// Points placed by an angle and a distance, the reading angle of texts, and points, directions and
// lengths along the side line of a wall.
//
// A wall's side line runs parallel to its axis at the across value s = dis - width / 2 when bit 0
// of the axis' hinge is set, dis + width / 2 when it is clear (for a curved wall dis is the
// signed radius, so s is the side's signed radius). The across direction of a straight wall is
// its unit normal (vecx, vecy). Side points lie at the wall's base height.
#include "geometry/vectors.h"
#include "geometry/wall_axis.h"

namespace kv {

// q := p + (r cos a, r sin a), with the z of p.
void PolarOffsetPoint(const TVec3& p, TVec3& q, float r, float a);
// p += the offset's x and y turned by a about the origin.
void AddRotatedOffset(TVec3& p, const TVec3& offset, float a);
// The angle brought into [0, 2pi); an angle above 91 degrees and up to 271 degrees is turned by pi
// (and not reduced again, so 180 degrees gives 360), so that a text at it never reads upside down.
float NormaliseReadingAngle(float a);

// The across value of the side line.
float WallSideAcross(const TWallAxis& wall);
// The side line's point at an along value.
void GetWallSidePoint(const TWallAxis& wall, TVec3& p, float along);
// Curved: the point at along on the line across further out (the side's radius + across).
// Straight: the point at along on the parallel to the side line shifted by across along the
// across direction.
void GetWallSidePointAcross(const TWallAxis& wall, TVec3& p, float across, float along);
// Curved as GetWallSidePointAcross; straight: the side point at along moved by across along the
// across direction.
void GetWallSidePointShifted(const TWallAxis& wall, TVec3& p, float across, float along);
// The direction of the side line: curved, the direction from the centre to the axis point
// (across, along) turned by pi/2; straight, the direction from the back to the front end.
float GetWallSideAngle(const TWallAxis& wall, float across, float along);
// The length along the side line between two along values; 0 for an arc of radius 0.
float GetWallSideLength(const TWallAxis& wall, float a, float b);

}  // namespace kv
