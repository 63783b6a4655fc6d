#include "macro/builtins/vector_rows.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "display/pipeline/clipping.h"
#include "geometry/angles.h"
#include "geometry/arc_distance.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/polygon_orientation.h"
#include "geometry/vectors.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/records/vector_images.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace vector_rows {
namespace {

// 2pi and 3pi/2 as the macros have always seen them: single-precision constants.
constexpr float kVecTwoPi = 6.2831855f;
constexpr float kVecThreeHalfPi = 4.712389f;

// One call's parameters and memory. The first failure stops the macro once (a pop's own error, or
// 81 for memory outside the space); what follows reads zeros and writes nothing, and the row
// still pushes its result so that the stack stays as the row's signature has it.
class TVecCall {
 public:
  std::int32_t Addr() {
    std::int32_t v = 0;
    if (!VmPopAddress(v)) failed_ = true;
    return v;
  }
  float Real() {
    float v = 0.0f;
    if (!VmPopReal(v)) failed_ = true;
    return v;
  }
  std::int16_t Int() {
    std::int16_t v = 0;
    if (!VmPopInteger(v)) failed_ = true;
    return v;
  }
  bool Bool() {
    bool v = false;
    if (!VmPopBoolean(v)) failed_ = true;
    return v;
  }

  TVec3 Vec(std::int32_t at) {
    TVec3ImageBytes image{};
    if (!failed_ && !VmReadMemory(image, at, kVec3ImageSize)) Outside();
    return DecodeVec3Image(image);
  }
  TMat4 Mat(std::int32_t at) {
    TMat4ImageBytes image{};
    if (!failed_ && !VmReadMemory(image, at, kMat4ImageSize)) Outside();
    return DecodeMat4Image(image);
  }
  float RealAt(std::int32_t at) {
    float v = 0.0f;
    if (!failed_ && !VmReadReal(at, v)) Outside();
    return v;
  }
  void PutVec(std::int32_t at, const TVec3& v) {
    TVec3ImageBytes image;
    EncodeVec3Image(v, image);
    if (!failed_ && !VmWriteMemory(image, at, kVec3ImageSize)) Outside();
  }
  void PutMat(std::int32_t at, const TMat4& m) {
    TMat4ImageBytes image;
    EncodeMat4Image(m, image);
    if (!failed_ && !VmWriteMemory(image, at, kMat4ImageSize)) Outside();
  }
  void PutReal(std::int32_t at, float v) {
    if (!failed_ && !VmWriteReal(at, v)) Outside();
  }

  // A polygon count the record cannot hold: error 80, nothing read or written.
  bool CheckCount(std::int32_t count) {
    if (failed_) return false;
    if (IsPointPolygonCount(count)) return true;
    failed_ = true;
    VmError(kVmIndexMessage);
    return false;
  }
  bool Polygon(std::int32_t at, std::int32_t count, TVec3* points) {
    TPointPolygonImageBytes image;
    if (failed_) return false;
    if (!VmReadMemory(image, at, kPointPolygonImageSize)) {
      Outside();
      return false;
    }
    return DecodePointPolygonImage(image, count, points);
  }
  void PutPolygon(std::int32_t at, const TVec3* points, std::int32_t count) {
    TPointPolygonImageBytes image;
    if (failed_) return;
    // Read first: the points past the count stay as the macro left them.
    if (!VmReadMemory(image, at, kPointPolygonImageSize) || !EncodePointPolygonImage(points, count, image) ||
        !VmWriteMemory(image, at, kPointPolygonImageSize)) {
      Outside();
    }
  }

  bool failed() const { return failed_; }

 private:
  void Outside() {
    if (failed_) return;
    failed_ = true;
    VmError(kVmAddressMessage);
  }
  bool failed_ = false;
};

// ---- Vectors -------------------------------------------------------------------------------------

void VecFillRow() {  // A0 v: out TVec3, value: real
  TVecCall c;
  const float value = c.Real();
  const std::int32_t v = c.Addr();
  c.PutVec(v, FillVec(value));
}

template <TVec3 (*Op)(const TVec3&, const TVec3&)>
void VecPairRow() {  // A114, A115, A233: a: TVec3, b: TVec3, c: out (var) TVec3
  TVecCall c;
  const std::int32_t out = c.Addr(), b = c.Addr(), a = c.Addr();
  c.PutVec(out, Op(c.Vec(a), c.Vec(b)));
}

void VecScaleRow() {  // A116 a: TVec3, s: real, c: out TVec3
  TVecCall c;
  const std::int32_t out = c.Addr();
  const float s = c.Real();
  const std::int32_t a = c.Addr();
  c.PutVec(out, ScaleVec(c.Vec(a), s));
}

void VecSwapRow() {  // A234 a: var TVec3, b: var TVec3
  TVecCall c;
  const std::int32_t b = c.Addr(), a = c.Addr();
  const TVec3 va = c.Vec(a), vb = c.Vec(b);
  c.PutVec(a, vb);
  c.PutVec(b, va);
}

void VecTriangleNormalRow() {  // A109 p, q, r: TVec3, n: out TVec3
  TVecCall c;
  const std::int32_t n = c.Addr(), r = c.Addr(), q = c.Addr(), p = c.Addr();
  c.PutVec(n, TriangleNormal(c.Vec(p), c.Vec(q), c.Vec(r)));
}

template <float (*Op)(const TVec3&, const TVec3&, const TVec3&)>
void VecTripleRealRow() {  // A110, A111: p, q, r: TVec3 -> real
  TVecCall c;
  const std::int32_t r = c.Addr(), q = c.Addr(), p = c.Addr();
  const TVec3 vp = c.Vec(p), vq = c.Vec(q), vr = c.Vec(r);
  VmPushReal(c.failed() ? 0.0f : Op(vp, vq, vr));
}

void VecDistSqRow() {  // A112 p, q: TVec3 -> real
  TVecCall c;
  const std::int32_t q = c.Addr(), p = c.Addr();
  const TVec3 vp = c.Vec(p), vq = c.Vec(q);
  VmPushReal(c.failed() ? 0.0f : DistSq3D(vp, vq));
}

// A94, A95: p, a, b: TVec3 -> the squared distance of p from the line or segment ab.
template <float (*Op)(const TVec3&, const TVec3&, const TVec3&)>
void DistSqToLineRow() {
  TVecCall c;
  const std::int32_t b = c.Addr(), a = c.Addr(), p = c.Addr();
  const TVec3 vp = c.Vec(p), va = c.Vec(a), vb = c.Vec(b);
  VmPushReal(c.failed() ? 0.0f : Op(va, vb, vp));
}

void PointsCollinearRow() {  // A236 p, q, r: TVec3, tol: real -> bool
  TVecCall c;
  const float tol = c.Real();
  const std::int32_t r = c.Addr(), q = c.Addr(), p = c.Addr();
  const TVec3 vp = c.Vec(p), vq = c.Vec(q), vr = c.Vec(r);
  VmPushBoolean(!c.failed() && std::fabs(Orientation2D(vp, vq, vr)) < tol);
}

// ---- Matrices ------------------------------------------------------------------------------------

void MatIdentityRow() {  // A33 m: out TMat4
  TVecCall c;
  const std::int32_t m = c.Addr();
  TMat4 identity;
  SetIdentity(identity);
  c.PutMat(m, identity);
}

// A34, A36: m: out TMat4, three reals.
template <TMat4 (*Make)(float, float, float)>
void MatMakeRow() {
  TVecCall c;
  const float z = c.Real(), y = c.Real(), x = c.Real();
  const std::int32_t m = c.Addr();
  c.PutMat(m, Make(x, y, z));
}

// A60, A62: m: var TMat4, three reals.
template <void (*Compose)(TMat4&, float, float, float)>
void MatComposeRow() {
  TVecCall c;
  const float z = c.Real(), y = c.Real(), x = c.Real();
  const std::int32_t at = c.Addr();
  TMat4 m = c.Mat(at);
  Compose(m, x, y, z);
  c.PutMat(at, m);
}

void MatRotationRow() {  // A35 m: out TMat4, angle: real, axis: int
  TVecCall c;
  const std::int16_t axis = c.Int();
  const float angle = c.Real();
  const std::int32_t m = c.Addr();
  c.PutMat(m, MakeRotation(axis, angle));
}

void MatRotateRow() {  // A61 m: var TMat4, angle: real, axis: int
  TVecCall c;
  const std::int16_t axis = c.Int();
  const float angle = c.Real();
  const std::int32_t at = c.Addr();
  TMat4 m = c.Mat(at);
  RotateMatrix(m, axis, angle);
  c.PutMat(at, m);
}

void MatScaleAboutRow() {  // A63 m: var TMat4, sx, sy, sz: real, c: TVec3
  TVecCall c;
  const std::int32_t centre = c.Addr();
  const float z = c.Real(), y = c.Real(), x = c.Real();
  const std::int32_t at = c.Addr();
  TMat4 m = c.Mat(at);
  ScaleMatrixAbout(m, c.Vec(centre), x, y, z);
  c.PutMat(at, m);
}

void MatScalingAboutRow() {  // A67 m: out TMat4, sx, sy, sz: real, c: TVec3
  TVecCall c;
  const std::int32_t centre = c.Addr();
  const float z = c.Real(), y = c.Real(), x = c.Real();
  const std::int32_t at = c.Addr();
  c.PutMat(at, MakeScaleAbout(c.Vec(centre), x, y, z));
}

void MatRotateAboutRow() {  // A64 m: var TMat4, angle: real, axis: int, c: TVec3
  TVecCall c;
  const std::int32_t centre = c.Addr();
  const std::int16_t axis = c.Int();
  const float angle = c.Real();
  const std::int32_t at = c.Addr();
  TMat4 m = c.Mat(at);
  ComposeRotationAbout(m, c.Vec(centre), axis, angle);
  c.PutMat(at, m);
}

void MatRotationAboutRow() {  // A68 m: out TMat4, angle: real, axis: int, c: TVec3
  TVecCall c;
  const std::int32_t centre = c.Addr();
  const std::int16_t axis = c.Int();
  const float angle = c.Real();
  const std::int32_t at = c.Addr();
  c.PutMat(at, MakeRotationAbout(c.Vec(centre), axis, angle));
}

void MatAppendRow() {  // A37 m: var TMat4, b: TMat4
  TVecCall c;
  const std::int32_t b = c.Addr(), at = c.Addr();
  TMat4 m = c.Mat(at);
  PostMulMatrix(m, c.Mat(b));
  c.PutMat(at, m);
}

void MatMultiplyRow() {  // A38 a: TMat4, b: TMat4, c: out TMat4
  TVecCall c;
  const std::int32_t out = c.Addr(), b = c.Addr(), a = c.Addr();
  TMat4 product;
  MulMatrix(c.Mat(a), c.Mat(b), product);
  c.PutMat(out, product);
}

void VecTransformRow() {  // A39 p: TVec3, m: TMat4, q: out TVec3
  TVecCall c;
  const std::int32_t q = c.Addr(), m = c.Addr(), p = c.Addr();
  const TVec3 vp = c.Vec(p);
  c.PutVec(q, TransformPoint(vp, c.Mat(m)));
}

void MatTransposeRow() {  // A65 m: var TMat4
  TVecCall c;
  const std::int32_t at = c.Addr();
  TMat4 m = c.Mat(at);
  TransposeMatrix(m);
  c.PutMat(at, m);
}

void MatInvertRow() {  // A66 m: TMat4, inv: out TMat4, det: out real -> bool
  TVecCall c;
  const std::int32_t det = c.Addr(), inv = c.Addr(), at = c.Addr();
  const TMat4 m = c.Mat(at);
  // A singular matrix leaves the inverse as it starts: zeros, so the macro never reads stale bytes.
  TMat4 inverse{};
  double determinant = 0.0;
  bool singular = true;
  if (!c.failed()) InvertMatrixLU(m, inverse, determinant, singular);
  c.PutMat(inv, inverse);
  c.PutReal(det, static_cast<float>(determinant));
  VmPushBoolean(!c.failed() && !singular);
}

// ---- Conversions ---------------------------------------------------------------------------------

// A90-A93: three reals in, three reals out through their addresses.
template <void (*Convert)(float, float, float, float&, float&, float&)>
void ConvertRow() {
  TVecCall c;
  const std::int32_t o3 = c.Addr(), o2 = c.Addr(), o1 = c.Addr();
  const float v3 = c.Real(), v2 = c.Real(), v1 = c.Real();
  float a = 0.0f, b = 0.0f, d = 0.0f;
  Convert(v1, v2, v3, a, b, d);
  c.PutReal(o1, a);
  c.PutReal(o2, b);
  c.PutReal(o3, d);
}

// A point on the z axis (or at the origin) keeps its z as the radius and the elevation 3pi/2 that
// macros have always received for it.
void MacroXYZToSpherical(float x, float y, float z, float& r, float& azimuth, float& elevation) {
  XYZToSpherical(x, y, z, r, azimuth, elevation);
  const double h = std::sqrt(double{x} * x + double{y} * y), length = std::sqrt(h * h + double{z} * z);
  if (!(h > 0 && std::fabs(length) > 1e-6)) elevation = kVecThreeHalfPi;
}

// ---- Crossings -----------------------------------------------------------------------------------

void IntersectTwoLinesRow() {  // A69 p1, p2, q1, q2: TVec3, s: out TVec3, segments: bool -> bool
  TVecCall c;
  const bool segments = c.Bool();
  const std::int32_t s = c.Addr(), q2 = c.Addr(), q1 = c.Addr(), p2 = c.Addr(), p1 = c.Addr();
  const TVec3 a = c.Vec(p1), b = c.Vec(p2), d = c.Vec(q1), e = c.Vec(q2);
  TVec3 point{};
  const bool hit = !c.failed() && (segments ? IntersectSegments(a, b, d, e, point) : IntersectLines(a, b, d, e, point));
  c.PutVec(s, point);
  VmPushBoolean(hit);
}

void IntersectLineArcRow() {  // A70 c, r, a0, a1, p, q, s1, s2, segment -> int
  TVecCall c;
  const bool segment = c.Bool();
  const std::int32_t s2 = c.Addr(), s1 = c.Addr(), q = c.Addr(), p = c.Addr();
  const float a1 = c.Real(), a0 = c.Real(), r = c.Real();
  const std::int32_t centre = c.Addr();
  const TVec3 vc = c.Vec(centre), vp = c.Vec(p), vq = c.Vec(q);
  TVec3 first{}, second{};
  const int n = c.failed() ? 0 : IntersectLineArc(vc, r, a0, a1, vp, vq, segment, first, second);
  c.PutVec(s1, first);
  c.PutVec(s2, second);
  VmPushInteger(static_cast<std::int16_t>(n));
}

void IntersectLineCircleRow() {  // A71 c, r, p, q, s1, s2, segment -> int
  TVecCall c;
  const bool segment = c.Bool();
  const std::int32_t s2 = c.Addr(), s1 = c.Addr(), q = c.Addr(), p = c.Addr();
  const float r = c.Real();
  const std::int32_t centre = c.Addr();
  const TVec3 vc = c.Vec(centre), vp = c.Vec(p), vq = c.Vec(q);
  TVec3 first{}, second{};
  const int n = c.failed() ? 0 : IntersectLineCircle(vc, r, vp, vq, segment, first, second);
  c.PutVec(s1, first);
  c.PutVec(s2, second);
  VmPushInteger(static_cast<std::int16_t>(n));
}

void IntersectCircleCircleRow() {  // A156 c1, c2, r1, r2, s1, s2 -> int
  TVecCall c;
  const std::int32_t s2 = c.Addr(), s1 = c.Addr();
  const float r2 = c.Real(), r1 = c.Real();
  const std::int32_t c2 = c.Addr(), c1 = c.Addr();
  const TVec3 v1 = c.Vec(c1), v2 = c.Vec(c2);
  TVec3 first{}, second{};
  const int n = c.failed() ? 0 : IntersectCircles(v1, r1, v2, r2, first, second);
  c.PutVec(s1, first);
  c.PutVec(s2, second);
  VmPushInteger(static_cast<std::int16_t>(n));
}

void IntersectCircleArcRow() {  // A157 c1, c2, r1, r2, a0, a1, s1, s2 -> int
  TVecCall c;
  const std::int32_t s2 = c.Addr(), s1 = c.Addr();
  const float a1 = c.Real(), a0 = c.Real(), r2 = c.Real(), r1 = c.Real();
  const std::int32_t c2 = c.Addr(), c1 = c.Addr();
  const TVec3 v1 = c.Vec(c1), v2 = c.Vec(c2);
  TVec3 first{}, second{};
  const int n = c.failed() ? 0 : IntersectCircleArc(v1, r1, v2, r2, a0, a1, first, second);
  c.PutVec(s1, first);
  c.PutVec(s2, second);
  VmPushInteger(static_cast<std::int16_t>(n));
}

void IntersectArcArcRow() {  // A158 c1, c2, r1, r2, a0, a1, b0, b1, s1, s2 -> int
  TVecCall c;
  const std::int32_t s2 = c.Addr(), s1 = c.Addr();
  const float b1 = c.Real(), b0 = c.Real(), a1 = c.Real(), a0 = c.Real(), r2 = c.Real(), r1 = c.Real();
  const std::int32_t c2 = c.Addr(), c1 = c.Addr();
  const TVec3 v1 = c.Vec(c1), v2 = c.Vec(c2);
  TVec3 first{}, second{};
  const int n = c.failed() ? 0 : IntersectArcs(v1, r1, a0, a1, v2, r2, b0, b1, first, second);
  c.PutVec(s1, first);
  c.PutVec(s2, second);
  VmPushInteger(static_cast<std::int16_t>(n));
}

// ---- Polygon, arcs, angles, clipping -----------------------------------------------------------

void PolygonNormaliseRow() {  // A169 poly: var TPointPolygon, count: int, start: out TVec3, corner: out TVec3
  TVecCall c;
  const std::int32_t corner = c.Addr(), start = c.Addr();
  const std::int16_t count = c.Int();
  const std::int32_t poly = c.Addr();
  if (!c.CheckCount(count)) return;
  TVec3 points[kPointPolygonCapacity];
  if (!c.Polygon(poly, count, points)) return;
  TVec3 low{}, high{};
  NormalisePolygon(points, count, low, high);
  c.PutPolygon(poly, points, count);
  c.PutVec(start, low);
  c.PutVec(corner, high);
}

void PointInFenceRow() {  // A170 p: TVec3, poly: TPointPolygon, count: int, a: TVec3, b: TVec3 -> int
  TVecCall c;
  const std::int32_t b = c.Addr(), a = c.Addr();
  const std::int16_t count = c.Int();
  const std::int32_t poly = c.Addr(), p = c.Addr();
  int answer = kPointOutside;
  TVec3 points[kPointPolygonCapacity];
  if (c.CheckCount(count) && c.Polygon(poly, count, points)) {
    const TVec3 vp = c.Vec(p), low = c.Vec(a), high = c.Vec(b);
    if (!c.failed()) answer = PointInPolygon(vp, points, count, low, high);
  }
  VmPushInteger(static_cast<std::int16_t>(answer));
}

void ArcDistanceSqRow() {  // A215 c: TVec3, a0: real, a1: real, r: real, p: TVec3 -> real
  TVecCall c;
  const std::int32_t p = c.Addr();
  const float r = c.Real(), a1 = c.Real(), a0 = c.Real();
  const std::int32_t centre = c.Addr();
  const TVec3 vc = c.Vec(centre), vp = c.Vec(p);
  VmPushReal(c.failed() ? 0.0f : ArcDistanceSq(vc, vp, a1, a0, r));
}

void ClipSegmentRow() {  // A218 p: var TVec3, q: var TVec3, min: TVec3, max: TVec3, use3D: bool -> bool
  TVecCall c;
  const bool use3D = c.Bool();
  const std::int32_t hi = c.Addr(), lo = c.Addr(), q = c.Addr(), p = c.Addr();
  TVec3 vp = c.Vec(p), vq = c.Vec(q);
  const TVec3 low = c.Vec(lo), high = c.Vec(hi);
  const bool inside = !c.failed() && ClipSegmentToBox(vp, vq, low, use3D, high);
  c.PutVec(p, vp);
  c.PutVec(q, vq);
  VmPushBoolean(inside);
}

void ArcAnglesNormaliseRow() {  // A232 a0: var real, a1: var real
  TVecCall c;
  const std::int32_t end = c.Addr(), start = c.Addr();
  float a0 = c.RealAt(start), a1 = c.RealAt(end);
  if (c.failed()) return;
  if (std::isfinite(a0) && std::isfinite(a1)) NormaliseArcAngles(a0, a1);
  c.PutReal(start, a0);
  c.PutReal(end, a1);
}

// Into [0, 2pi) by whole turns. Far from 0 one more turn no longer changes a single, so there the
// remainder is taken at once; a value that is not a number stays as it is.
float NormaliseMacroAngle(float a) {
  if (!std::isfinite(a)) return a;
  if (std::fabs(a) > 1e6f) a = static_cast<float>(std::fmod(double{a}, double{kVecTwoPi}));
  while (a < 0.0f) a += kVecTwoPi;
  while (a >= kVecTwoPi) a -= kVecTwoPi;
  return a;
}

void AngleNormaliseRow() {  // A235 a: var real
  TVecCall c;
  const std::int32_t at = c.Addr();
  const float a = c.RealAt(at);
  c.PutReal(at, NormaliseMacroAngle(a));
}

}  // namespace
}  // namespace vector_rows

void RegisterVectorRows() {
  using namespace vector_rows;
  constexpr TBuiltinTable a = TBuiltinTable::a;
  RegisterBuiltin(a, 0, VecFillRow, "lr");
  RegisterBuiltin(a, 33, MatIdentityRow, "l");
  RegisterBuiltin(a, 34, MatMakeRow<MakeTranslation>, "lrrr");
  RegisterBuiltin(a, 35, MatRotationRow, "lri");
  RegisterBuiltin(a, 36, MatMakeRow<MakeScale>, "lrrr");
  RegisterBuiltin(a, 37, MatAppendRow, "ll");
  RegisterBuiltin(a, 38, MatMultiplyRow, "lll");
  RegisterBuiltin(a, 39, VecTransformRow, "lll");
  RegisterBuiltin(a, 60, MatComposeRow<TranslateMatrix>, "lrrr");
  RegisterBuiltin(a, 61, MatRotateRow, "lri");
  RegisterBuiltin(a, 62, MatComposeRow<ScaleMatrix>, "lrrr");
  RegisterBuiltin(a, 63, MatScaleAboutRow, "lrrrl");
  RegisterBuiltin(a, 64, MatRotateAboutRow, "lril");
  RegisterBuiltin(a, 65, MatTransposeRow, "l");
  RegisterBuiltin(a, 66, MatInvertRow, "lll>b");
  RegisterBuiltin(a, 67, MatScalingAboutRow, "lrrrl");
  RegisterBuiltin(a, 68, MatRotationAboutRow, "lril");
  RegisterBuiltin(a, 69, IntersectTwoLinesRow, "lllllb>b");
  RegisterBuiltin(a, 70, IntersectLineArcRow, "lrrrllllb>i");
  RegisterBuiltin(a, 71, IntersectLineCircleRow, "lrllllb>i");
  RegisterBuiltin(a, 90, ConvertRow<XYZToCylindrical>, "rrrlll");
  RegisterBuiltin(a, 91, ConvertRow<CylindricalToXYZ>, "rrrlll");
  RegisterBuiltin(a, 92, ConvertRow<MacroXYZToSpherical>, "rrrlll");
  RegisterBuiltin(a, 93, ConvertRow<SphericalToXYZ>, "rrrlll");
  RegisterBuiltin(a, 94, DistSqToLineRow<DistSqPointLine>, "lll>r");
  RegisterBuiltin(a, 95, DistSqToLineRow<DistSqPointSegment>, "lll>r");
  RegisterBuiltin(a, 109, VecTriangleNormalRow, "llll");
  RegisterBuiltin(a, 110, VecTripleRealRow<Orientation2D>, "lll>r");
  RegisterBuiltin(a, 111, VecTripleRealRow<DotFrom2D>, "lll>r");
  RegisterBuiltin(a, 112, VecDistSqRow, "ll>r");
  RegisterBuiltin(a, 114, VecPairRow<AddVec>, "lll");
  RegisterBuiltin(a, 115, VecPairRow<SubVec>, "lll");
  RegisterBuiltin(a, 116, VecScaleRow, "lrl");
  RegisterBuiltin(a, 156, IntersectCircleCircleRow, "llrrll>i");
  RegisterBuiltin(a, 157, IntersectCircleArcRow, "llrrrrll>i");
  RegisterBuiltin(a, 158, IntersectArcArcRow, "llrrrrrrll>i");
  RegisterBuiltin(a, 169, PolygonNormaliseRow, "lill");
  RegisterBuiltin(a, 170, PointInFenceRow, "llill>i");
  RegisterBuiltin(a, 215, ArcDistanceSqRow, "lrrrl>r");
  RegisterBuiltin(a, 218, ClipSegmentRow, "llllb>b");
  RegisterBuiltin(a, 232, ArcAnglesNormaliseRow, "ll");
  RegisterBuiltin(a, 233, VecPairRow<MidPoint>, "lll");
  RegisterBuiltin(a, 234, VecSwapRow, "ll");
  RegisterBuiltin(a, 235, AngleNormaliseRow, "l");
  RegisterBuiltin(a, 236, PointsCollinearRow, "lllr>b");
}

}  // namespace kv
