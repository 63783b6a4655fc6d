/*
 * Stretches a wall by shifting the ends and item corners that lie in an area by a vector.
 * StretchWall builds the new axis on a copy, gathers the openings, junctions and roof cuts, and
 * places them with both the old and the new axis, since their positions are measured along the
 * axis. The wall's own axis is replaced last, and storing the wall is left to the caller.
 */
#include "walls/edit/stretch_wall.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/records/wall_items.h"
#include "geometry/constants.h"
#include "geometry/single.h"
#include "walls/openings/opening_parameters.h"

namespace kv {
namespace {

void ShiftXY(TVec3& p, const TVec3& v) {
  p.x = Single(double{p.x} + v.x);
  p.y = Single(double{p.y} + v.y);
}

TVec3 Midpoint(const TVec3& a, const TVec3& b) {
  return {Single((double{a.x} + b.x) / 2), Single((double{a.y} + b.y) / 2), Single((double{a.z} + b.z) / 2)};
}

bool Coincide(const TVec3& a, const TVec3& b) {
  return std::hypot(double{a.x} - b.x, double{a.y} - b.y) <= Epsilon;
}

// The arc through the two points with the signed sweep of the old one: its centre lies left of
// the chord for a counter-clockwise sweep under a half turn, right of it for a clockwise one.
bool RebuildArcAxis(TWallAxis& axis, const TVec3& start, const TVec3& end, double sweep) {
  const double dx = double{end.x} - start.x, dy = double{end.y} - start.y;
  const double chord = std::hypot(dx, dy);
  const double half = sweep / 2;
  // A sweep of zero or a full turn has no arc over a chord, and the divisions below would fail.
  if (!(chord > Epsilon) || !(std::fabs(std::sin(half)) > 1e-9)) return false;
  const double radius = chord / (2 * std::fabs(std::sin(half)));
  // For a chord from (0, 0) to (100, 0) and a sweep of a quarter turn the offset is 50 and the
  // centre (50, 50). A clockwise sweep makes the tangent negative and puts it at (50, -50).
  const double offset = chord / (2 * std::tan(half));
  const double cx = (double{start.x} + end.x) / 2 - dy / chord * offset;
  const double cy = (double{start.y} + end.y) / 2 + dx / chord * offset;
  const double a = std::atan2(double{start.y} - cy, double{start.x} - cx);
  const float base = axis.base, hite = axis.hite;
  MakeArcAxis(axis, {Single(cx), Single(cy), base}, Single(radius), Single(a), Single(a + sweep));
  axis.base = base;
  axis.hite = hite;
  return true;
}

}  // namespace

// Returns flags for the ends that moved. On 0 the axis is untouched, also when the moved ends
// would coincide or the arc can't be rebuilt.
std::uint8_t StretchWallAxis(TWallAxis& axis, const TStretchArea& area, const TVec3& vector) {
  TVec3 start, end;
  GetAxisEndPoints(axis, start, end);
  std::uint8_t moved = 0;
  if (IsInStretchArea(area, start, true)) {
    ShiftXY(start, vector);
    moved |= kStretchedAxisStart;
  }
  if (IsInStretchArea(area, end, true)) {
    ShiftXY(end, vector);
    moved |= kStretchedAxisEnd;
  }
  if (moved == 0 || Coincide(start, end)) return 0;
  TWallAxis changed = axis;
  if (axis.curved == 0) {
    MakeLineAxis(changed, start, end);
  } else {
    TVec3 centre;
    float radius = 0, a = 0, b = 0;
    bool counterClockwise = false;
    // Cleared first, so that the error taken afterwards can only come from this call.
    ClearAxisError();
    GetArcAxisParams(axis, centre, radius, a, b, counterClockwise);
    if (TakeAxisError() != kAxisOk || !RebuildArcAxis(changed, start, end, double{b} - a)) return 0;
  }
  axis = changed;
  return moved;
}

bool StretchWallItemPlacement(TEntityRecord& item, const TWallAxis& oldAxis, const TWallAxis& newAxis,
                              std::uint8_t movedEnds, const TStretchArea& area, const TVec3& vector) {
  const TWallAxis old = item.Bound;
  const float half = old.width / 2;
  TVec3 corners[2][2];
  bool moved[2] = {false, false};
  for (int end = 0; end < 2; ++end) {
    const float along = end == 0 ? old.back : old.front;
    corners[end][0] = AxisLocalToWorld(old, {old.dis - half, along, old.base});
    corners[end][1] = AxisLocalToWorld(old, {old.dis + half, along, old.base});
    // One corner in the area moves both corners of that end.
    moved[end] = IsInStretchArea(area, corners[end][0], true) || IsInStretchArea(area, corners[end][1], true);
    if (!moved[end]) continue;
    ShiftXY(corners[end][0], vector);
    ShiftXY(corners[end][1], vector);
  }
  TWallAxis& placed = item.Bound;
  placed.curved = newAxis.curved;
  placed.vecx = newAxis.vecx;
  placed.vecy = newAxis.vecy;
  placed.dis = newAxis.dis;
  const float s = AxisWorldToLocal(placed, Midpoint(corners[0][0], corners[0][1])).y;
  const float e = AxisWorldToLocal(placed, Midpoint(corners[1][0], corners[1][1])).y;
  placed.back = std::min(s, e);
  placed.front = std::max(s, e);
  // With no corner in the area and one wall end moved, the item keeps its distance from the end
  // that stayed. If the front goes from 1000 to 1200 because the start moved, an item at 600 goes
  // to 1200 - 400 = 800.
  const bool anyCorner = moved[0] || moved[1];
  const double length = double{old.front} - old.back;
  if (!anyCorner) {
    if (movedEnds == kStretchedAxisStart) {
      placed.back = Single(double{newAxis.front} - (double{oldAxis.front} - old.back));
    } else if (movedEnds == kStretchedAxisEnd) {
      placed.back = Single(double{newAxis.back} + (double{old.back} - oldAxis.back));
    }
  }
  // An item that wasn't caught keeps its length, as does an opening with the element info field;
  // others grow or shrink with the moved end.
  if (!anyCorner || (item.type == TEntityType::wallOpen && ElementInfoHasField(item)))
    placed.front = Single(double{placed.back} + length);
  // The face a junction meets goes with the junction's end: a corner moved whole stays mitred.
  const int joinEnd = (old.hinge & kHingeAlong) != 0 ? 1 : 0;
  if (item.type == TEntityType::walljunc && moved[joinEnd])
    item.Surf = TranslateAxis(item.Surf, {vector.x, vector.y, 0});
  return anyCorner;
}

bool StretchWall(TEntityRecord& wall, const TStretchArea& area, const TVec3& vector, bool write) {
  if (wall.type != TEntityType::wall) return false;
  const TWallAxis oldAxis = wall.Bound;
  TWallAxis newAxis = oldAxis;
  const std::uint8_t movedEnds = StretchWallAxis(newAxis, area, vector);
  bool any = movedEnds != 0;
  // Copies, so that nothing is written during the walk and a call without write leaves the stored
  // items alone.
  std::vector<TEntityRecord> items;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::wallOpen || item.type == TEntityType::walljunc ||
        item.type == TEntityType::wallRoof) {
      items.push_back(item);
    }
    return true;
  });
  for (TEntityRecord& item : items) {
    any |= StretchWallItemPlacement(item, oldAxis, newAxis, movedEnds, area, vector);
    if (write) WriteEntityPieces(item);
  }
  if (write && any) wall.Bound = newAxis;
  return any;
}

}  // namespace kv
