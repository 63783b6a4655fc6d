/*
 * Answers geometric questions about polygon and slab records and their holes. The central path
 * fits a plane to the vertices, takes its dominant axis as the projection code, and classifies
 * points against the outline and then the holes in that projection; the line cuts and the
 * containment test are built on it. Heights and slopes need only the fitted plane, and the shell
 * test needs only the edges. Intermediate sums are formed in double, and lengths, heights and
 * angles are narrowed to float at the end.
 */
#include "database/regions/slab_planes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/measure.h"
#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "database/selection/selection_sets.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/single.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// Taken anew by each caller and not cached, because the tolerance changes with the pixel size.
float PlanesPointTolerance() { return Single(std::sqrt(double{PointToleranceSq()})); }

// Damaged records may hold any count; only the stored room is read.
int PlanesVertexCount(const TEntityRecord& record) {
  return std::clamp<int>(record.npnts, 0, kMaxPolygonVertices);
}

bool PlanesValidCode(int code) { return code >= kProjectDropX && code <= kProjectDropZ; }

double PlanesNormalLength(const TPlane& plane) {
  return std::sqrt(double{plane.a} * plane.a + double{plane.b} * plane.b + double{plane.c} * plane.c);
}

// An edge with its flag set is out of play: the entry is either unfilled or already matched.
// Entries therefore start as true and get false when a face's edge is written into them.
struct PlanesShellEdge {
  TVec3 a{}, b{};
  bool flag = true;
};

// Where the line through p and q meets the face inside or on its border.
bool PlanesHitFace(const TEntityRecord& polygon, const TVec3& p, const TVec3& q, TVec3& point) {
  point = ZeroVec;
  TPlane plane{};
  if (FitPolygonPlane(polygon, plane) != kPlaneFitPlanar) return false;
  TVec3 hit{};
  // The hit may lie beyond p or q. IntersectLineWithSlab accepts that, and
  // IntersectSegmentWithSlab tests the range itself.
  if (!IntersectSegmentPlane(p, q, plane, hit)) return false;
  if (ClassifyPointInSlab(polygon, hit, true, DominantAxis(plane)) < 0) return false;
  point = hit;
  return true;
}

}  // namespace

// Guards the reads of poly, npnts and firstHole in the face routines. IsPolygonNonPlanar does not
// ask it and leaves the type to its caller.
bool IsPlanarFaceType(const TEntityRecord& record) {
  return record.type == TEntityType::polygon || record.type == TEntityType::slab3d;
}

int FitPolygonPlane(const TEntityRecord& polygon, TPlane& plane) {
  if (!IsPlanarFaceType(polygon)) {
    plane = {0, 0, 0, 0};
    return kPlaneFitTooFewPoints;
  }
  return FitPlaneToPoints(polygon.poly, PlanesVertexCount(polygon), plane);
}

int ClassifyPointInPolygon2D(const TEntityRecord& polygon, const TVec3& p, int code) {
  if (!IsPlanarFaceType(polygon) || !PlanesValidCode(code)) return kOutlineNotFace;
  return ClassifyPointInOutline(polygon.poly, PlanesVertexCount(polygon), p, code);
}

int ClassifyPointInHoles(const TEntityRecord& polygon, const TVec3& p, int code) {
  if (!IsPlanarFaceType(polygon) || !PlanesValidCode(code)) return kOutlineNotFace;
  int result = kOutlineOutside;
  ForEachHole(RecordStoreOf(polygon), polygon.firstHole, [&](const TEntityRecord& hole) {
    const int inHole = ClassifyPointInOutline(hole.poly, PlanesVertexCount(hole), p, code);
    // Returning false ends the walk over the holes, so a border hit on an earlier hole decides
    // even if a later hole would contain p.
    if (inHole >= 0) {
      result = inHole;
      return false;
    }
    return true;
  });
  return result;
}

int ClassifyPointInSlab(const TEntityRecord& polygon, const TVec3& p, bool withHoles, int code) {
  const int outline = ClassifyPointInPolygon2D(polygon, p, code);
  // A point on the outline's border returns here before the holes are looked at, as do outside and
  // the code for a wrong type. Only a point strictly inside can still be changed by a hole.
  if (outline != kOutlineInside || !withHoles || IsNilAddress(polygon.firstHole)) return outline;
  const int inHole = ClassifyPointInHoles(polygon, p, code);
  if (inHole == kOutlineInside) return kOutlineOutside;
  if (inHole == kOutlineBorder) return kOutlineBorder;
  return kOutlineInside;
}

bool IntersectLineWithSlab(const TEntityRecord& polygon, const TVec3& p, const TVec3& q,
                           TVec3& point) {
  return PlanesHitFace(polygon, p, q, point);
}

bool IntersectSegmentWithSlab(const TEntityRecord& polygon, const TVec3& p, const TVec3& q,
                              TVec3& point) {
  if (!PlanesHitFace(polygon, p, q, point)) return false;
  // The tolerance lets a hit at p or q count despite rounding. After a miss the point is set back
  // to zero, so a failure never leaves the hit on the extended line in the result.
  if (LocateOnSegment3D(p, q, point, PlanesPointTolerance()) >= 0) return true;
  point = ZeroVec;
  return false;
}

bool PolygonHeightAt(const TEntityRecord& polygon, const TVec3& p, float& z) {
  TPlane plane{};
  const int code = FitPolygonPlane(polygon, plane);
  if (code != kPlaneFitPlanar && code != kPlaneFitNotPlanar) return false;
  // The normal need not have length 1, so c is compared with a share of that length. Written as a
  // negated comparison, the test also refuses a zero normal (0 > 0 is false) and NaN, which keeps
  // the division below away from c = 0.
  if (!(std::fabs(double{plane.c}) > SmallTolerance() * PlanesNormalLength(plane))) return false;
  // Solves a * x + b * y + c * z + d = 0 for z. With a = -0.5, b = 0, c = 1, d = -1 and x = 4 this
  // gives -(-2 - 1) / 1 = 3.
  z = Single(-(double{plane.a} * p.x + double{plane.b} * p.y + plane.d) / plane.c);
  return true;
}

bool PolygonPlaneHitRange(const TEntityRecord& polygon, const TPlane& plane, TVec3& highest,
                          TVec3& lowest) {
  if (!IsPlanarFaceType(polygon)) return false;
  const int count = PlanesVertexCount(polygon);
  const float tau = PlanesPointTolerance();
  double top = -GetHugeValue(), bottom = GetHugeValue();
  bool foundTop = false, foundBottom = false;
  for (int i = 0; i < count; ++i) {
    const TVec3& a = polygon.poly[i];
    const TVec3& b = polygon.poly[(i + 1) % count];
    TVec3 hit{};
    if (!IntersectSegmentPlane(a, b, plane, hit)) continue;
    if (LocateOnSegment3D(a, b, hit, tau) < 0) continue;
    // Two separate tests and no else: the first hit is both the highest and the lowest so far. A
    // face that touches the plane at one point therefore gives that point twice. Without a hit
    // both outputs keep the caller's values.
    if (hit.z > top) {
      top = hit.z;
      highest = hit;
      foundTop = true;
    }
    if (hit.z < bottom) {
      bottom = hit.z;
      lowest = hit;
      foundBottom = true;
    }
  }
  return foundTop && foundBottom;
}

bool PolygonSlope(const TEntityRecord& polygon, float& angle) {
  angle = 0;
  if (!IsPlanarFaceType(polygon) || polygon.npnts < 3) return false;
  TPlane plane{};
  const int code = FitPolygonPlane(polygon, plane);
  if (code != kPlaneFitPlanar && code != kPlaneFitNotPlanar) return false;
  const double length = PlanesNormalLength(plane);
  // The angle between the normal and the horizontal: (0, 0, 1) gives asin 1 = pi/2, (1, 0, 1)
  // gives asin(1 / sqrt 2) = pi/4, and a normal that points down gives a negative angle. The clamp
  // keeps a quotient that rounding pushed past 1 from turning asin into NaN.
  double elevation = std::asin(std::clamp(plane.c / length, -1.0, 1.0));
  if (std::fabs(elevation - double{HalfPi}) < SmallTolerance()) elevation = HalfPi;
  if (std::fabs(elevation) < SmallTolerance()) elevation = 0;
  angle = Single(elevation);
  return true;
}

TVec3 PolygonFingerprint(const TEntityRecord& polygon) {
  if (!IsPlanarFaceType(polygon)) return ZeroVec;
  return PointsFingerprint(polygon.poly, PlanesVertexCount(polygon));
}

bool SlabContainsSlab(const TEntityRecord& outer, const TEntityRecord& inner, float tolA,
                      float tolD) {
  TPlane outerPlane{}, innerPlane{};
  // Without a normal on both there is nothing to compare the directions with.
  const int outerCode = FitPolygonPlane(outer, outerPlane);
  const int innerCode = FitPolygonPlane(inner, innerPlane);
  // Relies on the order of the fit codes: those above kPlaneFitNotPlanar come without a usable
  // normal.
  if (outerCode > kPlaneFitNotPlanar || innerCode > kPlaneFitNotPlanar) return false;
  const int relation =
      DirectionRelation(PlaneUnitNormal(outerPlane), PlaneUnitNormal(innerPlane), tolA);
  if (relation == 0) return false;
  // The outer face's projection serves for the inner vertices too, so both are compared in the
  // same view. That view ignores the distance between the planes, which is why the gap is tested
  // separately below.
  const int code = DominantAxis(outerPlane);
  const int count = PlanesVertexCount(inner);
  for (int i = 0; i < count; ++i) {
    if (ClassifyPointInSlab(outer, inner.poly[i], true, code) < 0) return false;
  }
  // Opposite normals give the same plane a d of opposite sign, so the two are added. For z = 3 the
  // normals (0, 0, 1) and (0, 0, -1) have d = -3 and d = 3, and the sum is 0.
  const double gap = relation <= 0 ? std::fabs(double{outerPlane.d} + innerPlane.d)
                                   : std::fabs(double{outerPlane.d} - innerPlane.d);
  return gap <= tolD;
}

bool PolylineIsClockwise(const TEntityRecord& polyline) {
  if (polyline.type != TEntityType::polyline) return false;
  float area = 0;
  if (!PolylineArea(polyline, area, false)) return false;
  return area < 0;
}

bool PolygonNormalElevationBelow(const TEntityRecord& polygon, double x) {
  TPlane plane{};
  // Stricter than PolygonSlope: a face that is merely close to a plane gives false here.
  if (FitPolygonPlane(polygon, plane) != kPlaneFitPlanar) return false;
  return NormalElevationBelow(plane, x);
}

int CheckLineCoordinates(const TEntityRecord& record) {
  if (record.type != TEntityType::line && record.type != TEntityType::line3 &&
      record.type != TEntityType::auxline) {
    return 0;
  }
  if (!IsWithinWorldVec(record.pt1) || !IsWithinWorldVec(record.pt2)) return kLineOutsideWorld;
  return 0;
}

bool IsClosedShell(int n) {
  std::vector<PlanesShellEdge> edges(kMaxShellEdges);
  const float tau = PlanesPointTolerance();
  int count = 0;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, static_cast<std::int16_t>(n));
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  FilterAllowType(filter, static_cast<int>(TEntityType::slab3d));
  TEntityRecord face;
  // The read is the loop condition, so the walk ends at the first address that yields no record.
  // NextFilteredEntity goes on from face, so the body must leave face as it was read.
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(face, at);
       at = NextFilteredEntity(face, filter)) {
    if (!IsPlanarFaceType(face)) continue;
    const int vertices = PlanesVertexCount(face);
    for (int i = 0; i < vertices; ++i) {
      const TVec3& a = face.poly[i];
      const TVec3& b = face.poly[(i + 1) % vertices];
      // A repeated vertex gives an edge without length, which would find no partner and make a
      // closed shell look open.
      if (SamePoint3D(a, b, tau)) continue;
      // Edges past the table are only counted: such a selection is refused below.
      if (count < kMaxShellEdges) edges[count] = {a, b, false};
      ++count;
    }
  }
  if (count < 3 || count > kMaxShellEdges) return false;
  for (int i = 0; i < count; ++i) {
    if (edges[i].flag) continue;
    // In a closed shell each edge occurs twice: a cube has 6 * 4 = 24 entries in 12 pairs. No
    // partner means an open border, and two partners mean that three faces share the edge; both
    // refuse the shell. Matched entries are flagged, so each pair is counted once.
    int partners = 0;
    for (int j = 0; j < count; ++j) {
      if (j == i || edges[j].flag) continue;
      if (!SameSegment3D(edges[i].a, edges[i].b, edges[j].a, edges[j].b, tau)) continue;
      edges[j].flag = true;
      ++partners;
    }
    edges[i].flag = true;
    if (partners != 1) return false;
  }
  return true;
}

void ClearMarksInSelectionSet(int n) {
  TSelectionCursor cursor{TEntityAddress{0, 0}};
  TEntityRecord record;
  for (TEntityAddress at = FirstSelectionMember(n, cursor); !IsNilAddress(at);
       at = NextSelectionMember(cursor)) {
    // A member that cannot be read is passed over and the walk goes on, because the cursor and not
    // the record carries the position.
    if (ReadEntity(record, at)) SetEntityMark(record, false);
  }
}

bool IsPolygonNonPlanar(const TEntityRecord& polygon) {
  TEntityRecord r = polygon;
  // For a stored face the store decides, so changes that the caller has not yet written do not
  // count. A face without an address is judged as given.
  if (!IsNilAddress(polygon.addr)) ReadEntity(r, polygon.addr);
  const int n = std::clamp<int>(r.npnts, 0, kMaxPolygonVertices);
  if (n < 3) return true;
  double nx = 0, ny = 0, nz = 0;
  const TVec3& p0 = r.poly[0];
  // Sums the cross products of the fan of triangles from p0, which gives a normal twice as long as
  // the area. For the unit square the steps k = 1 and k = 2 add 1 each, so nz = 2. The edge back
  // to p0 would add nothing and is left out.
  for (int k = 0; k + 1 < n; ++k) {
    const TVec3& q = r.poly[k];
    const TVec3& s = r.poly[k + 1];
    const double ax = double(q.x) - p0.x, ay = double(q.y) - p0.y, az = double(q.z) - p0.z;
    const double bx = double(s.x) - q.x, by = double(s.y) - q.y, bz = double(s.z) - q.z;
    nx += ay * bz - az * by;
    ny += az * bx - ax * bz;
    nz += ax * by - ay * bx;
  }
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(length > 0)) return true;
  double d = 0;
  // Averages the offset over the vertices, so the plane passes through their mean. For the unit
  // square with its third corner raised by 1, the normal is (-1, -1, 2) and d is 0.5, so each
  // corner lies 0.5 / sqrt 6, about 0.2, from the plane.
  for (int i = 0; i < n; ++i) d -= nx * r.poly[i].x + ny * r.poly[i].y + nz * r.poly[i].z;
  d /= n;
  float tolSq = 0;
  GetPointToleranceSq(tolSq);
  for (int i = 0; i < n; ++i) {
    const double off = std::fabs(nx * r.poly[i].x + ny * r.poly[i].y + nz * r.poly[i].z + d) / length;
    if (off > tolSq) return true;
  }
  return false;
}

void ShowNonPlanarCount(std::int32_t& count) {
  if (count > 0) {
    TShortString text;
    AppendInteger(text, kShortStringMax, count);
    AppendMessageText(text, kShortStringMax, Msg(6398));
    ShowInfoText(text.View());
  }
  // Reset even when nothing was shown, so the caller can go on counting from 0 with the same
  // variable.
  count = 0;
}

}  // namespace kv
