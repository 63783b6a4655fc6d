// The probe generators of the wall family: points on the box of an axis, taken from normalised
// axis coordinates (u across -1..1, v along -1..1, w up 0..1) to the world.
#include <cmath>

#include "database/layers/layers.h"
#include "database/records/child_records.h"
#include "database/records/wall_items.h"
#include "display/pipeline/vectorise.h"
#include "database/records/wall_dim_subs.h"
#include "display/ports/wall_dimensions.h"
#include "display/probe/probe_arcs.h"
#include "display/probe/probe_generators.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/single.h"
#include "geometry/wall_axis.h"
#include "geometry/wall_side.h"

namespace kv {

namespace {

// Turns wall, opening, roof, junction and wall dimension records into sample points and hands
// them, with the matrix, to the caller's probe callback. Box-shaped parts list corners in
// normalised coordinates, which ReportAxisPoint converts to local and then to world coordinates. A
// wall also walks its linked items and runs the opening and junction probes on them. A dimension
// takes its line distances and chain records from WallDimLayoutPort() and passes recess items to
// ProbeRecessItem. TProbeOutput carries callback and mode through the helpers.
constexpr std::int16_t kThroughJunction = 4;  // the through wall of a T
constexpr std::int16_t kFaceOpening = 4;      // narrowed to its depth against one face
// Both ends of the range count: kinds 4 to 7 are recess items, while a kind such as 2 is passed
// over.
constexpr std::int16_t kFirstRecessItem = 4, kLastRecessItem = 7;
constexpr std::int16_t kNoRecessDepth = 8;  // recess kind bit 3
constexpr double kProbeStationSlack = 1e-6;

struct TAxisCorner {
  float u, v, w;
};

// The eight corners of an axis box, bottom face first.
constexpr TAxisCorner kAxisBoxCorners[] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
                                           {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};

void ReportAxisPoint(TDisplayContext& ctx, const TProbeOutput& out, const TWallAxis& axis, float u, float v, float w,
                     const TMat4& matrix) {
  ReportProbePoint(ctx, out, AxisLocalToWorld(axis, AxisNormalisedToLocal(axis, u, v, w)), matrix);
}

// N is deduced from the array, so lists of 2, 4, 8 or 10 corners need no count beside them. Points
// go out in list order.
template <std::size_t N>
void ReportAxisCorners(TDisplayContext& ctx, const TProbeOutput& out, const TWallAxis& axis,
                       const TAxisCorner (&corners)[N], const TMat4& matrix) {
  for (const TAxisCorner& c : corners) ReportAxisPoint(ctx, out, axis, c.u, c.v, c.w, matrix);
}

// The point on the axis itself (across = dis) at an along position, at the axis' base.
TVec3 AxisPointAt(const TWallAxis& axis, float along) {
  return AxisLocalToWorld(axis, TVec3{axis.dis, along, axis.base});
}

TVec3 SidePointAt(const TWallAxis& axis, float along) {
  TVec3 p{};
  GetWallSidePoint(axis, p, along);
  return p;
}

// Moves in plan only and keeps z. A negative distance goes backwards along the angle, which the
// recess steps rely on.
TVec3 MovedAlong(const TVec3& p, double distance, double angle) {
  return TVec3{Single(p.x + distance * std::cos(angle)), Single(p.y + distance * std::sin(angle)), p.z};
}

// The angle from p to q brought into 0 .. 2 pi.
double ProbeTurnAngle(const TVec3& p, const TVec3& q) {
  double a = ArcTan2(double{q.y} - p.y, double{q.x} - p.x);
  // A direction of -pi/2, straight down in y, becomes 3 pi/2.
  if (a < 0) a += double{TwoPi};
  return a;
}

// p projected onto the line through `through` in direction angle.
TVec3 ProjectedOntoLine(const TVec3& p, const TVec3& through, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // t is the signed length along the line, counted from `through`: with `through` at (0, 0) and
  // angle 0, the point (3, 4) gives t = 3 and lands on (3, 0).
  const double t = (double{p.x} - through.x) * c + (double{p.y} - through.y) * s;
  return TVec3{Single(through.x + t * c), Single(through.y + t * s), p.z};
}

// The points of one recess item of the parts chain: its own width dimension and its recess-depth
// points. readingAngle is the dimension's reading direction (straight axes).
void ProbeRecessItem(TDisplayContext& ctx, const TProbeOutput& out, const TWallAxis& axis, const TWallDimItem& item,
                     double readingAngle, const TMat4& matrix) {
  const bool straight = axis.curved == 0;
  // A straight axis takes the item's ends on the side at once; an arc takes them on the axis and
  // projects them onto a line at the side further down.
  TVec3 pa = straight ? SidePointAt(axis, item.edgeB) : AxisPointAt(axis, item.edgeB);
  TVec3 pb = straight ? SidePointAt(axis, item.edgeA) : AxisPointAt(axis, item.edgeA);
  double a = ProbeTurnAngle(pa, pb);
  double r = NormaliseReadingAngle(Single(a));
  const double turned = std::fabs(a - r);
  // When normalising has turned the direction by about half a circle, the ends are exchanged so
  // that pa to pb follows the reading direction. The upper bound keeps a difference near 2 pi,
  // which is the same direction, from counting as a turn.
  const bool exchanged = turned >= double{HalfPi} && turned <= 3 * double{HalfPi};
  if (exchanged) std::swap(pa, pb);
  if (straight) {
    // The item's own edges have settled the exchange; from here a straight axis uses the direction
    // shared by the whole dimension.
    a = readingAngle;
    r = NormaliseReadingAngle(Single(readingAngle));
  }
  const bool ownWidth = (item.widthFlags & 1) != 0, recessDepth = (item.recessFlags & 1) != 0;
  if (ownWidth || recessDepth) {
    const float middle = Single((double{item.edgeA} + item.edgeB) / 2);
    const TVec3 side = SidePointAt(axis, middle);
    // n points from the axis to the side at the item's middle, so a positive markOffset moves the
    // width points away from the axis.
    const double n = DirectionAngle(AxisPointAt(axis, middle), side);
    TVec3 from = pa, to = pb;
    if (!straight) {
      // The line passes through the side's middle point parallel to the item's chord, which brings
      // both ends of an arc item onto one straight line. The exchange of pa and pb does not matter
      // here, since a line is the same in either direction.
      from = ProjectedOntoLine(from, side, a);
      to = ProjectedOntoLine(to, side, a);
    }
    if (ownWidth) {
      ReportProbePoint(ctx, out, MovedAlong(from, item.markOffset, n), matrix);
      ReportProbePoint(ctx, out, MovedAlong(to, item.markOffset, n), matrix);
    }
  }
  // Depth points need bit 0 of recessFlags set and bit 3 of recessKind clear: a kind of 9 stops
  // here, a kind of 1 goes on.
  if (!recessDepth || (item.recessKind & kNoRecessDepth) != 0) return;
  TVec3 q = pb;
  double t = a;
  if (!straight) {
    // pb was taken at edgeA, or at edgeB after the exchange. The same edge is looked up again
    // because the arc's depth starts on the side, not on the axis.
    const float edge = exchanged ? item.edgeB : item.edgeA;
    q = SidePointAt(axis, edge);
    // For an arc the depth is stepped across the wall, from axis to side, and the text shift r
    // runs square to it; for a straight axis both run along the wall.
    t = DirectionAngle(AxisPointAt(axis, edge), q);
    r = NormaliseReadingAngle(Single(t + double{HalfPi}));
  }
  TVec3 x = q, y = q;
  // A negative depth reaches back from q, and y stays at q. Otherwise x lies one wall width back
  // and the depth counts forward from there: q at 8, width 2 and depth 0.5 give 6 and 6.5, which a
  // recessTextX of 2 shifts to 8 and 8.5.
  if (item.recessDepth < 0) {
    x = MovedAlong(q, item.recessDepth, t);
  } else {
    x = MovedAlong(q, -double{axis.width}, t);
    y = MovedAlong(x, item.recessDepth, t);
  }
  ReportProbePoint(ctx, out, MovedAlong(x, item.recessTextX, r), matrix);
  ReportProbePoint(ctx, out, MovedAlong(y, item.recessTextX, r), matrix);
}

}  // namespace

void ProbeWallOpening(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                      const TMat4& matrix) {
  TRaisedDepth frame(ctx.xformDepth);
  TWallAxis axis = entity.Bound;
  if (entity.Kind == kFaceOpening) {
    // Laid against the face that bit 0 of the flags names, as deep as the opening.
    const double shift = (double{axis.width} - entity.Depth) / 2;
    // With width 2 and depth 0.5 the shift is 0.75: an axis at 0 moves to -0.75 and the box spans
    // -1 to -0.5, or 0.5 to 1 when the bit is set.
    axis = OffsetAxis(axis, Single((axis.hinge & 1) ? shift : -shift));
    axis.width = entity.Depth;
  }
  ReportAxisCorners(ctx, TProbeOutput{probe, mode}, axis, kAxisBoxCorners, matrix);
}

void ProbeWallRoof(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                   const TMat4& matrix) {
  TRaisedDepth frame(ctx.xformDepth);
  ReportAxisCorners(ctx, TProbeOutput{probe, mode}, entity.Bound, kAxisBoxCorners, matrix);
}

void ProbeWallJunction(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                       const TMat4& matrix) {
  TRaisedDepth frame(ctx.xformDepth);
  const TProbeOutput out{probe, mode};
  // With u = 0 throughout, the points lie midway across the surface. They are measured on Surf,
  // whereas the other probes use Bound.
  static constexpr TAxisCorner kSurfaceEdges[] = {{0, -1, 0}, {0, 1, 0}, {0, -1, 1}, {0, 1, 1}};
  static constexpr TAxisCorner kThroughAxis[] = {{0, 0, 0}, {0, 0, 1}};
  ReportAxisCorners(ctx, out, entity.Surf, kSurfaceEdges, matrix);
  if (entity.Kind == kThroughJunction) ReportAxisCorners(ctx, out, entity.Surf, kThroughAxis, matrix);
}

void ProbeWall(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
               const TMat4& matrix) {
  TRaisedDepth frame(ctx.xformDepth);
  const TProbeOutput out{probe, mode};
  const TWallAxis& axis = entity.Bound;
  // The two top edges at curveSegs + 1 stations.
  if (ctx.drawContents && ctx.curveSegs > 1) {
    const int n = ctx.curveSegs;
    for (int k = 0; k <= n; ++k) {
      // The 2.0 keeps the division in floating point; 4 segments give -1, -0.5, 0, 0.5 and 1.
      const double v = -1 + 2.0 * k / n;
      if (!(v <= 1 + kProbeStationSlack)) break;
      ReportAxisPoint(ctx, out, axis, -1, Single(v), 1, matrix);
      ReportAxisPoint(ctx, out, axis, 1, Single(v), 1, matrix);
    }
  }
  // vecx and vecy are a centre only on a curved axis; on a straight one they give its normal,
  // which is no point to report.
  if (ctx.markPoints && axis.curved) {
    ReportProbePoint(ctx, out, TVec3{axis.vecx, axis.vecy, axis.base}, matrix);
    ReportProbePoint(ctx, out, TVec3{axis.vecx, axis.vecy, axis.hite}, matrix);
  }
  if (ctx.markCentres) {
    static constexpr TAxisCorner kWallMarks[] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {0, -1, 0},
                                                 {0, 1, 0},   {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
    ReportAxisCorners(ctx, out, axis, kWallMarks, matrix);
  }
  // A linked roof matches neither type and adds no points. Returning true lets the walk go on to
  // the next item.
  ForEachWallItem(entity, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::wallOpen) ProbeWallOpening(ctx, item, mode, probe, matrix);
    if (item.type == TEntityType::walljunc) ProbeWallJunction(ctx, item, mode, probe, matrix);
    return true;
  });
}

void ProbeWallDimension(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                        const TMat4& matrix) {
  TRaisedDepth frame(ctx.xformDepth);
  const TProbeOutput out{probe, mode};
  const TWallAxis& axis = entity.Bound;
  const bool straight = axis.curved == 0;
  double readingAngle = 0;
  if (straight) {
    // An arc leaves the angle at 0, which does no harm because ProbeRecessItem reads it for
    // straight axes only.
    readingAngle = NormaliseReadingAngle(DirectionAngle(SidePointAt(axis, axis.back), SidePointAt(axis, axis.front)));
  }
  const TWallDimLineDistances distances = WallDimLayoutPort().WallDimLineDistances(ctx, entity);
  const struct {
    std::int16_t type;
    float distance;
  } lines[] = {{entity.InnerType, distances.inner}, {entity.PartsType, distances.parts},
               {entity.OuterType, distances.outer}};
  for (const auto& line : lines) {
    if (line.type == 0) continue;
    // A line inside an arc axis' centre is left out unless the lines lie outwards.
    if (!(entity.Normal.x > 0 || straight || std::fabs(line.distance) < std::fabs(axis.dis))) continue;
    for (const float along : {axis.back, axis.front}) {
      TVec3 p{};
      GetWallSidePointAcross(axis, p, line.distance, along);
      ReportProbePoint(ctx, out, p, matrix);
    }
  }
  // The parts chain; its last record carries the last segment's settings and is no item.
  TRecordStore& store = RecordStoreOf(entity);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = PartsChainHead(entity);
  // Counting the steps against the store's limit ends the walk even when the links lead back to an
  // earlier record.
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TWallDimItem item;
    // Only reading a record shows whether it is the last, so the check for a nil next comes before
    // its fields are used as an item. A record that cannot be read ends the walk too.
    if (!WallDimLayoutPort().ReadWallDimItem(item, at, store) || IsNilAddress(item.next)) return;
    if (item.flags != 0 && item.kind >= kFirstRecessItem && item.kind <= kLastRecessItem) {
      ProbeRecessItem(ctx, out, axis, item, readingAngle, matrix);
    }
    at = item.next;
  }
}

}  // namespace kv
