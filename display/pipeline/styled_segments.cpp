/*
 * Turns segments and markers in the walk's coordinates into strokes on the plot stream or the
 * screen. A segment passes the colour filter, is clipped and projected for the view, then
 * lengthened, repeated sideways for its width and cut into its line pattern; the pieces leave
 * through DrawSegmentToTarget, while plain plan runs go to the screen in blocks. Markers follow a
 * shorter path that tests one point and then draws a small shape around it. The functions share no
 * state but the caller's display context, whose break state is polled between pattern repetitions.
 * What the matrix argument must hold depends on that context: the whole projection in some views,
 * just the first half in others, with viewMatrix applied after clipping.
 */
#include "display/pipeline/styled_segments.h"

#include <algorithm>
#include <cmath>

#include "database/ports/display.h"
#include "display/pipeline/clipping.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/world_primitives.h"
#include "foundation/ports/engine.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

constexpr std::int16_t kBelowGroundColour = 9;
// The dash and dot constants are fractions of one repetition. With a unit of 17 a dashed line
// draws 10 and skips 7; a dash-dot line with a unit of 10 draws 0 to 6 and puts its dot at 8.
constexpr double kDashOfDashed = 1 / 1.7;
constexpr double kDashOfDashDot = 0.6;
constexpr double kDotOfDashDot = 0.8;
// A fitted file pattern on a segment no longer than this share of the pattern length gets no
// repetitions and comes out solid.
constexpr double kFitLimit = 0.75;
constexpr float kAboveUpperPlane = 1e-6f;

TVec3 At(const TVec3& a, double dx, double dy) {
  return TVec3{static_cast<float>(a.x + dx), static_cast<float>(a.y + dy), a.z};
}

void ProjectXY(TVec3& p, const TMat4& m) { ProjectPointXY(p, m, p); }

// Through m: x, y and z with keepZ, else x and y with z kept.
void Project(TVec3& p, const TMat4& m, bool keepZ) {
  if (keepZ) {
    p = TransformPoint(p, m);
  } else {
    ProjectXY(p, m);
  }
}

// Homogeneous (x, y, z, w) through m; x, y (and z with keepZ) divided by the new w unless it is 0.
void ProjectHomogeneous(TVec3& p, double w, const TMat4& m, bool keepZ) {
  const TVec4 r = TransformVec4(p, static_cast<float>(w), m);
  const float nw = r.w;
  p.x = nw != 0 ? r.x / nw : r.x;
  p.y = nw != 0 ? r.y / nw : r.y;
  if (keepZ) p.z = nw != 0 ? r.z / nw : r.z;
}

// The stretch of the segment from A along d (length len) that lies in the box, as distances from
// A; false when none does.
bool VisibleStretch(const TVec3& a, const TVec3& b, double len, const TVec3& low, const TVec3& high, double& t0,
                    double& t1) {
  TVec3 p = a, q = b;
  if (!ClipSegmentToBox(p, q, low, false, high)) return false;
  // Measured in x and y like len, so that the results can be compared with i * unit. The clipped
  // ends are rounded to float, which can push t1 slightly past len; hence the cap.
  t0 = std::hypot(p.x - a.x, p.y - a.y);
  t1 = std::hypot(q.x - a.x, q.y - a.y);
  if (t0 > t1) std::swap(t0, t1);
  t1 = std::min(t1, len);
  return true;
}

// The line pattern as resolved for one segment. The unit can differ from the style's pattern
// length when a file type is fitted to the segment.
struct TPattern {
  int kind = 1;
  double unit = 0;      // one repetition
  long count = 0;       // repetitions of a file type
  TFileLineType file;
  // Steps of the pen from the end of the previous element, not positions within the repetition;
  // they are already turned into the segment's direction, so all width copies share them.
  double elementX[kMaxLineTypeElements] = {}, elementY[kMaxLineTypeElements] = {};
  bool penDown[kMaxLineTypeElements] = {};
};

// The user may break off between repetitions; a break ends the pattern.
bool Broken(TDisplayContext& ctx) { return PollUserBreak(ctx); }

}  // namespace

// The plot stream receives the points with their z but not the mode; the screen receives the mode
// but just x and y.
void DrawSegmentToTarget(const TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                         std::int16_t colour) {
  if (ctx.plotTarget) {
    PlotStreamPort().PlotSegment(ctx.targetData, from, to, colour);
  } else {
    DrawWorldLine(colour, mode, from.x, from.y, to.x, to.y);
  }
}

bool ClipEyeViewSegment(const TDisplayContext& ctx, const TVec4& e1, const TVec4& e2, TVec3& from, TVec3& to,
                            bool keepZ) {
  TVec3 p1{e1.x, e1.y, e1.z}, p2{e2.x, e2.y, e2.z};
  double w1 = e1.w, w2 = e2.w;
  // The near clip has to come before the divide: an end at or behind the eye would be divided by a
  // zero or wrong-signed w and land in a meaningless place. The outputs are written on success
  // alone.
  if (ClipToNearPlane(p1, p2, w1, ctx.nearDist, w2) < 0) return false;
  ProjectHomogeneous(p1, w1, ctx.viewMatrix, keepZ);
  ProjectHomogeneous(p2, w2, ctx.viewMatrix, keepZ);
  from = p1;
  to = p2;
  return true;
}

// The cases exclude each other in this order: perspective, section box, section planes, plain
// projection. So a box hides the planes' flags, and perspective hides both. On false the points
// may already be transformed, so callers pass copies and drop them.
bool ClipSegmentForView(const TDisplayContext& ctx, TVec3& from, TVec3& to, bool keepZ, const TMat4& matrix) {
  if (ctx.projKind == kProjectionPerspective) {
    return ClipEyeViewSegment(ctx, TransformVec4(from, 1, matrix), TransformVec4(to, 1, matrix), from, to, keepZ);
  }
  if (ctx.sectionBox) {
    // The box is compared in the coordinates points have at depth 0, so deeper points are carried
    // there first. Projection follows the clip, because the box's sides are aligned with those
    // axes and not with the projected ones.
    if (ctx.xformDepth != 0) {
      from = TransformPoint(from, matrix);
      to = TransformPoint(to, matrix);
    }
    if (!ClipSegmentToBox(from, to, ctx.cutMin, true, ctx.cutMax)) return false;
    if (ctx.projKind != kProjectionPlan) {
      Project(from, ctx.viewMatrix, keepZ);
      Project(to, ctx.viewMatrix, keepZ);
    }
    return true;
  }
  if (ctx.sectionFlags != 0) {
    // Full transforms, whatever keepZ says, because the cuts below compare heights. viewMatrix is
    // not applied in this branch.
    from = TransformPoint(from, matrix);
    to = TransformPoint(to, matrix);
    TVec3 lower{};
    bool below = false, above = false;
    if (ctx.sectionFlags & kSectionCutBelow) {
      SplitSegmentAtHeight(from, to, lower, below, above, ctx.cutMin.z);
      if (!above) return false;
    }
    // Works on what the lower cut left, so both flags together keep the slab between the planes:
    // with cuts at 0 and 3, heights -1 to 5 become 0 to 5 and then 0 to about 3. The split leaves
    // the lower part in lower and its second argument, which is why the ends are copied first and
    // reassigned after.
    if (ctx.sectionFlags & kSectionCutAbove) {
      TVec3 upper = to, other = from;
      SplitSegmentAtHeight(upper, other, lower, below, above, ctx.cutMax.z + kAboveUpperPlane);
      if (!below) return false;
      from = lower;
      to = other;
    }
    return true;
  }
  if (ctx.projKind != kProjectionPlan || ctx.xformDepth != 0) {
    Project(from, matrix, keepZ);
    Project(to, matrix, keepZ);
  }
  return true;
}

bool DrawBelowGround(TVec3& p1, TVec3& p2, TDisplayContext& ctx, std::int16_t mode) {
  TVec3 lower{};
  bool below = false, above = false;
  SplitSegmentAtHeight(p1, p2, lower, below, above, 0);
  // The buried part goes out at once as a single plain stroke, without width or pattern; the
  // caller styles the rest. For heights -2 to 3, the stretch -2 to 0 is drawn here and 0 to 3
  // stays in p1..p2.
  if (below) DrawSegmentToTarget(ctx, lower, p2, mode, kBelowGroundColour);
  return above;
}

void DrawClippedSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                        const TDrawAttributes& attributes, const TMat4& matrix) {
  if (!ColourPassesFilter(ctx, attributes.color)) return;
  TVec3 a = from, b = to;
  if (!ClipSegmentForView(ctx, a, b, false, matrix)) return;
  DrawSegmentToTarget(ctx, a, b, mode, attributes.color);
}

void DrawClippedRun(TDisplayContext& ctx, const TVec3* points, int count, std::int16_t mode,
                    const TDrawAttributes& attributes, const TMat4& matrix) {
  if (!ColourPassesFilter(ctx, attributes.color)) return;
  // The view leaves the points as they are (ClipSegmentForView) and they reach the screen's world
  // line: the whole run goes there at once.
  const bool plain = !ctx.plotTarget && ctx.projKind == kProjectionPlan && !ctx.sectionBox && ctx.sectionFlags == 0 &&
                     ctx.xformDepth == 0;
  constexpr int kChunk = 64;
  if (!plain) {
    for (int k = 0; k + 1 < count; ++k) {
      // Copies, because the clip alters its arguments and point k + 1 is needed again, unclipped,
      // as the start of the next segment.
      TVec3 a = points[k], b = points[k + 1];
      if (ClipSegmentForView(ctx, a, b, false, matrix)) DrawSegmentToTarget(ctx, a, b, mode, attributes.color);
    }
    return;
  }
  double xy[2 * kChunk];
  // Consecutive blocks share a point, otherwise the segment between them would be missing. A run
  // of 100 points goes out as points 0 to 63 and 63 to 99. Fewer than two points draw nothing.
  for (int first = 0; first + 1 < count; first += kChunk - 1) {
    const int n = std::min(kChunk, count - first);
    for (int k = 0; k < n; ++k) {
      xy[2 * k] = points[first + k].x;
      xy[2 * k + 1] = points[first + k].y;
    }
    DrawWorldRun(attributes.color, mode, xy, n);
  }
}

TStroke StrokeOf(const TDisplayContext& ctx, const TDrawAttributes& attributes) {
  TStroke stroke;
  const double pixel = ctx.pixelSize;
  stroke.overshoots = ctx.overshoot && attributes.ovrshut > pixel;
  // Counts the centre line and the copies on one side: a width of 3 gives offsets -2 to 2, five
  // strokes in all.
  stroke.copies = ctx.widthCopies && !ctx.thinLines && attributes.width > 0 ? attributes.width : 1;
  const double patternLength = attributes.factor;
  // Patterns shorter than three pixels are drawn solid. The test also keeps zero, negative and
  // non-finite lengths away from the later divisions by the repetition.
  const bool patternUsable = std::isfinite(patternLength) && patternLength > 0 && 3 * pixel <= patternLength;
  if (ctx.lineTypes && patternUsable && attributes.linetype > 1) {
    const int loaded = LineTypePort().LoadedLineTypeCount();
    // File types are numbered from 5, so with 3 loaded the highest valid type is 7; a higher one
    // falls back to solid.
    stroke.kind = attributes.linetype <= loaded + 4 ? attributes.linetype : 1;
  }
  return stroke;
}

void DrawStyledSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                       const TDrawAttributes& attributes, const TMat4& matrix) {
  if (!ColourPassesFilter(ctx, attributes.color)) return;
  TVec3 a = from, b = to;
  if (ctx.projKind == kProjectionPerspective || ctx.sectionBox || ctx.sectionFlags != 0) {
    if (!ClipSegmentForView(ctx, a, b, false, matrix)) return;
    if ((ctx.sectionFlags & kSectionBelowGround) && !DrawBelowGround(a, b, ctx, mode)) return;
  } else if (ctx.projKind != kProjectionPlan || ctx.xformDepth != 0) {
    ProjectXY(a, matrix);
    ProjectXY(b, matrix);
  }
  // A NaN or infinite end would give a meaningless length and direction, and converting the
  // resulting repetition counts to an integer is undefined.
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
  const double pixel = ctx.pixelSize;
  const double extension = attributes.ovrshut;
  const TStroke stroke = StrokeOf(ctx, attributes);
  const bool overshoots = stroke.overshoots;
  const int copies = stroke.copies;
  const double patternLength = attributes.factor;
  const int kind = stroke.kind;
  // Most segments are one solid stroke without extension: they need not even know their length.
  if (copies == 1 && kind == 1 && !overshoots) {
    DrawSegmentToTarget(ctx, a, b, mode, attributes.color);
    return;
  }
  double len = std::hypot(b.x - a.x, b.y - a.y);
  // The direction needs a length to divide by, so segments under a pixel are not extended. The
  // length is taken again because the pattern starts at the extended end: 10 with an extension of
  // 0.5 at both ends becomes 11.
  if (overshoots && len >= pixel && len > 0) {
    const double ex = (b.x - a.x) / len * extension, ey = (b.y - a.y) / len * extension;
    a = At(a, -ex, -ey);
    b = At(b, ex, ey);
    len = std::hypot(b.x - a.x, b.y - a.y);
  }
  // The rest leave before the pattern's tables are even cleared when they are one solid stroke.
  if ((copies == 1 && kind == 1) || len < pixel || len <= 0) {
    DrawSegmentToTarget(ctx, a, b, mode, attributes.color);
    return;
  }
  TPattern pattern;
  pattern.kind = kind;
  pattern.unit = patternLength;
  if (pattern.kind >= 5) {
    if (!LineTypePort().GetFileLineType(static_cast<std::int16_t>(pattern.kind), pattern.file) ||
        pattern.file.count <= 0) {
      pattern.kind = 1;
    } else if (pattern.file.fit == 1) {
      if (len <= kFitLimit * patternLength) {
        pattern.count = 0;
      } else {
        // Stretches or shrinks the repetition so that a whole number fills the segment: a length
        // of 7.4 with a pattern of 2 gives 4 repetitions of 1.85.
        const double n = std::max(1.0, std::nearbyint(len / patternLength));
        pattern.unit = len / n;
        pattern.count = std::lround(len / pattern.unit);
      }
    } else {
      // Without fitting, whole repetitions are counted and the rest is drawn solid: a length of 7
      // with a unit of 2 gives 3 repetitions and a solid stretch from 6 to 7.
      pattern.count = static_cast<long>(len / pattern.unit);
    }
  }

  // Tested again because a file type that could not be read has just become solid.
  if ((copies == 1 && pattern.kind == 1) || len < pixel || len <= 0) {
    DrawSegmentToTarget(ctx, a, b, mode, attributes.color);
    return;
  }
  const TVec3& lo = ctx.viewMin;
  const TVec3& hi = ctx.viewMax;
  if ((a.x < lo.x && b.x < lo.x) || (a.x > hi.x && b.x > hi.x) || (a.y < lo.y && b.y < lo.y) ||
      (a.y > hi.y && b.y > hi.y)) {
    return;
  }

  const double dx = (b.x - a.x) / len, dy = (b.y - a.y) / len;  // unit direction
  const double nx = -dy, ny = dx;                                // left normal
  const double sx = pattern.unit * dx, sy = pattern.unit * dy;   // one repetition
  if (pattern.kind >= 5) {
    const TFileLineType& f = pattern.file;
    const int n = std::min<int>(f.count, kMaxLineTypeElements);
    for (int e = 0; e < n; ++e) {
      // A value above 50 marks a pen-up move and carries 100 on top of its distance: 100.25 skips
      // a quarter repetition forward, 99.75 a quarter back. Distances along the line scale with
      // the fitted unit but offsets with the style's length, so fitting does not change the
      // pattern's height.
      const bool gap = f.along[e] > 50;
      const double along = gap ? f.along[e] - 100 : f.along[e];
      pattern.elementX[e] = along * sx + f.offset[e] * patternLength * nx;
      pattern.elementY[e] = along * sy + f.offset[e] * patternLength * ny;
      pattern.penDown[e] = !gap;
    }
  }

  // Only the repetitions that can reach the view are generated: the view widened by the copies
  // and by one repetition with its offsets.
  const double reach = (copies - 1) * static_cast<double>(ctx.widthStep) + pattern.unit * 2 + pixel;
  const TVec3 low{static_cast<float>(lo.x - reach), static_cast<float>(lo.y - reach), 0};
  const TVec3 high{static_cast<float>(hi.x + reach), static_cast<float>(hi.y + reach), 0};
  double t0 = 0, t1 = len;
  if (pattern.kind != 1 && !VisibleStretch(a, b, len, low, high, t0, t1)) return;
  const double unit = pattern.unit;
  // Repetitions are numbered from the segment's start even when that is out of view, which keeps
  // the dashes in place as the view moves. One extra is taken before the visible part: t0 of 50
  // with a unit of 4 starts at 11.
  const long first = pattern.kind == 1 ? 0 : std::max(0L, static_cast<long>(std::floor(t0 / unit)) - 1);
  const auto seen = [&](long i) { return i * unit <= t1; };
  const std::int16_t colour = attributes.color;

  // Each copy is the whole segment moved along the normal, and distances t run from the moved
  // start, so the patterns of all copies line up side by side.
  for (int j = -(copies - 1); j <= copies - 1; ++j) {
    const double off = j * static_cast<double>(ctx.widthStep);
    const TVec3 A = At(a, off * nx, off * ny);
    const TVec3 B = At(b, off * nx, off * ny);
    auto point = [&](double t) { return At(A, t * dx, t * dy); };
    switch (pattern.kind) {
      case 1:
        DrawSegmentToTarget(ctx, A, B, mode, colour);
        break;
      case 2:
        for (long i = first; i * unit < len && seen(i); ++i) {
          const TVec3 p = point(i * unit);
          // A dot is a segment of zero length.
          DrawSegmentToTarget(ctx, p, p, mode, colour);
          if (Broken(ctx)) break;
        }
        break;
      case 3: {
        const double dash = unit * kDashOfDashed;
        long i = first;
        bool ended = false;
        // Draws the repetitions that end before the segment does; the last dash is cut to the
        // length after the loop. With length 10 and unit 4, dashes start at 0 and 4 here and the
        // last runs from 8 to 10. The flag keeps that last dash from being drawn when the loop
        // stopped at the view's edge or at a break.
        for (; (i + 1) * unit < len; ++i) {
          if (!seen(i) || Broken(ctx)) {
            ended = true;
            break;
          }
          DrawSegmentToTarget(ctx, point(i * unit), point(i * unit + dash), mode, colour);
        }
        if (!ended) DrawSegmentToTarget(ctx, point(i * unit), point(std::min(i * unit + dash, len)), mode, colour);
        break;
      }
      case 4: {
        long i = first;
        bool ended = false;
        // Runs while the repetition's dot still fits. With length 10 and unit 4 the dots fall at
        // 3.2 and 7.2, and a shortened dash from 8 to 10 follows. At length 7.5 the second dot
        // already completes the line and nothing remains, which the test after the loop checks.
        for (; (i + kDotOfDashDot) * unit < len; ++i) {
          if (!seen(i) || Broken(ctx)) {
            ended = true;
            break;
          }
          const double t = i * unit;
          DrawSegmentToTarget(ctx, point(t), point(t + kDashOfDashDot * unit), mode, colour);
          const TVec3 dot = point(t + kDotOfDashDot * unit);
          DrawSegmentToTarget(ctx, dot, dot, mode, colour);
        }
        if (!ended && len > i * unit) {
          DrawSegmentToTarget(ctx, point(i * unit), point(std::min(i * unit + kDashOfDashDot * unit, len)), mode,
                              colour);
        }
        break;
      }
      default: {
        bool broken = false;
        const int n = std::min<int>(pattern.file.count, kMaxLineTypeElements);
        const long last = std::min(pattern.count, static_cast<long>(std::ceil(t1 / unit)) + 1);
        for (long i = std::min(first, pattern.count); i < last; ++i) {
          // The pen restarts from the repetition's computed position, so rounding in the elements'
          // steps does not build up along the line.
          TVec3 pen = point(i * unit);
          for (int e = 0; e < n; ++e) {
            const TVec3 next = At(pen, pattern.elementX[e], pattern.elementY[e]);
            if (pattern.penDown[e]) DrawSegmentToTarget(ctx, pen, next, mode, colour);
            pen = next;
          }
          if (Broken(ctx)) {
            broken = true;
            break;
          }
        }
        // The remainder after the whole repetitions is solid. With a count of 0 this is the entire
        // segment.
        if (!broken && pattern.count * unit < len) {
          DrawSegmentToTarget(ctx, point(pattern.count * unit), B, mode, colour);
        }
        break;
      }
    }
    // The breaks above leave just the current copy; this one also abandons the remaining copies.
    // Solid copies are completed regardless, as their case does not poll.
    if (ctx.breakState != kBreakNone && pattern.kind != 1) break;
  }
}

bool TransformPointForView(const TDisplayContext& ctx, TVec3& point, const TMat4& matrix, bool keepZ) {
  if (ctx.projKind == kProjectionPerspective) {
    const TVec4 e = TransformVec4(point, 1, matrix);
    // Written as a negated comparison so that a NaN depth is rejected along with points on or
    // before the near plane.
    if (!(e.z < -ctx.nearDist)) return false;
    TVec3 p{e.x, e.y, e.z};
    ProjectHomogeneous(p, e.w, ctx.viewMatrix, keepZ);
    point = p;
    return true;
  }
  if (ctx.sectionBox) {
    if (ctx.xformDepth != 0) point = TransformPoint(point, matrix);
    if (ComputeOutcode(point, ctx.cutMin, ctx.cutMax, true) != 0) return false;
    if (ctx.projKind != kProjectionPlan) Project(point, ctx.viewMatrix, keepZ);
    return true;
  }
  if (ctx.projKind != kProjectionPlan || ctx.xformDepth != 0) Project(point, matrix, keepZ);
  return true;
}

void DrawMarkerShape(const TDisplayContext& ctx, const TVec3& point, std::int16_t kind, std::int16_t mode,
                     std::int16_t colour) {
  if (!ctx.plotTarget && ctx.deviceMarkers) {
    if (kind >= 0 && kind <= 4) DrawWorldMarker(kind, colour, mode, point.x, point.y);
    return;
  }
  // Sizes are in pixels, so a marker looks equally large at any zoom: the square is 2 pixels wide,
  // the diamond 4 and the X 6. Unknown kinds draw nothing, as with device markers.
  const double p = ctx.pixelSize;
  auto segment = [&](double x1, double y1, double x2, double y2) {
    DrawSegmentToTarget(ctx, At(point, x1, y1), At(point, x2, y2), mode, colour);
  };
  switch (kind) {
    case 0:
    case 1:
      segment(-p, -p, p, -p);
      segment(p, -p, p, p);
      segment(p, p, -p, p);
      segment(-p, p, -p, -p);
      break;
    case 2:
      segment(-3 * p, -3 * p, 3 * p, 3 * p);
      segment(-3 * p, 3 * p, 3 * p, -3 * p);
      break;
    case 3:
      segment(-2 * p, 0, 0, -2 * p);
      segment(0, -2 * p, 2 * p, 0);
      segment(2 * p, 0, 0, 2 * p);
      segment(0, 2 * p, -2 * p, 0);
      break;
    case 4:
      segment(0, 0, 0, 0);
      break;
    default:
      break;
  }
}

void DrawViewMarker(TDisplayContext& ctx, const TVec3& point, std::int16_t kind, std::int16_t mode,
                    const TDrawAttributes& attributes, const TMat4& matrix) {
  if (!ColourPassesFilter(ctx, attributes.color)) return;
  TVec3 p = point;
  if (ctx.projKind == kProjectionPerspective || ctx.sectionBox) {
    if (!TransformPointForView(ctx, p, matrix, false)) return;
  } else if (ctx.projKind != kProjectionPlan || ctx.xformDepth != 0) {
    ProjectXY(p, matrix);
  }
  // The marker's point alone is tested, edges included, so a shape near the border may reach past
  // it. The negated form also drops NaN coordinates.
  if (!(p.x >= ctx.viewMin.x && p.x <= ctx.viewMax.x && p.y >= ctx.viewMin.y && p.y <= ctx.viewMax.y)) return;
  DrawMarkerShape(ctx, p, kind, mode, attributes.color);
}

void DrawEchoLine(const TVec3& from, const TVec3& to, std::int16_t mode) {
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  // These overrides must follow the initialisation, which fills the same context. Plan projection
  // goes with the identity matrix passed below.
  ctx.projKind = kProjectionPlan;
  ctx.sectionBox = 0;
  TMat4 identity{};
  SetIdentity(identity);
  DrawClippedSegment(ctx, from, to, mode, CurrentEntityStyle(), identity);
}

void DrawEchoMarker(const TVec3& point, std::int16_t mode, bool plan) { DrawEchoMarkerKind(point, 1, mode, plan); }

void DrawEchoMarkerKind(const TVec3& point, std::int16_t kind, std::int16_t mode, bool plan) {
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  ctx.sectionBox = 0;
  TMat4 matrix{};
  SetIdentity(matrix);
  if (plan) {
    ctx.projKind = kProjectionPlan;
  } else {
    TViewMatrices view;
    ViewDisplayPort().GetViewMatrices(view);
    // Without plan the context keeps its own projection, so the point needs the view's matrix in
    // place of the identity.
    matrix = view.effective;
  }
  DrawViewMarker(ctx, point, kind, mode, CurrentEntityStyle(), matrix);
}

}  // namespace kv
