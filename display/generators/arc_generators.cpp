#include "display/generators/arc_generators.h"

#include <algorithm>
#include <cmath>

#include "display/generators/emitters.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/symbols.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {

namespace {

constexpr int kSolidKind = 1, kDottedKind = 2, kDashedKind = 3, kDashDotKind = 4, kFirstFileKind = 5;
constexpr double kDashOfDashedArc = 1 / 1.7;
constexpr double kDashOfDashDotArc = 0.6;
constexpr double kDotOfDashDotArc = 0.8;
constexpr double kPatternChordFactor = 1.0001;
constexpr double kMaxPatternPieces = 1000;
constexpr double kLeastPatternPiecesPerTurn = 20;
// More repetitions than this on one arc are drawn solid: the pattern is finer than the screen
// can show, and each one would cost a callback.
constexpr double kMaxArcPatternPeriods = 100000;
// The loops count their periods too: a period below the angles' precision moves no angle on.
constexpr long kMaxArcPatternSteps = static_cast<long>(kMaxArcPatternPeriods) + 2;
constexpr std::int16_t kEllipseSegmentsPerTurn = 32;

// A circle, arc or ellipse in space: swept upwards when it has a height, else flat; its centre (or
// with a height its ends) marked when arc centres are shown.
void EmitRoundInSpace(TDisplayContext& ctx, const TGeneratorOutput& out, const TMat4& matrix, const TLocalArc& arc) {
  const bool curve = ctx.drawContents != 0;
  const bool marks = ctx.drawingFlagH != 0;
  if (std::fabs(arc.height) > kVanishing) {
    EmitExtrudedArc(ctx, out, matrix, arc, TExtrudedArcParts{.curve = curve, .endMarkers = marks});
  } else {
    EmitFlatArc(ctx, out, matrix, arc, TFlatArcParts{.curve = curve, .centreMarker = marks});
  }
}

// The line kind of a plan circle or arc: its own built-in or file type when line types are shown,
// the type exists and its pattern is a number of at least three pixels; else solid.
int CircleLineKind(const TDisplayContext& ctx, std::int16_t lineType, float pattern, float leastRadius) {
  if (!ctx.lineTypes || lineType < kSolidKind) return kSolidKind;
  if (lineType - 4 > LineTypePort().LoadedLineTypeCount()) return kSolidKind;
  if (!std::isfinite(pattern) || !(pattern > 0) || 3 * leastRadius > pattern) return kSolidKind;
  return lineType;
}

// The step of a file line type: chords of about one pattern length, at most 1000 of them and at
// least 20 to a full turn, so that the segment callback lays one repetition along each.
double PatternChordStep(double sweep, double pattern, double radius, float arcStep) {
  const double reach = kPatternChordFactor * pattern / (2 * radius);
  const double chordAngle = 2 * (reach >= 1 ? double{HalfPi} : std::asin(reach));
  double n = sweep / chordAngle;
  n = n >= kMaxPatternPieces ? kMaxPatternPieces : std::round(n);
  if (std::fabs(n) < 3) n = sweep < HalfPi ? 2 : std::round(double{arcStep});
  if (n <= 0) n = 1;
  const double least = std::fabs(sweep) * kLeastPatternPiecesPerTurn / double{TwoPi};
  if (least > n) n = std::max(2.0, std::round(least));
  return std::fabs(sweep / n);
}

// The built-in patterns along a plan circle or arc: dots through the segment callback, dashes as
// arc pieces of one copy; each period d is one pattern length along the arc.
class TArcPattern {
 public:
  TArcPattern(TDisplayContext& ctx, const TGeneratorOutput& out, const TMat4& matrix, const TEntityRecord& arc,
              double step)
      : ctx_(ctx), out_(out), matrix_(matrix), arc_(arc), step_(step) {}

  void Dotted(const TArcSweep& sweep, double d) {
    for (long k = 0; k < kMaxArcPatternSteps; ++k) {
      const double a = sweep.start + static_cast<double>(k) * d;
      if (!(a < sweep.end)) return;
      Dot(a);
      if (PollGeneratorBreak(ctx_)) return;
    }
  }

  void Dashed(const TArcSweep& sweep, double d) {
    const double dash = d * kDashOfDashedArc;
    double a = sweep.start;
    for (long k = 1; k < kMaxArcPatternSteps && a + dash <= sweep.end && ctx_.breakState == kBreakNone; ++k) {
      Dash(a, a + dash);
      a = sweep.start + static_cast<double>(k) * d;
    }
    if (ctx_.breakState == kBreakNone && a <= sweep.end) Dash(a, sweep.end);
  }

  void DashDot(const TArcSweep& sweep, double d) {
    const double dash = d * kDashOfDashDotArc, dot = d * kDotOfDashDotArc;
    double a = sweep.start;
    for (long k = 1; k < kMaxArcPatternSteps && a + d <= sweep.end && ctx_.breakState == kBreakNone; ++k) {
      Dash(a, a + dash);
      Dot(a + dot);
      a = sweep.start + static_cast<double>(k) * d;
    }
    if (ctx_.breakState != kBreakNone) return;
    if (a <= sweep.end && sweep.end <= a + dash) {
      Dash(a, sweep.end);
    } else if (sweep.end >= a + dash) {
      Dash(a, a + dash);
      if (a + dot < sweep.end) Dot(a + dot);
    }
  }

  void Dash(double from, double to) {
    EmitArcPiece(ctx_, TArcPiece{arc_.Radius, arc_.Center.x, arc_.Center.y, step_, from, to}, 1, out_, matrix_);
  }

 private:
  // A segment from a point of the arc to itself.
  void Dot(double angle) {
    const TVec3 p{Single(arc_.Center.x + double{arc_.Radius} * std::cos(angle)),
                  Single(arc_.Center.y + double{arc_.Radius} * std::sin(angle)), arc_.base};
    OutputSegment(ctx_, out_, p, p, matrix_);
  }

  TDisplayContext& ctx_;
  const TGeneratorOutput& out_;
  const TMat4& matrix_;
  const TEntityRecord& arc_;
  double step_;
};

}  // namespace

void VectoriseCircleArc(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                        TSegmentCallback segment, const TMat4& matrix) {
  TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  out.attributes.ovrshut = 0;
  const float planScale = MatrixScaleFactor(matrix, false);
  // Smaller circles than a pixel show only their centre.
  const float leastRadius = planScale > kVanishing ? ctx.pixelSize / planScale : ctx.pixelSize;
  if (!IsPlanForm(ctx, matrix)) {
    const TLocalArc arc{.local = MakeTranslation(entity.Center.x, entity.Center.y, entity.base),
                        .radius = entity.Radius,
                        .start = entity.Startang,
                        .end = entity.Endang,
                        .height = Single(double{entity.hite} - entity.base),
                        .segmentsPerTurn = ctx.curveSegs};
    EmitRoundInSpace(ctx, out, matrix, arc);
    return;
  }
  const std::int16_t copies = ctx.widthCopies ? out.attributes.width : std::int16_t{1};
  const float pattern = out.attributes.factor;
  int kind = CircleLineKind(ctx, out.attributes.linetype, pattern, leastRadius);
  if (ctx.drawingFlagH) {
    OutputMarker(ctx, out, TVec3{entity.Center.x, entity.Center.y, entity.base}, kCharacteristicMark, matrix);
  }
  if (!(entity.Radius > leastRadius)) return;
  if (ctx.plotTarget) out.attributes.width = 1;
  const float radiusPixels = entity.Radius / ctx.pixelSize;
  float scale = 1;
  double period = pattern;
  if (ctx.nestDepth != 0) {
    scale = planScale;
    if (scale > kVanishing) {
      period = pattern / scale;
    } else {
      scale = 1;
    }
  }
  float step = ArcStepAngle(radiusPixels * scale);
  if (ctx.curveDensity > kVanishing) step /= ctx.curveDensity;
  const TArcSweep sweep = DrawnArcSweep(entity.Startang, entity.Endang);
  if (!sweep.drawn) return;
  const double pieceStep = kind >= kFirstFileKind
                               ? PatternChordStep(sweep.end - sweep.start, pattern, double{entity.Radius} * scale, step)
                               : std::fabs(double{step});
  // A step that cannot move an angle on draws nothing.
  if (!std::isfinite(pieceStep) || TwoPi + Single(pieceStep) == TwoPi) return;
  const double d = period / entity.Radius;
  if (kind >= kDottedKind && kind <= kDashDotKind && (sweep.end - sweep.start) / d > kMaxArcPatternPeriods) {
    kind = kSolidKind;
  }
  TArcPattern patterned(ctx, out, matrix, entity, pieceStep);
  switch (kind) {
    case kSolidKind:
      EmitArcPiece(ctx, TArcPiece{entity.Radius, entity.Center.x, entity.Center.y, pieceStep, sweep.start, sweep.end},
                   copies, out, matrix);
      break;
    case kDottedKind: patterned.Dotted(sweep, d); break;
    case kDashedKind: patterned.Dashed(sweep, d); break;
    case kDashDotKind: patterned.DashDot(sweep, d); break;
    default: patterned.Dash(sweep.start, sweep.end); break;
  }
}

void VectoriseEllipse(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                      TSegmentCallback segment, const TMat4& matrix) {
  const TVec3& radii = entity.rads;
  if (!(std::fabs(radii.x) > kVanishing) || !(std::fabs(radii.y) > kVanishing)) return;
  TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  // A circle of the larger radius, squeezed along the other axis, turned and moved into place.
  const bool wide = radii.x > radii.y;
  const float radius = wide ? radii.x : radii.y;
  TMat4 local = wide ? MakeScale(1, radii.y / radii.x, 1) : MakeScale(radii.x / radii.y, 1, 1);
  RotateMatrix(local, 2, entity.ang3);
  TranslateMatrix(local, entity.cent.x, entity.cent.y, entity.base);
  if (!IsPlanForm(ctx, matrix) || out.attributes.linetype != 1) {
    const TLocalArc arc{.local = local,
                        .radius = radius,
                        .start = entity.ang1,
                        .end = entity.ang2,
                        .height = Single(double{entity.hite} - entity.base),
                        .segmentsPerTurn = kEllipseSegmentsPerTurn};
    EmitRoundInSpace(ctx, out, matrix, arc);
    return;
  }
  const std::int16_t copies = !ctx.widthCopies || ctx.thinLines != 0 ? std::int16_t{1} : out.attributes.width;
  float step = std::fabs(ArcStepAngle(radius / ctx.pixelSize));
  if (ctx.curveDensity > kVanishing) step /= ctx.curveDensity;
  out.attributes.linetype = 1;
  if (ctx.drawingFlagH) {
    OutputMarker(ctx, out, TVec3{entity.cent.x, entity.cent.y, entity.base}, kCharacteristicMark, matrix);
  }
  TMat4 walk;
  MulMatrix(local, matrix, walk);
  EmitArcPiece(ctx, TArcPiece{radius, 0, 0, step, entity.ang1, entity.ang2}, copies, out, walk);
}

namespace {

// The 3D arc and the cylinder take the view's fixed count when the view asks for one, else their own.
TLocalArc SolidArc(const TDisplayContext& ctx, const TEntityRecord& entity, float height) {
  return TLocalArc{.local = entity.modmat,
                   .radius = entity.rad,
                   .start = entity.bang,
                   .end = entity.eang,
                   .height = height,
                   .segmentsPerTurn = ctx.fixedSegments ? ctx.curveSegs : entity.division};
}

}  // namespace

void VectoriseArc3D(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                    TSegmentCallback segment, const TMat4& matrix) {
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  EmitFlatArc(ctx, out, matrix, SolidArc(ctx, entity, 0),
              TFlatArcParts{.curve = ctx.drawContents && ctx.curveBodies,
                            .chord = entity.clos,
                            .centreMarker = ctx.markPoints != 0,
                            .endMarkers = ctx.markCentres != 0});
}

void VectoriseCylinder(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                       TSegmentCallback segment, const TMat4& matrix) {
  const TGeneratorOutput out = EntityOutput(ctx, entity, mode, marker, segment);
  EmitExtrudedArc(ctx, out, matrix, SolidArc(ctx, entity, entity.cylLen),
                  TExtrudedArcParts{.curve = ctx.drawContents && ctx.curveBodies,
                                    .closing = entity.clos,
                                    .axisMarkers = ctx.markPoints != 0,
                                    .endMarkers = ctx.markCentres != 0,
                                    .planOutlineOnly = true});
}

}  // namespace kv
