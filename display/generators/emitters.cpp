#include "display/generators/emitters.h"

#include <algorithm>
#include <cmath>

#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "foundation/ports/engine.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr double kArcTurn = TwoPi;  // the stored full circle, so that a stored circle is drawn as it was
// Beyond this many radians a start angle is reduced to less than a turn before stepping from it.
constexpr double kReduceBeyond = 1000.0;
constexpr double kStepSlack = 1e-6;
constexpr double kMaxPieceStepsPerTurn = 10000;
constexpr std::int16_t kLeastSegmentsPerTurn = 3;  // the least the view's setting may hold

TVec3 PointOfLocalArc(double radius, double angle, float z) {
  return TVec3{Single(radius * std::cos(angle)), Single(radius * std::sin(angle)), z};
}

// p moved by the offset along the normal of the chord from p back to `back`, turned a quarter
// counter-clockwise; a chord of no length leaves p where it is.
TVec3 OffsetAcrossChord(const TVec3& p, const TVec3& back, double offset) {
  if (offset == 0) return p;
  const double dx = double{back.x} - p.x, dy = double{back.y} - p.y;
  const double length = std::hypot(dx, dy);
  if (!(length > 0)) return p;
  return TVec3{Single(p.x - offset * dy / length), Single(p.y + offset * dx / length), p.z};
}

}  // namespace

std::int16_t SegmentsPerTurn(std::int16_t count) {
  if (count >= 1) return count;
  const std::int16_t least = ClampSegmentCount(count);
  return least >= 1 ? least : kLeastSegmentsPerTurn;
}

void OutputSegment(TDisplayContext& ctx, const TGeneratorOutput& out, const TVec3& from, const TVec3& to,
                   const TMat4& matrix) {
  if (out.segment) out.segment(ctx, from, to, out.mode, out.attributes, matrix);
}

void OutputMarker(TDisplayContext& ctx, const TGeneratorOutput& out, const TVec3& point, std::int16_t kind,
                  const TMat4& matrix) {
  if (out.marker) out.marker(ctx, point, kind, out.mode, out.attributes, matrix);
}

bool IsPlanForm(const TDisplayContext& ctx, const TMat4& matrix) {
  return ctx.planShortcuts && ctx.projKind == kProjectionPlan && !ctx.sectionBox &&
         (ctx.nestDepth == 0 || !MatrixLeavesPlane(matrix));
}

bool PollGeneratorBreak(TDisplayContext& ctx) {
  if (ctx.checkBreak && ctx.breakState == kBreakNone) {
    ctx.breakState = static_cast<std::int16_t>(BreakPort().CheckBreak());
  }
  return ctx.breakState != kBreakNone;
}

void EmitPlanLine(TDisplayContext& ctx, const TVec3& from, const TVec3& to, const TGeneratorOutput& out,
                  const TMat4& matrix) {
  if (IsPlanForm(ctx, matrix)) {
    OutputSegment(ctx, out, from, to, matrix);
    return;
  }
  const TVec3 a{to.x, to.y, from.z};
  OutputSegment(ctx, out, from, a, matrix);
  if (std::fabs(double{from.z} - to.z) <= kVanishing) return;
  const TVec3 b{from.x, from.y, to.z};
  OutputSegment(ctx, out, a, to, matrix);
  OutputSegment(ctx, out, b, to, matrix);
  OutputSegment(ctx, out, from, b, matrix);
}

TArcSweep DrawnArcSweep(double start, double end) {
  if (!std::isfinite(start) || !std::isfinite(end)) return {};
  const double sweep = std::min(end - start, kArcTurn);
  if (std::fabs(start) > kReduceBeyond) start = std::fmod(start, kArcTurn);
  return {start, start + sweep, true};
}

std::int64_t WholeArcSteps(double sweep, double step) {
  if (!(step > 0) || !(sweep > step)) return 0;
  const double steps = std::min(sweep / step - kStepSlack, 1e9);
  return static_cast<std::int64_t>(std::ceil(steps)) - 1;
}

float ArcStepAngle(float radiusPixels) {
  const double x = radiusPixels;
  return Single(1.515 * std::pow(std::fabs(x), 0.6442) / x);
}

void EmitArcPiece(TDisplayContext& ctx, const TArcPiece& piece, std::int16_t copies, const TGeneratorOutput& out,
                  const TMat4& matrix) {
  const TArcSweep sweep = DrawnArcSweep(piece.start, piece.end);
  if (!sweep.drawn || !(piece.step > 0) || !std::isfinite(piece.step)) return;
  const double step = std::max(piece.step, kArcTurn / kMaxPieceStepsPerTurn);
  const std::int64_t whole = WholeArcSteps(sweep.end - sweep.start, step);
  const auto point = [&](std::int64_t i) {
    const double a = i > whole ? sweep.end : sweep.start + static_cast<double>(i) * step;
    const TVec3 local{Single(piece.centreX + double{piece.radius} * std::cos(a)),
                      Single(piece.centreY + double{piece.radius} * std::sin(a)), 0};
    TVec3 p{0, 0, 0};
    TransformPoint2D(local, matrix, p);
    return p;
  };
  const int w = copies > 1 ? copies : 1;
  const bool direct = ctx.directText && (w > 1 || out.attributes.linetype <= 4);
  const auto emit = [&](const TVec3& from, const TVec3& to) {
    if (direct) {
      DrawClippedSegment(ctx, from, to, out.mode, out.attributes, IdentityMatrix);
    } else {
      OutputSegment(ctx, out, from, to, IdentityMatrix);
    }
  };
  for (int k = -(w - 1); k <= w - 1; ++k) {
    const double offset = k * double{ctx.widthStep};
    PollGeneratorBreak(ctx);
    TVec3 previous = point(0);
    // The first point goes along the normal of the first chord.
    TVec3 from = OffsetAcrossChord(previous, point(1), -offset);
    for (std::int64_t i = 1; i <= whole + 1 && ctx.breakState == kBreakNone; ++i) {
      const TVec3 next = point(i);
      const TVec3 to = OffsetAcrossChord(next, previous, offset);
      emit(from, to);
      from = to;
      previous = next;
      if (i <= whole) PollGeneratorBreak(ctx);
    }
  }
}

void EmitFlatArc(TDisplayContext& ctx, const TGeneratorOutput& out, const TMat4& matrix, const TLocalArc& arc,
                 const TFlatArcParts& parts) {
  TRaisedDepth frame(ctx.xformDepth);
  TMat4 walk;
  MulMatrix(arc.local, matrix, walk);
  if (parts.centreMarker) OutputMarker(ctx, out, TVec3{0, 0, 0}, kCharacteristicMark, walk);
  const TArcSweep sweep = DrawnArcSweep(arc.start, arc.end);
  if (!sweep.drawn) return;
  const double r = arc.radius;
  const TVec3 first = PointOfLocalArc(r, sweep.start, 0), last = PointOfLocalArc(r, sweep.end, 0);
  if (parts.endMarkers) {
    OutputMarker(ctx, out, first, kCharacteristicMark, walk);
    OutputMarker(ctx, out, last, kCharacteristicMark, walk);
  }
  if (!parts.curve) return;
  const double step = kArcTurn / SegmentsPerTurn(arc.segmentsPerTurn);
  const std::int64_t whole = WholeArcSteps(sweep.end - sweep.start, step);
  // One turn by a fixed step instead of a cosine and sine per point.
  const double c = std::cos(step), s = std::sin(step);
  double x = r * std::cos(sweep.start), y = r * std::sin(sweep.start);
  TVec3 p = first;
  for (std::int64_t i = 0; i < whole; ++i) {
    const double nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    const TVec3 q{Single(x), Single(y), 0};
    OutputSegment(ctx, out, p, q, walk);
    p = q;
    PollGeneratorBreak(ctx);
  }
  OutputSegment(ctx, out, p, last, walk);
  if (parts.chord) OutputSegment(ctx, out, first, last, walk);
}

void EmitExtrudedArc(TDisplayContext& ctx, const TGeneratorOutput& out, const TMat4& matrix, const TLocalArc& arc,
                     const TExtrudedArcParts& parts) {
  TRaisedDepth frame(ctx.xformDepth);
  TMat4 walk;
  MulMatrix(arc.local, matrix, walk);
  const float h = arc.height;
  if (parts.axisMarkers) {
    OutputMarker(ctx, out, TVec3{0, 0, 0}, kCharacteristicMark, walk);
    OutputMarker(ctx, out, TVec3{0, 0, Single(h / 2.0)}, kCharacteristicMark, walk);
    OutputMarker(ctx, out, TVec3{0, 0, h}, kCharacteristicMark, walk);
  }
  const TArcSweep sweep = DrawnArcSweep(arc.start, arc.end);
  if (!sweep.drawn) return;
  const double r = arc.radius;
  const TVec3 firstBottom = PointOfLocalArc(r, sweep.start, 0), firstTop = PointOfLocalArc(r, sweep.start, h);
  const TVec3 endBottom = PointOfLocalArc(r, sweep.end, 0), endTop = PointOfLocalArc(r, sweep.end, h);
  if (parts.endMarkers) {
    OutputMarker(ctx, out, firstBottom, kCharacteristicMark, walk);
    OutputMarker(ctx, out, firstTop, kCharacteristicMark, walk);
    OutputMarker(ctx, out, endBottom, kCharacteristicMark, walk);
    OutputMarker(ctx, out, endTop, kCharacteristicMark, walk);
  }
  if (!parts.curve) return;
  // The whole walk matrix decides whether the frame stands upright, so that a cylinder in a tilted
  // symbol shows its sides too.
  const bool full = !parts.planOutlineOnly || MatrixLeavesPlane(walk) || ctx.projKind != kProjectionPlan ||
                    !ctx.planShortcuts;
  const double step = kArcTurn / SegmentsPerTurn(arc.segmentsPerTurn);
  const std::int64_t whole = WholeArcSteps(sweep.end - sweep.start, step);
  const double c = std::cos(step), s = std::sin(step);
  double x = r * std::cos(sweep.start), y = r * std::sin(sweep.start);
  TVec3 bottom = firstBottom, top = firstTop;
  for (std::int64_t i = 0; i < whole && ctx.breakState == kBreakNone; ++i) {
    const double nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    const TVec3 nextBottom{Single(x), Single(y), 0}, nextTop{nextBottom.x, nextBottom.y, h};
    if (full) OutputSegment(ctx, out, bottom, nextBottom, walk);
    OutputSegment(ctx, out, top, nextTop, walk);
    if (full) OutputSegment(ctx, out, bottom, top, walk);
    bottom = nextBottom;
    top = nextTop;
    PollGeneratorBreak(ctx);
  }
  if (full) OutputSegment(ctx, out, bottom, endBottom, walk);
  OutputSegment(ctx, out, top, endTop, walk);
  if (full) {
    OutputSegment(ctx, out, bottom, top, walk);
    OutputSegment(ctx, out, endBottom, endTop, walk);
  }
  if (parts.closing) {
    if (full) OutputSegment(ctx, out, firstBottom, endBottom, walk);
    OutputSegment(ctx, out, firstTop, endTop, walk);
  }
}

}  // namespace kv
