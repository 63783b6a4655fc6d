/*
 * Breaks the box of a wall piece into line segments and hands them to a segment callback.
 * DrawWallBox first reduces the face flags to tables of shown edges, then emits the start cap, the
 * start verticals, the long edges advanced together station by station, the end verticals and the
 * end cap. Box corners are local points and pass through EmitLocal, while stepper points are
 * already mapped and go straight to EmitPiece; both paths end in EmitClamped, where the callback
 * is called. The frame must have been filled by InitWallFrame, since its matrix goes out with each
 * segment.
 */
#include "display/generators/wall_box.h"

#include <cmath>

#include "display/pipeline/vectorise.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {

namespace {

// The order is that of TAxisBox::faces. The first two values also serve as the side index into the
// edge tables, corner positions and steppers, so they must stay 0 and 1.
enum : int { kMinSide, kMaxSide, kStartCap, kEndCap, kBottom, kTop };

// Ends the stepping loop even if a stepper never reports that it is finished; the long edges then
// stop where they are.
constexpr int kMaxStepIterations = 10000;
constexpr double kPiecePixels = 4;
constexpr int kMaxPieces = 100;

// Where one edge piece goes: already in the frame's plan coordinates.
struct TWallBoxOutput {
  const TWallFrame& frame;
  TDisplayContext& ctx;
  TSegmentCallback segment;
  const TDrawAttributes& attributes;
  std::int16_t mode;
};

// The sum is made in double and rounded once at the end. Rounding can still leave t = 1 slightly
// off b, so EmitPiece uses b itself for its last point.
TVec3 Lerp3(const TVec3& a, const TVec3& b, double t) {
  return TVec3{Single(a.x + (double{b.x} - a.x) * t), Single(a.y + (double{b.y} - a.y) * t),
               Single(a.z + (double{b.z} - a.z) * t)};
}

// The points are taken by value because the clamp changes them in place. Neighbouring pieces clamp
// the same unclamped joint and therefore meet exactly.
void EmitClamped(const TWallBoxOutput& out, TVec3 a, TVec3 b) {
  ClampToRoofCuts(out.frame, a);
  ClampToRoofCuts(out.frame, b);
  out.segment(out.ctx, a, b, out.mode, out.attributes, out.frame.local);
}

// Under two or more roof cuts the top is a broken line: the piece is cut short enough for its
// ends to follow it.
void EmitPiece(const TWallBoxOutput& out, const TVec3& a, const TVec3& b) {
  const double px = out.ctx.pixelSize;
  const double length = std::sqrt(std::pow(double{b.x} - a.x, 2) + std::pow(double{b.y} - a.y, 2) +
                                   std::pow(double{b.z} - a.z, 2));
  // The negated comparisons also send a NaN pixel size or length down the single-segment path,
  // before the division and the cast to int below.
  if (out.frame.roofCutCount < 2 || !(px > 0) || !(length > kPiecePixels * px)) return EmitClamped(out, a, b);
  double piece = kPiecePixels * px;
  int count = static_cast<int>(std::ceil(length / piece));
  // With a pixel size of 1, a length of 100 gives 25 pieces of 4, while 1000 would give 250 and is
  // drawn as 100 pieces of 10. Below the limit the last piece takes the remainder: a length of 10
  // is cut at 4 and 8.
  if (count >= kMaxPieces) count = kMaxPieces, piece = length / kMaxPieces;
  TVec3 from = a;
  for (int i = 1; i <= count; ++i) {
    const TVec3 to = i == count ? b : Lerp3(a, b, i * piece / length);
    EmitClamped(out, from, to);
    from = to;
  }
}

void EmitLocal(const TWallBoxOutput& out, const TVec3& a, const TVec3& b) {
  EmitPiece(out, MapPointToWallAxis(out.frame, a), MapPointToWallAxis(out.frame, b));
}

// The depth of a plan point of the frame in the view, divided by w.
double ViewDepth(const TWallFrame& frame, const TDisplayContext& ctx, const TVec3& p) {
  TMat4 m;
  MulMatrix(frame.local, ctx.viewMatrix, m);
  const TVec4 v = TransformVec4(p, 1, m);
  return v.w != 0 ? double{v.z} / v.w : double{v.z};
}

// The silhouette of a curved side: the station where the side turns from approaching the
// centre's depth to leaving it again is where a vertical outline shows.
struct TSilhouetteWatch {
  // The depth distance from the centre at the station before; it means nothing until started is
  // set.
  double previous = 0;
  bool started = false;

  // Finds a local minimum of the depth distance from the centre, comparing the last station, this
  // one and the one ahead. With depth along y and radius 215 in steps of pi / 8, the distances
  // round pi are 82.28, 0 and 82.28, so the turn is at pi. Each call stores its distance for the
  // next, so call it once per station, in order, before the stepper advances.
  bool AtTurn(const TWallFrame& frame, const TDisplayContext& ctx, const TAlongStepper& bottom) {
    const TVec3 centre{0, 0, bottom.station.z};
    const double c = ViewDepth(frame, ctx, centre);
    const double current = std::fabs(ViewDepth(frame, ctx, bottom.station) - c);
    const TVec3 ahead = MapPointToWallAxis(frame, AlongStepperPointAt(bottom, bottom.nextAlong));
    const double next = std::fabs(ViewDepth(frame, ctx, ahead) - c);
    const bool turn = started && previous >= current && current < next;
    previous = current;
    started = true;
    return turn;
  }
};

}  // namespace

void InitWallFrame(TWallFrame& frame, const TWallAxis& axis, const TDisplayContext& ctx, const TMat4& walk) {
  InitWallAxis(frame, axis, ctx.curveSegs);
  // The product reads frame.axis, so InitWallAxis has to come first.
  MulMatrix(frame.axis, walk, frame.local);
}

bool WallPlanTest(const TDisplayContext& ctx) {
  return ctx.planShortcuts != 0 && ctx.projKind == kProjectionPlan && ctx.sectionBox == 0 && ctx.nestDepth == 0;
}

void DrawWallBox(const TWallFrame& frame, const TAxisBox& box, TDisplayContext& ctx, TSegmentCallback segment,
                 const TDrawAttributes& attributes, std::int16_t mode) {
  TRaisedDepth depth(ctx.xformDepth);
  const TWallBoxOutput out{frame, ctx, segment, attributes, mode};
  auto both = [&box](int a, int b) { return box.faces[a] != 0 && box.faces[b] != 0; };
  // Indexed [side][start/end] for verticals, [side][bottom/top] for long edges, [cap][bottom/top]
  // for cap edges.
  bool vertical[2][2] = {{both(kMinSide, kStartCap), both(kMinSide, kEndCap)},
                         {both(kMaxSide, kStartCap), both(kMaxSide, kEndCap)}};
  bool along[2][2] = {{both(kMinSide, kBottom), both(kMinSide, kTop)},
                      {both(kMaxSide, kBottom), both(kMaxSide, kTop)}};
  bool cap[2][2] = {{both(kStartCap, kBottom), both(kStartCap, kTop)},
                    {both(kEndCap, kBottom), both(kEndCap, kTop)}};
  const double px = ctx.pixelSize;
  // Less than a pixel across: the maximum side's edges are folded into the minimum side's, and the
  // cap edges, now too short to show, are dropped.
  if (std::fabs(double{box.acrossMax} - box.acrossMin) < px) {
    for (int i = 0; i < 2; ++i) {
      vertical[0][i] = vertical[0][i] || vertical[1][i], vertical[1][i] = false;
      along[0][i] = along[0][i] || along[1][i], along[1][i] = false;
      cap[0][i] = cap[1][i] = false;
    }
  }
  // Flat boxes lose their verticals, and a top edge is drawn at the bottom height even if only the
  // top face is flagged. When the wall is thin as well, all four long edges end up in along[0][0].
  const bool flat = WallPlanTest(ctx) || std::fabs(double{box.top} - box.bottom) < px;
  if (flat) {
    for (int i = 0; i < 2; ++i) {
      vertical[i][0] = vertical[i][1] = false;
      along[i][0] = along[i][0] || along[i][1], along[i][1] = false;
      cap[i][0] = cap[i][0] || cap[i][1], cap[i][1] = false;
    }
  }
  const float across[2] = {box.acrossMin, box.acrossMax};
  // Each side has its own start and end, because a mitred end cuts the two sides at different
  // stations.
  const float start[2] = {box.startMin, box.startMax}, end[2] = {box.endMin, box.endMax};
  const float height[2] = {box.bottom, box.top};
  auto corner = [&](int side, bool atEnd, int level) {
    return TVec3{across[side], atEnd ? end[side] : start[side], height[level]};
  };

  for (int level = 0; level < 2; ++level) {
    if (cap[0][level]) EmitLocal(out, corner(kMinSide, false, level), corner(kMaxSide, false, level));
  }
  for (int side = 0; side < 2; ++side) {
    if (vertical[side][0]) EmitLocal(out, corner(side, false, 0), corner(side, false, 1));
  }

  TAlongStepper steppers[2][2];
  bool open = false;
  for (int side = 0; side < 2; ++side) {
    for (int level = 0; level < 2; ++level) {
      if (!along[side][level]) continue;
      BeginAlongStepper(frame, corner(side, false, level), corner(side, true, level), steppers[side][level]);
      open = true;
    }
  }
  // The outer face of an arc shows its silhouette: the maximum face, the minimum one of a
  // clockwise arc (whose across is negative), the one that is left of a thin wall.
  int outer = frame.axisDistance < 0 ? kMinSide : kMaxSide;
  if (!along[outer][0] && !along[outer][1]) outer = kMinSide;
  // Both long edges are required because the outline joins their stations; this also ensures that
  // the two steppers read below have been begun.
  const bool silhouettes = frame.curved != 0 && !flat && along[outer][0] && along[outer][1];
  TSilhouetteWatch watch;
  // Records the start's depth distance and returns false, so that the first station after the
  // start can already count as a turn.
  if (silhouettes) watch.AtTurn(frame, ctx, steppers[outer][0]);
  for (int iteration = 0; open && iteration < kMaxStepIterations; ++iteration) {
    open = false;
    for (int side = 0; side < 2; ++side) {
      for (int level = 0; level < 2; ++level) {
        if (!along[side][level]) continue;
        TVec3 a{}, b{};
        // The stations are already in axis coordinates; EmitLocal would map them a second time.
        if (NextAlongStation(frame, steppers[side][level], a, b)) EmitPiece(out, a, b);
        open = open || !steppers[side][level].finished;
      }
    }
    const TAlongStepper& bottom = steppers[outer][0];
    // A finished stepper stands at the end of the side, where the vertical belongs to the end
    // corners drawn after the loop.
    if (silhouettes && !bottom.finished && !steppers[outer][1].finished && watch.AtTurn(frame, ctx, bottom)) {
      EmitPiece(out, bottom.station, steppers[outer][1].station);
    }
  }

  for (int side = 0; side < 2; ++side) {
    if (vertical[side][1]) EmitLocal(out, corner(side, true, 0), corner(side, true, 1));
  }
  for (int level = 0; level < 2; ++level) {
    if (cap[1][level]) EmitLocal(out, corner(kMinSide, true, level), corner(kMaxSide, true, level));
  }
}

void DrawWallFrameSegment(const TWallFrame& frame, const TVec3& from, const TVec3& to, TSegmentCallback segment,
                          const TDrawAttributes& attributes, std::int16_t mode, TDisplayContext& ctx) {
  TRaisedDepth depth(ctx.xformDepth);
  EmitClamped(TWallBoxOutput{frame, ctx, segment, attributes, mode}, MapPointToWallAxis(frame, from),
              MapPointToWallAxis(frame, to));
}

void DrawWallFrameEdge(const TWallFrame& frame, const TVec3& from, const TVec3& to, TSegmentCallback segment,
                       const TDrawAttributes& attributes, std::int16_t mode, TDisplayContext& ctx, float lowZ,
                       float highZ) {
  TRaisedDepth depth(ctx.xformDepth);
  const double px = ctx.pixelSize;
  // Length is measured in plan only, as the sum of both differences; the z of from and to is
  // ignored in favour of lowZ and highZ.
  const bool isShort = std::fabs(double{to.x} - from.x) + std::fabs(double{to.y} - from.y) < px;
  const bool heights = std::fabs(double{highZ} - lowZ) >= px && !WallPlanTest(ctx);
  const TVec3 lowFrom{from.x, from.y, lowZ}, lowTo{to.x, to.y, lowZ};
  const TVec3 highFrom{from.x, from.y, highZ}, highTo{to.x, to.y, highZ};
  auto draw = [&](const TVec3& a, const TVec3& b) {
    DrawWallFrameSegment(frame, a, b, segment, attributes, mode, ctx);
  };
  // A long edge with heights runs round its face: along the bottom, up, back along the top and
  // down. A short one keeps a single vertical, or nothing at all if there is no height to show.
  if (!isShort) {
    draw(lowFrom, lowTo);
    if (heights) {
      draw(lowTo, highTo);
      draw(highTo, highFrom);
      draw(highFrom, lowFrom);
    }
  } else if (heights) {
    draw(lowFrom, highFrom);
  }
}

}  // namespace kv
