/*
 * Turns Bézier and B-spline curves, polylines and surfaces of revolution into polygon faces,
 * handed one after another to the caller's output with a second record and a matrix. A reused face
 * record takes its header from the entity once; points, counts and edge flags are rewritten as the
 * faces go out. Polylines go segment by segment or, when covered, through the solid kernel, whose
 * pieces pass through ExtrudeOutlineFaces. A revolution sweeps its profile point by point over
 * precomputed stations, and EmitSweepQuad puts normals into the second record. The segment walks
 * share the context's break state, which ends them once it is set.
 */
#include "database/regions/curve_faces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "database/access/display_context.h"
#include "database/ports/model3d.h"
#include "database/ports/render.h"
#include "database/records/child_records.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/regions/chain_flatten.h"
#include "foundation/ports/engine.h"
#include "geometry/constants.h"
#include "geometry/curves.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr double kCurveTwoPi = 6.283185307179586;
constexpr double kCurveHeightSlack = 1e-6;
// Both counts index the face's arrays: the Bézier curve fills entries 0 to 20 and the spline 0 to
// 25, so raising either needs room for one entry more than the count in poly and isln.
constexpr int kCurveBezierSteps = 20;
constexpr int kCurveSplineSamples = 25;
// Angles and bulges are Singles: an end that lies this fraction of a step past a whole step is
// taken as on it, not given a sliver step of its own.
constexpr double kCurveStepSlack = 1e-5;

// The face record of an entity: its header (colour, style, address) kept, the polygon layout
// empty.
void CurveFaceFromHeader(const TEntityRecord& entity, TEntityRecord& face) {
  // The whole record is copied, so the entity's own data comes along with the header; a polygon
  // field not reset below would go out with the faces.
  face = entity;
  face.type = TEntityType::polygon;
  face.npnts = 0;
  face.thick = TVec3{0, 0, 0};
  face.slab = false;
  face.convex = false;
  std::fill(std::begin(face.poly), std::end(face.poly), TVec3{0, 0, 0});
  std::fill(std::begin(face.isln), std::end(face.isln), false);
  face.firstHole = face.lastHole = NilAddress();
}

// The second record of an output. Sweep quads fill it with normals; the other faces hand it over
// as an empty polygon.
void CurveEmptyAux(TEntityRecord& aux) {
  aux = TEntityRecord();
  aux.type = TEntityType::polygon;
}

// Announces the entity to the face sink for the lifetime of the walk, when the context stores
// faces.
class TCurveFaceEntity {
 public:
  // The decision is kept in announced_, so begin and finish stay paired even if faceStore changes
  // during the walk, and the destructor finishes the entity on early returns too. A copy would
  // finish it twice, hence none is allowed.
  TCurveFaceEntity(const TDisplayContext& context, const TEntityRecord& entity, bool extruded)
      : announced_(context.faceStore != 0) {
    if (announced_) FaceSinkPort().BeginFaceEntity(entity, extruded);
  }
  ~TCurveFaceEntity() {
    if (announced_) FaceSinkPort().FinishFaceEntity();
  }
  TCurveFaceEntity(const TCurveFaceEntity&) = delete;
  TCurveFaceEntity& operator=(const TCurveFaceEntity&) = delete;

 private:
  bool announced_;
};

// True when the walk is to stop.
bool CurveBreakPolled(TDisplayContext& context) {
  // The port is asked only while no break is recorded. A state that is already set, even before
  // the walk began, stops it without another query.
  if (context.checkBreak && context.breakState == kBreakNone) {
    context.breakState = static_cast<std::int16_t>(BreakPort().CheckBreak());
  }
  return context.breakState != kBreakNone;
}

// The step angle in radians: 36 divisions give 0.1745, or 10 degrees. A zero or negative count is
// replaced, so it never becomes the divisor.
double CurveStepOf(int divisions) { return kCurveTwoPi / (divisions < 1 ? kLeastCurveDivision : divisions); }

// Whole steps from the start before the end is reached: at least 1, the last one ending at the
// end.
int CurveStepCount(double sweep, double step) {
  // With 10-degree steps, 95 degrees give ceil(9.5) = 10 steps, the last one 5 degrees long.
  // 90.00005 degrees give 9.000005, which the slack brings below 9, so 9 steps and not 10. A zero
  // sweep still gives 1.
  const double steps = std::ceil(sweep / step - kCurveStepSlack);
  return steps < 1 ? 1 : static_cast<int>(steps);
}

bool CurveHasHeight(const TEntityRecord& entity) {
  // A top below the base counts as height too; only a near-zero difference makes the entity flat.
  return std::fabs(double{entity.hite} - entity.base) > kCurveHeightSlack;
}

// The points of an arc segment stepped by `step` from its start, its own two end points first
// and last (x and y; z 0). False, nothing written, for a segment without an arc.
bool CurveArcPoints(const TPathCursor& cursor, double step, std::vector<TVec3>& points) {
  TArcOfBulge arc;
  if (!IsArcSegment(cursor) || !ArcFromBulge(cursor.pnt, cursor.nextPnt, cursor.bulge, arc)) return false;
  // The sweep from the bulge itself: the Single angles would put a half circle a hair off.
  const double sweep = 4 * std::atan(std::fabs(double{cursor.bulge}));
  // A bulge of 1 is a sweep of 4 * atan(1) = pi, so 36 divisions to the circle give 18 steps and
  // 19 points. The two end points are copied from the cursor, not computed, so that neighbouring
  // segments meet exactly.
  const int steps = CurveStepCount(sweep, step);
  const double signedStep = arc.ccw ? step : -step;
  points.clear();
  points.push_back(TVec3{cursor.pnt.x, cursor.pnt.y, 0});
  for (int k = 1; k < steps; ++k) {
    const double angle = arc.startAngle + k * signedStep;
    points.push_back(TVec3{Single(arc.centre.x + arc.radius * std::cos(angle)),
                           Single(arc.centre.y + arc.radius * std::sin(angle)), 0});
  }
  points.push_back(TVec3{cursor.nextPnt.x, cursor.nextPnt.y, 0});
  return true;
}

// ---- polylines ----

struct TCurvePolylineWalk {
  TDisplayContext& context;
  const TEntityRecord& entity;
  const TMat4& matrix;
  const TCurveFaceOutput& output;
  // TessellatePolyline fills face, aux and step before the first Contour call. The header in face
  // then serves all contours, while arc holds the points of the current segment.
  TEntityRecord face;
  TEntityRecord aux;
  double step = 0;
  bool height = false;
  std::vector<TVec3> arc;

  void Emit() { output(context, face, aux, matrix); }

  // The upright face over one step, from base to hite; the z of the two points is ignored. Flag i
  // belongs to the edge from point i to the next, so isln[1] is the vertical at the far end and
  // isln[3] the one at the start.
  void Quad(const TVec3& from, const TVec3& to, bool startEdge) {
    face.user0 = 1;
    face.user1 = 1;
    face.npnts = 4;
    face.poly[0] = TVec3{from.x, from.y, entity.base};
    face.poly[1] = TVec3{to.x, to.y, entity.base};
    face.poly[2] = TVec3{to.x, to.y, entity.hite};
    face.poly[3] = TVec3{from.x, from.y, entity.hite};
    face.isln[0] = face.isln[1] = face.isln[2] = true;
    face.isln[3] = startEdge;
    Emit();
  }

  // Points first .. last of the arc as one face.
  void FlatPiece(std::size_t first, std::size_t last) {
    const std::size_t count = last - first + 1;
    face.user0 = 0;
    face.user1 = 1;
    // One less than the points written: where user0 is 0, here and in TessellateCurve, npnts
    // counts the edges of an open run. A straight segment has two points and npnts 1.
    face.npnts = static_cast<std::int16_t>(count - 1);
    for (std::size_t i = 0; i < count; ++i) {
      face.poly[i] = TVec3{arc[first + i].x, arc[first + i].y, entity.base};
      face.isln[i] = true;
    }
    Emit();
  }

  void Segment(const TPathCursor& cursor) {
    if (!CurveArcPoints(cursor, step, arc)) {
      // CurveArcPoints leaves arc alone when it fails, so it may still hold the previous segment's
      // points and has to be replaced.
      arc.assign({cursor.pnt, cursor.nextPnt});
    }
    const std::size_t last = arc.size() - 1;
    if (height) {
      for (std::size_t j = 0; j < last; ++j) Quad(arc[j], arc[j + 1], j + 1 == last);
      return;
    }
    // Pieces of at most a face's points, each starting where the one before ended.
    for (std::size_t first = 0; first < last; first += kCurveFacePoints - 1) {
      // If a face held 8 points, an arc with points 0 to 18 would go out as 0-7, 7-14 and 14-18.
      FlatPiece(first, std::min<std::size_t>(first + kCurveFacePoints - 1, last));
    }
  }

  // False when a break ended the walk.
  bool Contour(TEntityAddress head, bool closed) {
    WalkPath(RecordStoreOf(entity), head, [&](const TPathCursor& cursor) {
      // The last cursor's segment leads back to the first vertex, so an open contour stops before
      // it.
      if (cursor.last && !closed) return false;
      Segment(cursor);
      return !CurveBreakPolled(context);
    });
    // The callback returns false both at an open end and on a break; the break state tells the two
    // apart.
    return context.breakState == kBreakNone;
  }
};

// Outline and holes are flattened at base height, the kernel merges them and cuts the area into
// pieces that fit a face. If the outline cannot be flattened or a kernel step fails, no face is
// output.
void CurveCoveredPolyline(TDisplayContext& context, const TEntityRecord& entity, const TMat4& matrix,
                          const TCurveFaceOutput& output) {
  std::vector<TVec3> outline;
  std::vector<std::uint8_t> outlineFlags;
  std::int32_t outlineCount = 0;
  if (!FlattenPolyline(entity, outlineCount, outline, outlineFlags, entity.base) || outlineCount <= 0) return;
  struct THole {
    std::vector<TVec3> points;
    std::vector<std::uint8_t> flags;
    std::int32_t count = 0;
  };
  std::vector<THole> holes;
  std::int64_t total = outlineCount;
  TRecordStore& store = RecordStoreOf(entity);
  TEntityAddress at = entity.firstVoid;
  // The limit ends the loop even when the chain of sub-contours runs in a circle.
  for (std::int32_t i = 0, limit = PathWalkLimit(store); i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord contour;
    if (!ReadSubContour(contour, at, store)) break;
    // Moved on before the flattening, so that a hole that cannot be flattened is skipped without
    // stalling the loop on its record.
    at = contour.next;
    THole hole;
    if (!FlattenPathChain(contour.firstVertex, hole.count, hole.points, hole.flags, entity.base)) continue;
    total += hole.count;
    holes.push_back(std::move(hole));
  }
  // The kernel counts in 16-bit words.
  if (total > UINT16_MAX || holes.size() > UINT16_MAX) return;

  TSolidKernelPort& kernel = SolidKernelPort();
  std::int32_t handle = 0;
  if (!kernel.KernInitPolygon(handle, outline.data(), outlineFlags.data(), static_cast<std::uint16_t>(outlineCount),
                              static_cast<std::uint16_t>(holes.size()), static_cast<std::uint16_t>(total))) {
    return;
  }
  // From here the polygon exists and must be freed: a failed step clears ok and runs on to
  // KernFreePolygon, which an early return would miss.
  bool ok = true;
  for (const THole& hole : holes) {
    if (!ok) break;
    ok = kernel.KernAddHoleToPolygon(handle, hole.points.data(), hole.flags.data(),
                                     static_cast<std::uint16_t>(hole.count));
  }
  if (ok) ok = kernel.KernRemoveHoles(handle);
  if (ok) {
    kernel.EnumerateSolidFaces(
        [&](std::uint16_t count, const TVec3* points, const std::uint8_t* flags) {
          if (count < 1 || count > kCurveFacePoints || points == nullptr || flags == nullptr) return;
          // The kernel keeps a source edge's own flag and gives its cuts 0.
          bool visible[kCurveFacePoints];
          for (int i = 0; i < count; ++i) visible[i] = flags[i] != 0;
          ExtrudeOutlineFaces(context, output, matrix, count, points, entity, visible);
        },
        handle, kCurveFacePoints);
  }
  kernel.KernFreePolygon(handle);
}

// ---- surfaces of revolution ----

struct TCurveSweep {
  TDisplayContext& context;
  const TCurveFaceOutput& output;
  TMat4 matrix{};
  TEntityRecord face;
  TEntityRecord aux;
  std::vector<double> cosines, sines;  // the sweep's stations, bang first, eang last
  // Both are profile points, with the radius in x and the height in y, not points in space. After
  // the walk, previous is the profile's last point.
  TVec3 first{}, previous{};
  int swept = 0;

  int Steps() const { return static_cast<int>(cosines.size()) - 1; }

  // Turns a profile point about the z axis: (10, 5) at the 90-degree station becomes (0, 10, 5).
  TVec3 Ring(const TVec3& p, int station) const {
    return TVec3{Single(p.x * cosines[station]), Single(p.x * sines[station]), p.y};
  }

  // The first point is just remembered; each later one closes a band of quads between its own ring
  // and the previous ring. Points must therefore come in profile order.
  void Sweep(const TVec3& p) {
    if (swept == 0) {
      first = p;
    } else {
      face.user0 = 1;
      face.user1 = 0;
      face.npnts = 4;
      for (int j = 0; j < Steps(); ++j) {
        face.poly[0] = Ring(p, j);
        face.poly[1] = Ring(p, j + 1);
        face.poly[2] = Ring(previous, j + 1);
        face.poly[3] = Ring(previous, j);
        face.isln[0] = face.isln[1] = true;
        // The previous ring was already drawn as the new ring of the band before, so it is flagged
        // for the first band alone. In the same way, a quad's start edge is flagged only at the
        // first station, because its neighbour drew the others.
        face.isln[2] = swept == 1;
        face.isln[3] = j == 0;
        EmitSweepQuad(context, output, face, aux, matrix);
      }
    }
    previous = p;
    ++swept;
  }

  // The circle or arc the point describes, as a fan of faces sharing its first point.
  void Cap(const TVec3& p) {
    // A fresh record, because the member aux still holds the normals of the last quad.
    TEntityRecord empty;
    CurveEmptyAux(empty);
    face.user0 = 1;
    face.user1 = 0;
    std::fill(std::begin(face.isln), std::end(face.isln), false);
    const int count = Steps() + 1;
    if (count <= kCurveFacePoints) {
      face.npnts = static_cast<std::int16_t>(count);
      for (int k = 0; k < count; ++k) face.poly[k] = Ring(p, k);
      output(context, face, empty, matrix);
      return;
    }
    // Each piece repeats the fan's first point and the last station of the piece before. If a face
    // held 8 points, stations 0 to 19 would go out as 0 with 1-7, 0 with 7-13 and 0 with 13-19. A
    // piece needs two stations besides the first, hence the start + 1 test.
    for (int start = 1; start + 1 < count; start += kCurveFacePoints - 2) {
      int n = 0;
      face.poly[n++] = Ring(p, 0);
      for (int k = start; k < count && n < kCurveFacePoints; ++k) face.poly[n++] = Ring(p, k);
      face.npnts = static_cast<std::int16_t>(n);
      output(context, face, empty, matrix);
    }
  }
};

}  // namespace

void TessellateCurve(TDisplayContext& context, const TEntityRecord& entity, const TMat4& matrix,
                     const TCurveFaceOutput& output) {
  const bool bezier = entity.type == TEntityType::bezier;
  if (!bezier && entity.type != TEntityType::bSpline) return;
  if (entity.num < 1) return;
  const int count = std::min<int>(entity.num, kMaxControlPoints);
  TEntityRecord face;
  CurveFaceFromHeader(entity, face);
  TEntityRecord aux;
  CurveEmptyAux(aux);
  TCurveFaceEntity announced(context, entity, false);
  face.user0 = 0;
  face.user1 = 1;
  if (bezier) {
    for (int i = 0; i <= kCurveBezierSteps; ++i) {
      const TVec3 p = BezierPoint(entity.control, count, static_cast<double>(i) / kCurveBezierSteps);
      face.poly[i] = TVec3{p.x, p.y, entity.base};
      face.isln[i] = true;
    }
    face.npnts = kCurveBezierSteps;
  } else {
    const int order = ClampCurveOrder(entity.ordr, count);
    // The parameter runs from 0 to top: 6 control points of order 4 give top 3 and samples 0.12
    // apart. The loop stops one sample short of top, and the curve's end is set from the last
    // control point instead.
    const double top = count - order + 1;
    for (int i = 0; i < kCurveSplineSamples; ++i) {
      const TVec3 p = BSplinePoint(entity.control, count, order, i * top / kCurveSplineSamples);
      face.poly[i] = TVec3{p.x, p.y, entity.base};
      face.isln[i] = true;
    }
    face.poly[kCurveSplineSamples] = TVec3{entity.control[count - 1].x, entity.control[count - 1].y, entity.base};
    face.isln[kCurveSplineSamples] = true;
    face.npnts = kCurveSplineSamples;
  }
  output(context, face, aux, matrix);
}

void TessellatePolyline(TDisplayContext& context, const TEntityRecord& entity, const TMat4& matrix,
                        const TCurveFaceOutput& output) {
  if (entity.type != TEntityType::polyline) return;
  const bool height = CurveHasHeight(entity);
  TCurveFaceEntity announced(context, entity, height);
  if (entity.Cover) {
    CurveCoveredPolyline(context, entity, matrix, output);
    return;
  }
  TCurvePolylineWalk walk{context, entity, matrix, output, {}, {}, 0, height, {}};
  CurveFaceFromHeader(entity, walk.face);
  CurveEmptyAux(walk.aux);
  walk.step = CurveStepOf(context.curveSegs);
  if (!walk.Contour(entity.firstVertex, entity.pclos)) return;
  TRecordStore& store = RecordStoreOf(entity);
  TEntityAddress at = entity.firstVoid;
  for (std::int32_t i = 0, limit = PathWalkLimit(store); i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord contour;
    if (!ReadSubContour(contour, at, store)) break;
    if (!walk.Contour(contour.firstVertex, contour.pclos)) return;
    at = contour.next;
  }
}

void TessellateRevolution(TDisplayContext& context, const TEntityRecord& entity, const TMat4& matrix,
                          const TCurveFaceOutput& output) {
  if (entity.type != TEntityType::revsurf) return;
  double span = double{entity.eang} - entity.bang;
  if (!std::isfinite(span)) return;
  // At most one full turn either way. The finite test has to come first, as the span is later
  // turned into an integer step count.
  span = std::clamp(span, -kCurveTwoPi, kCurveTwoPi);
  if (std::fabs(span) <= Epsilon) return;

  TCurveSweep sweep{context, output};
  MulMatrix(entity.modmat, matrix, sweep.matrix);
  CurveFaceFromHeader(entity, sweep.face);
  CurveEmptyAux(sweep.aux);
  const double a = CurveStepOf(entity.division1);
  const int steps = CurveStepCount(std::fabs(span), a);
  const double signedStep = span > 0 ? a : -a;
  // The stations are worked out once for all profile points. A quarter turn at 36 divisions has 9
  // steps and 10 stations; the last is set from the span itself, so a short final step ends
  // exactly there.
  for (int k = 0; k <= steps; ++k) {
    const double angle = k == steps ? entity.bang + span : entity.bang + k * signedStep;
    sweep.cosines.push_back(std::cos(angle));
    sweep.sines.push_back(std::sin(angle));
  }

  TCurveFaceEntity announced(context, entity, false);
  const double b = CurveStepOf(entity.division2);
  std::vector<TVec3> arc;
  bool atFirst = true;
  WalkPath(RecordStoreOf(entity), entity.firstVertex, [&](const TPathCursor& cursor) {
    if (atFirst) {
      atFirst = false;
      // The start point is swept on its own, since each segment adds just its inner arc points and
      // its end. This way a shared vertex is swept once and gives no empty band.
      if (!cursor.last) sweep.Sweep(cursor.pnt);
    }
    // Type 1 is a closed profile, which also sweeps the segment back to the first vertex.
    if (cursor.last && entity.typ != 1) return false;
    if (CurveArcPoints(cursor, b, arc)) {
      for (std::size_t i = 1; i + 1 < arc.size(); ++i) sweep.Sweep(arc[i]);
    }
    sweep.Sweep(cursor.nextPnt);
    return !CurveBreakPolled(context);
  });
  // Type 2 gets its two end caps, but not after a break or when the profile gave no band.
  if (context.breakState != kBreakNone || entity.typ != 2 || sweep.swept < 2) return;
  sweep.Cap(sweep.first);
  sweep.Cap(sweep.previous);
}

bool ExtrudeOutlineFaces(TDisplayContext& context, const TCurveFaceOutput& output, const TMat4& matrix, int count,
                         const TVec3* points, const TEntityRecord& entity, const bool* visibleEdges) {
  if (count < 3 || count > kCurveFacePoints || points == nullptr) return false;
  const bool raised = entity.type == TEntityType::polyline && CurveHasHeight(entity);
  const float rise = Single(double{entity.hite} - entity.base);
  TEntityRecord face;
  CurveFaceFromHeader(entity, face);
  TEntityRecord aux;
  CurveEmptyAux(aux);
  face.user0 = 1;
  face.user1 = 0;
  face.npnts = static_cast<std::int16_t>(count);
  for (int i = 0; i < count; ++i) {
    face.poly[i] = points[i];
    face.isln[i] = visibleEdges != nullptr && visibleEdges[i];
  }
  if (raised) {
    face.type = TEntityType::slab3d;
    face.slab = true;
    // thick is the first point moved by the rise. With base 0 and hite 3, the first slab has its
    // points at 0 and thick at 3, the second its points at 3 and thick at 6.
    face.thick = TVec3{points[0].x, points[0].y, Single(double{points[0].z} + rise)};
  }
  bool result = output(context, face, aux, matrix);
  // Without height the single face has gone out by now, so false does not mean that nothing was
  // output. With height the result is that of the last face.
  if (!raised) return false;

  for (int i = 0; i < count; ++i) face.poly[i].z = Single(double{points[i].z} + rise);
  face.thick.z = Single(double{face.thick.z} + rise);
  result = output(context, face, aux, matrix);

  face.type = TEntityType::polygon;
  face.slab = false;
  face.thick = TVec3{0, 0, 0};
  face.npnts = 4;
  std::fill(std::begin(face.isln), std::begin(face.isln) + 4, true);
  for (int i = 0; i < count; ++i) {
    // Side faces stand on visible edges only. The kernel's cuts between pieces lie inside the area
    // and get none; without flags there are no sides at all.
    if (visibleEdges == nullptr || !visibleEdges[i]) continue;
    const TVec3& from = points[i];
    const TVec3& to = points[(i + 1) % count];
    face.poly[0] = from;
    face.poly[1] = to;
    face.poly[2] = TVec3{to.x, to.y, Single(double{to.z} + rise)};
    face.poly[3] = TVec3{from.x, from.y, Single(double{from.z} + rise)};
    result = output(context, face, aux, matrix);
  }
  return result;
}

// Expects corners 0 and 1 on one ring and 3 and 2 opposite them on the other, so that 0-3 and 1-2
// run along the profile. Overwrites aux with a normal for each corner.
bool EmitSweepQuad(TDisplayContext& context, const TCurveFaceOutput& output, const TEntityRecord& quad,
                   TEntityRecord& aux, const TMat4& matrix) {
  const TVec3 v1 = quad.poly[0], v2 = quad.poly[1], v3 = quad.poly[2], v4 = quad.poly[3];
  // The height a corner carries, from the profile's direction at it; a level direction has none.
  const auto meet = [](const TVec3& v, const TVec3& toward) {
    const double dx = double{toward.x} - v.x, dy = double{toward.y} - v.y, dz = double{toward.z} - v.z;
    if (std::fabs(dz) <= Epsilon) return 0.0f;
    // Solves for the z that makes (v.x, v.y, z) perpendicular to the profile's direction. From
    // (10, 0, 0) toward (5, 0, 10) the direction is (-5, 0, 10), so z = 50 / 10 = 5, and (10, 0,
    // 5) is the normal of that cone.
    return Single(-(v.x * dx + v.y * dy) / dz);
  };
  aux.npnts = 4;
  aux.poly[0] = TVec3{v1.x, v1.y, meet(v1, v4)};
  aux.poly[1] = TVec3{v2.x, v2.y, meet(v2, v3)};
  // The profile is straight between the two rings, so the opposite corners share these normals.
  aux.poly[2] = aux.poly[1];
  aux.poly[3] = aux.poly[0];
  return output(context, quad, aux, matrix);
}

}  // namespace kv
