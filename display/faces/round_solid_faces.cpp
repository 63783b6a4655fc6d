/*
 * Turns cones, cylinders, truncated cones and tori into flat polygons with a visibility flag per
 * edge, and hands them one by one to a callback. A generator opens a face bracket, builds a
 * TRoundOut with the combined matrix, samples the circle through MakeRoundSweep, walks
 * neighbouring stations to emit side facets, and then adds caps and the cut face of a partial
 * sweep where they apply. Front variants drop facets by their orientation on screen, while outline
 * variants also watch where that orientation changes sign and emit extra facets carrying just that
 * line. Edge flags are shared out between neighbours, so changing which facets are dropped also
 * changes who must draw the common edge. RegisterRoundSolidFaceGenerators enters the generators in
 * the table by entity type and variant.
 */
#include "display/faces/round_solid_faces.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "database/access/display_context.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/render.h"
#include "geometry/facing.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

constexpr double kRoundTwoPi = 6.283185307179586;
constexpr int kRoundCapLimit = kMaxPolygonVertices;

// Announces the entity to the face sink for the scope, when the context collects faces.
class TRoundFaceBracket {
 public:
  // The decision is stored once, so begin and finish stay paired even if ctx.faceStore changes
  // while the faces are being produced.
  TRoundFaceBracket(const TDisplayContext& ctx, const TEntityRecord& entity) : announced_(ctx.faceStore != 0) {
    if (announced_) FaceSinkPort().BeginFaceEntity(entity, false);
  }
  ~TRoundFaceBracket() {
    if (announced_) FaceSinkPort().FinishFaceEntity();
  }
  // A copy would finish the same entity a second time from its own destructor.
  TRoundFaceBracket(const TRoundFaceBracket&) = delete;
  TRoundFaceBracket& operator=(const TRoundFaceBracket&) = delete;

 private:
  bool announced_;
};

// What every face of one solid shares: the callback, the combined matrix and the mirror sense.
struct TRoundOut {
  // Context and entity are held by reference, so a TRoundOut must not outlive the generator call
  // that made it.
  TDisplayContext& ctx;
  const TEntityRecord& entity;
  TMat4 matrix;
  bool mirror;
  bool withNormals;
  TFaceCallback face;

  // The sign matters to the callers: 1 or more counts as facing the viewer, below 0 as facing
  // away, and 0 as neither. The winding of a, b, c decides the sign, so callers must keep their
  // vertex order.
  int Orientation(const TVec3& a, const TVec3& b, const TVec3& c) const {
    return TriangleFacing(a, b, c, mirror, matrix, ctx.projKind);
  }
  bool Front(const TVec3& a, const TVec3& b, const TVec3& c) const {
    return TriangleFacingFlag(Orientation(a, b, c));
  }
  // One face of n points; normals (n of them) only when asked for and given.
  void Emit(const TVec3* points, const bool* flags, int n, const TVec3* normals, std::uint8_t closed,
            std::uint8_t side) const {
    EmitWith(points, flags, n, normals, closed, side, matrix);
  }
  // Builds the face as a copy of the solid's record with the polygon fields overwritten; whatever
  // is not set here carries over from the solid. flags[i] belongs to the edge from point i to the
  // next one, and the last flag to the edge back to point 0.
  void EmitWith(const TVec3* points, const bool* flags, int n, const TVec3* normals, std::uint8_t closed,
                std::uint8_t side, const TMat4& m) const {
    // Surplus points are cut off rather than split into a second face, and an empty list produces
    // no callback at all.
    n = std::min(n, kMaxPolygonVertices);
    if (n < 1) return;
    TEntityRecord f = entity;
    f.user0 = 1;
    f.user1 = 0;
    f.npnts = static_cast<std::int16_t>(n);
    f.firstHole = f.lastHole = NilAddress();
    // The whole array is written, not just n slots, so nothing copied from the solid's record
    // remains behind the last point.
    for (int i = 0; i < kMaxPolygonVertices; ++i) {
      f.poly[i] = i < n ? points[i] : TVec3{0, 0, 0};
      f.isln[i] = i < n && flags[i];
    }
    // The callback gets this record even without normals; it then holds no points copied from
    // here, and withNormals is passed on unchanged beside it.
    TEntityRecord nr;
    nr.type = TEntityType::polygon;
    if (withNormals && normals) {
      nr.npnts = f.npnts;
      for (int i = 0; i < n; ++i) nr.poly[i] = normals[i];
    }
    face(ctx, f, nr, closed, side, withNormals, m);
  }
};

TRoundOut MakeRoundOut(TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix, bool withNormals,
                       TFaceCallback face) {
  TMat4 combined;
  MulMatrix(entity.modmat, matrix, combined);
  // The mirror sense comes from the entity's own matrix alone, not from the combined one; a
  // determinant of exactly zero gives false.
  return TRoundOut{ctx, entity, combined, Determinant4(entity.modmat) > 0, withNormals, face};
}

// A fixed count from the context overrides the solid's own division. Clamping applies just to
// counts below 1, so a stored 1 or 2 goes through as it is.
int RoundCount(const TDisplayContext& ctx, std::int16_t own) {
  const std::int16_t count = ctx.fixedSegments ? ctx.curveSegs : own;
  return count < 1 ? ClampSegmentCount(count) : count;
}

// Tells whether another full step fits before the end station is appended. The rules differ in the
// margin they leave, and so in how short the last facet may become. All but the torus compare in
// float, matching the float angle that MakeRoundSweep accumulates.
bool RoundKeepsTurning(TSweepRule rule, float a, double runningDouble, double s, double e) {
  const float fe = static_cast<float>(e), fs = static_cast<float>(s);
  switch (rule) {
    case TSweepRule::conePlain: return a < fe - fs;
    case TSweepRule::coneFront: return (fe - fs) - a > 1e-6f;
    // The margin keeps rounding from producing a sliver at the end. For a full turn in 4 steps the
    // bound is 6.2832 - 1.5865 = 4.6967, so the walk stops at 4.7124 and the end station closes
    // the fourth facet.
    case TSweepRule::cylinderFront: return a < fe - 1.01f * fs;
    case TSweepRule::cylinderOutline: return a < fe - 1.1f * fs;
    case TSweepRule::truncFront: return a + 0.002f < fe - fs;
    case TSweepRule::torus: return runningDouble < e - s;
  }
  return false;
}

// Crosses the circle's tangent at p with the direction along the mantle, which gives an outward
// normal of a slanted side. For p = (1, 0, 0) and toward = (-1, 0, 2) it is (2, 0, 1). The result
// is not scaled to unit length.
TVec3 RoundTangentCross(const TVec3& p, const TVec3& toward) {
  return CrossVec(TVec3{-p.y, p.x, 0}, toward);
}

// Turns about the local z axis through the origin, so a point of a circle centred elsewhere must
// be rotated before its centre is added.
TVec3 RoundRotated(const TVec3& p, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return TVec3{static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c), p.z};
}

TVec3 RoundLifted(const TVec3& p, float z) { return TVec3{p.x, p.y, p.z + z}; }

// The cap of the first (at most 36) stations lifted by z; an edge k -> k + 1 is marked when
// dropped[k] says so, the closing edge when closingMarked.
void RoundCap(const TRoundOut& out, const TRoundSweep& sweep, const TVec3& lift, const std::vector<bool>* dropped,
              bool allMarked, bool closingMarked, const TVec3& normal) {
  const int n = std::min<int>(static_cast<int>(sweep.points.size()), kRoundCapLimit);
  // Two stations make no area: a cap of them would be a face without one.
  if (n < 3) return;
  // Sized to the cap limit, and just the first n entries are filled; Emit reads no further than n.
  TVec3 points[kRoundCapLimit];
  bool flags[kRoundCapLimit];
  TVec3 normals[kRoundCapLimit];
  for (int k = 0; k < n; ++k) {
    points[k] = AddVec(sweep.points[k], lift);
    // dropped has one entry per side facet, one fewer than the stations, hence the bound check. A
    // rim edge whose side facet was dropped has not been drawn yet, so the cap draws it.
    flags[k] = allMarked || (dropped && k < static_cast<int>(dropped->size()) && (*dropped)[k]);
    normals[k] = normal;
  }
  // Edge n - 1 runs from the last station back to the first. After a full turn these two coincide
  // and the edge has practically no length; on a partial sweep it is the chord.
  if (closingMarked) flags[n - 1] = true;
  out.Emit(points, flags, n, normals, out.entity.clos, 0);
}

// Index (0-based) of the 1-based station trunc(n * part / 3), at least station 1.
int RoundThird(int n, int part) { return std::max(1, n * part / 3) - 1; }

}  // namespace

// Samples a circle in the plane z = 0; points and angles run in parallel, and the exact end is
// always the last entry. Bad input (a non-finite value, or a count still below 1 after clamping)
// gives an empty sweep, so callers must check before using stations. Otherwise there are at least
// two stations.
TRoundSweep MakeRoundSweep(float radius, double start, double end, int count, TSweepRule rule) {
  TRoundSweep sweep;
  if (count < 1) count = ClampSegmentCount(static_cast<std::int16_t>(count));
  if (count < 1 || !std::isfinite(start) || !std::isfinite(end) || !std::isfinite(radius)) return sweep;
  // At most one turn after the start, whatever the stored end says.
  double span = std::fmod(end - start, kRoundTwoPi);
  // fmod keeps the sign of its first argument, so an end before the start gives a negative rest
  // and is moved on by one turn. Start 6 and end 1 give -5 + 6.2832 = 1.2832, and the end becomes
  // 7.2832. Equal angles give a full turn.
  if (span <= 0) span += kRoundTwoPi;
  // Two pi stored as a float is about 1.7e-7 too large, so fmod would leave that tiny rest instead
  // of a whole turn. This line turns it back into a full circle.
  if (end - start >= kRoundTwoPi - 1e-6 && std::fabs(span - kRoundTwoPi) > 1e-6 && span < 1e-6) span = kRoundTwoPi;
  end = start + span;
  sweep.end = end;
  // The count means steps per whole turn, not per sweep: with 12, a quarter turn gets about 3
  // facets.
  sweep.step = kRoundTwoPi / count;
  sweep.partial = std::fabs(span - kRoundTwoPi) > 1e-6;
  const double c = std::cos(sweep.step), s = std::sin(sweep.step);
  double x = radius * std::cos(start), y = radius * std::sin(start);
  // The float sum decides when the float rules stop and is also what gets recorded as the station
  // angle; the torus uses the double sum for both.
  float running = static_cast<float>(start);
  double runningDouble = start;
  sweep.points.push_back(TVec3{static_cast<float>(x), static_cast<float>(y), 0});
  sweep.angles.push_back(start);
  // Bounds the walk even if rounding keeps the stop rule from firing: at most count + 1 stations
  // here, plus the end station.
  const std::size_t limit = static_cast<std::size_t>(count) + 1;
  while (sweep.points.size() < limit && RoundKeepsTurning(rule, running, runningDouble, sweep.step, end)) {
    // Rotates the previous point by one step instead of calling cos and sin again. The new x is
    // held back because y still needs the old one.
    const double nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    running += static_cast<float>(sweep.step);
    runningDouble += sweep.step;
    sweep.points.push_back(TVec3{static_cast<float>(x), static_cast<float>(y), 0});
    sweep.angles.push_back(rule == TSweepRule::torus ? runningDouble : double{running});
  }
  // The end is computed directly from its angle, so the error gathered by repeated rotation does
  // not open a gap at the seam of a full turn.
  sweep.points.push_back(
      TVec3{static_cast<float>(radius * std::cos(end)), static_cast<float>(radius * std::sin(end)), 0});
  sweep.angles.push_back(end);
  return sweep;
}

// ---- cones ----

namespace {

// The flat triangle that closes a partial cone between its first and last mantle lines. Callers
// test sweep.partial first, since on a full turn both rim points coincide.
void ConeChord(const TRoundOut& out, const TRoundSweep& sweep, const TVec3& apex, std::uint8_t closed) {
  const TVec3& first = sweep.points.front();
  const TVec3& last = sweep.points.back();
  const TVec3 v[3] = {first, last, apex};
  static const bool kAll[3] = {true, true, true};
  const TVec3 n = CrossVec(SubVec(apex, first), SubVec(last, first));
  const TVec3 normals[3] = {n, n, apex};
  out.Emit(v, kAll, 3, normals, closed, 1);
}

// f0 marks the rim edge p to q, f1 the line from q to the apex, and f2 the line from the apex back
// to p. The rim normals are computed per station, so neighbouring facets agree on them; the apex
// uses its own position, the direction from the base centre.
void ConeSide(const TRoundOut& out, const TVec3& p, const TVec3& q, const TVec3& apex, bool f0, bool f1, bool f2,
              std::uint8_t closed, std::uint8_t side) {
  const TVec3 v[3] = {p, q, apex};
  const bool flags[3] = {f0, f1, f2};
  const TVec3 normals[3] = {RoundTangentCross(p, SubVec(apex, p)), RoundTangentCross(q, SubVec(apex, q)), apex};
  out.Emit(v, flags, 3, normals, closed, side);
}

// A square of one screen pixel in half-size round the transformed apex, so that the apex shows as
// a point whatever the zoom; its vertices are already transformed.
void ConeApexMarker(const TRoundOut& out, const TVec3& apex, const TMat4& matrix) {
  const TVec4 h = TransformVec4(apex, 1.0f, out.matrix);
  double w = h.w;
  // A w near zero would blow the division up, so the point is then taken undivided.
  if (std::fabs(w) <= 0.0001) w = 1;
  const TVec3 at{static_cast<float>(h.x / w), static_cast<float>(h.y / w), static_cast<float>(h.z / w)};
  const float factor = ZoomTable().CurrentFactor();
  const float scale = MatrixScale(matrix);
  // Without a positive zoom factor and scale there is no pixel size to work with, and the marker
  // is left out.
  if (!(factor > 0) || !(scale > 0)) return;
  // One pixel expressed in the units of the transformed points: factor 4 and scale 2 give 0.125.
  const float half = 1.0f / factor / scale;
  const TVec3 v[4] = {{at.x - half, at.y - half, at.z}, {at.x + half, at.y - half, at.z},
                      {at.x + half, at.y + half, at.z}, {at.x - half, at.y + half, at.z}};
  static const bool kAll[4] = {true, true, true, true};
  // The square already lies in transformed coordinates, so the combined matrix would be applied
  // twice if it went out with it.
  TMat4 identity;
  SetIdentity(identity);
  out.EmitWith(v, kAll, 4, nullptr, 0, 0, identity);
}

}  // namespace

void ConeFaces(TDisplayContext& ctx, const TEntityRecord& cone, const TMat4& matrix, bool withNormals,
               TFaceCallback face) {
  TRoundFaceBracket bracket(ctx, cone);
  const TRoundOut out = MakeRoundOut(ctx, cone, matrix, withNormals, face);
  const TRoundSweep sweep =
      MakeRoundSweep(cone.rad, cone.bang, cone.eang, RoundCount(ctx, cone.division), TSweepRule::conePlain);
  const int last = static_cast<int>(sweep.points.size()) - 1;
  for (int k = 0; k < last; ++k) {
    // Each facet draws the line at its far station, so the line at its near station is needed just
    // for the first facet, which has no facet before it; the last facet marks its near line as
    // well.
    const bool edge = k == 0 || k == last - 1;
    ConeSide(out, sweep.points[k], sweep.points[k + 1], cone.cent, true, true, edge, cone.clos, 1);
  }
  // An open cone is the mantle alone. An empty sweep has last = -1, which also keeps ConeChord
  // from reading stations that do not exist.
  if (!cone.clos || last < 1) return;
  // No cap edge is marked, because the facets above have already marked the whole rim.
  RoundCap(out, sweep, TVec3{0, 0, 0}, nullptr, false, false, TVec3{0, 0, -1});
  if (sweep.partial) ConeChord(out, sweep, cone.cent, cone.clos);
}

void ConeFrontFaces(TDisplayContext& ctx, const TEntityRecord& cone, const TMat4& matrix, bool withNormals,
                    TFaceCallback face) {
  TRoundFaceBracket bracket(ctx, cone);
  const TRoundOut out = MakeRoundOut(ctx, cone, matrix, withNormals, face);
  const TRoundSweep sweep =
      MakeRoundSweep(cone.rad, cone.bang, cone.eang, RoundCount(ctx, cone.division), TSweepRule::coneFront);
  const int last = static_cast<int>(sweep.points.size()) - 1;
  const TVec3& apex = cone.cent;
  const auto& p = sweep.points;
  // last is -1 for an empty sweep, and casting that straight to an unsigned size would request a
  // huge vector.
  std::vector<bool> dropped(static_cast<std::size_t>(std::max(last, 0)), false);
  const float lastLoopStart = static_cast<float>(sweep.end - sweep.step);
  for (int k = 0; k < last; ++k) {
    if (!out.Front(apex, p[k + 1], p[k])) {
      dropped[k] = true;
      continue;
    }
    // x is the line at the far station. An emitted facet draws its own near line, so this one
    // leaves the far line to the next facet unless that one faces away.
    bool x = true;
    if (k < last - 1) {
      x = k + 2 <= last && !out.Front(apex, p[k + 2], p[k + 1]);
      if (static_cast<float>(sweep.angles[k] + sweep.step) >= lastLoopStart) x = false;
    }
    ConeSide(out, p[k], p[k + 1], apex, true, x, true, cone.clos, 1);
  }
  if (!cone.clos || last < 1) return;
  const int n = std::min<int>(static_cast<int>(p.size()), kRoundCapLimit);
  // The facing test takes stations spread round the circle instead of three neighbours, which lie
  // almost on one line. With 9 stations the indices are 0, 2 and 5.
  if (out.Front(p[0], p[RoundThird(n, 1)], p[RoundThird(n, 2)]))
    RoundCap(out, sweep, TVec3{0, 0, 0}, &dropped, false, true, TVec3{0, 0, -1});
  if (sweep.partial) ConeChord(out, sweep, apex, 0);
}

// Emits the mantle mostly without inner lines, and then adds the contour lines by themselves. An
// open cone keeps its facets facing away, since its inside can be seen; a closed one drops them.
void ConeOutlineFaces(TDisplayContext& ctx, const TEntityRecord& cone, const TMat4& matrix, bool withNormals,
                      TFaceCallback face) {
  TRoundFaceBracket bracket(ctx, cone);
  const TRoundOut out = MakeRoundOut(ctx, cone, matrix, withNormals, face);
  const TRoundSweep sweep =
      MakeRoundSweep(cone.rad, cone.bang, cone.eang, RoundCount(ctx, cone.division), TSweepRule::coneFront);
  const int last = static_cast<int>(sweep.points.size()) - 1;
  if (last < 1) return;
  const TVec3& apex = cone.cent;
  const auto& p = sweep.points;
  // Whether the sweep is clearly short of a turn. Just then do the first and last mantle lines
  // count as real edges; on a full cone they would draw a seam.
  const bool cut = std::fabs(sweep.end - cone.bang - kRoundTwoPi) > 0.0001;
  ConeApexMarker(out, apex, matrix);
  std::vector<bool> dropped(static_cast<std::size_t>(last), false);
  // Starts from an imagined facet one step before the first station, so that a turn lying exactly
  // at station 0 is noticed too.
  int previous = out.Orientation(apex, p[0], RoundRotated(p[0], -sweep.step));
  int s1 = -1, s2 = -1;
  for (int k = 0; k < last; ++k) {
    const int o = out.Orientation(apex, p[k + 1], p[k]);
    // s1 is the station where the mantle begins to face the viewer, s2 the one where it ceases to;
    // -1 means not found, and a later turn replaces an earlier one.
    if (previous <= 0 && o >= 1) s1 = k;
    if (previous >= 1 && o <= 0) s2 = k;
    previous = o;
    // Facets seen exactly edge-on (0) stay, so there is no gap beside the contour line.
    if (cone.clos && o < 0) {
      dropped[k] = true;
      continue;
    }
    ConeSide(out, p[k], p[k + 1], apex, true, cut && k == last - 1, cut && k == 0, cone.clos, 1);
  }
  if (cone.clos) {
    const int n = std::min<int>(static_cast<int>(p.size()), kRoundCapLimit);
    if (out.Front(p[0], p[RoundThird(n, 1)], p[RoundThird(n, 2)]))
      RoundCap(out, sweep, TVec3{0, 0, 0}, &dropped, false, true, TVec3{0, 0, -1});
    if (sweep.partial) ConeChord(out, sweep, apex, cone.clos);
  }
  // The lines from the apex to where the mantle turns away: facets that carry that line alone.
  for (int which = 0; which < 2; ++which) {
    const int station = which == 0 ? s1 : s2;
    if (station < 0) continue;
    // The carrier facet lies on the side facing the viewer: after s1 that is one step forward,
    // before s2 one step back. Its last edge, apex to station, is the one drawn.
    const TVec3 v[3] = {p[station], RoundRotated(p[station], which == 0 ? sweep.step : -sweep.step), apex};
    static const bool kApexLine[3] = {false, false, true};
    out.Emit(v, kApexLine, 3, nullptr, 0, 0);
  }
}

// ---- cylinders ----

namespace {

// The base circle lies at z = 0 and the top is the same circle lifted by len, so one sweep serves
// both ends. k must be a valid station index, as neither accessor checks it.
struct TCylinderFrame {
  TRoundSweep sweep;
  float len = 0;
  TVec3 b(int k) const { return sweep.points[k]; }
  TVec3 t(int k) const { return RoundLifted(sweep.points[k], len); }
};

// The flags stand for the bottom edge, the upright at k + 1, the top edge and the upright at k.
// Since the base lies at z = 0 round the origin, a bottom point is also its radial normal, and the
// top vertices reuse it.
void CylinderSide(const TRoundOut& out, const TCylinderFrame& f, int k, const bool (&flags)[4]) {
  const TVec3 v[4] = {f.b(k), f.b(k + 1), f.t(k + 1), f.t(k)};
  const TVec3 normals[4] = {f.b(k), f.b(k + 1), f.b(k + 1), f.b(k)};
  out.Emit(v, flags, 4, normals, out.entity.clos, 1);
}

void CylinderCutQuad(const TRoundOut& out, const TCylinderFrame& f) {
  const int last = static_cast<int>(f.sweep.points.size()) - 1;
  const TVec3 v[4] = {f.b(0), f.b(last), f.t(last), f.t(0)};
  static const bool kAll[4] = {true, true, true, true};
  const TVec3 n = TriangleNormal(f.b(0), f.t(last), f.b(last));
  const TVec3 normals[4] = {n, n, n, n};
  out.Emit(v, kAll, 4, normals, out.entity.clos, 0);
}

}  // namespace

void CylinderFrontFaces(TDisplayContext& ctx, const TEntityRecord& cylinder, const TMat4& matrix, bool withNormals,
                        TFaceCallback face) {
  TRoundFaceBracket bracket(ctx, cylinder);
  // Declared after the bracket and so destroyed before it: the depth object is gone again when the
  // entity is finished.
  TRaisedDepth depth(ctx.xformDepth);
  const TRoundOut out = MakeRoundOut(ctx, cylinder, matrix, withNormals, face);
  TCylinderFrame f{MakeRoundSweep(cylinder.rad, cylinder.bang, cylinder.eang, RoundCount(ctx, cylinder.division),
                                  TSweepRule::cylinderFront),
                   cylinder.cylLen};
  const int last = static_cast<int>(f.sweep.points.size()) - 1;
  if (last < 1) return;
  // Answers false past the last facet, so the look ahead to k + 1 needs no check of its own.
  auto facing = [&](int k) { return k + 1 <= last && out.Front(f.b(k), f.t(k + 1), f.b(k + 1)); };
  const float lastLoopStart = static_cast<float>(f.sweep.end - 1.01 * f.sweep.step);
  bool previousEmitted = false;
  for (int k = 0; k < last; ++k) {
    const bool emitted = facing(k);
    if (emitted) {
      // x is the upright at k + 1. An emitted facet marks its near upright itself, so an inner
      // facet leaves the far one to the next when both neighbours face the viewer; the last facet
      // has no successor and marks its own.
      bool x = true;
      if (k == last - 1) {
        x = true;
      } else if (k == 0) {
        x = !facing(1);
      } else if (static_cast<float>(f.sweep.angles[k] + f.sweep.step) >= lastLoopStart) {
        x = false;
      } else {
        x = !(previousEmitted && facing(k + 1));
      }
      const bool flags[4] = {true, x, true, true};
      CylinderSide(out, f, k, flags);
    }
    previousEmitted = emitted;
  }
  const int n = std::min<int>(static_cast<int>(f.sweep.points.size()), kRoundCapLimit);
  // With fewer than 3 stations the test would read a missing one, so it is skipped and RoundCap
  // then returns without a face. The top test below reverses the order because that cap looks the
  // other way. The normals carry the sign of len, so they stay outward for a negative length as
  // well.
  if (n < 3 || out.Front(f.b(0), f.b(1), f.b(2)))
    RoundCap(out, f.sweep, TVec3{0, 0, 0}, nullptr, true, true, TVec3{0, 0, -f.len});
  if (n < 3 || out.Front(f.t(2), f.t(1), f.t(0)))
    RoundCap(out, f.sweep, TVec3{0, 0, f.len}, nullptr, true, true, TVec3{0, 0, f.len});
  if (f.sweep.partial) CylinderCutQuad(out, f);
}

void CylinderOutlineFaces(TDisplayContext& ctx, const TEntityRecord& cylinder, const TMat4& matrix, bool withNormals,
                          TFaceCallback face) {
  TRoundFaceBracket bracket(ctx, cylinder);
  TRaisedDepth depth(ctx.xformDepth);
  const TRoundOut out = MakeRoundOut(ctx, cylinder, matrix, withNormals, face);
  TCylinderFrame f{MakeRoundSweep(cylinder.rad, cylinder.bang, cylinder.eang, RoundCount(ctx, cylinder.division),
                                  TSweepRule::cylinderOutline),
                   cylinder.cylLen};
  const int last = static_cast<int>(f.sweep.points.size()) - 1;
  if (last < 1) return;
  // On a closed cylinder the caps mark all their edges, so the side facets draw the rims just when
  // it is open.
  const bool rims = !cylinder.clos;
  const bool cut = std::fabs(f.sweep.end - cylinder.bang - kRoundTwoPi) > 0.001;
  const TVec3 before = RoundRotated(f.b(0), -f.sweep.step);
  int previous = out.Orientation(before, f.t(0), f.b(0));
  int s1 = 0, s2 = 0;
  for (int k = 0; k < last; ++k) {
    const int o = out.Orientation(f.b(k), f.t(k + 1), f.b(k + 1));
    if (previous <= 0 && o >= 1) s1 = k;
    if (previous >= 1 && o <= 0) s2 = k;
    previous = o;
    // As with the cone, just a closed body hides its facets facing away. The turn test above must
    // come first, or a turn at a dropped facet would be missed.
    if (cylinder.clos && o < 0) continue;
    if (k == last - 1) {
      const bool flags[4] = {rims, cut, rims, false};
      CylinderSide(out, f, k, flags);
    } else {
      const bool flags[4] = {rims, false, rims, cut && k == 0};
      CylinderSide(out, f, k, flags);
    }
  }
  if (cylinder.clos) {
    // Both caps go out without a facing test.
    RoundCap(out, f.sweep, TVec3{0, 0, 0}, nullptr, true, true, TVec3{0, 0, -f.len});
    RoundCap(out, f.sweep, TVec3{0, 0, f.len}, nullptr, true, true, TVec3{0, 0, f.len});
    if (f.sweep.partial) CylinderCutQuad(out, f);
  }
  // The lines along the mantle where it turns away, each on a facet of its own.
  static const bool kStationLine[3] = {true, false, false};
  for (int which = 0; which < 2; ++which) {
    const int station = which == 0 ? s1 : s2;
    const TVec3 b = f.b(station);
    const TVec3 other = RoundRotated(b, which == 0 ? f.sweep.step : -f.sweep.step);
    // The third corner is the middle of the neighbouring facet, which keeps the carrier triangle
    // on the mantle side facing the viewer. For b = (1, 0, 0), other = (0, 1, 0) and length 2 it
    // is (0.5, 0.5, 1).
    const TVec3 centre{(b.x + other.x) / 2, (b.y + other.y) / 2, (b.z + other.z) / 2 + f.len / 2};
    const TVec3 v[3] = {b, f.t(station), centre};
    out.Emit(v, kStationLine, 3, nullptr, 0, 0);
  }
}

// ---- truncated cones ----

namespace {

// The bottom circle lies round the origin at z = 0, the top circle round topCentre, which need not
// be above it. The top sweep is stored uncentred, and t() adds the centre.
struct TTruncFrame {
  TRoundSweep bottom;
  TRoundSweep top;
  TVec3 topCentre{};
  TVec3 b(int k) const { return bottom.points[k]; }
  TVec3 t(int k) const { return AddVec(top.points[k], topCentre); }
  // Both sweeps use the same angles, count and rule, so k pairs matching stations. The minimum
  // covers the case where one radius is unusable and its sweep empty, giving -1.
  int Last() const { return static_cast<int>(std::min(bottom.points.size(), top.points.size())) - 1; }
};

TTruncFrame MakeTruncFrame(const TDisplayContext& ctx, const TEntityRecord& trunc, TSweepRule rule) {
  const int count = RoundCount(ctx, trunc.division);
  return TTruncFrame{MakeRoundSweep(trunc.rad1, trunc.bang, trunc.eang, count, rule),
                     MakeRoundSweep(trunc.rad2, trunc.bang, trunc.eang, count, rule), trunc.cent};
}

void TruncSide(const TRoundOut& out, const TTruncFrame& f, int k, const bool (&flags)[4]) {
  const TVec3 v[4] = {f.b(k), f.b(k + 1), f.t(k + 1), f.t(k)};
  const TVec3 n0 = RoundTangentCross(f.b(k), SubVec(f.t(k), f.b(k)));
  const TVec3 n1 = RoundTangentCross(f.b(k + 1), SubVec(f.t(k + 1), f.b(k + 1)));
  const TVec3 normals[4] = {n0, n1, n1, n0};
  out.Emit(v, flags, 4, normals, out.entity.clos, 1);
}

// The caps (the bottom and the top lifted to the top centre), then the cut quad of a partial sweep.
void TruncCapsAndCut(const TRoundOut& out, const TTruncFrame& f, bool tested, const std::vector<bool>* dropped,
                     bool closingMarked) {
  const int n = std::min<int>(f.Last() + 1, kRoundCapLimit);
  if (n < 1) return;
  // When tested is false both caps are emitted regardless of direction. The top test lists the
  // stations in reverse, since its outer side looks the opposite way.
  if (!tested || out.Front(f.b(0), f.b(RoundThird(n, 1)), f.b(RoundThird(n, 2))))
    RoundCap(out, f.bottom, TVec3{0, 0, 0}, dropped, false, closingMarked, TVec3{0, 0, -1});
  if (!tested || out.Front(f.t(RoundThird(n, 2)), f.t(RoundThird(n, 1)), f.t(0)))
    RoundCap(out, f.top, f.topCentre, dropped, false, closingMarked, TVec3{0, 0, 1});
  if (!f.bottom.partial) return;
  const int last = f.Last();
  const TVec3 v[4] = {f.b(0), f.b(last), f.t(last), f.t(0)};
  static const bool kAll[4] = {true, true, true, true};
  // One normal serves all four corners, as the cut quad spans both end lines of the sweep.
  const TVec3 nrm = CrossVec(SubVec(f.b(last), f.b(0)), SubVec(f.t(0), f.b(0)));
  const TVec3 normals[4] = {nrm, nrm, nrm, nrm};
  out.Emit(v, kAll, 4, normals, out.entity.clos, 0);
}

}  // namespace

void TruncatedConeFaces(TDisplayContext& ctx, const TEntityRecord& trunc, const TMat4& matrix, bool withNormals,
                        TFaceCallback face) {
  TRoundFaceBracket bracket(ctx, trunc);
  const TRoundOut out = MakeRoundOut(ctx, trunc, matrix, withNormals, face);
  const TTruncFrame f = MakeTruncFrame(ctx, trunc, TSweepRule::conePlain);
  const int last = f.Last();
  for (int k = 0; k < last; ++k) {
    const bool final = k == last - 1;
    // Each facet marks both rims and its near upright; the far upright is left to the following
    // facet except on the last one.
    const bool flags[4] = {true, final, true, true};
    TruncSide(out, f, k, flags);
  }
  // The caps mark no edges here, because no facet is dropped and the rims are already marked.
  if (trunc.clos && last >= 1) TruncCapsAndCut(out, f, false, nullptr, false);
}

namespace {

// Shared walk of the front and outline variants. They differ in which facets are dropped, in which
// uprights are marked, and in the contour facets that outline alone adds.
void TruncFacingOrOutline(TDisplayContext& ctx, const TEntityRecord& trunc, const TMat4& matrix, bool withNormals,
                          TFaceCallback face, bool outline) {
  TRoundFaceBracket bracket(ctx, trunc);
  const TRoundOut out = MakeRoundOut(ctx, trunc, matrix, withNormals, face);
  const TTruncFrame f = MakeTruncFrame(ctx, trunc, TSweepRule::truncFront);
  const int last = f.Last();
  if (last < 1) return;
  std::vector<bool> dropped(static_cast<std::size_t>(last), false);
  const TVec3 before = RoundRotated(f.b(0), -f.bottom.step);
  // Uses the same vertex order as the loop, with the imagined facet before station 0, so the first
  // comparison is a true change of direction.
  int previous = out.Orientation(f.t(0), f.b(0), before);
  int s1 = 0, s2 = 0;
  bool found = false;
  bool previousDropped = false;
  for (int k = 0; k < last; ++k) {
    const int o = out.Orientation(f.t(k + 1), f.b(k + 1), f.b(k));
    if (previous <= 0 && o >= 1) s1 = k, found = true;
    if (previous >= 1 && o <= 0) s2 = k, found = true;
    previous = o;
    const bool final = k == last - 1;
    // Outline keeps facets facing away on an open body; front drops them whether it is closed or
    // not. Edge-on facets stay in both.
    const bool emitted = outline ? !(trunc.clos && o < 0) : o >= 0;
    if (!emitted) {
      dropped[k] = true;
      previousDropped = true;
      continue;
    }
    if (outline) {
      const bool flags[4] = {true, final, true, !final && k == 0 && !trunc.clos};
      TruncSide(out, f, k, flags);
    } else {
      // The far upright is always marked, so the near one is needed just where no emitted facet
      // precedes it, and on the last facet.
      const bool flags[4] = {true, true, true, final || k == 0 || previousDropped};
      TruncSide(out, f, k, flags);
    }
    previousDropped = false;
  }
  if (trunc.clos) TruncCapsAndCut(out, f, true, &dropped, true);
  if (!outline || !found) return;
  static const bool kStationLine[4] = {false, false, false, true};
  for (int which = 0; which < 2; ++which) {
    const int station = which == 0 ? s1 : s2;
    const double turn = which == 0 ? f.bottom.step : -f.bottom.step;
    const TVec3 b = f.b(station), t = f.t(station);
    const TVec3 b2 = RoundRotated(b, turn);
    // The rotation is about the z axis through the origin, so it must happen before the top centre
    // is added; a top that sits off the axis would otherwise swing round it.
    const TVec3 t2 = AddVec(RoundRotated(f.top.points[station], turn), f.topCentre);
    const TVec3 v[4] = {b, b2, t2, t};
    out.Emit(v, kStationLine, 4, nullptr, 0, 0);
  }
}

}  // namespace

void TruncatedConeFrontFaces(TDisplayContext& ctx, const TEntityRecord& trunc, const TMat4& matrix, bool withNormals,
                             TFaceCallback face) {
  TruncFacingOrOutline(ctx, trunc, matrix, withNormals, face, false);
}

void TruncatedConeOutlineFaces(TDisplayContext& ctx, const TEntityRecord& trunc, const TMat4& matrix,
                               bool withNormals, TFaceCallback face) {
  TruncFacingOrOutline(ctx, trunc, matrix, withNormals, face, true);
}

// ---- tori ----

namespace {

struct TTorusRing {
  std::vector<TVec3> points;
  std::vector<double> angles;
};

// One circle round the torus at a given tube angle, which is measured from the z direction. With
// rad1 = 10 and rad2 = 2, angle 0 gives radius 10 at height 2, and a quarter turn gives radius 12
// at height 0.
TTorusRing TorusRingAt(const TEntityRecord& torus, double tube, int count) {
  const double radius = torus.rad1 + torus.rad2 * std::sin(tube);
  const float height = static_cast<float>(torus.rad2 * std::cos(tube));
  TRoundSweep sweep = MakeRoundSweep(static_cast<float>(radius), torus.bang1, torus.eang1, count, TSweepRule::torus);
  for (TVec3& p : sweep.points) p.z = height;
  return TTorusRing{std::move(sweep.points), std::move(sweep.angles)};
}

// The tube angles: from the start by the tube step while below the end, then the end; at most
// count + 2 of them, none when an angle is not a number.
std::vector<double> TorusTubeAngles(const TEntityRecord& torus, int count) {
  std::vector<double> tubes;
  if (count < 1) count = ClampSegmentCount(static_cast<std::int16_t>(count));
  if (count < 1 || !std::isfinite(torus.bang2) || !std::isfinite(torus.eang2)) return tubes;
  const double step = kRoundTwoPi / count;
  double end = torus.eang2;
  // The tube never goes round more than once, or rows would be emitted twice.
  if (end - torus.bang2 > kRoundTwoPi) end = torus.bang2 + kRoundTwoPi;
  const std::size_t limit = static_cast<std::size_t>(count) + 1;
  // The small allowance lets a step that lands on end - step through despite rounding. For a full
  // turn with count 4 the angles are 0, 1.57, 3.14 and 4.71, then the end: 5 angles, 4 rows.
  for (double t = torus.bang2; t < end - step + 1e-6 && tubes.size() < limit; t += step) tubes.push_back(t);
  tubes.push_back(end);
  return tubes;
}

// With fixed segments the tube gets half as many steps as the ring, but not fewer than minSegs.
// The stored division may be below 1; TorusTubeAngles clamps it.
int TorusTubeCount(const TDisplayContext& ctx, const TEntityRecord& torus) {
  if (ctx.fixedSegments) return std::max<int>(ctx.curveSegs / 2, ctx.minSegs);
  return torus.division2;
}

// The quad between the current ring c and the previous ring p, at stations i - 1 and i, so i
// starts at 1. The flags stand for the current ring edge, the tube line at i, the previous ring
// edge and the tube line at i - 1.
void TorusQuad(const TRoundOut& out, const TEntityRecord& torus, const TTorusRing& c, const TTorusRing& p, int i,
               const bool (&flags)[4]) {
  const TVec3 v[4] = {c.points[i - 1], c.points[i], p.points[i], p.points[i - 1]};
  // The point on the tube's centre circle at the same ring angle; a vertex minus this point is the
  // outward normal.
  const auto centre = [&](double a) {
    return TVec3{static_cast<float>(torus.rad1 * std::cos(a)), static_cast<float>(torus.rad1 * std::sin(a)), 0};
  };
  const TVec3 normals[4] = {SubVec(v[0], centre(c.angles[i - 1])), SubVec(v[1], centre(c.angles[i])),
                            SubVec(v[2], centre(p.angles[i])), SubVec(v[3], centre(p.angles[i - 1]))};
  out.Emit(v, flags, 4, normals, torus.clos, 1);
}

enum class TTorusVariant : std::uint8_t { plain, front, outline };

// Walks the tube row by row, keeping just the previous ring, and emits the quads between two
// rings. The per-position arrays carry facing results from one row to the next, so rows must be
// visited in order.
void TorusWalk(TDisplayContext& ctx, const TEntityRecord& torus, const TMat4& matrix, bool withNormals,
               TFaceCallback face, TTorusVariant variant) {
  TRoundFaceBracket bracket(ctx, torus);
  const TRoundOut out = MakeRoundOut(ctx, torus, matrix, withNormals, face);
  const int count = RoundCount(ctx, torus.division1);
  const int tubeCount = TorusTubeCount(ctx, torus);
  const std::vector<double> tubes = TorusTubeAngles(torus, tubeCount);
  if (tubes.empty()) return;
  TTorusRing previous = TorusRingAt(torus, tubes[0], count);
  const int n = static_cast<int>(previous.points.size()) - 1;
  if (n < 1) return;
  const double step = kRoundTwoPi / std::max(count, 1);
  const bool fullTurn = std::fabs(double{torus.eang1} - torus.bang1 - kRoundTwoPi) <= 0.05;
  const bool outline = variant == TTorusVariant::outline;
  // Per position, whether the quad of the row before passed the front test; the last position does
  // not use it.
  std::vector<std::uint8_t> below(static_cast<std::size_t>(n) + 1, 0);
  // The outline's turning lines: per position whether the row before faced the viewer strictly,
  // and the quads where the rows turned away (A) and toward the viewer (B).
  std::vector<std::uint8_t> facedBefore(static_cast<std::size_t>(n) + 1, 0);
  using TTorusSlot = std::array<TVec3, 4>;
  std::vector<TTorusSlot> awaySlots, towardSlots;
  if (outline) {
    const double tubeStep = kRoundTwoPi / std::max(tubeCount < 1 ? ClampSegmentCount(0) : tubeCount, 1);
    // A ring one tube step before the first gives the facing of an imagined row, so that a turn at
    // the very first ring is found as well.
    const TTorusRing virtualRing = TorusRingAt(torus, tubes[0] - tubeStep, count);
    const auto& c = previous.points;
    for (int i = 1; i <= n && i < static_cast<int>(virtualRing.points.size()); ++i)
      facedBefore[i] = out.Orientation(c[i - 1], virtualRing.points[i], virtualRing.points[i - 1]) >= 1 ? 1 : 0;
    awaySlots.resize(static_cast<std::size_t>(n) + 1);
    // The starting value is a flat quad on the first ring: its third edge, the one drawn later,
    // runs from c[i - 1] to c[i]. A position without a turn keeps it.
    for (int i = 1; i <= n; ++i) awaySlots[i] = TTorusSlot{c[i - 1], c[i], c[i - 1], c[i]};
    towardSlots = awaySlots;
  }
  for (std::size_t r = 1; r < tubes.size(); ++r) {
    // A user break ends the walk between rows; the poll after each row gives it the chance to show
    // up.
    if (ctx.breakState != kBreakNone) break;
    const TTorusRing current = TorusRingAt(torus, tubes[r], count);
    const bool firstRow = r == 1;
    const auto& c = current.points;
    const auto& p = previous.points;
    // The rings share angles and count, but a ring can come back empty, so the smaller size bounds
    // the row.
    const int m = std::min<int>(n, static_cast<int>(c.size()) - 1);
    for (int i = 1; i <= m; ++i) {
      if (variant == TTorusVariant::plain) {
        // A row draws its current ring, and the next row shares that edge as its previous ring, so
        // just the first row marks both. The same goes for the tube line at i - 1, which is needed
        // for the first position alone.
        const bool flags[4] = {true, true, firstRow, i == 1};
        TorusQuad(out, torus, current, previous, i, flags);
        continue;
      }
      if (outline) {
        const int o = out.Orientation(c[i - 1], p[i], p[i - 1]);
        const TTorusSlot quad{c[i - 1], c[i], p[i], p[i - 1]};
        // The quad is stored because its third edge is the ring edge shared with the row before,
        // exactly where the direction changed. A later turn at the same position overwrites it.
        if (o <= 0 && facedBefore[i]) awaySlots[i] = quad;
        if (o >= 1 && !facedBefore[i]) towardSlots[i] = quad;
        facedBefore[i] = o >= 1 ? 1 : 0;
      }
      const bool f = out.Front(c[i - 1], p[i], p[i - 1]);
      // The last position goes out just when it faces the viewer, and marks its tube lines on both
      // sides.
      if (i == n) {
        if (f) {
          static const bool kAll[4] = {true, true, true, true};
          static const bool kTubeLines[4] = {false, true, false, true};
          TorusQuad(out, torus, current, previous, i, outline ? kTubeLines : kAll);
        }
        continue;
      }
      const bool byte = below[i] != 0;
      below[i] = f ? 1 : 0;
      // A quad facing away is still emitted when the quad before it at this position faced the
      // viewer, so the visible area is followed by one more row.
      if (!f && !byte) continue;
      bool e = true;
      if (i == 1 && fullTurn && n >= 2 && out.Front(p[1], c[2], p[2])) e = false;
      if (current.angles[i - 1] + step >= torus.eang1) e = false;
      if (outline) {
        const bool flags[4] = {false, true, false, e};
        TorusQuad(out, torus, current, previous, i, flags);
      } else {
        // The previous ring edge is left out when the row before faced the viewer, since that quad
        // has already marked it as its own current ring.
        const bool flags[4] = {true, true, firstRow || !byte, e};
        TorusQuad(out, torus, current, previous, i, flags);
      }
    }
    // c and p refer into these two rings, so the handover has to wait until the row is finished.
    previous = current;
    PollUserBreak(ctx);
  }
  // The contour quads carry no normals, so they are emitted just when none were asked for.
  if (!outline || withNormals) return;
  static const bool kRingLine[4] = {false, false, true, false};
  for (const auto* slots : {&awaySlots, &towardSlots})
    for (int i = 1; i <= n; ++i) out.Emit((*slots)[i].data(), kRingLine, 4, nullptr, 0, 0);
}

}  // namespace

void TorusFaces(TDisplayContext& ctx, const TEntityRecord& torus, const TMat4& matrix, bool withNormals,
                TFaceCallback face) {
  TorusWalk(ctx, torus, matrix, withNormals, face, TTorusVariant::plain);
}

void TorusFrontFaces(TDisplayContext& ctx, const TEntityRecord& torus, const TMat4& matrix, bool withNormals,
                     TFaceCallback face) {
  TorusWalk(ctx, torus, matrix, withNormals, face, TTorusVariant::front);
}

void TorusOutlineFaces(TDisplayContext& ctx, const TEntityRecord& torus, const TMat4& matrix, bool withNormals,
                       TFaceCallback face) {
  TorusWalk(ctx, torus, matrix, withNormals, face, TTorusVariant::outline);
}

// Until this has run, these solids cannot be found through the generator table. The cylinder gets
// no plain variant here.
void RegisterRoundSolidFaceGenerators() {
  RegisterFaceGenerator(TEntityType::cone3d, TFaceVariant::plain, ConeFaces);
  RegisterFaceGenerator(TEntityType::cone3d, TFaceVariant::frontFace, ConeFrontFaces);
  RegisterFaceGenerator(TEntityType::cone3d, TFaceVariant::outline, ConeOutlineFaces);
  RegisterFaceGenerator(TEntityType::cylin3d, TFaceVariant::frontFace, CylinderFrontFaces);
  RegisterFaceGenerator(TEntityType::cylin3d, TFaceVariant::outline, CylinderOutlineFaces);
  RegisterFaceGenerator(TEntityType::trunc3d, TFaceVariant::plain, TruncatedConeFaces);
  RegisterFaceGenerator(TEntityType::trunc3d, TFaceVariant::frontFace, TruncatedConeFrontFaces);
  RegisterFaceGenerator(TEntityType::trunc3d, TFaceVariant::outline, TruncatedConeOutlineFaces);
  RegisterFaceGenerator(TEntityType::torus3d, TFaceVariant::plain, TorusFaces);
  RegisterFaceGenerator(TEntityType::torus3d, TFaceVariant::frontFace, TorusFrontFaces);
  RegisterFaceGenerator(TEntityType::torus3d, TFaceVariant::outline, TorusOutlineFaces);
}

}  // namespace kv
