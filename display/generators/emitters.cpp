#include "display/generators/emitters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_cull.h"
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

// Pieces of at most this many chords are drawn whole; longer ones are halved until a stretch
// lies outside the screen window (and is passed over) or is this short.
constexpr std::int64_t kLeastTrimmedChords = 16;
// Points turned by one step from the one before, at most this many in a row.
constexpr std::int64_t kFreshPointEvery = 16;
constexpr double kQuarterTurn = 1.5707963267948966;

// The cosine and sine of an arc's step angle. The arcs of a drawing share a few radii and so a few
// steps: answers are kept by the step's bits, in a small table, as each arc piece would otherwise
// pay for them once more.
void StepTurn(double step, double& cosine, double& sine) {
  struct TKept {
    std::uint64_t bits = 0;
    double cosine = 0, sine = 0;
    bool held = false;
  };
  constexpr std::uint64_t kKept = 64;
  static thread_local TKept kept[kKept];
  const auto bits = std::bit_cast<std::uint64_t>(step);
  TKept& slot = kept[(bits ^ (bits >> 17) ^ (bits >> 35) ^ (bits >> 52)) % kKept];
  if (!slot.held || slot.bits != bits) slot = {bits, std::cos(step), std::sin(step), true};
  cosine = slot.cosine;
  sine = slot.sine;
}

// The points of a plan arc piece by index (the last one the end angle), carried by the walk
// matrix, and the chords between them, drawn copy by copy; with a screen window, stretches of
// chords that cannot reach it are passed over. A skipped stretch changes no pixel: its chords lie
// within the box of its arc widened by the sagitta of one step, and that box misses the window.
class TArcPieceWalk {
 public:
  TArcPieceWalk(TDisplayContext& ctx, const TArcPiece& piece, const TArcSweep& sweep, double step,
                std::int64_t whole, const TGeneratorOutput& out, const TMat4& matrix, bool direct)
      : ctx_(ctx), piece_(piece), sweep_(sweep), step_(step), whole_(whole), out_(out), matrix_(matrix),
        direct_(direct) {
    StepTurn(step, stepCos_, stepSin_);
  }

  // Trimming to the window, widened by what the copies and the strokes add.
  void TrimTo(const TCullBox& window, double reach) {
    window_ = window;
    reach_ = reach;
    trim_ = whole_ + 1 > kLeastTrimmedChords;
  }

  void Copy(double offset) {
    offset_ = offset;
    if (trim_) {
      Visit(0, whole_ + 1);
    } else {
      Chords(0, whole_ + 1);
    }
  }

 private:
  double Angle(std::int64_t i) const { return i > whole_ ? sweep_.end : sweep_.start + static_cast<double>(i) * step_; }

  TVec3 Point(std::int64_t i) const {
    const double a = Angle(i);
    return PointAt(std::cos(a), std::sin(a));
  }

  TVec3 PointAt(double cosine, double sine) const {
    const TVec3 local{Single(piece_.centreX + double{piece_.radius} * cosine),
                      Single(piece_.centreY + double{piece_.radius} * sine), 0};
    TVec3 p{0, 0, 0};
    TransformPoint2D(local, matrix_, p);
    return p;
  }

  // Direct chords gather into a run, drawn whole when it is full and at the end of each stretch:
  // each chord starts where the one before ended, so the view sees every point once.
  void Emit(const TVec3& from, const TVec3& to) {
    if (!direct_) {
      OutputSegment(ctx_, out_, from, to, IdentityMatrix);
      return;
    }
    if (runCount_ == 0) run_[runCount_++] = from;
    run_[runCount_++] = to;
    if (runCount_ == kRunPoints) {
      FlushRun();
      run_[runCount_++] = to;
    }
  }

  void FlushRun() {
    if (runCount_ > 1) DrawClippedRun(ctx_, run_, runCount_, out_.mode, out_.attributes, IdentityMatrix);
    runCount_ = 0;
  }

  // The chords from point i0 to point i1, each end moved across its chord by the copy's offset
  // (the first point of the piece along the normal of the first chord).
  //
  // Along a run the cosine and sine are turned by one step instead of computed afresh: the
  // rounding to single precision absorbs the drift, which is restarted every few points.
  void Chords(std::int64_t i0, std::int64_t i1) {
    double cosine = std::cos(Angle(i0)), sine = std::sin(Angle(i0));
    TVec3 previous = PointAt(cosine, sine);
    TVec3 from = previous;
    if (offset_ != 0) {
      from = i0 == 0 ? OffsetAcrossChord(previous, Point(1), -offset_)
                     : OffsetAcrossChord(previous, Point(i0 - 1), offset_);
    }
    for (std::int64_t i = i0 + 1; i <= i1 && ctx_.breakState == kBreakNone; ++i) {
      if (i > whole_ || (i - i0) % kFreshPointEvery == 0) {
        cosine = std::cos(Angle(i));
        sine = std::sin(Angle(i));
      } else {
        const double turned = cosine * stepCos_ - sine * stepSin_;
        sine = cosine * stepSin_ + sine * stepCos_;
        cosine = turned;
      }
      const TVec3 next = PointAt(cosine, sine);
      const TVec3 to = OffsetAcrossChord(next, previous, offset_);
      Emit(from, to);
      from = to;
      previous = next;
      if (i <= whole_) PollGeneratorBreak(ctx_);
    }
    FlushRun();
  }

  void Visit(std::int64_t i0, std::int64_t i1) {
    if (ctx_.breakState != kBreakNone || !MayShow(i0, i1)) return;
    if (i1 - i0 <= kLeastTrimmedChords) {
      Chords(i0, i1);
      return;
    }
    const std::int64_t middle = i0 + (i1 - i0) / 2;
    Visit(i0, middle);
    Visit(middle, i1);
  }

  // Whether the chords between points i0 and i1 can reach the window: the box of the arc between
  // them (its ends and the quarter points it passes), widened by the sagitta of one step.
  bool MayShow(std::int64_t i0, std::int64_t i1) const {
    const double a0 = Angle(i0), a1 = Angle(i1), r = std::fabs(double{piece_.radius});
    double xmin = std::min(std::cos(a0), std::cos(a1)), xmax = std::max(std::cos(a0), std::cos(a1));
    double ymin = std::min(std::sin(a0), std::sin(a1)), ymax = std::max(std::sin(a0), std::sin(a1));
    const double firstQuarter = std::ceil(a0 / kQuarterTurn);
    for (double q = firstQuarter; q * kQuarterTurn <= a1 && q - firstQuarter < 5; q += 1) {
      switch (static_cast<int>(std::fmod(std::fmod(q, 4) + 4, 4))) {
        case 0: xmax = 1; break;
        case 1: ymax = 1; break;
        case 2: xmin = -1; break;
        default: ymin = -1; break;
      }
    }
    const double sagitta = r * (1 - std::cos(step_ / 2)) + r * 1e-6;
    TCullBox drawn{};
    bool first = true;
    for (int k = 0; k < 4; ++k) {
      const TVec3 local{Single(piece_.centreX + r * ((k & 1) ? xmax : xmin) + ((k & 1) ? sagitta : -sagitta)),
                        Single(piece_.centreY + r * ((k & 2) ? ymax : ymin) + ((k & 2) ? sagitta : -sagitta)), 0};
      TVec3 p{0, 0, 0};
      TransformPoint2D(local, matrix_, p);
      if (first) {
        drawn = {p.x, p.y, p.x, p.y};
        first = false;
      } else {
        drawn = {std::min(drawn.xmin, double{p.x}), std::min(drawn.ymin, double{p.y}),
                 std::max(drawn.xmax, double{p.x}), std::max(drawn.ymax, double{p.y})};
      }
    }
    const double size = std::max({std::fabs(drawn.xmin), std::fabs(drawn.ymin), std::fabs(drawn.xmax),
                                  std::fabs(drawn.ymax)});
    const double by = reach_ + size * 1e-5;
    drawn = {drawn.xmin - by, drawn.ymin - by, drawn.xmax + by, drawn.ymax + by};
    // A box that is not a number cannot be placed: it is drawn.
    if (!std::isfinite(drawn.xmin) || !std::isfinite(drawn.ymin) || !std::isfinite(drawn.xmax) ||
        !std::isfinite(drawn.ymax)) {
      return true;
    }
    return !window_.Misses(drawn);
  }

  TDisplayContext& ctx_;
  const TArcPiece& piece_;
  const TArcSweep& sweep_;
  double step_;
  std::int64_t whole_;
  const TGeneratorOutput& out_;
  const TMat4& matrix_;
  bool direct_;
  double stepCos_, stepSin_;
  bool trim_ = false;
  TCullBox window_{};
  double reach_ = 0;
  double offset_ = 0;
  static constexpr int kRunPoints = 64;
  TVec3 run_[kRunPoints];
  int runCount_ = 0;
};

}  // namespace

std::int16_t SegmentsPerTurn(std::int16_t count) {
  if (count >= 1) return count;
  const std::int16_t least = ClampSegmentCount(count);
  return least >= 1 ? least : kLeastSegmentsPerTurn;
}

TGeneratorOutput EntityOutput(const TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                              TMarkerCallback marker, TSegmentCallback segment) {
  TGeneratorOutput out{marker, segment, mode, {}};
  GetDrawAttributes(ctx, entity, out.attributes);
  return out;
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

bool PollGeneratorBreak(TDisplayContext& ctx) { return PollUserBreak(ctx); }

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
  // The arcs of a drawing share a few radii: answers are kept by radius, in a small table indexed
  // by the radius's bits, as the power costs more than the rest of a small arc's steps.
  struct TKept {
    std::uint32_t bits = 0;
    float step = 0;
    bool held = false;
  };
  constexpr std::uint32_t kKept = 64;
  static thread_local TKept kept[kKept];
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(radiusPixels);
  TKept& slot = kept[(bits ^ (bits >> 11) ^ (bits >> 22)) % kKept];
  if (slot.held && slot.bits == bits) return slot.step;
  const double x = radiusPixels;
  const float step = Single(1.515 * std::pow(std::fabs(x), 0.6442) / x);
  slot = {bits, step, true};
  return step;
}

void EmitArcPiece(TDisplayContext& ctx, const TArcPiece& piece, std::int16_t copies, const TGeneratorOutput& out,
                  const TMat4& matrix) {
  const TArcSweep sweep = DrawnArcSweep(piece.start, piece.end);
  if (!sweep.drawn || !(piece.step > 0) || !std::isfinite(piece.step)) return;
  const double step = std::max(piece.step, kArcTurn / kMaxPieceStepsPerTurn);
  const std::int64_t whole = WholeArcSteps(sweep.end - sweep.start, step);
  const int w = copies > 1 ? copies : 1;
  const bool direct = ctx.directText && (w > 1 || out.attributes.linetype <= 4);
  TArcPieceWalk walk(ctx, piece, sweep, step, whole, out, matrix, direct);
  TCullBox window;
  // Direct chords are the screen's whatever the caller's callback.
  if (ScreenCullBox(ctx, direct ? DrawStyledSegment : out.segment, nullptr, window)) {
    const double reach = StrokeReach(ctx, out.attributes);
    if (reach >= 0) walk.TrimTo(window, reach + (w - 1) * std::fabs(double{ctx.widthStep}));
  }
  for (int k = -(w - 1); k <= w - 1; ++k) {
    PollGeneratorBreak(ctx);
    walk.Copy(k * double{ctx.widthStep});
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
