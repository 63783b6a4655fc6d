#pragma once
// Angles and trigonometry. Angles are radians, counter-clockwise from +x seen from +z. An arc runs
// counter-clockwise from its start angle to its end angle; normalised, the start lies in
// [0, 2pi) and the end above it by more than 0 and at most 2pi.
//
// The wrapping loops add or subtract TwoPi step by step, rounding to Single after each step, as
// stored angles always were. Angles read from a file can be anything, so an infinite or NaN angle
// counts as 0 and one beyond some hundred turns is first reduced with fmod: every angle function
// ends, whatever it is given.
#include "geometry/vectors.h"

namespace kv {

float RadToDeg(float a);
float DegToRad(float a);
// Full-quadrant arc tangent of y/x in -pi..pi, in double.
double ArcTan2(double y, double x);
// Arguments beyond -1..1 give -HalfPi and HalfPi (ArcSin), or their complements (ArcCos).
float ArcSin(double x);
float ArcCos(double x);
float Tangent(float a);

void PolarToXY(float r, float a, float& x, float& y);
// p.x + r cos a, p.y + r sin a.
void AddPolar(const TVec3& p, float r, float a, float& x, float& y);
// The direction from p to q in x and y, -pi..pi.
float DirectionAngle(const TVec3& p, const TVec3& q);
void SphericalToXYZ(float r, float azimuth, float elevation, float& x, float& y, float& z);
// The elevation is 0..pi/2 whatever the sign of z; a point on the z axis (or nearly at the
// origin) gives r = z, azimuth 0 and elevation HalfPi.
void XYZToSpherical(float x, float y, float z, float& r, float& azimuth, float& elevation);
void CylindricalToXYZ(float r, float a, float z, float& x, float& y, float& zOut);
void XYZToCylindrical(float x, float y, float z, float& r, float& a, float& zOut);

// Brings an arc's angles into the normalised form; equal angles give a full turn
// (end = start + 2pi).
void NormaliseArcAngles(float& start, float& end);
// The same on doubles, for the automation interface.
void NormaliseArcAnglesD(double& start, double& end);
// Angles equal within Epsilon become the full circle 0 .. TwoPi.
void FixFullCircle(float& start, float& end);
// Into [0, 2pi], both ends included: 2pi stays 2pi.
void WrapAngle(float& a);
// True when the angle lies on the arc from start to end, widened by tol at both ends; start and
// end within tol of each other mean the full circle.
bool AngleInRange(float angle, float start, float end, float tol);
// The arc test of extents and picking: a sweep whose ends are within 2e-6 is the full circle;
// no widening.
bool AngleInSweep(float angle, float start, float end);
// v turned by a in the x-y plane towards b: counter-clockwise when b lies counter-clockwise of v
// or on its line, else clockwise; z is copied.
TVec3 RotateTowards2D(const TVec3& v, const TVec3& b, float a);
// Brings the angle into [start, start + 2pi) by whole turns; false, the angle untouched, when start
// is not below end (no arc to measure from).
bool NormaliseAngleFrom(float& angle, float end, float start);

}  // namespace kv
