// Openings and junctions of a wall, each drawn in its own axis frame: doors and windows in plan as
// the walls' outline walk gives them between the jambs, in other views as their box with swinging
// leaves or centre line; recesses as the notch of their depth, and a junction as the face where two
// walls meet.
#include <cmath>

#include "database/records/wall_items.h"
#include "display/generators/wall_box.h"
#include "display/generators/wall_generators.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/walls.h"
#include "geometry/single.h"
#include "geometry/wall_axis.h"

namespace kv {

namespace {

// Opening kinds.
constexpr std::int16_t kSingleDoor = 1, kDoubleDoor = 2, kWindow = 3, kRecess = 4, kCrossedRecess = 5,
                       kCrossedNiche = 6;
constexpr int kSwingChords = 8;  // a quarter turn in steps of pi / 16
// A recess deeper than the wall within this is taken as going through it.
constexpr float kThroughWallSlack = 1;

struct TOpeningPen {
  TDisplayContext& ctx;
  const TWallFrame& frame;
  const TWallAxis& axis;
  TSegmentCallback segment;
  const TDrawAttributes& attributes;
  std::int16_t mode;

  void Box(const TAxisBox& box) const { DrawWallBox(frame, box, ctx, segment, attributes, mode); }
  void Local(const TVec3& a, const TVec3& b) const {
    DrawWallFrameSegment(frame, a, b, segment, attributes, mode, ctx);
  }
  // u from the hinge face, v from the hinge end, at the opening's base.
  TVec3 Hinged(float u, float v) const { return AxisFlaggedToLocal(axis, u, v, 0); }
  TVec3 Plan(float u, float v) const { return MapPointToWallAxis(frame, Hinged(u, v)); }
  void Plain(const TVec3& a, const TVec3& b) const { segment(ctx, a, b, mode, attributes, frame.local); }
};

// A leaf hinged at H, closed towards C, swung a quarter turn to the side of O, with the chords of
// its swing back to C.
void DrawSwingLeaf(const TOpeningPen& pen, const TVec3& h, const TVec3& c, const TVec3& o) {
  const double dx = double{c.x} - h.x, dy = double{c.y} - h.y;
  const double turn = dx * (double{o.y} - h.y) - dy * (double{o.x} - h.x);
  const double sense = turn > 0 ? 1 : -1;
  const double lx = -sense * dy, ly = sense * dx;
  auto tip = [&](int i) {
    const double a = -sense * i * std::acos(-1.0) / (2 * kSwingChords);
    return TVec3{Single(h.x + lx * std::cos(a) - ly * std::sin(a)), Single(h.y + lx * std::sin(a) + ly * std::cos(a)),
                 h.z};
  };
  TVec3 last = tip(0);
  pen.Plain(h, last);
  for (int i = 1; i <= kSwingChords; ++i) {
    const TVec3 next = tip(i);
    pen.Plain(last, next);
    last = next;
  }
}

// The box narrowed to `depth` from the hinge face.
TAxisBox RecessBox(const TOpeningPen& pen, float depth) {
  TAxisBox box = GetMitredAxisBox(pen.axis, 0, 0);
  const float face = pen.Hinged(0, 0).x, inner = pen.Hinged(depth, 0).x;
  box.acrossMin = std::fmin(face, inner);
  box.acrossMax = std::fmax(face, inner);
  return box;
}

// The library symbol of the opening, when the view asks for it and there is one.
void DrawOpeningSymbol(TDisplayContext& ctx, const TEntityRecord& opening, std::int16_t mode, TMarkerCallback marker,
                       TSegmentCallback segment, const TMat4& matrix) {
  if ((ctx.wallFlags & kWallFlagOpeningSymbols) == 0) return;
  TEntityRecord insert;
  if (WallDisplayPort().OpeningPlanSymbol(opening, insert)) {
    VectoriseEntity(ctx, insert, mode, marker, segment, matrix, false);
  }
}

// The profile's marked edges on both faces and across the wall at their start: false when there
// is none to draw, and the default symbol stands in.
bool DrawOpeningProfile(const TOpeningPen& pen, const TEntityRecord& opening) {
  if ((pen.ctx.wallFlags & kWallFlagOpeningSymbols) == 0) return false;
  TEntityRecord polygon;
  if (!WallDisplayPort().OpeningProfile(opening, polygon)) return false;
  const int count = polygon.npnts > kMaxPolygonVertices ? kMaxPolygonVertices : polygon.npnts;
  if (count < 2) return false;
  const float half = pen.axis.width / 2;
  const float faces[2] = {pen.axis.dis - half, pen.axis.dis + half};
  for (int i = 0; i < count; ++i) {
    if (!polygon.isln[i]) continue;
    const TVec3& p = polygon.poly[i];
    const TVec3& q = polygon.poly[(i + 1) % count];
    for (const float face : faces) pen.Local({face, p.y, p.z}, {face, q.y, q.z});
    pen.Local({faces[0], p.y, p.z}, {faces[1], p.y, p.z});
  }
  return true;
}

// What the walls' outline walk gives for the opening: false when it has none and the plain form
// is drawn instead; true, with nothing drawn, when the opening's wall cannot be read.
bool DrawOpeningOutline(TDisplayContext& ctx, const TEntityRecord& opening, std::int16_t mode,
                        TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix) {
  TEntityRecord wall;
  if (!ReadEntityIn(wall, opening.ownerWall, WallItemStore(opening))) return true;
  TWallOutlineWalk walk;
  if (!WallDisplayPort().BeginOpeningOutline(wall, opening.addr, ctx.wallFlags, walk)) return false;
  TEntityRecord record;
  while (WallDisplayPort().NextWallOutlineSegment(wall, walk, record)) {
    VectoriseEntity(ctx, record, mode, marker, segment, matrix, false);
  }
  return true;
}

// In plan the wall's sweep breaks its sides at a door or window and draws the jambs; between them
// the opening shows what the walls' outline walk gives for it alone (a door's leaf and swing, a
// window's lines), not its box, whose sides would run on over the gap. The view's own outline
// options and layer lines belong to outline mode and stay out. False when the walls give no walk or
// the opening stands in no wall that can be read: the plain form is drawn instead.
bool DrawOpeningPlanLines(TDisplayContext& ctx, const TEntityRecord& opening, std::int16_t mode,
                          TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix) {
  if (ctx.projKind != kProjectionPlan || PortOnDefault<TWallDisplayPort>() || IsNilAddress(opening.ownerWall)) {
    return false;
  }
  TEntityRecord wall;
  if (!ReadEntityIn(wall, opening.ownerWall, WallItemStore(opening))) return false;
  const auto plain = static_cast<std::uint16_t>(ctx.wallFlags & ~(kWallFlagIteratorMask | kWallFlagWallLayers));
  TWallOutlineWalk walk;
  if (!WallDisplayPort().BeginOpeningOutline(wall, opening.addr, plain, walk)) return false;
  TEntityRecord record;
  while (WallDisplayPort().NextWallOutlineSegment(wall, walk, record)) {
    VectoriseEntity(ctx, record, mode, marker, segment, matrix, false);
  }
  return true;
}

}  // namespace

void VectoriseWallOpening(TDisplayContext& ctx, const TEntityRecord& opening, std::int16_t mode,
                          TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix) {
  if ((ctx.wallFlags & kWallFlagOutlineMode) != 0 && DrawOpeningOutline(ctx, opening, mode, marker, segment, matrix)) {
    return;
  }
  TRaisedDepth depth(ctx.xformDepth);
  TDrawAttributes attributes;
  GetDrawAttributes(ctx, opening, attributes);
  const TWallAxis& axis = opening.Bound;
  TWallFrame frame;
  InitWallFrame(frame, axis, ctx, matrix);
  const TOpeningPen pen{ctx, frame, axis, segment, attributes, mode};
  const TAxisBox box = GetMitredAxisBox(axis, 0, 0);
  const float w = axis.front - axis.back;
  switch (opening.Kind) {
    case kSingleDoor:
    case kDoubleDoor:
    case kWindow:
      DrawOpeningSymbol(ctx, opening, mode, marker, segment, matrix);
      if (DrawOpeningProfile(pen, opening)) break;
      if (DrawOpeningPlanLines(ctx, opening, mode, marker, segment, matrix)) break;
      pen.Box(box);
      if (opening.Kind == kSingleDoor) {
        DrawSwingLeaf(pen, pen.Plan(0, 0), pen.Plan(0, w), pen.Plan(-w, 0));
      } else if (opening.Kind == kDoubleDoor) {
        DrawSwingLeaf(pen, pen.Plan(0, 0), pen.Plan(0, w / 2), pen.Plan(-w, 0));
        DrawSwingLeaf(pen, pen.Plan(0, w), pen.Plan(0, w / 2), pen.Plan(-w, w));
      } else {
        TAxisBox centre = box;
        for (std::uint8_t& face : centre.faces) face = 0;
        centre.faces[1] = centre.faces[4] = 1;  // the maximum side's bottom edge
        centre.acrossMax = axis.dis;
        pen.Box(centre);
      }
      break;
    case kRecess:
      pen.Box(RecessBox(pen, opening.Depth));
      break;
    case kCrossedRecess:
    case kCrossedNiche:
      pen.Box(RecessBox(pen, opening.Depth));
      pen.Local(pen.Hinged(0, 0), pen.Hinged(opening.Depth, w));
      if (std::fabs(axis.width - opening.Depth) <= kThroughWallSlack) {
        pen.Local(pen.Hinged(opening.Depth, 0), pen.Hinged(0, w));
      }
      break;
    default:
      pen.Box(box);
      break;
  }
}

void VectoriseWallJunction(TDisplayContext& ctx, const TEntityRecord& junction, std::int16_t mode, TMarkerCallback,
                           TSegmentCallback segment, const TMat4& matrix) {
  TDrawAttributes attributes;
  GetDrawAttributes(ctx, junction, attributes);
  TWallFrame frame;
  InitWallFrame(frame, junction.Surf, ctx, matrix);
  TAxisBox box = GetAxisBox(junction.Surf);
  box.faces[2] = box.faces[3] = 0;  // the face where the walls meet has no ends of its own
  DrawWallBox(frame, box, ctx, segment, attributes, mode);
}

}  // namespace kv
