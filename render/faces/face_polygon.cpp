/*
 * Turns a polygon entity into a face in view coordinates. BuildFacePolygon refuses bad points,
 * projects the rest (in perspective through ClipPolygonToNearPlane), and then derives bounds, turn
 * and plane from the projected vertices. Flag i belongs to the edge from vertex i to the next one,
 * so each step that reorders vertices reorders the flags with them. After a false return the face
 * may be partly filled and must not be used.
 */
#include "render/faces/face_polygon.h"

#include <algorithm>
#include <cmath>

#include "display/pipeline/clipping.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// A squared distance: points nearer than 1e-6 to the last one are merged with it.
constexpr double kFacePointMergeSq = 1e-12;
// Limit for the z part of a unit normal, below which a face counts as edge-on.
constexpr double kFaceEdgeOnC = 0.00001;

bool FacePointFinite(const TVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Twice the signed area of the triangle p, q, r in the view plane, positive for a left turn: (0,
// 0), (10, 0), (10, 10) gives 10 * 10 - 0 * 0 = 100. Widening to double comes before the
// subtraction.
double CornerTurn(const TVec3& p, const TVec3& q, const TVec3& r) {
  return (double{q.x} - p.x) * (double{r.y} - q.y) - (double{q.y} - p.y) * (double{r.x} - q.x);
}

// The near-plane cut of a perspective: each edge through the homogeneous matrix, cut where it
// passes behind the eye, then divided by w.
bool ClipPolygonToNearPlane(const TFaceProjection& projection, const TEntityRecord& entity, TFacePolygon& face) {
  const int n = entity.npnts;
  int count = 0;
  // Returns true for a merged point too; false means that a 37th vertex was needed.
  auto append = [&](const TVec3& point, std::uint8_t flag) {
    if (count > 0) {
      const TVec3& last = face.vertices[count - 1];
      const double dx = double{point.x} - last.x, dy = double{point.y} - last.y, dz = double{point.z} - last.z;
      if (dx * dx + dy * dy + dz * dz < kFacePointMergeSq) return true;
    }
    if (count == kFaceMaxVertices) return false;
    face.vertices[count] = point;
    face.flags[count] = flag;
    ++count;
    return true;
  };
  // Each edge adds its start, and its end only when that was cut, since an uncut end is the next
  // edge's start. A triangle with one corner behind the plane thus gives four vertices: one, then
  // two, then one.
  for (int i = 0; i < n; ++i) {
    const TVec4 a = TransformVec4(entity.poly[i], 1.0f, projection.matrix);
    const TVec4 b = TransformVec4(entity.poly[(i + 1) % n], 1.0f, projection.matrix);
    TVec3 p1{a.x, a.y, a.z}, p2{b.x, b.y, b.z};
    double w1 = a.w, w2 = b.w;
    const int cut = ClipToNearPlane(p1, p2, w1, projection.nearDistance, w2);
    if (cut < 0) continue;
    if (w1 == 0 || w2 == 0) return false;
    const TVec3 s{static_cast<float>(p1.x / w1), static_cast<float>(p1.y / w1), static_cast<float>(p1.z / w1)};
    const TVec3 e{static_cast<float>(p2.x / w2), static_cast<float>(p2.y / w2), static_cast<float>(p2.z / w2)};
    if (!append(s, entity.isln[i] ? 1 : 0)) return false;
    if (cut == 2) {
      // The end was cut: the new edge along the near plane is seen.
      if (!append(e, 1)) return false;
    }
  }
  if (count < 3) return false;
  face.n = static_cast<std::int16_t>(count);
  return true;
}

}  // namespace

TPlane FacePolygonNormal(const TVec3* vertices, int n) {
  double a = 0, b = 0, c = 0;
  for (int i = 0; i < n; ++i) {
    const TVec3& u = vertices[i];
    const TVec3& v = vertices[(i + 1) % n];
    a += (double{u.y} - v.y) * (double{u.z} + v.z);
    b += (double{u.z} - v.z) * (double{u.x} + v.x);
    c += (double{u.x} - v.x) * (double{u.y} + v.y);
  }
  a /= 2;
  b /= 2;
  c /= 2;
  double d = 0;
  // The mean over the vertices, so that a polygon that is not quite flat gets a plane through its
  // middle.
  for (int i = 0; i < n; ++i) d -= a * vertices[i].x + b * vertices[i].y + c * vertices[i].z;
  if (n > 0) d /= n;
  const double length = std::sqrt(a * a + b * b + c * c);
  // A polygon without area keeps a zero normal instead of dividing by zero.
  if (length > 0) {
    a /= length;
    b /= length;
    c /= length;
    d /= length;
  }
  if (c < 0) {
    a = -a;
    b = -b;
    c = -c;
    d = -d;
  }
  return TPlane{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d)};
}

TFaceClass ClassifyPolygon(const TFacePolygon& polygon, double flatness) {
  TFaceClass result;
  const int n = polygon.n;
  if (n < 3) return result;
  // The tolerance is compared with a doubled area, not an angle, so it depends on the size of the
  // view's units. A turn that is not a number counts as flat.
  auto sign = [&](double z) { return std::fabs(z) < flatness || std::isnan(z) ? 0 : (z > 0 ? 1 : -1); };
  if (n == 3) {
    result.orientation = static_cast<std::int16_t>(
        sign(CornerTurn(polygon.vertices[0], polygon.vertices[1], polygon.vertices[2])));
    return result;
  }
  int positive = 0, negative = 0;
  for (int i = 0; i < n; ++i) {
    const int s = sign(CornerTurn(polygon.vertices[(i + n - 1) % n], polygon.vertices[i], polygon.vertices[(i + 1) % n]));
    if (s > 0) ++positive;
    if (s < 0) ++negative;
  }
  // Turns both ways mean a concave outline: the test's pentagon has four left turns and one right,
  // so convex is 0 and the orientation 1.
  result.convex = positive > 0 && negative > 0 ? 0 : 1;
  if (positive == 0 && negative == 0) result.orientation = 0;
  else result.orientation = positive >= negative ? 1 : -1;
  return result;
}

void ReverseFacePolygon(TFacePolygon& polygon) {
  const int n = polygon.n;
  // Edge i runs from vertex i to i + 1; reversed, it runs from the new vertex n-2-i to n-1-i.
  std::uint8_t flags[kFaceMaxVertices];
  for (int i = 0; i < n; ++i) flags[i] = polygon.flags[i];
  std::reverse(polygon.vertices, polygon.vertices + n);
  // The 2 * n keeps the index from going negative. With n = 4, edge 2 gets (8 - 2 - 2) % 4 = 0 and
  // edge 3 gets 3.
  for (int i = 0; i < n; ++i) polygon.flags[(2 * n - 2 - i) % n] = flags[i];
}

void RotatePolygonStart(TFacePolygon& polygon) {
  const int n = polygon.n;
  int first = 0;
  for (int i = 1; i < n; ++i) {
    const TVec3& v = polygon.vertices[i];
    const TVec3& f = polygon.vertices[first];
    if (v.y < f.y || (v.y == f.y && v.x < f.x)) first = i;
  }
  // Both arrays turn by the same amount, so the cyclic order, and with it the orientation and the
  // plane, stays valid.
  std::rotate(polygon.vertices, polygon.vertices + first, polygon.vertices + n);
  std::rotate(polygon.flags, polygon.flags + first, polygon.flags + n);
}

void PolygonBounds(TFacePolygon& polygon) {
  polygon.min = polygon.max = polygon.vertices[0];
  for (int i = 1; i < polygon.n; ++i) {
    const TVec3& v = polygon.vertices[i];
    polygon.min = TVec3{std::min(polygon.min.x, v.x), std::min(polygon.min.y, v.y), std::min(polygon.min.z, v.z)};
    polygon.max = TVec3{std::max(polygon.max.x, v.x), std::max(polygon.max.y, v.y), std::max(polygon.max.z, v.z)};
  }
}

bool BuildFacePolygon(const TFaceProjection& projection, TFacePolygon& face, const TEntityRecord& entity) {
  const int n = entity.npnts;
  if (n < 3 || n > kFaceMaxVertices) return false;
  for (int i = 0; i < n; ++i)
    if (!FacePointFinite(entity.poly[i])) return false;
  face = TFacePolygon{};
  if (projection.perspective) {
    if (!ClipPolygonToNearPlane(projection, entity, face)) return false;
  } else {
    face.n = static_cast<std::int16_t>(n);
    for (int i = 0; i < n; ++i) {
      face.vertices[i] = TransformPoint(entity.poly[i], projection.matrix);
      face.flags[i] = entity.isln[i] ? 1 : 0;
    }
  }
  // Finite input can still overflow in the projection, and bounds and turns need real numbers.
  for (int i = 0; i < face.n; ++i)
    if (!FacePointFinite(face.vertices[i])) return false;
  PolygonBounds(face);
  const TFaceClass cls = ClassifyPolygon(face, projection.flatness);
  face.convex = cls.convex;
  face.orientation = cls.orientation;
  if (face.orientation < 0) {
    ReverseFacePolygon(face);
    face.orientation = 1;
  }
  face.plane = FacePolygonNormal(face.vertices, face.n);
  if (std::fabs(face.plane.c) < kFaceEdgeOnC && !projection.perspective) face.orientation = 0;
  face.kind = kFaceKindFace;
  face.p = static_cast<std::int16_t>((face.n + 1) / 2);
  face.source = entity.addr;
  RotatePolygonStart(face);
  return true;
}

}  // namespace kv
