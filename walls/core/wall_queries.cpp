/*
 * Measures walls from two sources: the box outline gives the footprint, and the roof cuts in the
 * wall's item chain give the heights. ComputeWallArea chains the outline pieces into an area and
 * tests it against length times thickness; GetWallMeanLength and the volume of a wall without roof
 * cuts build on that area. With roof cuts, ComputeWallVolume and ComputeWallStripArea both go
 * through StripSum, which asks HeightAt for the height in the middle of each strip. HeightAt in
 * turn takes the plane heights from RoofCutHeightAt. Nothing is kept between calls.
 */
#include "walls/core/wall_queries.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "database/access/measure.h"
#include "database/records/path_segments.h"
#include "database/records/wall_items.h"
#include "geometry/distances.h"
#include "geometry/single.h"
#include "geometry/wall_axis.h"
#include "walls/outline/box_outline.h"

namespace kv {

namespace {

constexpr float kChainTolerance = 0.01f;  // end points closer than this join
constexpr double kNoRoofCutYet = 1e12;
constexpr double kHighestRoof = 1e16;

bool IsWall(const TEntityRecord& entity) { return entity.type == TEntityType::wall; }

// The height of the wall at along t: the lowest roof cut over t, or the full height where none
// lies over it. Counts whether one did.
double HeightAt(const TEntityRecord& wall, double t, double fullHeight, bool& covered) {
  const TWallAxis& axis = wall.Bound;
  const TVec3 point = AxisLocalToWorld(axis, {axis.dis, Single(t), axis.base});
  double lowest = kNoRoofCutYet;
  covered = false;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    // Both ends of a cut's interval count as under it. Returning true moves on to the next item,
    // since a later cut may lie lower at the same t.
    if (item.type != TEntityType::wallRoof || t < item.Bound.back || t > item.Bound.front) return true;
    float h = 0;
    if (RoofCutHeightAt(item, point, axis.base, h)) {
      lowest = std::min(lowest, double{h});
      covered = true;
    }
    return true;
  });
  return covered ? lowest : fullHeight;
}

bool HasRoofCut(const TEntityRecord& wall) {
  bool found = false;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    // found is overwritten by each item, so the walk has to stop at the first roof cut; going on,
    // an opening behind it would set found back to false.
    found = item.type == TEntityType::wallRoof;
    return !found;
  });
  return found;
}

// The sum over the strips of the interval of each strip's height times its length.
double StripSum(const TEntityRecord& wall, double from, double length, double fullHeight, double& maxHeight) {
  const int n = WallSampleCount(Single(length));
  const double s = length / n;
  double sum = 0;
  maxHeight = 0;
  for (int i = 1; i <= n; ++i) {
    bool covered = false;
    // i starts at 1, so the sample lies in the middle of its strip: from 0 over 100 units there
    // are 100 strips of 1, sampled at 0.5, 1.5 and so on to 99.5. A cut at height 100 over the
    // first half of a wall 250 high gives 50 * 100 + 50 * 250 = 17500.
    const double h = HeightAt(wall, from - s / 2 + i * s, fullHeight, covered);
    maxHeight = covered ? std::max(maxHeight, h) : fullHeight;
    sum += h * s;
  }
  return sum;
}

// The signed area of the box outline's pieces chained end to end. A piece that comes the other way
// round (an arc is always given counter-clockwise) is walked backwards and counts negated; when the
// second piece meets neither end of the first, the first was the one given backwards.
bool ChainedOutlineArea(const TEntityRecord& wall, double& area) {
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  TEntityRecord piece;
  double total = 0;
  TVec3 current{}, firstStart{};
  int count = 0;
  float radii[2] = {0, 0};
  int circles = 0;
  while (NextWallBoxSegment(wall, state, piece)) {
    if (++count > 6) return false;
    // Circles have no ends to chain. Their radii are kept for the ring formula at the end, though
    // they still count towards the limit of six pieces.
    if (piece.type == TEntityType::circle) {
      if (circles < 2) radii[circles] = piece.Radius;
      ++circles;
      continue;
    }
    TPathCursor segment;
    InitPathCursor(segment);
    EntityToPathSegment(piece, segment, true);
    float term = 0;
    PathSegmentArea(segment, term);
    // The first piece is taken as it comes, because its direction can only be judged once the
    // second piece is known.
    if (count == 1) {
      total = term;
      firstStart = segment.pnt;
      current = segment.nextPnt;
      continue;
    }
    const auto meets = [&](const TVec3& p) { return SamePoint2D(p, current, kChainTolerance); };
    // If the second piece touches only the first one's start, the first ran backwards: its term
    // changes sign and the chain goes on from its start.
    if (count == 2 && !meets(segment.pnt) && !meets(segment.nextPnt)) {
      total = -total;
      current = firstStart;
    }
    if (meets(segment.pnt)) {
      total += term;
      current = segment.nextPnt;
    } else {
      total -= term;
      current = segment.pnt;
    }
  }
  // With side circles the area is the ring between them, in whichever order they came: radii 110
  // and 90 give (12100 - 8100) * pi, about 12566. The chained total is then not used.
  area = circles > 0 ? std::fabs(double{radii[0]} * radii[0] - double{radii[1]} * radii[1]) * std::numbers::pi
                     : std::fabs(total);
  return true;
}

}  // namespace

bool GetWallRadius(const TEntityRecord& entity, float& radius) {
  radius = 0;
  if (!IsWall(entity) || entity.Bound.curved == 0) return false;
  radius = std::fabs(entity.Bound.dis);
  return true;
}

bool GetWallDirectionAngle(const TEntityRecord& entity, float& angle) {
  angle = 0;
  if (!IsWall(entity) || entity.Bound.curved != 0) return false;
  // (-vecy, vecx) is the axis vector turned a quarter counter-clockwise. The two steps below fold
  // the angle into the half circle: vector (0, 1) gives pi and so 0, the same as (0, -1).
  double a = std::atan2(double{entity.Bound.vecx}, -double{entity.Bound.vecy});
  if (a < 0) a += 2 * std::numbers::pi;
  if (a >= std::numbers::pi) a -= std::numbers::pi;
  angle = Single(a);
  return true;
}

bool GetWallMeanLength(const TEntityRecord& entity, float& length) {
  length = 0;
  float area = 0;
  const float width = std::fabs(entity.Bound.width);
  if (!ComputeWallArea(entity, area) || width == 0) return false;
  // For an arc this is the length at mid-thickness: a quarter ring between radii 50 and 150 has an
  // area of about 15708, which over a thickness of 100 gives 157, a quarter circle of radius 100.
  length = Single(double{area} / width);
  return true;
}

bool ComputeWallArea(const TEntityRecord& entity, float& area) {
  area = 0;
  if (!IsWall(entity)) return false;
  double measured = 0;
  if (!ChainedOutlineArea(entity, measured)) return false;
  const TWallAxis& axis = entity.Bound;
  const double nominal = std::fabs((double{axis.front} - axis.back) * axis.width);
  // A 100 x 20 wall has a nominal area of 2000, so measured areas from 1000 to 4000 stand: 1600 is
  // kept, while 400 and 6000 both become 2000.
  area = Single(measured > 2 * nominal || measured < nominal / 2 ? nominal : measured);
  return true;
}

bool ComputeWallVolume(const TEntityRecord& entity, float& volume) {
  volume = 0;
  if (!IsWall(entity)) return false;
  const TWallAxis& axis = entity.Bound;
  const double height = std::fabs(double{axis.hite} - axis.base);
  if (!HasRoofCut(entity)) {
    float area = 0;
    ComputeWallArea(entity, area);
    volume = Single(area * height);
    return true;
  }
  const double length = std::fabs(double{axis.front} - axis.back);
  double maxHeight = 0;
  volume = Single(StripSum(entity, axis.back, length, height, maxHeight) * axis.width);
  return true;
}

bool ComputeWallStripArea(const TEntityRecord& wall, bool& hasRoofCut, float& area, float from, float to,
                          float& maxHeight) {
  hasRoofCut = false;
  area = maxHeight = 0;
  if (!IsWall(wall)) return false;
  const double length = std::fabs(double{to} - from);
  const double height = std::fabs(double{wall.Bound.hite} - wall.Bound.base);
  // This looks at the whole wall, so a strip that no cut reaches is still sampled when there is a
  // cut elsewhere.
  hasRoofCut = HasRoofCut(wall);
  if (!hasRoofCut) {
    area = Single(length * height);
    return true;
  }
  double highest = 0;
  area = Single(StripSum(wall, from, length, height, highest));
  maxHeight = Single(highest);
  return true;
}

bool RoofCutHeightAt(const TEntityRecord& roofCut, const TVec3& point, float base, float& height) {
  height = 0;
  if (roofCut.plane3 == 0) return false;
  // Solves plane1 * x + plane2 * y + plane3 * z + plane4 = 0 for z, then takes off base. For x + z
  // = 300 at x = 100 and base 50 that is 200 - 50 = 150; at x = 400 it is -150, which becomes 0
  // and still answers true.
  const double h = -(double{roofCut.plane1} * point.x + double{roofCut.plane2} * point.y + roofCut.plane4) /
                       roofCut.plane3 -
                   base;
  height = h < 0 || h > kHighestRoof ? 0.0f : Single(h);
  return true;
}

std::int16_t WallSampleCount(float length) {
  const double strips = double{length} / 20;
  // Returning before the cast keeps huge lengths out of the 16-bit result. Below that the count is
  // rounded: 2030 / 20 = 101.5 gives 102 strips.
  if (strips >= 1000) return 1000;
  return static_cast<std::int16_t>(std::max(100.0, std::nearbyint(strips)));
}

}  // namespace kv
