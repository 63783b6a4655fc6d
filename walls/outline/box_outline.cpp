#include "walls/outline/box_outline.h"

#include <utility>

#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "geometry/constants.h"
#include "geometry/junction_box.h"
#include "geometry/single.h"

namespace kv {

namespace {

// Spans within this of none or of a full turn make a line or a circle of an arc axis.
constexpr double kSpanTolerance = 0.0001;

constexpr std::uint16_t kAtEnd = 2;  // hinge bit 1 of a junction's own axis

// The cap across the box at one end, from the min side to the max side.
TWallAxis BoxCap(const TAxisBox& box, const TWallAxis& wall, bool atEnd) {
  const TVec3 from = AxisLocalToWorld(wall, {box.acrossMin, atEnd ? box.endMin : box.startMin, box.bottom});
  const TVec3 to = AxisLocalToWorld(wall, {box.acrossMax, atEnd ? box.endMax : box.startMax, box.top});
  TWallAxis cap = InitAxis();
  MakeLineAxis(cap, from, to);
  return cap;
}

// The end caps' second cap is its first collapsed to the first's start, the start caps' to the
// first's end: so the pieces still join up around the box.
void SetCapsFrom(TWallOutlineState& s, const TWallAxis& cap, bool atEnd) {
  if (atEnd) {
    s.endCap = s.endCap2 = cap;
    s.endCap2.front = s.endCap2.back;
  } else {
    s.startCap = s.startCap2 = cap;
    s.startCap2.back = s.startCap2.front;
  }
}

void ApplyJunction(TWallOutlineState& s, const TEntityRecord& wall, const TEntityRecord& junction) {
  TrimBoxByJunction(s.box, junction.Kind, junction.Bound);
  const bool sameColour = junction.color == wall.color;
  const bool atEnd = (junction.Bound.hinge & kAtEnd) != 0;
  switch (junction.Kind) {
    case kButtCorner:
      SetCapsFrom(s, BoxCap(s.box, wall.Bound, atEnd), atEnd);
      s.box.faces[atEnd ? kBoxEndCap : kBoxStartCap] = 0;
      break;
    case kMitreCorner:
    case kTeeEnd:
      SetCapsFrom(s, junction.Surf, atEnd);
      if (!sameColour) s.box.faces[atEnd ? kBoxEndCap : kBoxStartCap] = 0;
      break;
    case kThreeWallFirst:
    case kThreeWallSecond: {
      // The own axis' hinge names the cap the face takes; each of the two faces has its own.
      TWallAxis* const slots[] = {&s.startCap, &s.startCap2, &s.endCap2, &s.endCap};
      const std::uint16_t slot = junction.Bound.hinge;
      if (slot > 3) break;
      *slots[slot] = junction.Surf;
      if (!sameColour) s.box.faces[slot >= 2 ? kBoxEndCap : kBoxStartCap] = 0;
      break;
    }
    default: break;
  }
}

}  // namespace

void BeginWallOutline(const TEntityRecord& wall, TWallOutlineState& state) {
  state = TWallOutlineState();
  state.box = GetMitredAxisBox(wall.Bound, 0, 0);
  state.step = 1;
  state.cursor = wall.firstItem;
  state.opening = wall.Bound;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::walljunc) ApplyJunction(state, wall, item);
    return true;
  });
  // A plain end is cut square at the box's own ends, whatever a junction put into its caps.
  if (state.box.faces[kBoxEndCap]) SetCapsFrom(state, BoxCap(state.box, wall.Bound, true), true);
  if (state.box.faces[kBoxStartCap]) SetCapsFrom(state, BoxCap(state.box, wall.Bound, false), false);
}

bool NextWallBoxSegment(const TEntityRecord& wall, TWallOutlineState& state, TEntityRecord& piece) {
  while (state.boxStep < 6) {
    switch (++state.boxStep) {
      case 1:
        if (WallBoxPiece(state.box, wall.Bound, 1, piece)) return true;
        break;
      case 2: WallAxisToEntity(ReverseAxis(state.endCap), piece); return true;
      case 3: WallAxisToEntity(ReverseAxis(state.endCap2), piece); return true;
      case 4:
        if (WallBoxPiece(state.box, wall.Bound, 3, piece)) return true;
        break;
      case 5: WallAxisToEntity(state.startCap, piece); return true;
      default: WallAxisToEntity(state.startCap2, piece); return true;
    }
  }
  return false;
}

bool WallBoxPiece(const TAxisBox& box, const TWallAxis& axis, int piece, TEntityRecord& record) {
  // A side is the wall's carrier moved across to the side, over that side's own range (which an
  // arc scales with its radius, so the range is set before the move).
  const auto side = [&](float across, float start, float end) {
    TWallAxis carrier = axis;
    carrier.back = start;
    carrier.front = end;
    return OffsetAxis(carrier, Single(double{across} - axis.dis));
  };
  const auto line = [&](const TVec3& from, const TVec3& to) {
    InitEntityRecord(record, TEntityType::line);
    record.pt1 = AxisLocalToWorld(axis, from);
    record.pt2 = AxisLocalToWorld(axis, to);
  };
  switch (piece) {
    case 1:
      if (!box.faces[kBoxSideMax]) return false;
      WallAxisToEntity(side(box.acrossMax, box.startMax, box.endMax), record);
      return true;
    case 2:
      if (!box.faces[kBoxEndCap]) return false;
      line({box.acrossMax, box.endMax, box.bottom}, {box.acrossMin, box.endMin, box.top});
      return true;
    case 3:
      if (!box.faces[kBoxSideMin]) return false;
      WallAxisToEntity(ReverseAxis(side(box.acrossMin, box.startMin, box.endMin)), record);
      return true;
    case 4:
      if (!box.faces[kBoxStartCap]) return false;
      line({box.acrossMin, box.startMin, box.bottom}, {box.acrossMax, box.startMax, box.top});
      return true;
    default: return false;
  }
}

void WallAxisToEntity(const TWallAxis& axis, TEntityRecord& record) {
  TVec3 start{}, end{};
  GetAxisEndPoints(axis, start, end);
  if (axis.curved != 0) {
    TVec3 centre{};
    float radius = 0, a = 0, b = 0;
    bool ccw = false;
    GetArcAxisParams(axis, centre, radius, a, b, ccw);
    if (!ccw) std::swap(a, b);
    const double span = double{b} - a;
    if (span > kSpanTolerance) {
      const bool round = span >= double{TwoPi} - kSpanTolerance;
      InitEntityRecord(record, round ? TEntityType::circle : TEntityType::arc);
      record.Center = centre;
      record.Radius = radius;
      if (!round) {
        record.Startang = a;
        record.Endang = b;
      }
      record.base = axis.base;
      record.hite = axis.hite;
      return;
    }
  }
  InitEntityRecord(record, TEntityType::line);
  record.pt1 = start;
  record.pt2 = end;
}

}  // namespace kv
