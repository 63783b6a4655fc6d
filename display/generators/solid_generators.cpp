#include "display/generators/solid_generators.h"

#include <algorithm>
#include <cmath>

#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "display/generators/emitters.h"
#include "display/pipeline/vectorise.h"
#include "geometry/constants.h"
#include "geometry/contour_spans.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr std::int16_t kTangentPointMark = 3;

int VertexCount(const TEntityRecord& outline) { return std::clamp<int>(outline.npnts, 0, kMaxPolygonVertices); }

// Hidden edges vanish from the screen and from plots, but still count for hit tests and bounds.
bool EdgeShown(const TDisplayContext& ctx, const TEntityRecord& outline, int i) {
  return outline.isln[i] || !ctx.screenTarget;
}

void DrawPolygonEdges(TDisplayContext& ctx, const TGeneratorOutput& out, const TEntityRecord& outline,
                      const TMat4& matrix) {
  const int n = VertexCount(outline);
  for (int i = 0; i < n; ++i) {
    if (EdgeShown(ctx, outline, i)) OutputSegment(ctx, out, outline.poly[i], outline.poly[(i + 1) % n], matrix);
  }
}

// The holes of a polygon or slab in chain order, until the chain ends or the user breaks off.
template <class Draw>
void DrawHoles(TDisplayContext& ctx, const TEntityRecord& owner, Draw&& draw) {
  if (IsNilAddress(owner.firstHole)) return;  // most have none: no store is asked
  ForEachHole(RecordStoreOf(owner), owner.firstHole, [&](const TEntityRecord& hole) {
    if (ctx.breakState != kBreakNone) return false;
    draw(hole);
    PollGeneratorBreak(ctx);
    return true;
  });
}

// Bottom edges, and unless the slab is seen flat from above, its top edges and uprights; the
// vertices and the top point marked when the view asks for them.
void DrawSlabEdges(TDisplayContext& ctx, const TGeneratorOutput& out, const TEntityRecord& outline,
                   const TVec3& extrusion, bool flat, const TMat4& matrix) {
  const int n = VertexCount(outline);
  for (int i = 0; i < n; ++i) {
    const TVec3& p = outline.poly[i];
    if (ctx.viewFlagC) OutputMarker(ctx, out, p, kCharacteristicMark, matrix);
    if (!EdgeShown(ctx, outline, i)) continue;
    const TVec3& q = outline.poly[(i + 1) % n];
    OutputSegment(ctx, out, p, q, matrix);
    if (flat) continue;
    const TVec3 top = AddVec(p, extrusion);
    OutputSegment(ctx, out, top, AddVec(q, extrusion), matrix);
    OutputSegment(ctx, out, p, top, matrix);
  }
  if (ctx.viewFlagC) OutputMarker(ctx, out, outline.thick, kCharacteristicMark, matrix);
}

// The ring of a cone or truncated cone at one angle: on the base circle about the frame's origin
// and on the top circle about the top centre (the apex of a cone, radius 0).
struct TConeRing {
  double bottomRadius = 0, topRadius = 0;
  TVec3 topCentre{};

  TVec3 Bottom(double cosine, double sine) const {
    return TVec3{Single(bottomRadius * cosine), Single(bottomRadius * sine), 0};
  }
  TVec3 Top(double cosine, double sine) const {
    return TVec3{Single(topCentre.x + topRadius * cosine), Single(topCentre.y + topRadius * sine), topCentre.z};
  }
};

// The sides of a cone (apex: the top ring is one point, so it has no outline of its own) or a
// truncated cone, in the frame modmat x walk matrix: both outlines and the generator at every
// station, one turn at most, stepping by station index so that no stored count or angle keeps
// the loop from ending. A break stops the steps; the end is still drawn.
void DrawConeSides(TDisplayContext& ctx, const TGeneratorOutput& out, const TEntityRecord& entity,
                   const TConeRing& ring, bool apex, const TMat4& frame) {
  const TArcSweep sweep = DrawnArcSweep(entity.bang, entity.eang);
  if (!sweep.drawn) return;
  const std::int16_t count = ctx.fixedSegments ? ctx.curveSegs : entity.division;
  const double step = TwoPi / SegmentsPerTurn(count);
  const std::int64_t whole = WholeArcSteps(sweep.end - sweep.start, step);
  const double c = std::cos(step), s = std::sin(step);
  double cosine = std::cos(sweep.start), sine = std::sin(sweep.start);
  const TVec3 firstBottom = ring.Bottom(cosine, sine), firstTop = ring.Top(cosine, sine);
  TVec3 bottom = firstBottom, top = firstTop;
  for (std::int64_t i = 0; i < whole && ctx.breakState == kBreakNone; ++i) {
    const double turned = cosine * c - sine * s;
    sine = cosine * s + sine * c;
    cosine = turned;
    const TVec3 nextBottom = ring.Bottom(cosine, sine), nextTop = ring.Top(cosine, sine);
    OutputSegment(ctx, out, bottom, nextBottom, frame);
    if (!apex) OutputSegment(ctx, out, top, nextTop, frame);
    OutputSegment(ctx, out, bottom, top, frame);
    bottom = nextBottom;
    top = nextTop;
    PollGeneratorBreak(ctx);
  }
  const double endCos = std::cos(sweep.end), endSin = std::sin(sweep.end);
  const TVec3 endBottom = ring.Bottom(endCos, endSin), endTop = ring.Top(endCos, endSin);
  OutputSegment(ctx, out, bottom, endBottom, frame);
  if (!apex) OutputSegment(ctx, out, top, endTop, frame);
  OutputSegment(ctx, out, bottom, top, frame);
  OutputSegment(ctx, out, endBottom, endTop, frame);
  if (entity.clos) {
    OutputSegment(ctx, out, firstBottom, endBottom, frame);
    if (!apex) OutputSegment(ctx, out, firstTop, endTop, frame);
  }
}

// The axis marks: the base centre, the middle of the axis and the top centre (or apex).
void MarkConeAxis(TDisplayContext& ctx, const TGeneratorOutput& out, const TVec3& top, const TMat4& frame) {
  OutputMarker(ctx, out, TVec3{0, 0, 0}, kCharacteristicMark, frame);
  OutputMarker(ctx, out, ScaleVec(top, 0.5f), kCharacteristicMark, frame);
  OutputMarker(ctx, out, top, kCharacteristicMark, frame);
}

// The ends of a ring's arcs; none for angles that are not numbers.
void MarkRingEnds(TDisplayContext& ctx, const TGeneratorOutput& out, const TEntityRecord& entity,
                  const TConeRing& ring, bool apex, const TMat4& frame) {
  if (!std::isfinite(entity.bang) || !std::isfinite(entity.eang)) return;
  const double c0 = std::cos(double{entity.bang}), s0 = std::sin(double{entity.bang});
  const double c1 = std::cos(double{entity.eang}), s1 = std::sin(double{entity.eang});
  OutputMarker(ctx, out, ring.Bottom(c0, s0), kCharacteristicMark, frame);
  OutputMarker(ctx, out, ring.Bottom(c1, s1), kCharacteristicMark, frame);
  if (apex) return;
  OutputMarker(ctx, out, ring.Top(c0, s0), kCharacteristicMark, frame);
  OutputMarker(ctx, out, ring.Top(c1, s1), kCharacteristicMark, frame);
}

void VectoriseConical(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix, const TConeRing& ring, bool apex) {
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  TRaisedDepth raised(ctx.xformDepth);
  TMat4 frame;
  MulMatrix(entity.modmat, matrix, frame);
  if (ctx.markPoints) MarkConeAxis(ctx, out, entity.cent, frame);
  if (ctx.markCentres) MarkRingEnds(ctx, out, entity, ring, apex, frame);
  if (ctx.drawContents && ctx.curveBodies) DrawConeSides(ctx, out, entity, ring, apex, frame);
}

void DrawHermiteSpan(TDisplayContext& ctx, const TGeneratorOutput& out, const TContourSpan& span, int divisions,
                     const TMat4& matrix) {
  TVec3 p = span.from;
  for (int k = 1; k <= divisions; ++k) {
    const TVec3 q = HermitePoint(span.from, span.to, span.fromTangent, span.toTangent,
                                 static_cast<double>(k) / divisions);
    OutputSegment(ctx, out, p, q, matrix);
    p = q;
  }
}

}  // namespace

void VectorisePolygon(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix) {
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  DrawPolygonEdges(ctx, out, entity, matrix);
  DrawHoles(ctx, entity, [&](const TEntityRecord& hole) { DrawPolygonEdges(ctx, out, hole, matrix); });
}

void VectoriseSlab(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix) {
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  const TVec3& first = entity.poly[0];
  const TVec3 extrusion = SubVec(entity.thick, first);
  // A slab standing straight up, seen from above at the top level, shows its outline once.
  const bool flat = ctx.projKind == kProjectionPlan && ctx.xformDepth == 0 &&
                    std::fabs(double{entity.thick.x} - first.x) <= kVanishing &&
                    std::fabs(double{entity.thick.y} - first.y) <= kVanishing;
  DrawSlabEdges(ctx, out, entity, extrusion, flat, matrix);
  DrawHoles(ctx, entity, [&](const TEntityRecord& hole) { DrawSlabEdges(ctx, out, hole, extrusion, flat, matrix); });
}

void VectoriseSkewBox(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix) {
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  const TVec3 &a = entity.spnt1, &b = entity.spnt2, &c = entity.spnt3, &d = entity.spnt4;
  // The parallelepiped spanned at A by its three edges.
  const TVec3 e = SubVec(AddVec(b, c), a), f = SubVec(AddVec(c, d), a), g = SubVec(AddVec(d, b), a);
  const TVec3 h = SubVec(AddVec(f, g), d);
  const TVec3* const edges[12][2] = {{&a, &b}, {&b, &e}, {&e, &c}, {&c, &a}, {&d, &g}, {&g, &h},
                                     {&h, &f}, {&f, &d}, {&a, &d}, {&b, &g}, {&e, &h}, {&c, &f}};
  for (const auto& edge : edges) OutputSegment(ctx, out, *edge[0], *edge[1], matrix);
}

void VectoriseCone(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix) {
  const TConeRing ring{.bottomRadius = entity.rad, .topRadius = 0, .topCentre = entity.cent};
  VectoriseConical(ctx, entity, mode, marker, segment, matrix, ring, true);
}

void VectoriseTruncatedCone(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                            TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix) {
  const TConeRing ring{.bottomRadius = entity.rad1, .topRadius = entity.rad2, .topCentre = entity.cent};
  VectoriseConical(ctx, entity, mode, marker, segment, matrix, ring, false);
}

void VectoriseContour(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix) {
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  const int n = std::clamp<int>(entity.cnpnt, 0, kMaxContourKnots);
  if (ctx.markPoints) {
    if (entity.cmode == kContourGivenTangents) {
      OutputMarker(ctx, out, entity.ctang1, kTangentPointMark, matrix);
      OutputMarker(ctx, out, entity.ctang2, kTangentPointMark, matrix);
    }
    for (int i = 0; i < n; ++i) OutputMarker(ctx, out, entity.cknot[i], kCharacteristicMark, matrix);
  }
  if (!ctx.drawContents || !ctx.curveBodies) return;
  const TContourSpans spans = ContourSpans(TContourShape{.knots = entity.cknot,
                                                         .count = n,
                                                         .mode = entity.cmode,
                                                         .startTangentPoint = entity.ctang1,
                                                         .endTangentPoint = entity.ctang2,
                                                         .stiffness = entity.cstiff});
  const int divisions = std::max<int>(entity.cdivs, 1);
  for (int i = 0; i < spans.count && ctx.breakState == kBreakNone; ++i) {
    DrawHermiteSpan(ctx, out, spans.span[static_cast<std::size_t>(i)], divisions, matrix);
    PollGeneratorBreak(ctx);
  }
}

void RegisterSolidGenerators() {
  RegisterDrawGenerator(TEntityType::polygon, VectorisePolygon);
  RegisterDrawGenerator(TEntityType::slab3d, VectoriseSlab);
  RegisterDrawGenerator(TEntityType::skewbox, VectoriseSkewBox);
  RegisterDrawGenerator(TEntityType::cone3d, VectoriseCone);
  RegisterDrawGenerator(TEntityType::trunc3d, VectoriseTruncatedCone);
  RegisterDrawGenerator(TEntityType::contour, VectoriseContour);
}

}  // namespace kv
