/*
 * Turns domes, Bezier surfaces and contours into small polygons and passes each to a face
 * callback. A dome is sampled ring by ring and a Bezier surface row by row, with only the previous
 * ring or row kept to join to the current one. Both send their polygons through SurfaceEmit, which
 * copies the source record and replaces its polygon fields, while a contour builds one open
 * polygon per span itself. When ctx.faceStore is set, the face sink is also told where an entity
 * begins and ends: around the whole surface, but around each single span of a contour.
 */
#include "display/faces/surface_faces.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/display_context.h"
#include "database/ports/render.h"
#include "display/faces/round_solid_faces.h"
#include "geometry/contour_spans.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

constexpr double kSurfTwoPi = 6.283185307179586;
constexpr double kSurfQuarter = kSurfTwoPi / 4;

// Announces the entity to the face sink for the life of a generator call. The destructor sends the
// finish, so the early returns on bad input or a user break still close what was begun.
class TSurfaceFaceBracket {
 public:
  TSurfaceFaceBracket(const TDisplayContext& ctx, const TEntityRecord& entity) : announced_(ctx.faceStore != 0) {
    if (announced_) FaceSinkPort().BeginFaceEntity(entity, false);
  }
  ~TSurfaceFaceBracket() {
    if (announced_) FaceSinkPort().FinishFaceEntity();
  }
  TSurfaceFaceBracket(const TSurfaceFaceBracket&) = delete;
  TSurfaceFaceBracket& operator=(const TSurfaceFaceBracket&) = delete;

 private:
  bool announced_;
};

// Sends one polygon as a copy of the source record, so its other attributes carry over, with
// vertices past n cleared and the hole list emptied. normalsAreVertices suits a sphere about the
// origin, where a point's position vector runs along its outward normal; its length stays the
// radius, not 1.
void SurfaceEmit(TDisplayContext& ctx, const TEntityRecord& source, std::int16_t kind, const TVec3* points,
                 const bool* flags, int n, bool normalsAreVertices, std::uint8_t closed, std::uint8_t side,
                 bool withNormals, TFaceCallback face, const TMat4& matrix) {
  n = std::min(n, kMaxPolygonVertices);
  TEntityRecord f = source;
  f.user0 = kind;
  f.user1 = 0;
  f.npnts = static_cast<std::int16_t>(n);
  f.firstHole = f.lastHole = NilAddress();
  for (int i = 0; i < kMaxPolygonVertices; ++i) {
    f.poly[i] = i < n ? points[i] : TVec3{0, 0, 0};
    f.isln[i] = i < n && flags[i];
  }
  TEntityRecord normals;
  normals.type = TEntityType::polygon;
  if (withNormals && normalsAreVertices) {
    normals.npnts = f.npnts;
    for (int i = 0; i < n; ++i) normals.poly[i] = points[i];
  }
  face(ctx, f, normals, closed, side, withNormals, matrix);
}

int SurfaceCount(std::int16_t count) { return count < 1 ? ClampSegmentCount(count) : count; }

// For radius 5 and an elevation of 30 degrees the ring has radius 4.33 and height 2.5. Each ring
// uses the same azimuth range and count, so station k of neighbouring rings lies on the same
// meridian, which joinRing relies on.
std::vector<TVec3> DomeRing(const TEntityRecord& dome, double elevation, int azimuthCount) {
  const double radius = dome.rad * std::cos(elevation);
  const float height = static_cast<float>(dome.rad * std::sin(elevation));
  TRoundSweep sweep =
      MakeRoundSweep(static_cast<float>(radius), dome.bang1, dome.eang1, azimuthCount, TSweepRule::torus);
  for (TVec3& p : sweep.points) p.z = height;
  return sweep.points;
}

}  // namespace

void DomeFaces(TDisplayContext& ctx, const TEntityRecord& dome, const TMat4& matrix, bool withNormals,
               TFaceCallback face) {
  TSurfaceFaceBracket bracket(ctx, dome);
  if (!std::isfinite(dome.bang2) || !std::isfinite(dome.eang2) || !std::isfinite(dome.rad)) return;
  TMat4 combined;
  MulMatrix(dome.modmat, matrix, combined);
  const int azimuthCount = SurfaceCount(ctx.fixedSegments ? ctx.curveSegs : dome.division1);
  const int elevationCount = SurfaceCount(ctx.fixedSegments ? ctx.solidSegs : dome.division2);
  const double s1 = kSurfTwoPi / azimuthCount, s2 = kSurfTwoPi / elevationCount;
  // The poles are recognised at a start of three quarters of a turn and an end of one quarter; the
  // tolerance absorbs the rounding of the float angles.
  const bool southPole = std::fabs(double{dome.bang2} + kSurfQuarter - kSurfTwoPi) < 1e-6;
  const bool northPole = std::fabs(double{dome.eang2} - kSurfQuarter) < 1e-6;
  const TVec3 south{0, 0, -dome.rad}, north{0, 0, dome.rad};
  std::vector<TVec3> previous = DomeRing(dome, dome.bang2, azimuthCount);
  if (previous.size() < 2) return;
  double e = dome.bang2 + s2;
  if (southPole) {
    std::fill(previous.begin(), previous.end(), south);
    e = dome.bang2 + s1;
  }
  // True until the first ring has been joined: that ring gets triangles down to the pole, later
  // ones get quads.
  bool againstPole = southPole;
  // One elevation step per ring, at most one turn's worth whatever the stored end says.
  const std::size_t ringLimit = static_cast<std::size_t>(elevationCount) + 2;
  std::size_t rings = 0;
  auto joinRing = [&](const std::vector<TVec3>& c) {
    const int last = static_cast<int>(std::min(c.size(), previous.size())) - 1;
    for (int k = 0; k < last; ++k) {
      const bool final = k == last - 1;
      if (againstPole) {
        const TVec3 v[3] = {c[k], c[k + 1], south};
        static const bool kAll[3] = {true, true, true};
        SurfaceEmit(ctx, dome, 1, v, kAll, 3, true, 1, 1, withNormals, face, combined);
      } else {
        const TVec3 v[4] = {c[k], c[k + 1], previous[k + 1], previous[k]};
        // Edge 1 is the meridian shared with the next quad, which draws it as its own edge 3; the
        // last quad has no successor and marks it itself.
        const bool flags[4] = {true, final, true, true};
        SurfaceEmit(ctx, dome, 1, v, flags, 4, true, 1, 1, withNormals, face, combined);
      }
    }
    againstPole = false;
    previous = c;
  };
  // Stops one step short of the end, which is left to the pole triangles or the final ring below.
  // From 0 to a quarter turn at 16 steps, rings go at 22.5, 45 and 67.5 degrees; the 1e-6 keeps
  // the last from being lost to rounding.
  for (; e <= dome.eang2 - s2 + 1e-6 && rings < ringLimit; e += s2, ++rings) joinRing(DomeRing(dome, e, azimuthCount));
  if (!northPole) {
    joinRing(DomeRing(dome, dome.eang2, azimuthCount));
    return;
  }
  const int last = static_cast<int>(previous.size()) - 1;
  for (int k = 0; k < last; ++k) {
    const TVec3 v[3] = {previous[k], previous[k + 1], north};
    const bool flags[3] = {true, k == last - 1, true};
    SurfaceEmit(ctx, dome, 1, v, flags, 3, true, 1, 1, withNormals, face, combined);
  }
}

namespace {

using TBezierCoefficients = double[4][4];

// B G B^T for one coordinate of the control net, B the cubic Bezier basis in power form.
void BezierPowerForm(const TEntityRecord& surface, int axis, TBezierCoefficients& out) {
  static const double kBasis[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
  double g[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const TVec3& p = surface.bez[r][c];
      g[r][c] = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    }
  double bg[4][4] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) bg[r][c] += kBasis[r][k] * g[k][c];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      out[r][c] = 0;
      // The basis matrix is symmetric, so kBasis[c][k] also serves as its transpose. out[r][c]
      // ends as the factor of u^(3-r) v^(3-c).
      for (int k = 0; k < 4; ++k) out[r][c] += bg[r][k] * kBasis[c][k];
    }
}

double BezierAt(const TBezierCoefficients& m, double u, double v) {
  const double pu[4] = {u * u * u, u * u, u, 1};
  const double pv[4] = {v * v * v, v * v, v, 1};
  double sum = 0;
  for (int r = 0; r < 4; ++r) {
    double row = 0;
    for (int c = 0; c < 4; ++c) row += m[r][c] * pv[c];
    sum += pu[r] * row;
  }
  return sum;
}

}  // namespace

void BezierSurfaceFaces(TDisplayContext& ctx, const TEntityRecord& surface, const TMat4& matrix, bool withNormals,
                        TFaceCallback face) {
  TSurfaceFaceBracket bracket(ctx, surface);
  TBezierCoefficients cx, cy, cz;
  BezierPowerForm(surface, 0, cx);
  BezierPowerForm(surface, 1, cy);
  BezierPowerForm(surface, 2, cz);
  // Below 1 would divide by zero or leave no cell, so the smallest grid is 1 x 1 with two
  // triangles.
  const int sdiv = std::max<int>(surface.sdiv, 1), tdiv = std::max<int>(surface.tdiv, 1);
  std::vector<TVec3> previous(static_cast<std::size_t>(tdiv) + 1), current(previous.size());
  for (int i = 0; i <= sdiv; ++i) {
    const double u = static_cast<double>(i) / sdiv;
    for (int j = 0; j <= tdiv; ++j) {
      const double v = static_cast<double>(j) / tdiv;
      current[j] = TVec3{static_cast<float>(BezierAt(cx, u, v)), static_cast<float>(BezierAt(cy, u, v)),
                         static_cast<float>(BezierAt(cz, u, v))};
      if (i >= 1 && j >= 1) {
        const TVec3 lower[3] = {previous[j - 1], previous[j], current[j - 1]};
        // The lower triangle marks its row line only in the first row and its column line only in
        // the first column; elsewhere the upper triangle of a neighbouring cell has drawn it.
        const bool lowerFlags[3] = {i == 1, false, j == 1};
        SurfaceEmit(ctx, surface, 1, lower, lowerFlags, 3, false, 0, 0, withNormals, face, matrix);
        const TVec3 upper[3] = {current[j - 1], previous[j], current[j]};
        static const bool kUpperFlags[3] = {false, true, true};
        SurfaceEmit(ctx, surface, 1, upper, kUpperFlags, 3, false, 0, 0, withNormals, face, matrix);
      }
      if (PollUserBreak(ctx)) return;
    }
    std::swap(previous, current);
  }
}

void ContourFaces(TDisplayContext& ctx, const TEntityRecord& contour, const TMat4& matrix, bool withNormals,
                  TFaceCallback face) {
  const int n = std::clamp<int>(contour.cnpnt, 0, kMaxContourKnots);
  const TContourSpans spans = ContourSpans(TContourShape{.knots = contour.cknot,
                                                         .count = n,
                                                         .mode = contour.cmode,
                                                         .startTangentPoint = contour.ctang1,
                                                         .endTangentPoint = contour.ctang2,
                                                         .stiffness = contour.cstiff});
  const int steps = std::clamp<int>(contour.cdivs, 1, kMaxContourFaceSteps);
  TEntityRecord normals;
  normals.type = TEntityType::polygon;
  for (int s = 0; s < spans.count; ++s) {
    const TContourSpan& span = spans.span[static_cast<std::size_t>(s)];
    TEntityRecord f = contour;
    f.user0 = 0;
    f.user1 = 1;
    // npnts counts steps, not points: 8 steps fill poly[0] to poly[8] and mark nine flags.
    f.npnts = static_cast<std::int16_t>(steps);
    f.firstHole = f.lastHole = NilAddress();
    for (int i = 0; i < kMaxPolygonVertices; ++i) {
      f.poly[i] = i <= steps ? HermitePoint(span.from, span.to, span.fromTangent, span.toTangent,
                                            static_cast<double>(i) / steps)
                             : TVec3{0, 0, 0};
      f.isln[i] = i <= steps;
    }
    // Each span is its own edge entity to the sink, begun and ended around the one callback.
    if (ctx.faceStore) FaceSinkPort().BeginEdgeEntity(contour);
    face(ctx, f, normals, 0, 0, withNormals, matrix);
    if (ctx.faceStore) FaceSinkPort().EndEdgeEntity();
  }
}

void RegisterSurfaceFaceGenerators() {
  RegisterFaceGenerator(TEntityType::dome3d, TFaceVariant::plain, DomeFaces);
  RegisterFaceGenerator(TEntityType::bezsurf, TFaceVariant::plain, BezierSurfaceFaces);
  RegisterFaceGenerator(TEntityType::contour, TFaceVariant::plain, ContourFaces);
}

}  // namespace kv
