#include "display/generators/wall_generators.h"

#include <algorithm>
#include <cmath>

#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "display/generators/wall_box.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/walls.h"
#include "geometry/junction_box.h"
#include "geometry/matrices.h"
#include "geometry/wall_frame.h"

namespace kv {

// Named, not anonymous: the library is built in batches of files, and the box drawing names its
// faces alike.
namespace wall_sweep {

enum TWallSide : int { kMinSide = 0, kMaxSide = 1 };
enum : int { kFaceMin = 0, kFaceMax = 1, kFaceStart = 2, kFaceEnd = 3, kFaceBottom = 4, kFaceTop = 5 };

// The stretch before `back` that starts dotted: none, unless a roof cut at base level moves it.
constexpr float kDottedLead = 1000;
constexpr std::int16_t kDottedLineType = 2;
constexpr std::int16_t kReferenceLineType = 1;
// An opening whose depth is its wall's width within this goes through; a shallower one is a recess.
constexpr float kRecessThreshold = 1;
// The reference line of a highlighted wall runs 10 cm before its start and 5 cm past its end.
constexpr float kReferenceLead = 1259.84f / 10;
constexpr float kReferenceTrail = 1259.84f / 20;
// Openings in this selection set are shown highlighted inside their wall.
constexpr int kHighlightedOpeningSet = 10;

// What every piece of one wall is drawn with.
struct TWallDraw {
  TDisplayContext& ctx;
  const TEntityRecord& wall;
  std::int16_t mode;
  TMarkerCallback marker;
  TSegmentCallback segment;
  const TMat4& matrix;
  TDrawAttributes attributes;
  TWallFrame frame;
};

void InitWallFrame(TWallFrame& frame, const TWallAxis& axis, std::int16_t segments, const TMat4& matrix) {
  InitWallAxis(frame, axis, segments);
  TMat4 local;
  MulMatrix(frame.local, matrix, local);
  frame.local = local;
}

float SideStart(const TAxisBox& box, int side) { return side == kMinSide ? box.startMin : box.startMax; }
float SideEnd(const TAxisBox& box, int side) { return side == kMinSide ? box.endMin : box.endMax; }

// Ends of the box seen from one wall end: the along of each side there.
float EndAlong(const TAxisBox& box, int side, bool atEnd) { return atEnd ? SideEnd(box, side) : SideStart(box, side); }

void ClearFaces(TAxisBox& box) {
  for (std::uint8_t& face : box.faces) face = 0;
}

// ---- The junction pass --------------------------------------------------------------------------

// The pass draws the corners that junctions make and the plain caps where none does; the caps wait
// until the chain is read, since a junction anywhere in it may claim its end.
struct TCapState {
  bool pending[2] = {true, true};  // start, end
};

void DrawCapLine(TWallDraw& w, const TAxisBox& box, bool atEnd) {
  const TVec3 from{box.acrossMin, EndAlong(box, kMinSide, atEnd), box.bottom};
  const TVec3 to{box.acrossMax, EndAlong(box, kMaxSide, atEnd), box.bottom};
  DrawWallFrameEdge(w.frame, from, to, w.segment, w.attributes, w.mode, w.ctx, box.bottom, box.top);
}

void FlushCap(TWallDraw& w, const TAxisBox& box, TCapState& caps, bool atEnd) {
  if (!caps.pending[atEnd ? 1 : 0]) return;
  caps.pending[atEnd ? 1 : 0] = false;
  DrawCapLine(w, box, atEnd);
}

void DrawCornerVertical(TWallDraw& w, const TAxisBox& box, int side, bool atEnd) {
  const float across = side == kMinSide ? box.acrossMin : box.acrossMax;
  const float along = EndAlong(box, side, atEnd);
  DrawWallFrameSegment(w.frame, {across, along, box.bottom}, {across, along, box.top}, w.segment, w.attributes, w.mode,
                       w.ctx);
}

// A point of the junction's surface, in the junction axis' own coordinates.
TVec3 SurfacePointIn(const TWallAxis& own, const TWallAxis& surf, float v) {
  return AxisWorldToLocal(own, AxisLocalToWorld(surf, AxisNormalisedToLocal(surf, 0, v, 0)));
}

void DrawJunctionCorner(TWallDraw& w, const TEntityRecord& junction, const TAxisBox& box, TCapState& caps) {
  const TWallAxis& own = junction.Bound;
  const bool atEnd = (own.hinge & 2) != 0;
  switch (junction.Kind) {
    case kButtCorner: {
      caps.pending[atEnd ? 1 : 0] = false;
      const TVec3 minFace = AxisNormalisedToLocal(own, -1, 0, 0);
      const TVec3 maxFace = AxisNormalisedToLocal(own, 1, 0, 0);
      DrawWallFrameEdge(w.frame, minFace, SurfacePointIn(own, junction.Surf, -1), w.segment, w.attributes, w.mode,
                        w.ctx, box.bottom, box.top);
      DrawWallFrameEdge(w.frame, SurfacePointIn(own, junction.Surf, 1), maxFace, w.segment, w.attributes, w.mode,
                        w.ctx, box.bottom, box.top);
      break;
    }
    case kMitreCorner:
    case kTeeEnd:
      caps.pending[atEnd ? 1 : 0] = false;
      DrawCornerVertical(w, box, kMinSide, atEnd);
      DrawCornerVertical(w, box, kMaxSide, atEnd);
      break;
    case kThreeWallFirst:
    case kThreeWallSecond:
      caps.pending[atEnd ? 1 : 0] = false;
      DrawCornerVertical(w, box, (own.hinge & 1) ? kMaxSide : kMinSide, atEnd);
      break;
    default: break;
  }
}

TPlane RoofCutPlane(const TEntityRecord& cut) { return TPlane{cut.plane1, cut.plane2, cut.plane3, cut.plane4}; }

// Trims the box by every junction, draws the corners and the caps, and leaves the frame as it
// found it: the roof cuts registered here only decide which cap is drawn under which plane.
void DrawWallJunctionPass(TWallDraw& w, TAxisBox& box) {
  const TWallFrame saved = w.frame;
  TCapState caps;
  ForEachWallItem(w.wall, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::wallRoof) {
      if (item.Bound.back > box.startMin && item.Bound.back > box.startMax) FlushCap(w, box, caps, false);
      AddRoofCutPlane(w.frame, item.Bound, RoofCutPlane(item));
    } else if (item.type == TEntityType::walljunc) {
      TrimBoxByJunction(box, item.Kind, item.Bound);
      // A tee side is drawn where the plan sweep interrupts the side for it, once.
      if (w.ctx.projKind == kProjectionPlan && item.Kind != kTeeSide) {
        VectoriseWallJunction(w.ctx, item, w.mode, w.marker, w.segment, w.matrix);
      }
      DrawJunctionCorner(w, item, box, caps);
    }
    return true;
  });
  FlushCap(w, box, caps, false);
  FlushCap(w, box, caps, true);
  w.frame = saved;
}

// ---- The sweeps along the sides -----------------------------------------------------------------

struct TSweep {
  TAxisBox box;  // trimmed by the junctions; recesses move its faces
  float start[2];
  float dottedLimit;
};

void DrawSidePiece(TWallDraw& w, const TAxisBox& box, int side, float from, float to, std::int16_t lineType) {
  if (!(to > from)) return;
  TAxisBox piece = box;
  ClearFaces(piece);
  piece.faces[kFaceBottom] = box.faces[kFaceBottom];
  piece.faces[kFaceTop] = box.faces[kFaceTop];
  piece.faces[side == kMinSide ? kFaceMin : kFaceMax] = 1;
  // Both sides take the piece's range: a wall thinner than a pixel draws the piece on its twin.
  piece.startMin = piece.startMax = from;
  piece.endMin = piece.endMax = to;
  if (lineType < 0) {
    DrawWallBox(w.frame, piece, w.ctx, w.segment, w.attributes, w.mode);
  } else {
    TDrawAttributes dotted = w.attributes;
    dotted.linetype = lineType;
    DrawWallBox(w.frame, piece, w.ctx, w.segment, dotted, w.mode);
  }
}

// The side from where it stands up to x (never past its end); the stretch before the dotted limit
// is dotted.
void DrawWallSideUpTo(TWallDraw& w, TSweep& s, int side, float x) {
  float& start = s.start[side];
  if (start >= x) return;
  const float end = std::min(x, SideEnd(s.box, side));
  if (start < s.dottedLimit) {
    const float dottedEnd = std::min(s.dottedLimit, end);
    DrawSidePiece(w, s.box, side, start, dottedEnd, kDottedLineType);
    start = std::max(start, dottedEnd);
  }
  DrawSidePiece(w, s.box, side, start, end, -1);
  start = std::max(start, end);
}

void DrawBothSidesUpTo(TWallDraw& w, TSweep& s, float x) {
  DrawWallSideUpTo(w, s, kMinSide, x);
  DrawWallSideUpTo(w, s, kMaxSide, x);
}

// The line across the wall where the sides stand now.
void DrawWallCap(TWallDraw& w, const TSweep& s) {
  TAxisBox cap = s.box;
  ClearFaces(cap);
  cap.faces[kFaceStart] = 1;
  cap.faces[kFaceBottom] = s.box.faces[kFaceBottom];
  cap.faces[kFaceTop] = s.box.faces[kFaceTop];
  cap.startMin = s.start[kMinSide];
  cap.startMax = s.start[kMaxSide];
  if (s.start[kMinSide] < s.dottedLimit) {
    TDrawAttributes dotted = w.attributes;
    dotted.linetype = kDottedLineType;
    DrawWallBox(w.frame, cap, w.ctx, w.segment, dotted, w.mode);
  } else {
    DrawWallBox(w.frame, cap, w.ctx, w.segment, w.attributes, w.mode);
  }
}

// The step of a recess on one side: the line from the side's face d into the wall, and the face
// moved there (a second call with -d steps back out).
void DrawWallRecess(TWallDraw& w, TSweep& s, int side, float d) {
  float& face = side == kMinSide ? s.box.acrossMin : s.box.acrossMax;
  const float inner = side == kMinSide ? face + d : face - d;
  TAxisBox step = s.box;
  ClearFaces(step);
  step.faces[kFaceStart] = 1;
  step.faces[kFaceBottom] = s.box.faces[kFaceBottom];
  step.faces[kFaceTop] = s.box.faces[kFaceTop];
  step.acrossMin = std::min(face, inner);
  step.acrossMax = std::max(face, inner);
  step.startMin = step.startMax = s.start[side];
  DrawWallBox(w.frame, step, w.ctx, w.segment, w.attributes, w.mode);
  face = inner;
}

bool IsBaseLevelCut(const TEntityRecord& cut, float base) {
  const TPlane p = RoofCutPlane(cut);
  const double level = double{p.c} * base;
  return p.a == 0 && p.b == 0 && std::fabs(-double{p.d} - level) <= 1e-5 * std::max(1.0, std::fabs(level));
}

// An opening of the chain through its own generator, highlighted when it is marked in its set.
void DrawChainOpening(TWallDraw& w, const TEntityRecord& opening) {
  const bool raise = !w.ctx.highlight && IsInSelectionSet(kHighlightedOpeningSet, opening);
  if (raise) w.ctx.highlight = 1;
  VectoriseWallOpening(w.ctx, opening, w.mode, w.marker, w.segment, w.matrix);
  if (raise) w.ctx.highlight = 0;
}

bool IsRecess(const TEntityRecord& opening) {
  return std::fabs(double{opening.Bound.width} - opening.Depth) > kRecessThreshold;
}

int HingeSide(const TEntityRecord& item) { return (item.Bound.hinge & 1) ? kMaxSide : kMinSide; }

void SweepPlan(TWallDraw& w, TSweep& s) {
  float lastStart = s.box.startMin;
  ForEachWallItem(w.wall, [&](const TEntityRecord& item) {
    lastStart = item.Bound.back;
    if (item.type == TEntityType::wallRoof) {
      if (IsBaseLevelCut(item, w.wall.Bound.base)) {
        DrawBothSidesUpTo(w, s, item.Bound.back);
        s.dottedLimit = item.Bound.front;
      }
    } else if (item.type == TEntityType::wallOpen) {
      DrawChainOpening(w, item);
      const std::int16_t kind = item.Kind;
      if (kind == 1 || kind == 2 || kind == 3 || ((kind == 4 || kind == 5) && !IsRecess(item))) {
        DrawBothSidesUpTo(w, s, item.Bound.back);
        DrawWallCap(w, s);
        s.start[kMinSide] = s.start[kMaxSide] = item.Bound.front;
        DrawWallCap(w, s);
      } else if (kind == 4 || kind == 5) {
        const int side = HingeSide(item);
        DrawWallSideUpTo(w, s, side, item.Bound.back);
        DrawWallRecess(w, s, side, item.Depth);
        DrawWallSideUpTo(w, s, side, item.Bound.front);
        DrawWallRecess(w, s, side, -item.Depth);
      }
    } else if (item.type == TEntityType::walljunc && item.Kind == kTeeSide) {
      VectoriseWallJunction(w.ctx, item, w.mode, w.marker, w.segment, w.matrix);
      const int side = HingeSide(item);
      DrawWallSideUpTo(w, s, side, item.Bound.back);
      s.start[side] = item.Bound.front;
    }
    return true;
  });
  for (int side : {kMinSide, kMaxSide}) {
    if (s.start[side] < s.dottedLimit) DrawWallSideUpTo(w, s, side, lastStart);
  }
  DrawWallSideUpTo(w, s, kMinSide, s.box.endMin);
  DrawWallSideUpTo(w, s, kMaxSide, s.box.endMax);
}

// In a view the top of a side follows the roof cuts: the side is drawn in pieces that end where a
// cut ends, each under the cuts still over it.
void DrawWallSideByStations(TWallDraw& w, TSweep& s, int side, float x) {
  const TWallFrame saved = w.frame;
  for (int guard = 0; guard <= kWallFrameRoofCuts; ++guard) {
    float station = x;
    bool found = false;
    for (int i = 0; i < w.frame.roofCutCount; ++i) {
      const float end = w.frame.roofCuts[i].alongEnd;
      if (end <= x && (!found || end < station)) station = end, found = true;
    }
    if (!found) break;
    DrawWallSideUpTo(w, s, side, station);
    int kept = 0;
    for (int i = 0; i < w.frame.roofCutCount; ++i) {
      if (w.frame.roofCuts[i].alongEnd > station) w.frame.roofCuts[kept++] = w.frame.roofCuts[i];
    }
    w.frame.roofCutCount = static_cast<std::int16_t>(kept);
  }
  DrawWallSideUpTo(w, s, side, x);
  w.frame = saved;
}

void SweepView(TWallDraw& w, TSweep& s) {
  ForEachWallItem(w.wall, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::wallRoof) {
      DrawWallSideByStations(w, s, kMinSide, item.Bound.back);
      DrawWallSideByStations(w, s, kMaxSide, item.Bound.back);
      AddRoofCutPlane(w.frame, item.Bound, RoofCutPlane(item));
      if (IsBaseLevelCut(item, w.wall.Bound.base)) s.dottedLimit = item.Bound.front;
    } else if (item.type == TEntityType::wallOpen) {
      DrawChainOpening(w, item);
    } else if (item.type == TEntityType::walljunc && item.Kind == kTeeSide) {
      const int side = HingeSide(item);
      DrawWallSideByStations(w, s, side, item.Bound.back);
      s.start[side] = item.Bound.front;
    }
    return true;
  });
  DrawWallSideByStations(w, s, kMinSide, s.box.endMin);
  DrawWallSideByStations(w, s, kMaxSide, s.box.endMax);
}

// The junctions first, then the sides from where the junctions leave them.
void SweepWall(TWallDraw& w, TSweep& s) {
  DrawWallJunctionPass(w, s.box);
  s.start[kMinSide] = s.box.startMin;
  s.start[kMaxSide] = s.box.startMax;
  if (w.ctx.projKind == kProjectionPlan) {
    SweepPlan(w, s);
  } else {
    SweepView(w, s);
  }
}

// The line the wall was drawn along (its maximum side moved to the reference offset); a highlighted
// wall's runs on past both ends so that it shows beyond the corners.
void DrawReferenceLine(TWallDraw& w, const TWallFrame& frame) {
  const TWallAxis& axis = w.wall.Bound;
  TAxisBox line = GetMitredAxisBox(axis, 0, 0);
  ClearFaces(line);
  line.faces[kFaceMax] = 1;
  line.faces[kFaceBottom] = 1;
  line.acrossMax = axis.dis - w.wall.ExCenter;
  if (w.ctx.highlight) {
    line.startMin = line.startMax = line.startMax - kReferenceLead;
    line.endMin = line.endMax = line.endMax + kReferenceTrail;
  }
  TDrawAttributes attributes = w.attributes;
  attributes.linetype = kReferenceLineType;
  DrawWallBox(frame, line, w.ctx, w.segment, attributes, w.mode);
}

// The walls draw their own outline: false when they have none to give.
bool DrawWallOutline(TWallDraw& w) {
  TWallOutlineWalk walk;
  TWallDisplayPort& walls = WallDisplayPort();
  if (!walls.BeginWallOutline(w.wall, w.ctx.wallFlags, walk)) return false;
  // A hatched wall got its hatch from the dispatcher, once, before it came here.
  TEntityRecord record;
  while (walls.NextWallOutlineSegment(w.wall, walk, record)) {
    VectoriseEntity(w.ctx, record, w.mode, w.marker, w.segment, w.matrix, false);
  }
  return true;
}

}  // namespace wall_sweep

void VectoriseWall(TDisplayContext& ctx, const TEntityRecord& wall, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix) {
  using namespace wall_sweep;
  TWallDraw w{ctx, wall, mode, marker, segment, matrix, {}, {}};
  GetDrawAttributes(ctx, wall, w.attributes);
  InitWallFrame(w.frame, wall.Bound, ctx.curveSegs, matrix);
  const TWallFrame plain = w.frame;
  const bool outlined = (ctx.wallFlags & kWallFlagOutlineMode) != 0 && DrawWallOutline(w);
  if (!outlined) {
    TSweep s{GetMitredAxisBox(wall.Bound, 0, 0), {}, wall.Bound.back - kDottedLead};
    if (IsNilAddress(wall.firstItem)) {
      DrawWallBox(w.frame, s.box, ctx, segment, w.attributes, mode);
    } else {
      SweepWall(w, s);
    }
  }
  if (ctx.highlight || ctx.probeFlag) DrawReferenceLine(w, plain);
}

void RegisterWallGenerators() {
  RegisterDrawGenerator(TEntityType::wall, VectoriseWall);
  RegisterDrawGenerator(TEntityType::wallOpen, VectoriseWallOpening);
  RegisterDrawGenerator(TEntityType::walljunc, VectoriseWallJunction);
}

}  // namespace kv
