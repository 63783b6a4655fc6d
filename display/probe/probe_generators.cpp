/*
 * Reports the characteristic points of entities without a curved frame of their own, and binds
 * entity types to the probe generators. RegisterProbeGenerators has to run before a walk can reach
 * these functions through ProbeEntity. Each generator pairs the callback with the mode and sends
 * its points on in entity coordinates, with the walk matrix unchanged and xformDepth untouched.
 * Vertex and control point counts come from the record and are clamped to the array's capacity
 * before they are used. Polygons and slabs report their own outline first and then their holes in
 * chain order.
 */
#include "display/probe/probe_generators.h"

#include <algorithm>
#include <cmath>

#include "database/access/extents.h"
#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "display/pipeline/vectorise.h"
#include "display/probe/probe_arcs.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr float kProbeFlatHeight = 1e-6f;  // two heights nearer than this are one
constexpr std::int16_t kContourWithTangents = 2;

// The first count points of a fixed array, the count brought into 0..capacity: a damaged record
// never reads past its array.
void ReportProbeArray(TDisplayContext& ctx, const TProbeOutput& out, const TVec3* points, int count, int capacity,
                      const TMat4& matrix) {
  // A negative count becomes 0 and reports nothing; one above the capacity reports the full array.
  const int n = std::clamp(count, 0, capacity);
  for (int i = 0; i < n; ++i) ReportProbePoint(ctx, out, points[i], matrix);
}

// Calls visit(hole) for the holes of a polygon or slab in chain order.
template <class Visit>
void ForEachProbedHole(const TEntityRecord& owner, Visit&& visit) {
  // Returning true asks the chain walk to go on, so the visitor cannot end it early.
  ForEachHole(RecordStoreOf(owner), owner.firstHole, [&](const TEntityRecord& hole) {
    visit(hole);
    return true;
  });
}

}  // namespace

// The second point takes the end's x and y at the start's height. With equal heights it is the end
// itself, so two points are enough; otherwise the two further corners complete the rectangle in
// order round its edge. A height that is not a number fails the comparison and leaves two points.
void ProbeLine(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  const TVec3& a = entity.pt1;
  const TVec3& b = entity.pt2;
  ReportProbePoint(ctx, out, a, matrix);
  ReportProbePoint(ctx, out, TVec3{b.x, b.y, a.z}, matrix);
  // A line between two heights is the upright rectangle between them.
  if (std::fabs(double{a.z} - b.z) > kProbeFlatHeight) {
    ReportProbePoint(ctx, out, b, matrix);
    ReportProbePoint(ctx, out, TVec3{a.x, a.y, b.z}, matrix);
  }
}

void ProbeLine3D(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                 const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  ReportProbePoint(ctx, out, entity.pt1, matrix);
  ReportProbePoint(ctx, out, entity.pt2, matrix);
}

void ProbePoint(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                const TMat4& matrix) {
  ReportProbePoint(ctx, TProbeOutput{probe, mode}, entity.mrkpnt, matrix);
}

void ProbeText(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix) {
  // The frame looks the font number up and keeps it in the record it is given.
  TEntityRecord text = entity;
  TVec3 corners[4];
  TextFrame(text, corners[0], corners[1], corners[2], corners[3]);
  ReportProbeArray(ctx, TProbeOutput{probe, mode}, corners, 4, 4, matrix);
}

// DimensionFrame fills the corner list, and the snap flag decides how much of it is used: four
// corners, or six points when the two midpoints are wanted as well. The same flag goes to the
// frame and to the count, so the two must be changed together.
void ProbeDimension(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                    const TMat4& matrix) {
  TCornerList points;
  const bool midpoints = ctx.snapFlag != 0;
  DimensionFrame(entity, points, midpoints, false);
  ReportProbeArray(ctx, TProbeOutput{probe, mode}, points, midpoints ? 6 : 4, kDimensionFramePoints, matrix);
}

// Serves Bezier curves and B-splines alike, since both keep their points in control and num.
void ProbeControlPoints(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                        const TMat4& matrix) {
  ReportProbeArray(ctx, TProbeOutput{probe, mode}, entity.control, entity.num, kMaxControlPoints, matrix);
}

void ProbeContour(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                  const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  ReportProbeArray(ctx, out, entity.cknot, entity.cnpnt, kMaxContourKnots, matrix);
  // The tangent points count only in this mode; in others they are left unreported.
  if (entity.cmode == kContourWithTangents) {
    ReportProbePoint(ctx, out, entity.ctang1, matrix);
    ReportProbePoint(ctx, out, entity.ctang2, matrix);
  }
}

void ProbeBezierSurface(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                        const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  // The patch has a fixed 4 by 4 grid, so no count is read from the record.
  for (const auto& row : entity.bez) ReportProbeArray(ctx, out, row, 4, 4, matrix);
}

void ProbeSkewBox(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                  const TMat4& matrix) {
  const TVec3 &p1 = entity.spnt1, &p2 = entity.spnt2, &p3 = entity.spnt3, &p4 = entity.spnt4;
  const TVec3 none{0, 0, 0};
  // a + b + c - k p1: the corners of the parallelepiped spanned from p1.
  const auto spanned = [&](const TVec3& a, const TVec3& b, const TVec3& c, double k) {
    return TVec3{Single(double{a.x} + b.x + c.x - k * p1.x), Single(double{a.y} + b.y + c.y - k * p1.y),
                 Single(double{a.z} + b.z + c.z - k * p1.z)};
  };
  // The first four corners run round the face of p1, p2 and p3; the last four run round the
  // opposite face, starting at p4.
  const TVec3 corners[8] = {p1, p2, spanned(p2, p3, none, 1), p3, p4, spanned(p4, p2, none, 1),
                            spanned(p2, p3, p4, 2), spanned(p3, p4, none, 1)};
  ReportProbeArray(ctx, TProbeOutput{probe, mode}, corners, 8, 8, matrix);
}

void ProbePolygon(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                  const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  ReportProbeArray(ctx, out, entity.poly, entity.npnts, kMaxPolygonVertices, matrix);
  ForEachProbedHole(entity, [&](const TEntityRecord& hole) {
    ReportProbeArray(ctx, out, hole.poly, hole.npnts, kMaxPolygonVertices, matrix);
  });
}

void ProbeSlab(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix) {
  const TProbeOutput out{probe, mode};
  const TVec3& first = entity.poly[0];
  // thick is a point, not a vector: it is where the first vertex lies on the other face. Its
  // difference from that vertex carries every other vertex across.
  const double dx = double{entity.thick.x} - first.x, dy = double{entity.thick.y} - first.y,
               dz = double{entity.thick.z} - first.z;
  // Reports each vertex followed at once by its partner on the other face.
  const auto bothFaces = [&](const TEntityRecord& outline) {
    const int n = std::clamp<int>(outline.npnts, 0, kMaxPolygonVertices);
    for (int i = 0; i < n; ++i) {
      const TVec3& v = outline.poly[i];
      ReportProbePoint(ctx, out, v, matrix);
      ReportProbePoint(ctx, out, TVec3{Single(v.x + dx), Single(v.y + dy), Single(v.z + dz)}, matrix);
    }
  };
  bothFaces(entity);
  // Holes use the offset of the slab's own outline; their records are read for vertices alone.
  ForEachProbedHole(entity, bothFaces);
}

void RegisterProbeGenerators() {
  struct TProbeRegistration {
    TEntityType type;
    TProbeGenerator generator;
  };
  // Circles share a generator with arcs, and Bezier curves with B-splines. A type missing from
  // this table gets no generator here, so a new entity type needs a row before it reports points.
  static constexpr TProbeRegistration kRegistrations[] = {
      {TEntityType::line, ProbeLine},
      {TEntityType::circle, ProbeCircleArc},
      {TEntityType::bezier, ProbeControlPoints},
      {TEntityType::arc, ProbeCircleArc},
      {TEntityType::pt, ProbePoint},
      {TEntityType::ellipse, ProbeEllipse},
      {TEntityType::chars, ProbeText},
      {TEntityType::line3, ProbeLine3D},
      {TEntityType::bSpline, ProbeControlPoints},
      {TEntityType::disTxt, ProbeDimension},
      {TEntityType::arc3d, ProbeArc3D},
      {TEntityType::polygon, ProbePolygon},
      {TEntityType::cylin3d, ProbeCylinder},
      {TEntityType::cone3d, ProbeCone},
      {TEntityType::contour, ProbeContour},
      {TEntityType::torus3d, ProbeTorus},
      {TEntityType::dome3d, ProbeDome},
      {TEntityType::bezsurf, ProbeBezierSurface},
      {TEntityType::skewbox, ProbeSkewBox},
      {TEntityType::slab3d, ProbeSlab},
      {TEntityType::trunc3d, ProbeTruncatedCone},
      {TEntityType::polyline, ProbePolyline},
      {TEntityType::revsurf, ProbeRevolution},
      {TEntityType::wall, ProbeWall},
      {TEntityType::wallOpen, ProbeWallOpening},
      {TEntityType::walljunc, ProbeWallJunction},
      {TEntityType::wallDim, ProbeWallDimension},
      {TEntityType::wallRoof, ProbeWallRoof},
  };
  for (const TProbeRegistration& r : kRegistrations) RegisterProbeGenerator(r.type, r.generator);
}

}  // namespace kv
