/*
 * Turns lines, arcs, ellipses, cylinders, carcasses and curves into polygon records and hands each
 * to the caller's face callback. A generator reduces its entity to points in a simple frame of its
 * own, joins that frame's matrix with the caller's, and lets the shared helpers build and emit
 * edge lines, quads and caps. Round shapes share one stepping routine, so sides, caps and outlines
 * meet at the same points. Generators built here announce their entity to the face sink for as
 * long as they run; the curve adapters leave that to the tessellation they call. The registration
 * at the end ties each generator to its entity type.
 */
#include "render/faces/face_generators.h"

#include <algorithm>
#include <cmath>

#include "database/access/display_context.h"
#include "database/ports/render.h"
#include "database/regions/curve_faces.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

constexpr double kGenTwoPi = 6.283185307179586;
// Serves two tests: heights closer than this count as flat, and a sweep this close to a full turn
// counts as closed.
constexpr double kGenHeightSlack = 0.000001;
constexpr double kGenAngleSlack = 0.00001;

// Announces the entity to the face sink for the scope, when the context collects faces.
class TGenFaceBracket {
 public:
  // The decision is taken once and kept in announced_, so the finish in the destructor matches the
  // begin here even if the context's faceStore changes in between. The destructor also covers the
  // early returns of the generators.
  TGenFaceBracket(const TDisplayContext& ctx, const TEntityRecord& entity) : announced_(ctx.faceStore != 0) {
    if (announced_) FaceSinkPort().BeginFaceEntity(entity, false);
  }
  ~TGenFaceBracket() {
    if (announced_) FaceSinkPort().FinishFaceEntity();
  }
  // A copy would finish the same entity a second time.
  TGenFaceBracket(const TGenFaceBracket&) = delete;
  TGenFaceBracket& operator=(const TGenFaceBracket&) = delete;

 private:
  bool announced_;
};

// Starts from a copy of the source so that the polygon keeps its other properties, then clears
// what describes a polygon's shape. Points, edge flags and holes start empty, so callers set only
// what they need; a flag left alone is false.
TEntityRecord GenPolygonOf(const TEntityRecord& source) {
  TEntityRecord p = source;
  p.type = TEntityType::polygon;
  p.npnts = 0;
  std::fill(std::begin(p.poly), std::end(p.poly), TVec3{0, 0, 0});
  std::fill(std::begin(p.isln), std::end(p.isln), false);
  p.firstHole = p.lastHole = NilAddress();
  p.user0 = p.user1 = 0;
  return p;
}

// Hands one finished polygon to the callback, with an empty record in place of the second entity
// and zeros for the two numbers.
void GenEmit(TDisplayContext& ctx, const TEntityRecord& polygon, const TMat4& matrix, bool withNormals,
          TFaceCallback face) {
  static const TEntityRecord kNoNormals{};
  face(ctx, polygon, kNoNormals, 0, 0, withNormals, matrix);
}

// Emits points as a bare line, marked by user0 = 0 where the filled faces have 1. The count is not
// checked against the room in poly: callers pass two points or the result of ArcFacePoints, which
// is capped at kMaxPolygonVertices.
void GenEdgeLine(TDisplayContext& ctx, const TEntityRecord& source, const TVec3* points, int count, bool open,
              const TMat4& matrix, bool withNormals, TFaceCallback face) {
  if (count < 2) return;
  TEntityRecord p = GenPolygonOf(source);
  p.user0 = 0;
  p.user1 = open ? 1 : 0;
  for (int i = 0; i < count; ++i) {
    p.poly[i] = points[i];
    p.isln[i] = true;
  }
  // An open line counts its segments, a closed one its points. Two points of an open line give
  // npnts = 1, though both are stored in poly.
  p.npnts = static_cast<std::int16_t>(open ? count - 1 : count);
  GenEmit(ctx, p, matrix, withNormals, face);
}

// The corners must follow one another around the quad; flags[i] is stored beside corner i.
void GenQuad(TDisplayContext& ctx, const TEntityRecord& source, const TVec3 (&v)[4], const bool (&flags)[4],
          const TMat4& matrix, bool withNormals, TFaceCallback face) {
  TEntityRecord p = GenPolygonOf(source);
  p.user0 = 1;
  p.npnts = 4;
  for (int i = 0; i < 4; ++i) {
    p.poly[i] = v[i];
    p.isln[i] = flags[i];
  }
  GenEmit(ctx, p, matrix, withNormals, face);
}

// A cylinder in its own frame `local` (the arc in z = 0, its axis +z).
void GenCylinderOf(TDisplayContext& ctx, const TEntityRecord& source, const TMat4& local, float radius, double start,
                double end, float height, int count, bool caps, const TMat4& matrix, bool withNormals,
                TFaceCallback face) {
  TMat4 combined;
  // From here on points are given in the cylinder's own frame; the combined matrix carries them
  // through `local` and then the caller's matrix.
  MulMatrix(local, matrix, combined);
  const std::vector<TVec3> bottom = ArcFacePoints(radius, start, end, count, 0);
  const std::vector<TVec3> top = ArcFacePoints(radius, start, end, count, height);
  // The side from v[1] to v[2] is the upright that the next quad has again as v[3] to v[0]; only
  // the flag beside v[1] is false.
  static const bool kSideFlags[4] = {true, false, true, true};
  // Written as i + 1 < size because ArcFacePoints may return nothing, and size - 1 would then wrap
  // around to a huge number.
  for (std::size_t i = 0; i + 1 < bottom.size(); ++i) {
    const TVec3 v[4] = {bottom[i], bottom[i + 1], top[i + 1], top[i]};
    GenQuad(ctx, source, v, kSideFlags, combined, withNormals, face);
  }
  if (!caps || bottom.size() < 3) return;
  const bool full = std::fabs(end - start - kGenTwoPi) <= kGenHeightSlack;
  // On a full turn the last point repeats the first and is left out of the caps. With count 4
  // there are five points, and each cap gets four.
  const std::size_t n = full ? bottom.size() - 1 : bottom.size();
  for (const std::vector<TVec3>* ring : {&bottom, &top}) {
    TEntityRecord p = GenPolygonOf(source);
    p.user0 = 1;
    p.npnts = static_cast<std::int16_t>(n);
    for (std::size_t i = 0; i < n; ++i) p.poly[i] = (*ring)[i];
    GenEmit(ctx, p, combined, withNormals, face);
  }
  // A partial cylinder's caps are closed by the chord between the arc's ends, so one more quad
  // stands on that chord to close the body.
  if (!full) {
    static const bool kAll[4] = {true, true, true, true};
    const TVec3 v[4] = {bottom.front(), bottom.back(), top.back(), top.front()};
    GenQuad(ctx, source, v, kAll, combined, withNormals, face);
  }
}

void GenArcOf(TDisplayContext& ctx, const TEntityRecord& source, const TMat4& local, float radius, double start,
           double end, int count, const TMat4& matrix, bool withNormals, TFaceCallback face) {
  TMat4 combined;
  MulMatrix(local, matrix, combined);
  std::vector<TVec3> points = ArcFacePoints(radius, start, end, count, 0);
  // A full turn drops its repeated last point and goes out as a closed line; anything less keeps
  // both ends and goes out open.
  const bool full = std::fabs(end - start - kGenTwoPi) <= kGenHeightSlack;
  if (full && points.size() > 2) points.pop_back();
  GenEdgeLine(ctx, source, points.data(), static_cast<int>(points.size()), !full, combined, withNormals, face);
}

// Gives an end angle above the start, as the stepping needs. An arc from 4.71 to 1.57 ends at
// 7.85; equal angles become a full turn.
double GenCircleEnd(const TEntityRecord& entity, double start) {
  if (entity.type == TEntityType::circle) return start + kGenTwoPi;
  double end = entity.Endang;
  while (end <= start) end += kGenTwoPi;
  return end;
}

using TGenCurveTessellation = void (*)(TDisplayContext&, const TEntityRecord&, const TMat4&, const TCurveFaceOutput&);

// The curve faces announce their entities themselves; each face is handed on as the vectoriser's
// callback wants it.
template <TGenCurveTessellation Tessellate>
void GenCurveFacesAdapter(TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix, bool withNormals,
                       TFaceCallback face) {
  // The tessellation is a template argument, so each instance is a plain function with the
  // signature of the other generators and can be registered like them. No bracket is opened here,
  // or the entity would be announced twice.
  Tessellate(ctx, entity, matrix,
             [&](TDisplayContext& context, const TEntityRecord& polygon, const TEntityRecord& aux, const TMat4& m) {
               face(context, polygon, aux, 0, 0, withNormals, m);
               return true;
             });
}

}  // namespace

// The result is the number of steps in a full turn, not in the arc at hand. The context's
// curveSegs wins over the entity's own count when fixedSegments is set; a count below 1 is left to
// ClampSegmentCount.
int FaceStepCount(const TDisplayContext& ctx, std::int16_t own) {
  const std::int16_t count = ctx.fixedSegments ? ctx.curveSegs : own;
  return count < 1 ? ClampSegmentCount(count) : count;
}

// Walks from start to end in steps of a full turn divided by count, then adds the exact end, so
// the last step may be shorter. With count 8, start 0 and end 2.0 the points lie at 0, 0.785,
// 1.571 and 2.0. The caller must pass an end above the start.
std::vector<TVec3> ArcFacePoints(float radius, double start, double end, int count, float z) {
  std::vector<TVec3> points;
  if (count < 1) count = ClampSegmentCount(static_cast<std::int16_t>(count));
  // Values that are not finite give an empty list, which the callers' size checks turn into no
  // face at all.
  if (count < 1 || !std::isfinite(start) || !std::isfinite(end) || !std::isfinite(radius)) return points;
  const double step = kGenTwoPi / count;
  // One sine and cosine serve every step: each point is the previous one turned by them. The
  // running point stays in double so that rounding hardly builds up.
  const double c = std::cos(step), s = std::sin(step);
  double x = radius * std::cos(start), y = radius * std::sin(start);
  double angle = start;
  points.push_back(TVec3{static_cast<float>(x), static_cast<float>(y), z});
  // Stops one step short of the end, since the end point is added separately. The slack keeps a
  // rounding error in the summed angle from adding a point almost on top of the end.
  while (angle < end - step - kGenAngleSlack && points.size() < static_cast<std::size_t>(kMaxPolygonVertices)) {
    // The new x waits in nx because the next line still needs the old one.
    const double nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    angle += step;
    points.push_back(TVec3{static_cast<float>(x), static_cast<float>(y), z});
  }
  // The end is computed from its own angle rather than by turning, so it carries no summed error.
  // It is left out when the list is already at the polygon's limit.
  if (points.size() < static_cast<std::size_t>(kMaxPolygonVertices))
    points.push_back(TVec3{static_cast<float>(radius * std::cos(end)), static_cast<float>(radius * std::sin(end)), z});
  return points;
}

void LineFaces(TDisplayContext& ctx, const TEntityRecord& line, const TMat4& matrix, bool withNormals,
               TFaceCallback face) {
  TGenFaceBracket bracket(ctx, line);
  const TVec3& a = line.pt1;
  const TVec3& b = line.pt2;
  // Differing heights mean an upright wall, not a slope: pt1.z and pt2.z are its lower and upper
  // edge. From (0,0,0) to (4,0,3) the corners are (0,0,0), (4,0,0), (4,0,3) and (0,0,3).
  if (std::fabs(double{a.z} - b.z) > kGenHeightSlack) {
    static const bool kAll[4] = {true, true, true, true};
    const TVec3 v[4] = {{a.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {a.x, a.y, b.z}};
    GenQuad(ctx, line, v, kAll, matrix, withNormals, face);
    return;
  }
  const TVec3 points[2] = {a, b};
  GenEdgeLine(ctx, line, points, 2, true, matrix, withNormals, face);
}

// Unlike LineFaces, keeps each end's own z, so a line between two heights stays a single sloping
// edge.
void Line3DFaces(TDisplayContext& ctx, const TEntityRecord& line, const TMat4& matrix, bool withNormals,
                 TFaceCallback face) {
  TGenFaceBracket bracket(ctx, line);
  const TVec3 points[2] = {line.pt1, line.pt2};
  GenEdgeLine(ctx, line, points, 2, true, matrix, withNormals, face);
}

// Emits nothing and does not announce the entity either; it gives this type a generator that has
// no faces.
void AuxiliaryLineFaces(TDisplayContext&, const TEntityRecord&, const TMat4&, bool, TFaceCallback) {}

void CircleArcFaces(TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix, bool withNormals,
                    TFaceCallback face) {
  TGenFaceBracket bracket(ctx, entity);
  const double start = entity.type == TEntityType::circle ? 0.0 : double{entity.Startang};
  const double end = GenCircleEnd(entity, start);
  const TMat4 local = MakeTranslation(entity.Center.x, entity.Center.y, entity.base);
  // Passes 0 as the entity's own count, so without fixedSegments the number of steps is whatever
  // ClampSegmentCount makes of 0.
  const int count = FaceStepCount(ctx, 0);
  // With a height the circle or arc becomes an open tube without caps; flat, it is only an outline
  // at base.
  if (std::fabs(double{entity.hite} - entity.base) > kGenHeightSlack) {
    GenCylinderOf(ctx, entity, local, entity.Radius, start, end, entity.hite - entity.base, count, false, matrix,
               withNormals, face);
  } else {
    GenArcOf(ctx, entity, local, entity.Radius, start, end, count, matrix, withNormals, face);
  }
}

void EllipseFaces(TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix, bool withNormals,
                  TFaceCallback face) {
  TGenFaceBracket bracket(ctx, entity);
  const float major = entity.rads.x;
  // The major radius divides below. The negated test also turns away NaN, and the bracket still
  // finishes the entity on this return.
  if (!(major > 0)) return;
  // The ellipse is a circle of the major radius squeezed in y, then turned, then moved. With rads
  // 4 and 2 the scale is 0.5, so (0,4) lands on (0,2). Turning before squeezing would distort it.
  // The start and end angles therefore apply to the circle before it is squeezed.
  TMat4 local = MakeScale(1, entity.rads.y / major, 1);
  RotateMatrix(local, 2, entity.ang3);
  TranslateMatrix(local, entity.cent.x, entity.cent.y, entity.base);
  const double start = entity.ang1;
  double end = entity.ang2;
  while (end <= start) end += kGenTwoPi;
  const int count = FaceStepCount(ctx, 0);
  if (std::fabs(double{entity.hite} - entity.base) > kGenHeightSlack) {
    GenCylinderOf(ctx, entity, local, major, start, end, entity.hite - entity.base, count, false, matrix, withNormals,
               face);
  } else {
    GenArcOf(ctx, entity, local, major, start, end, count, matrix, withNormals, face);
  }
}

void Arc3DFaces(TDisplayContext& ctx, const TEntityRecord& arc, const TMat4& matrix, bool withNormals,
                TFaceCallback face) {
  TGenFaceBracket bracket(ctx, arc);
  double end = arc.eang;
  while (end <= arc.bang) end += kGenTwoPi;
  const int count = FaceStepCount(ctx, arc.division);
  // An arc that is not closed is only a line, open or, on a full turn, joined up by GenArcOf.
  if (!arc.clos) {
    GenArcOf(ctx, arc, arc.modmat, arc.rad, arc.bang, end, count, matrix, withNormals, face);
    return;
  }
  // Filled: one face of the arc's points.
  TMat4 combined;
  MulMatrix(arc.modmat, matrix, combined);
  std::vector<TVec3> points = ArcFacePoints(arc.rad, arc.bang, end, count, 0);
  const bool full = std::fabs(end - arc.bang - kGenTwoPi) <= kGenHeightSlack;
  // Drops the repeated end of a full turn but never goes below the three points a face needs. A
  // partial arc keeps both ends and is closed by its chord.
  if (full && points.size() > 3) points.pop_back();
  if (points.size() < 3) return;
  TEntityRecord p = GenPolygonOf(arc);
  p.user0 = 1;
  p.npnts = static_cast<std::int16_t>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    p.poly[i] = points[i];
    p.isln[i] = true;
  }
  GenEmit(ctx, p, combined, withNormals, face);
}

namespace {

// Turns in plan only: z comes back as 0, and the caller puts in the height.
TVec3 CarcassTurned(const TVec3& v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return TVec3{static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c), 0};
}

// The turn of `from`-`to` about z by the angle, toward the side of `side`, halved when asked.
TVec3 CarcassTurnToward(const TVec3& from, const TVec3& to, const TVec3& side, double angle, double part) {
  const TVec3 v{to.x - from.x, to.y - from.y, 0};
  // The sign tells on which side of from-to the point `side` lies, and so which way to turn. From
  // (0,0) to (4,0) with side (0,3) it is 12, so the turn is counter-clockwise; a quarter turn with
  // part 0.5 gives (0,2). A point on the line itself counts as positive.
  const double cross = double{v.x} * (double{side.y} - from.y) - double{v.y} * (double{side.x} - from.x);
  const TVec3 t = CarcassTurned(v, cross >= 0 ? angle : -angle);
  return TVec3{static_cast<float>(from.x + t.x * part), static_cast<float>(from.y + t.y * part), from.z};
}

TVec3 CarcassMid(const TVec3& p, const TVec3& q) { return TVec3{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2}; }

// p moved by `length` along the unit direction from `from` to `to`.
TVec3 CarcassAlong(const TVec3& p, const TVec3& from, const TVec3& to, double length) {
  const double dx = double{to.x} - from.x, dy = double{to.y} - from.y;
  const double d = std::sqrt(dx * dx + dy * dy);
  // Two equal points give no direction, so p stays where it is instead of being divided by zero.
  if (!(d > 0)) return p;
  return TVec3{static_cast<float>(p.x + dx / d * length), static_cast<float>(p.y + dy / d * length), p.z};
}

}  // namespace

// Lists the plan lines on which a carcass's upright faces stand; CarcassFaces gives them their
// heights. An angle or offset that is not finite means not given, and the lines that need it are
// left out. An unlisted kind gives no lines.
std::vector<TCarcassPair> CarcassFacePairs(std::int16_t kind, const TVec3& s, const TVec3& a, const TVec3& b,
                                           const TVec3& c, double width, double angle, double offset) {
  std::vector<TCarcassPair> pairs;
  const bool turned = std::isfinite(angle);
  switch (kind) {
    case 1:
      pairs = {{s, a}, {s, b}, {a, c}};
      // One line as long as s-a, swung from s toward the side where b lies.
      if (turned) pairs.push_back({s, CarcassTurnToward(s, a, b, angle, 1)});
      break;
    case 2:
      pairs = {{s, a}, {s, b}, {a, c}};
      // Two lines of half the length, swung from s and from a. Both take b as their side, so they
      // turn in opposite senses and end on the same side of s-a.
      if (turned) {
        pairs.push_back({s, CarcassTurnToward(s, a, b, angle, 0.5)});
        pairs.push_back({a, CarcassTurnToward(a, s, b, angle, 0.5)});
      }
      break;
    case 3: pairs = {{s, b}, {a, c}, {CarcassMid(s, b), CarcassMid(a, c)}, {a, c}}; break;
    case 4: {
      // The foot of b on the line through s and a.
      const double dx = double{a.x} - s.x, dy = double{a.y} - s.y;
      const double l2 = dx * dx + dy * dy;
      // The fraction of s-a at which the foot lies; when s and a coincide it is 0 and the foot is
      // s.
      const double u = l2 > 0 ? ((double{b.x} - s.x) * dx + (double{b.y} - s.y) * dy) / l2 : 0;
      const TVec3 foot{static_cast<float>(s.x + u * dx), static_cast<float>(s.y + u * dy), s.z};
      // Moves s and a by the width away from b, square to s-a. With s (0,0), a (4,0), b (1,3) and
      // width 0.5 the foot is (1,0), d is (0,-0.5) and e is (4,-0.5).
      const TVec3 d = CarcassAlong(s, b, foot, width), e = CarcassAlong(a, b, foot, width);
      pairs = {{s, d}, {a, e}, {s, a}, {d, e}};
      break;
    }
    case 5: pairs = {{s, b}, {a, c}, {s, c}}; break;
    case 6: {
      // m where s-c meets a-b; the middle of the two when they run parallel.
      const double rx = double{c.x} - s.x, ry = double{c.y} - s.y, qx = double{b.x} - a.x, qy = double{b.y} - a.y;
      const double den = rx * qy - ry * qx;
      TVec3 m = CarcassMid(CarcassMid(s, c), CarcassMid(a, b));
      if (std::fabs(den) > 1e-12) {
        // The fraction along s-c at which it meets a-b. With s (0,0), c (4,2), a (4,0) and b
        // (0,2), den is 16, t is 0.5 and m is (2,1).
        const double t = ((double{a.x} - s.x) * qy - (double{a.y} - s.y) * qx) / den;
        m = TVec3{static_cast<float>(s.x + t * rx), static_cast<float>(s.y + t * ry), s.z};
      }
      pairs = {{s, b}, {a, c}, {s, m}, {a, m}, {m, c}, {m, b}};
      break;
    }
    case 7:
      if (std::isfinite(offset)) {
        // Pushes each corner outward along its diagonal, so the four lines form a ring around the
        // carcass. For a square of side 4 with s at (0,0) and an offset of 1.414, d is (-1,-1) and
        // f is (5,5).
        const TVec3 d = CarcassAlong(s, c, s, offset), f = CarcassAlong(c, s, c, offset);
        const TVec3 e = CarcassAlong(a, b, a, offset), g = CarcassAlong(b, a, b, offset);
        pairs = {{d, e}, {e, f}, {f, g}, {g, d}};
      }
      break;
    default: break;
  }
  return pairs;
}

void CarcassFaces(TDisplayContext& ctx, const TEntityRecord& carcass, const TMat4& matrix, bool withNormals,
                  TFaceCallback face) {
  TGenFaceBracket bracket(ctx, carcass);
  // The drawing keeps no carcass angle and the context no offset length yet: the faces that need
  // them are left out.
  const double unknown = std::nan("");
  // Both heights are measured from the first front point; the z of the pairs' points is not used.
  const float low = carcass.rbFront1.z + carcass.base, high = carcass.rbFront1.z + carcass.hite;
  // A carcass without height gives no faces at all, not even an outline, and a height that is NaN
  // ends here too.
  if (!(std::fabs(double{high} - low) > kGenHeightSlack)) return;
  static const bool kAll[4] = {true, true, true, true};
  for (const TCarcassPair& pair : CarcassFacePairs(carcass.rbart, carcass.rbFront1, carcass.rbFront2, carcass.rbBack1,
                                                   carcass.rbBack2, carcass.rbDepth, unknown, unknown)) {
    const TVec3 v[4] = {{pair.p.x, pair.p.y, low}, {pair.q.x, pair.q.y, low}, {pair.q.x, pair.q.y, high},
                        {pair.p.x, pair.p.y, high}};
    // Two equal plan points would make a quad without area.
    if (v[0].x == v[1].x && v[0].y == v[1].y) continue;
    GenQuad(ctx, carcass, v, kAll, matrix, withNormals, face);
  }
}

void CylinderFaces(TDisplayContext& ctx, const TEntityRecord& cylinder, const TMat4& matrix, bool withNormals,
                   TFaceCallback face) {
  TGenFaceBracket bracket(ctx, cylinder);
  double end = cylinder.eang;
  while (end <= cylinder.bang) end += kGenTwoPi;
  // The sides stand on an arc in the frame of modmat and rise by cylLen; clos decides whether
  // caps, and the chord wall of a partial turn, are added.
  GenCylinderOf(ctx, cylinder, cylinder.modmat, cylinder.rad, cylinder.bang, end, cylinder.cylLen,
             FaceStepCount(ctx, cylinder.division), cylinder.clos, matrix, withNormals, face);
}

// Covers the plain variant only. Circle and arc share one generator, which tells them apart by the
// entity's type.
void RegisterPlanFaceGenerators() {
  RegisterFaceGenerator(TEntityType::line, TFaceVariant::plain, LineFaces);
  RegisterFaceGenerator(TEntityType::line3, TFaceVariant::plain, Line3DFaces);
  RegisterFaceGenerator(TEntityType::auxline, TFaceVariant::plain, AuxiliaryLineFaces);
  RegisterFaceGenerator(TEntityType::circle, TFaceVariant::plain, CircleArcFaces);
  RegisterFaceGenerator(TEntityType::arc, TFaceVariant::plain, CircleArcFaces);
  RegisterFaceGenerator(TEntityType::ellipse, TFaceVariant::plain, EllipseFaces);
  RegisterFaceGenerator(TEntityType::arc3d, TFaceVariant::plain, Arc3DFaces);
  RegisterFaceGenerator(TEntityType::cylin3d, TFaceVariant::plain, CylinderFaces);
  RegisterFaceGenerator(TEntityType::rohbau, TFaceVariant::plain, CarcassFaces);
  RegisterFaceGenerator(TEntityType::bezier, TFaceVariant::plain, GenCurveFacesAdapter<TessellateCurve>);
  RegisterFaceGenerator(TEntityType::bSpline, TFaceVariant::plain, GenCurveFacesAdapter<TessellateCurve>);
  RegisterFaceGenerator(TEntityType::polyline, TFaceVariant::plain, GenCurveFacesAdapter<TessellatePolyline>);
  RegisterFaceGenerator(TEntityType::revsurf, TFaceVariant::plain, GenCurveFacesAdapter<TessellateRevolution>);
}

}  // namespace kv
