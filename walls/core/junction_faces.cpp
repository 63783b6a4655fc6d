#include "walls/core/junction_faces.h"

#include <algorithm>
#include <cmath>

#include "geometry/constants.h"
#include "geometry/junction_box.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr std::uint16_t kPlusSide = 1;  // hinge bit 0 of an own axis
constexpr std::uint16_t kAtEnd = 2;     // hinge bit 1
// How far from parallel the tangents of an arc and its continuation may be, and how far from an end
// of each wall the joint may lie.
constexpr double kTangentTolerance = 0.01;

void SetFlags(TWallAxis& own, std::uint16_t flags) {
  own.hinge = static_cast<std::uint16_t>((own.hinge & ~3u) | (flags & 3u));
}

// The face's start at its base and its end at its top, in the own axis' coordinates.
void FaceEndsIn(const TWallAxis& face, const TWallAxis& own, TVec3& s, TVec3& e) {
  TVec3 start{}, end{};
  GetAxisEndPoints(face, start, end);
  s = AxisWorldToLocal(own, start);
  e = AxisWorldToLocal(own, end);
}

float NormalisedAt(const TWallAxis& axis, const TVec3& p) {
  return AxisAlongToNormalised(axis, AxisWorldToLocal(axis, p));
}

TWallAxis SideLine(const TWallAxis& axis, float side) {
  return OffsetAxis(axis, Single(side * double{axis.width} / 2.0));
}

// The heights both walls have: a face spans no more.
void CommonHeights(const TWallAxis& a, const TWallAxis& b, float& zlo, float& zhi) {
  zlo = std::max(a.base, b.base);
  zhi = std::min(a.hite, b.hite);
}

// The copies' orientation undone: A's by its own value, B's by its own.
void OrientBack(TJunctionFaces& f, float sA, float sB) {
  for (TWallAxis* axis : {&f.a, &f.ownA, &f.faceA}) OrientAxis(*axis, sA);
  for (TWallAxis* axis : {&f.b, &f.ownB, &f.faceB}) OrientAxis(*axis, sB);
}

// Walls that continue each other: one carrier (or parallel ones), or an arc meeting its neighbour
// at an end of both with the same tangent.
bool ContinueEachOther(const TWallAxis& a, const TWallAxis& b, const TVec3& p, float sA, float sB) {
  if (AxesConcentricOrParallel(a, b)) return true;
  if (a.curved == 0 && b.curved == 0) return false;
  const TVec3 ta = GetAxisTangent(a, p), tb = GetAxisTangent(b, p);
  const double cross = double{ta.x} * tb.y - double{ta.y} * tb.x;
  return std::fabs(cross) <= kTangentTolerance && std::fabs(std::fabs(double{sA}) - 1) <= kTangentTolerance &&
         std::fabs(std::fabs(double{sB}) - 1) <= kTangentTolerance;
}

// The end of a wall's centre line farther from the line p -> q, with its signed side value.
float FartherEnd(const TVec3& p, const TVec3& q, const TWallAxis& wall, TVec3& nearEnd, TVec3& farEnd) {
  TVec3 start{}, end{};
  GetAxisEndPoints(wall, start, end);
  const float gs = Orientation2D(p, q, start), ge = Orientation2D(p, q, end);
  const bool endFarther = std::fabs(ge) > std::fabs(gs);
  nearEnd = endFarther ? start : end;
  farEnd = endFarther ? end : start;
  return endFarther ? ge : gs;
}

double Dot2D(double ax, double ay, const TVec3& from, const TVec3& to) {
  return ax * (double{to.x} - from.x) + ay * (double{to.y} - from.y);
}

}  // namespace

void OrientAxis(TWallAxis& axis, float s) {
  if (s < 0) axis = ReverseAxis(axis);
}

void FitJunctionToFace(const TWallAxis& face, TWallAxis& own) {
  // Collapsed first, so that on an arc the face is read in the turn about the junction's own end.
  own.back = own.front = AxisFlaggedToLocal(own, 0, 0, 0).y;
  TVec3 s{}, e{};
  FaceEndsIn(face, own, s, e);
  own.back = std::min(s.y, e.y);
  own.front = std::max(s.y, e.y);
  own.base = s.z;
  own.hite = e.z;
}

void FitJunctionToFaceByOrder(const TWallAxis& face, TWallAxis& own, bool flip) {
  TVec3 s{}, e{};
  FaceEndsIn(face, own, s, e);
  own.back = std::min(s.y, e.y);
  own.front = std::max(s.y, e.y);
  std::uint16_t flags = s.y < e.y ? kPlusSide : 0;
  if (flip) flags ^= kPlusSide | kAtEnd;
  SetFlags(own, flags);
  own.base = s.z;
  own.hite = e.z;
}

void FitJunctionToFaceBySide(const TWallAxis& face, TWallAxis& own, bool atEnd, bool secondOrder) {
  TVec3 s{}, e{};
  FaceEndsIn(face, own, s, e);
  const float lo = std::min(s.y, e.y), hi = std::max(s.y, e.y);
  own.back = secondOrder ? hi : lo;
  own.front = secondOrder ? lo : hi;
  // The face runs from a side line to the joint's corner inside the wall (or back): the side it
  // touches is the one its end lies on.
  const double h = double{own.width} / 2.0;
  const bool plus = std::fabs(s.x + h - own.dis) > std::fabs(e.x - h - own.dis);
  SetFlags(own, static_cast<std::uint16_t>((plus ? kPlusSide : 0) | (atEnd ? kAtEnd : 0)));
  own.base = s.z;
  own.hite = e.z;
}

bool ContinuationFaces(const TWallAxis& a, const TWallAxis& b, const TVec3& p, TJunctionFaces& out) {
  ClearAxisError();
  const float sA = NormalisedAt(a, p), sB = -NormalisedAt(b, p);
  if (!ContinueEachOther(a, b, p, sA, sB)) return false;
  TJunctionFaces f{a, b, {}, {}, {}, {}};
  OrientAxis(f.a, sA);
  OrientAxis(f.b, sB);
  // Both ends move to the middle of the gap (or the overlap) between them.
  const TVec3 aEnd = AxisLocalToWorld(f.a, {f.a.dis, f.a.front, f.a.base});
  const TVec3 bStart = AxisLocalToWorld(f.b, {f.b.dis, f.b.back, f.a.base});
  const TVec3 m = MidPoint(aEnd, bStart);
  f.a.front = AxisWorldToLocal(f.a, m).y;
  f.b.back = AxisWorldToLocal(f.b, m).y;

  const TVec3 bMinus = AxisLocalToWorld(f.b, AxisNormalisedToLocal(f.b, -1, -1, 0));
  const TVec3 bPlus = AxisLocalToWorld(f.b, AxisNormalisedToLocal(f.b, 1, -1, 0));
  const double half = double{f.a.width} / 2.0;
  const double lo = std::max<double>(AxisWorldToLocal(f.a, bMinus).x, f.a.dis - half);
  const double hi = std::min<double>(AxisWorldToLocal(f.a, bPlus).x, f.a.dis + half);
  float zlo = 0, zhi = 0;
  CommonHeights(f.a, f.b, zlo, zhi);
  if (lo >= hi || zlo > zhi) return false;

  TWallAxis face = InitAxis();
  MakeLineAxis(face, AxisLocalToWorld(f.a, {Single(lo), f.a.front, zlo}),
               AxisLocalToWorld(f.a, {Single(hi), f.a.front, zhi}));
  f.faceA = f.faceB = face;
  f.ownA = f.a;
  SetFlags(f.ownA, kAtEnd);
  FitJunctionToFace(face, f.ownA);
  f.ownB = f.b;
  SetFlags(f.ownB, 0);
  FitJunctionToFace(face, f.ownB);
  OrientBack(f, sA, sB);
  out = f;
  return true;
}

bool MitreFaces(const TWallAxis& a, const TWallAxis& b, const TVec3& p, TJunctionFaces& out) {
  ClearAxisError();
  if (AxesDoNotCross(a, b)) return false;
  const float sA = NormalisedAt(a, p), sB = -NormalisedAt(b, p);
  TJunctionFaces f{a, b, {}, {}, {}, {}};
  OrientAxis(f.a, sA);
  OrientAxis(f.b, sB);
  const float k = AxisCrossingSine(f.a, f.b, p);
  TVec3 x1 = IntersectAxes(SideLine(f.a, -1), SideLine(f.b, -1), k);
  TVec3 x2 = IntersectAxes(SideLine(f.a, 1), SideLine(f.b, 1), k);
  // Only its errors count: carriers that meet the wrong way make no corner.
  IntersectAxes(f.a, f.b, k);
  CommonHeights(f.a, f.b, x1.z, x2.z);
  TWallAxis face = InitAxis();
  MakeLineAxis(face, x1, x2);
  if (face.base > face.hite) return false;
  f.faceA = f.faceB = face;
  f.ownA = f.a;
  FitJunctionToFaceByOrder(face, f.ownA, true);
  f.ownB = f.b;
  FitJunctionToFaceByOrder(face, f.ownB, false);
  if (AxisError() != kAxisOk) return false;
  OrientBack(f, sA, sB);
  out = f;
  return true;
}

bool TeeFaces(const TWallAxis& a, const TWallAxis& b, const TVec3& p, TJunctionFaces& out) {
  if (AxesDoNotCross(a, b)) return false;
  const float sA = NormalisedAt(a, p);
  TJunctionFaces f{a, b, {}, {}, {}, {}};
  OrientAxis(f.a, sA);
  // B runs so that A arrives from its plus side.
  const float sB = AxisCrossingSine(f.a, f.b, p) > 0 ? -1.0f : 1.0f;
  OrientAxis(f.b, sB);
  const TWallAxis nearSide = SideLine(f.b, 1);
  TVec3 x1 = IntersectAxes(SideLine(f.a, -1), nearSide, -1);
  TVec3 x2 = IntersectAxes(SideLine(f.a, 1), nearSide, -1);
  CommonHeights(f.a, f.b, x1.z, x2.z);

  TWallAxis collapsed = f.b;
  collapsed.back = collapsed.front = AxisWorldToLocal(f.b, p).y;
  TWallAxis face = SideLine(collapsed, 1);
  face.width = 0;
  face.back = AxisWorldToLocal(face, x1).y;
  face.front = AxisWorldToLocal(face, x2).y;
  face.base = x1.z;
  face.hite = x2.z;
  if (AxisError() != kAxisOk || face.base > face.hite) return false;
  f.faceA = f.faceB = face;
  f.ownA = f.a;
  FitJunctionToFaceByOrder(face, f.ownA, true);
  f.ownB = collapsed;
  SetFlags(f.ownB, kPlusSide);
  FitJunctionToFace(face, f.ownB);
  OrientBack(f, sA, sB);
  out = f;
  return true;
}

bool ThreeWallOrder(const TWallAxis& a, const TWallAxis& b, const TWallAxis& c, bool& secondOrder) {
  secondOrder = false;
  TVec3 bs{}, be{};
  GetAxisEndPoints(b, bs, be);
  TVec3 aNear{}, aFar{}, cNear{}, cFar{}, bNear{}, bFar{};
  const float g = FartherEnd(bs, be, a, aNear, aFar);
  const float l = FartherEnd(bs, be, c, cNear, cFar);
  if (std::fabs(g) < 1 || std::fabs(l) < 1) return false;
  TVec3 cs{}, ce{};
  GetAxisEndPoints(c, cs, ce);
  FartherEnd(cs, ce, b, bNear, bFar);
  const auto towards = [](const TVec3& from, const TVec3& to) {
    TVec3 d{Single(double{to.x} - from.x), Single(double{to.y} - from.y), 0.0f};
    return SetVecLength(d, 1000);
  };
  const TVec3 da = towards(aNear, aFar), dc = towards(cNear, cFar);
  const bool oneSide = double{g} * l >= 0;
  secondOrder = !(oneSide && Dot2D(dc.x, dc.y, bNear, bFar) <= Dot2D(da.x, da.y, bNear, bFar));
  return true;
}

TVec3 NearerFaceEnd(const TWallAxis& a, const TWallAxis& face) {
  TVec3 start{}, end{};
  GetAxisEndPoints(face, start, end);
  return std::fabs(NormalisedAt(a, end)) < std::fabs(NormalisedAt(a, start)) ? end : start;
}

void ClipSharedFace(TWallAxis& ownA, TWallAxis& ownB, TWallAxis& faceA, const TVec3& n, float v,
                    TWallAxis& faceB, bool atEnd, bool secondOrder) {
  const float along = AxisWorldToLocal(faceA, n).y;
  if (v > 0) {
    faceA.back = along;
  } else {
    faceA.front = along;
  }
  faceB = AxesSameSense(faceA, faceB) ? faceA : ReverseAxis(faceA);
  FitJunctionToFaceBySide(faceA, ownA, atEnd, secondOrder);
  FitJunctionToFace(faceB, ownB);
}

bool ThreeWallFaces(const TWallAxis& a, const TWallAxis& b, const TWallAxis& c, std::int16_t kindOfJ,
                    const TWallAxis& faceOfJ, const TVec3& p, TThreeWallFaces& out) {
  ClearAxisError();
  bool secondOrder = false;
  ThreeWallOrder(a, b, c, secondOrder);
  const float v = kindOfJ == kTeeSide ? NormalisedAt(c, p) * -AxisCrossingSine(a, c, p)
                                      : NormalisedAt(b, p) * AxisCrossingSine(a, b, p);
  const TVec3 n = NearerFaceEnd(a, faceOfJ);
  // A's side towards B meets B, its other side meets C.
  const float towardsB = v > 0 ? 1.0f : -1.0f;
  const TVec3 x3 = IntersectAxes(SideLine(a, towardsB), b, AxisCrossingSine(a, b, p));
  const TVec3 x4 = IntersectAxes(SideLine(a, -towardsB), c, AxisCrossingSine(a, c, p));
  const bool atEnd = NormalisedAt(a, p) > 0;

  TJunctionFaces ab{}, ac{};
  if (!TeeFaces(a, b, x3, ab)) return false;
  ClipSharedFace(ab.ownA, ab.ownB, ab.faceA, n, v, ab.faceB, atEnd, secondOrder);
  if (!TeeFaces(a, c, x4, ac)) return false;
  ClipSharedFace(ac.ownA, ac.ownB, ac.faceA, n, -v, ac.faceB, atEnd, secondOrder);
  out.kindA = secondOrder ? kThreeWallSecond : kThreeWallFirst;
  out.ownAB = ab.ownA;
  out.faceAB = ab.faceA;
  out.ownB = ab.ownB;
  out.faceB = ab.faceB;
  out.ownAC = ac.ownA;
  out.faceAC = ac.faceA;
  out.ownC = ac.ownB;
  out.faceC = ac.faceB;
  return true;
}

bool ClosingFaces(const TWallAxis& wall, TWallAxis& closedWall, TWallAxis& ownEnd, TWallAxis& ownStart,
                  TWallAxis& face) {
  if (wall.curved == 0) return false;
  const double turn = double{TwoPi} * std::fabs(double{wall.dis});
  if (!(std::fabs(double{wall.front} - wall.back - turn) <= wall.width)) return false;
  TWallAxis closed = wall;
  closed.front = Single(wall.back + turn);
  TWallAxis cut = InitAxis();
  MakeLineAxis(cut, AxisLocalToWorld(closed, AxisNormalisedToLocal(closed, -1, 1, 0)),
               AxisLocalToWorld(closed, AxisNormalisedToLocal(closed, 1, 1, 1)));
  TWallAxis atEnd = closed, atStart = closed;
  SetFlags(atEnd, kAtEnd);
  FitJunctionToFace(cut, atEnd);
  SetFlags(atStart, 0);
  FitJunctionToFace(cut, atStart);
  closedWall = closed;
  ownEnd = atEnd;
  ownStart = atStart;
  face = cut;
  return true;
}

}  // namespace kv
