#include "database/access/measure.h"

#include <algorithm>
#include <cmath>

#include "database/layers/layers.h"
#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "geometry/planes.h"
#include "geometry/single.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kCentroidStep = kTwoPi / 72;  // 5 degrees
constexpr int kRangeSteps = 200;

// An arc segment in double precision, taken straight from the bulge: a bulge near zero puts the
// centre far away, and the Single centre and angles of ArcFromBulge would then lose the few
// digits that the area and length of the arc live in.
struct TArc {
  double x1, y1, x2, y2;  // the end points
  double cx, cy, r;
  double start;  // the direction of the first end point from the centre
  double sweep;  // signed: positive counter-clockwise
};

bool ArcOf(const TPathCursor& c, TArc& arc) {
  if (!IsArcSegment(c)) return false;
  const double b = c.bulge;
  arc.x1 = c.pnt.x;
  arc.y1 = c.pnt.y;
  arc.x2 = c.nextPnt.x;
  arc.y2 = c.nextPnt.y;
  const double dx = arc.x2 - arc.x1, dy = arc.y2 - arc.y1;
  const double o = (1 - b * b) / (4 * b);
  arc.cx = arc.x1 + dx / 2 - dy * o;
  arc.cy = arc.y1 + dy / 2 + dx * o;
  arc.r = std::sqrt(dx * dx + dy * dy) * (1 + b * b) / (4 * std::fabs(b));
  arc.start = std::atan2(arc.y1 - arc.cy, arc.x1 - arc.cx);
  arc.sweep = 4 * std::atan(b);
  return true;
}

// x1 y2 - x2 y1.
double SegmentCrossTerm(double x1, double y1, double x2, double y2) { return x1 * y2 - x2 * y1; }

// The Green term of an arc, cx (y2 - y1) - cy (x2 - x1) + r^2 s, written as its chord's term plus
// twice the signed area between chord and arc, r^2 (s - sin s): the same value without the
// cancellation of the far centre's products.
double ArcSegmentAreaTerm(const TArc& a) {
  return SegmentCrossTerm(a.x1, a.y1, a.x2, a.y2) + a.r * a.r * (a.sweep - std::sin(a.sweep));
}

// The signed area between chord and arc (positive for a counter-clockwise arc) and its centroid,
// which lies on the chord's perpendicular bisector, on the arc's side.
void ArcSegmentRegion(const TArc& a, double& area, double& gx, double& gy) {
  const double s = std::fabs(a.sweep), half = s / 2;
  area = a.r * a.r * (s - std::sin(s)) / 2;
  const double dx = a.x2 - a.x1, dy = a.y2 - a.y1;
  const double chord = std::sqrt(dx * dx + dy * dy);
  double offset = 0;  // from the chord towards the arc
  if (area > 0) offset = 4 * a.r * std::pow(std::sin(half), 3) / (3 * (s - std::sin(s))) - a.r * std::cos(half);
  // A counter-clockwise arc bulges to the right of its chord, a clockwise one to the left.
  const double side = a.sweep > 0 ? 1 : -1;
  gx = (a.x1 + a.x2) / 2 + (chord > 0 ? side * offset * dy / chord : 0);
  gy = (a.y1 + a.y2) / 2 - (chord > 0 ? side * offset * dx / chord : 0);
  if (a.sweep < 0) area = -area;
}

// The first moments of a straight segment: the Green integrals of x^2 dy / 2 and -y^2 dx / 2.
void SegmentMoments(double x1, double y1, double x2, double y2, double& mx, double& my) {
  const double cross = SegmentCrossTerm(x1, y1, x2, y2);
  mx += cross * (x1 + x2) / 6;
  my += cross * (y1 + y2) / 6;
}

// The same integrals along an arc: its chord's, and the moments of the region between chord and
// arc.
void ArcSegmentMomentX(const TArc& a, double& mx) {
  double area, gx, gy;
  ArcSegmentRegion(a, area, gx, gy);
  mx += SegmentCrossTerm(a.x1, a.y1, a.x2, a.y2) * (a.x1 + a.x2) / 6 + area * gx;
}

void ArcSegmentMomentY(const TArc& a, double& my) {
  double area, gx, gy;
  ArcSegmentRegion(a, area, gx, gy);
  my += SegmentCrossTerm(a.x1, a.y1, a.x2, a.y2) * (a.y1 + a.y2) / 6 + area * gy;
}

double GreenTerm(const TPathCursor& c) {
  TArc arc;
  if (ArcOf(c, arc)) return ArcSegmentAreaTerm(arc);
  return SegmentCrossTerm(c.pnt.x, c.pnt.y, c.nextPnt.x, c.nextPnt.y);
}

double SegmentLength(const TPathCursor& c) {
  TArc arc;
  if (ArcOf(c, arc)) return arc.r * std::fabs(arc.sweep);
  const double dx = double{c.nextPnt.x} - c.pnt.x, dy = double{c.nextPnt.y} - c.pnt.y;
  return std::sqrt(dx * dx + dy * dy);
}

// The sum of the Green terms of the closed path.
double GreenSum(TRecordStore& store, TEntityAddress head) {
  double sum = 0;
  WalkPath(store, head, [&sum](const TPathCursor& c) {
    sum += GreenTerm(c);
    return true;
  });
  return sum;
}

double LengthSum(TRecordStore& store, TEntityAddress head, bool closed) {
  double sum = 0;
  WalkPath(store, head, [&](const TPathCursor& c) {
    if (!c.last || closed) sum += SegmentLength(c);
    return true;
  });
  return sum;
}

// Calls visit(head) for each sub-contour of the polyline, bounded by the store's slot count.
template <class Visit>
void ForEachVoid(const TEntityRecord& polyline, Visit&& visit) {
  const std::int32_t limit = StoreWalkLimit(RecordStoreOf(polyline));
  TEntityAddress at = polyline.firstVoid, head, tail;
  for (std::int32_t i = 0; i < limit && !SameAddress(at, polyline.addr) && NextContourPath(polyline, at, head, tail);
       ++i) {
    visit(head);
  }
}

bool IsPolygonOrSlab(const TEntityRecord& r) {
  return r.type == TEntityType::polygon || r.type == TEntityType::slab3d;
}

int VertexCount(const TEntityRecord& r) { return std::clamp<int>(r.npnts, 0, kMaxPolygonVertices); }

double Distance3D(const TVec3& p, const TVec3& q) {
  const double dx = double{q.x} - p.x, dy = double{q.y} - p.y, dz = double{q.z} - p.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Length3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

void Cross(const TVec3& p, const TVec3& q, double& x, double& y, double& z) {
  x = double{p.y} * q.z - double{p.z} * q.y;
  y = double{p.z} * q.x - double{p.x} * q.z;
  z = double{p.x} * q.y - double{p.y} * q.x;
}

double CrossLength(const TVec3& p, const TVec3& q) {
  double x, y, z;
  Cross(p, q, x, y, z);
  return Length3(x, y, z);
}

TVec3 Diff(const TVec3& p, const TVec3& q) { return {q.x - p.x, q.y - p.y, q.z - p.z}; }

}  // namespace

void PathSegmentArea(const TPathCursor& cursor, float& area) { area = Single(GreenTerm(cursor) / 2); }

void PathArea(TEntityAddress head, float& area, TRecordStore& store) { area = Single(GreenSum(store, head) / 2); }

void PathSegmentLength(const TPathCursor& cursor, float& length) { length = Single(SegmentLength(cursor)); }

void PathLength(TEntityAddress head, float& length, TRecordStore& store) {
  length = Single(LengthSum(store, head, true));
}

void PlaneVolumeOverPath(TEntityAddress head, float a, float b, float c, float& value, TRecordStore& store) {
  double green = 0, mx = 0, my = 0;
  WalkPath(store, head, [&](const TPathCursor& s) {
    TArc arc;
    if (ArcOf(s, arc)) {
      green += ArcSegmentAreaTerm(arc);
      ArcSegmentMomentX(arc, mx);
      ArcSegmentMomentY(arc, my);
    } else {
      green += SegmentCrossTerm(s.pnt.x, s.pnt.y, s.nextPnt.x, s.nextPnt.y);
      SegmentMoments(s.pnt.x, s.pnt.y, s.nextPnt.x, s.nextPnt.y, mx, my);
    }
    return true;
  });
  const double area = green / 2;
  const double sign = area > 0 ? 1 : (area < 0 ? -1 : 0);
  value = Single((a * mx + b * my + c * area) * sign);
}

void PlaneRangeOverPath(TEntityAddress head, float a, float b, float c, float& min, float& max,
                        TRecordStore& store) {
  min = 1e25f;
  max = -1e25f;
  WalkPath(store, head, [&](const TPathCursor& s) {
    TArc arc;
    if (ArcOf(s, arc)) {
      for (int i = 1; i < kRangeSteps; ++i) {
        const double angle = arc.start + arc.sweep * i / kRangeSteps;
        const double x = arc.cx + arc.r * std::cos(angle), y = arc.cy + arc.r * std::sin(angle);
        UpdateMinMax(Single(a * x + b * y + c), min, max);
      }
    } else if (s.kind == kSegmentStraight || s.kind == kSegmentArc) {
      UpdateMinMax(Single(double{a} * s.pnt.x + double{b} * s.pnt.y + c), min, max);
    }
    return true;
  });
}

void PathCentroid(TEntityAddress head, float& area, bool add, bool first, TVec3& centroid, TVec3& moments,
                  TRecordStore& store) {
  double twice = 0, xs = 0, ys = 0;
  const auto chord = [&](double x1, double y1, double x2, double y2) {
    const double cross = SegmentCrossTerm(x1, y1, x2, y2);
    twice += cross;
    xs += cross * (x1 + x2);
    ys += cross * (y1 + y2);
  };
  WalkPath(store, head, [&](const TPathCursor& s) {
    TArc arc;
    if (!ArcOf(s, arc)) {
      chord(s.pnt.x, s.pnt.y, s.nextPnt.x, s.nextPnt.y);
      return true;
    }
    const double direction = arc.sweep > 0 ? 1 : -1;
    double x = arc.x1, y = arc.y1;
    // Steps only within the sweep: a step past the end of a short arc of a large radius would
    // reach far beyond it, and the chords out and back would add a wide triangle to the area.
    for (int k = 1; k * kCentroidStep < std::fabs(arc.sweep); ++k) {
      const double angle = arc.start + direction * k * kCentroidStep;
      const double nx = arc.cx + arc.r * std::cos(angle), ny = arc.cy + arc.r * std::sin(angle);
      chord(x, y, nx, ny);
      x = nx;
      y = ny;
    }
    chord(x, y, arc.x2, arc.y2);
    return true;
  });
  const float pathArea = Single(twice / 2);
  const float mx = Single(xs / 6), my = Single(ys / 6);
  if (first) {
    moments = {mx, my, 0};
    area = pathArea;
  } else if (add) {
    moments.x += mx;
    moments.y += my;
    area += pathArea;
  } else {
    moments.x -= mx;
    moments.y -= my;
    area -= pathArea;
  }
  centroid = area != 0 ? TVec3{moments.x / area, moments.y / area, 0} : TVec3{};
}

void AccumulatePathCentroid(TEntityAddress head, float& area, TVec3& moments, TVec3& centroid, bool reset, bool add,
                            TRecordStore& store) {
  PathCentroid(head, area, add, reset, centroid, moments, store);
}

bool PolylineArea(const TEntityRecord& record, float& area, bool withVoids) {
  area = 0;
  if (record.type != TEntityType::polyline || !record.pclos) return false;
  TRecordStore& store = RecordStoreOf(record);
  const double a = GreenSum(store, record.firstVertex);
  double v = 0;
  if (withVoids) ForEachVoid(record, [&](TEntityAddress head) { v += std::fabs(GreenSum(store, head)); });
  if (v == 0) {
    area = Single(a / 2);
  } else if (a > 0) {
    area = Single((std::fabs(a) - v) / 2);
  } else {
    area = Single(-std::fabs(std::fabs(a) - v) / 2);
  }
  return true;
}

bool PolylineLength(const TEntityRecord& record, float& length, bool withVoids) {
  length = 0;
  if (record.type != TEntityType::polyline) return false;
  TRecordStore& store = RecordStoreOf(record);
  double sum = LengthSum(store, record.firstVertex, record.pclos);
  if (withVoids && record.pclos) ForEachVoid(record, [&](TEntityAddress head) { sum += LengthSum(store, head, true); });
  length = Single(sum);
  return true;
}

bool PolylineVolume(const TEntityRecord& record, float& volume, bool withVoids) {
  volume = 0;
  float area;
  if (!PolylineArea(record, area, withVoids)) return false;
  volume = Single(std::fabs((double{record.base} - record.hite) * area));
  return true;
}

float PolygonPerimeter(const TEntityRecord& record) {
  const int n = VertexCount(record);
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += Distance3D(record.poly[i], record.poly[(i + 1) % n]);
  return Single(sum);
}

bool PolygonLength(const TEntityRecord& record, float& length, bool withHoles) {
  length = 0;
  if (!IsPolygonOrSlab(record)) return false;
  double sum = PolygonPerimeter(record);
  if (withHoles) {
    ForEachHole(RecordStoreOf(record), record.firstHole, [&sum](const TEntityRecord& hole) {
      sum += PolygonPerimeter(hole);
      return true;
    });
  }
  length = Single(sum);
  return true;
}

float NewellArea(const TEntityRecord& record) {
  const int n = VertexCount(record);
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < n; ++i) {
    double cx, cy, cz;
    Cross(record.poly[i], record.poly[(i + 1) % n], cx, cy, cz);
    x += cx;
    y += cy;
    z += cz;
  }
  return Single(Length3(x, y, z) / 2);
}

bool PolygonArea(const TEntityRecord& record, float& area, bool withHoles) {
  area = 0;
  if (!IsPolygonOrSlab(record)) return false;
  double sum = NewellArea(record);
  if (withHoles) {
    ForEachHole(RecordStoreOf(record), record.firstHole, [&sum](const TEntityRecord& hole) {
      sum -= NewellArea(hole);
      return true;
    });
  }
  area = Single(std::fabs(sum));
  return true;
}

bool SlabVolume(const TEntityRecord& record, float& volume, bool withHoles) {
  volume = 0;
  float area;
  if (record.type != TEntityType::slab3d || !PolygonArea(record, area, withHoles)) return false;
  const TVec3 n = PolygonNormal(record.poly, VertexCount(record));
  const TVec3 e = Diff(record.poly[0], record.thick);
  volume = Single(std::fabs(area * (double{e.x} * n.x + double{e.y} * n.y + double{e.z} * n.z)));
  return true;
}

float FanArea(const TEntityRecord& record) {
  const int n = VertexCount(record);
  if (n < 3) return 0;
  const double tolerance = PointToleranceSq();
  const TVec3& v0 = record.poly[0];
  double x = 0, y = 0, z = 0;
  for (int i = 1; i <= n - 2; ++i) {
    const TVec3 e1 = Diff(v0, record.poly[i]), e2 = Diff(v0, record.poly[i + 1]);
    const double l1 = Vec3Length(e1), l2 = Vec3Length(e2);
    if (l1 * l1 <= tolerance || l2 * l2 <= tolerance) continue;
    double cx, cy, cz;
    Cross(e1, e2, cx, cy, cz);
    if (Length3(cx, cy, cz) <= 0.0001 * l1 * l2) continue;
    x += cx;
    y += cy;
    z += cz;
  }
  return Single(Length3(x, y, z) / 2);
}

bool SkewBoxMeasures(const TEntityRecord& record, float& surface, float& volume) {
  surface = 0;
  volume = 0;
  if (record.type != TEntityType::skewbox) return false;
  const TVec3 e1 = Diff(record.spnt1, record.spnt2), e2 = Diff(record.spnt1, record.spnt3),
              e3 = Diff(record.spnt1, record.spnt4);
  double cx, cy, cz;
  Cross(e1, e2, cx, cy, cz);
  volume = Single(std::fabs(cx * e3.x + cy * e3.y + cz * e3.z));
  surface = Single(2 * (CrossLength(e1, e2) + CrossLength(e2, e3) + CrossLength(e1, e3)));
  return true;
}

float Vec3Length(const TVec3& v) { return Single(Length3(v.x, v.y, v.z)); }

void UpdateMinMax(float value, float& min, float& max) {
  if (value < min) min = value;
  if (value > max) max = value;
}

}  // namespace kv
