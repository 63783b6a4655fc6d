/*
 * Turns a multiline record into separate lines and arcs that take their layer and line type from
 * the entity passed in. The record's ready-made segments are stored first; its points, a grid of
 * vertices by elements, then give the joints, the closing lines or the end caps. Everything is
 * stored through TMLineOut, whose flag becomes the result: true once at least one entity was
 * stored.
 */
#include "dxf/import/mline_import.h"

#include <cmath>
#include <vector>

#include "database/records/entity_init.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/record_reading.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// Bits tested one by one against the style word, so they combine: 16 | 64 asks for both a straight
// and a round start cap.
constexpr int kMLineJoints = 2, kStartLineCap = 16, kStartInnerArcs = 32, kStartRoundCap = 64;
constexpr int kEndLineCap = 256, kEndInnerArcs = 512, kEndRoundCap = 1024;

// Keeps a reference to the style entity, which must outlive it. The flag only gathers successes; a
// later failure does not clear it.
struct TMLineOut {
  const TEntityRecord& style;
  bool any = false;

  TEntityRecord Fresh(TEntityType type) const {
    TEntityRecord e;
    InitEntityRecord(e, type);
    e.color = style.color;
    e.layer = style.layer;
    e.linetype = style.linetype;
    e.factor = style.factor;
    return e;
  }
  void Line(const TVec3& a, const TVec3& b, std::int16_t colour) {
    TEntityRecord e = Fresh(TEntityType::line3);
    e.color = colour;
    e.pt1 = a;
    e.pt2 = b;
    any |= StoreImportedEntity(e);
  }
  // A line drawn as two halves meeting at its middle.
  void SplitLine(const TVec3& a, const TVec3& b) {
    const TVec3 mid = MakeVec((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
    Line(a, mid, style.color);
    Line(mid, b, style.color);
  }
  // The half circle from a to b on the side away from `inward`, as two arcs. In a tilted plane
  // (class 2) the points are the plane's own and the arcs are placed by the matrix.
  void HalfCircle(const TVec3& a, const TVec3& b, const TVec3& inward, int cls, const TMat4& m) {
    const TVec3 c = MakeVec((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
    const float radius = std::hypot(a.x - c.x, a.y - c.y);
    // Written as a negation so that a NaN radius is refused along with zero, which coinciding end
    // points give.
    if (!(radius > 0) || !std::isfinite(radius)) return;
    const float pi = static_cast<float>(Pi);
    const float toA = std::atan2(a.y - c.y, a.x - c.x);
    const float body = std::atan2(inward.y - c.y, inward.x - c.x);
    // Counter-clockwise from a the cap runs through toA + pi/2, unless the body lies there.
    const bool left = std::cos(toA + pi / 2 - body) <= 0;
    // With a = (0, 1), b = (0, -1) and inward = (1, 1), toA is pi/2 and body pi/4; the cosine of
    // 3pi/4 is negative, so the arcs run from pi/2 to 3pi/2, bulging to the left. With inward =
    // (-1, 1) they start at -pi/2 and bulge to the right.
    const float s0 = left ? toA : toA - pi;
    for (int half = 0; half < 2; ++half) {
      float start = s0 + half * pi / 2, end = start + pi / 2;
      NormaliseArcAngles(start, end);
      if (cls != 2) {
        TEntityRecord e = Fresh(TEntityType::arc);
        e.Center = c;
        e.Radius = radius;
        e.Startang = start;
        e.Endang = end;
        e.base = e.hite = c.z;
        any |= StoreImportedEntity(e);
      } else {
        TEntityRecord e = Fresh(TEntityType::arc3d);
        const TVec3 placed = TransformPoint(c, m);
        // The matrix keeps its axes, but its translation becomes the cap's centre, since this arc
        // has no centre field set here.
        e.modmat = m;
        e.modmat.m[12] = placed.x;
        e.modmat.m[13] = placed.y;
        e.modmat.m[14] = placed.z;
        e.division = 36;
        e.rad = radius;
        e.bang = start;
        e.eang = end;
        e.clos = false;
        any |= StoreImportedEntity(e);
      }
    }
  }
};

}  // namespace

bool ConvertDxfMLine(const dxfin::TDxfEntityRecord& r, TEntityRecord& e, int cls, const TMat4& m) {
  const int style = DxfRecordValue<std::int16_t>(r, dxfin::at::kMLineStyle);
  const bool closed = DxfRecordValue<std::int16_t>(r, dxfin::at::kMLineClosed) == 1;
  const int n = DxfRecordValue<std::int16_t>(r, dxfin::at::kMLineElements);
  const int vertices = DxfRecordValue<std::int16_t>(r, dxfin::at::kMLineVertices);
  TMLineOut out{e};
  for (const auto& s : DxfListNodes<dxfin::TDxfSegmentNode>(r, dxfin::at::kMLineSegments, 26))
    out.Line(DxfInVec(s.start), DxfInVec(s.end), s.colour);
  std::vector<TVec3> points;
  for (const auto& p : DxfListNodes<dxfin::TDxfElementPoint>(r, dxfin::at::kMLinePoints, 14))
    points.push_back(DxfInVec(p.point));
  // The counts are checked before the casts, as a negative one would turn into a huge size. With
  // fewer points than the grid needs, indexing would run past the end, so only the segments above
  // count.
  if (n < 1 || vertices < 1 || points.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(vertices))
    return out.any;
  // Point (v, k), both from 1.
  const auto at = [&](int v, int k) { return points[static_cast<std::size_t>(v - 1) * n + (k - 1)]; };
  if (style & kMLineJoints) {
    // The end vertices of an open multiline are left to the caps: of 5 vertices, 2 to 4 get a
    // joint, while a closed one gets all 5.
    const int from = closed ? 1 : 2, to = closed ? vertices : vertices - 1;
    for (int v = from; v <= to; ++v) out.SplitLine(at(v, 1), at(v, n));
  }
  if (closed) {
    if (n >= 2)
      for (int k = 1; k <= n; ++k) out.Line(at(vertices, k), at(1, k), e.color);
    return out.any;
  }
  if (style & kStartLineCap) out.SplitLine(at(1, 1), at(1, n));
  if (style & kEndLineCap) out.SplitLine(at(vertices, 1), at(vertices, n));
  // A mirrored plane's arcs are plan arcs of the carried points; a tilted one's stay in its plane.
  if (cls == 1)
    for (TVec3& p : points) p = TransformPoint(p, m);
  // A round cap needs a neighbouring vertex to tell which side the body lies on.
  if (vertices < 2) return out.any;
  // Inner arcs pair the elements from the outside in: 6 elements give 2 with 5 and 3 with 4; of 5,
  // only 2 with 4, the middle one staying unpaired.
  const auto caps = [&](int v, int inwardV, bool round, bool inner) {
    if (round) out.HalfCircle(at(v, 1), at(v, n), at(inwardV, 1), cls, m);
    if (inner && n > 3)
      for (int h = 2; h <= n / 2; ++h) out.HalfCircle(at(v, h), at(v, n - h + 1), at(inwardV, h), cls, m);
  };
  caps(1, 2, style & kStartRoundCap, style & kStartInnerArcs);
  caps(vertices, vertices - 1, style & kEndRoundCap, style & kEndInnerArcs);
  return out.any;
}

}  // namespace kv
