#include "database/regions/chain_flatten.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "database/access/display_context.h"
#include "database/drawing/drawing_state.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/store/record_store.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

constexpr double kFlattenTwoPi = 6.283185307179586;
// The view state's segments per circle (16-bit at offset 4).
constexpr int kFlattenSegmentsAt = 4;
// The display never steps finer than a ten-thousandth of a turn: a huge radius or density costs
// no more than that.
constexpr double kFlattenMinStep = kFlattenTwoPi / 10000;

// How an arc is stepped: the drawing's fixed segments per circle, or the display's step by the
// radius in pixels.
struct TFlattenRule {
  bool display = false;
  std::int32_t segments = 1;
  double pixel = 0;    // world length of a pixel
  double density = 0;  // the step is divided by it when above 1e-6

  double Step(double radius) const {
    if (!display) return kFlattenTwoPi / segments;
    double step = std::fabs(double{ChainArcStepAngle(static_cast<float>(radius / pixel))});
    if (density > 1e-6) step /= density;
    if (!std::isfinite(step) || step < kFlattenMinStep) step = kFlattenMinStep;
    return step;
  }
};

TFlattenRule FlattenDrawingRule() {
  TFlattenRule rule;
  rule.segments = ChainSegmentsPerCircle();
  return rule;
}

TFlattenRule FlattenDisplayRule(const TDisplayContext& context, bool withViewScale) {
  TFlattenRule rule;
  rule.display = true;
  rule.pixel = context.pixelSize;
  if (withViewScale) {
    const double scale = MatrixScaleFactor(context.viewMatrix, false);
    if (scale > 1e-6) rule.pixel /= scale;
  }
  rule.density = context.curveDensity;
  return rule;
}

// The arc's normalised angles (ArcFromBulge) and sense; false for a segment without an arc.
bool FlattenArcOf(const TPathCursor& cursor, TArcOfBulge& arc) {
  return IsArcSegment(cursor) && ArcFromBulge(cursor.pnt, cursor.nextPnt, cursor.bulge, arc);
}

// The arc's sweep without its sign, from the bulge itself: the Single end angles would put a half
// circle a hair off half a turn and cost it a point.
double FlattenSweep(const TPathCursor& cursor) { return 4 * std::atan(std::fabs(double{cursor.bulge})); }

// The points an arc's walk takes from its start before it reaches its end: its start and one per
// whole step inside it.
std::int32_t FlattenArcSteps(double sweep, double step) {
  const double steps = std::ceil(sweep / step - 1e-9);
  return steps < 1 ? 1 : steps > INT32_MAX / 2 ? INT32_MAX / 2 : static_cast<std::int32_t>(steps);
}

std::int32_t FlattenSegmentCount(const TPathCursor& cursor, const TFlattenRule& rule) {
  TArcOfBulge arc;
  if (!FlattenArcOf(cursor, arc)) return 1;
  const double sweep = FlattenSweep(cursor);
  if (!rule.display) return static_cast<std::int32_t>(std::trunc(sweep / kFlattenTwoPi * rule.segments)) + 2;
  // Two plus the steps taken while the angle stays a step before the end.
  return FlattenArcSteps(sweep, rule.Step(arc.radius)) + 1;
}

std::int32_t FlattenChainCount(TRecordStore& store, TEntityAddress head, const TFlattenRule& rule) {
  std::int64_t count = 0;
  WalkPath(store, head, [&](const TPathCursor& cursor) {
    count += FlattenSegmentCount(cursor, rule);
    return count < INT32_MAX;
  });
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
}

bool FlattenChain(TRecordStore& store, TEntityAddress head, const TFlattenRule& rule, std::int32_t& count,
                  std::vector<TVec3>& points, std::vector<std::uint8_t>& flags, float z) {
  points.clear();
  flags.clear();
  const std::int32_t capacity = FlattenChainCount(store, head, rule);
  count = 0;
  if (capacity <= 0) return false;
  try {
    points.resize(static_cast<std::size_t>(capacity));
    flags.resize(static_cast<std::size_t>(capacity));
  } catch (const std::bad_alloc&) {
    points.clear();
    flags.clear();
    return false;
  }
  std::int32_t written = 0;
  auto put = [&](double x, double y) {
    if (written >= capacity) return false;
    points[written] = {static_cast<float>(x), static_cast<float>(y), z};
    flags[written] = 1;
    ++written;
    return true;
  };
  WalkPath(store, head, [&](const TPathCursor& cursor) {
    TArcOfBulge arc;
    if (!FlattenArcOf(cursor, arc)) return put(cursor.pnt.x, cursor.pnt.y);
    const double step = rule.Step(arc.radius) * (arc.ccw ? 1 : -1);
    const double cx = arc.centre.x, cy = arc.centre.y, r = arc.radius;
    const std::int32_t steps = FlattenArcSteps(FlattenSweep(cursor), std::fabs(step));
    for (std::int32_t k = 0; k < steps; ++k) {
      const double angle = arc.startAngle + k * step;
      if (!put(cx + r * std::cos(angle), cy + r * std::sin(angle))) return false;
    }
    if (cursor.last && !put(cursor.nextPnt.x, cursor.nextPnt.y)) return false;
    return true;
  });
  count = written;
  points.resize(static_cast<std::size_t>(written));
  flags.resize(static_cast<std::size_t>(written));
  return written > 0;
}

bool FlattenCountOutlines(const TEntityRecord& polyline, const TFlattenRule& rule, std::int32_t& subContours,
                          std::int32_t& total) {
  subContours = 0;
  total = 0;
  if (polyline.type != TEntityType::polyline) return false;
  TRecordStore& store = DrawingStore();
  std::int64_t sum = FlattenChainCount(store, polyline.firstVertex, rule);
  TEntityAddress at = polyline.firstVoid;
  for (std::int32_t i = 0, limit = PathWalkLimit(store); i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord contour;
    if (!ReadSubContour(contour, at, store)) break;
    ++subContours;
    sum += FlattenChainCount(store, contour.firstVertex, rule);
    at = contour.next;
  }
  total = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
  return true;
}

}  // namespace

std::int32_t ChainSegmentsPerCircle() {
  const std::int16_t segments = ViewState().Short(kFlattenSegmentsAt);
  return segments < 1 ? 1 : segments;
}

float ChainArcStepAngle(float radiusPixels) {
  const double g = radiusPixels;
  return static_cast<float>(1.515 * std::pow(std::fabs(g), 0.6442) / g);
}

std::int32_t FlattenedPathCount(const TEntityRecord& polyline) {
  if (polyline.type != TEntityType::polyline) return 0;
  return FlattenedChainCount(polyline.firstVertex);
}

std::int32_t FlattenedChainCount(TEntityAddress head) {
  return FlattenChainCount(DrawingStore(), head, FlattenDrawingRule());
}

bool CountPolylinePoints(const TEntityRecord& polyline, std::int32_t& subContours, std::int32_t& total) {
  return FlattenCountOutlines(polyline, FlattenDrawingRule(), subContours, total);
}

bool FlattenPolyline(const TEntityRecord& polyline, std::int32_t& count, std::vector<TVec3>& points,
                     std::vector<std::uint8_t>& flags, float z) {
  count = 0;
  points.clear();
  flags.clear();
  if (polyline.type != TEntityType::polyline) return false;
  return FlattenPathChain(polyline.firstVertex, count, points, flags, z);
}

bool FlattenPathChain(TEntityAddress head, std::int32_t& count, std::vector<TVec3>& points,
                      std::vector<std::uint8_t>& flags, float z) {
  return FlattenChain(DrawingStore(), head, FlattenDrawingRule(), count, points, flags, z);
}

bool CountPolylineDisplayPoints(const TEntityRecord& polyline, std::int32_t& subContours, std::int32_t& total,
                                const TDisplayContext& context) {
  return FlattenCountOutlines(polyline, FlattenDisplayRule(context, false), subContours, total);
}

bool FlattenPathForDisplay(TEntityAddress head, TRecordStore& store, std::int32_t& count,
                           std::vector<std::uint8_t>& flags, std::vector<TVec3>& points,
                           const TDisplayContext& context, float z) {
  return FlattenChain(store, head, FlattenDisplayRule(context, true), count, points, flags, z);
}

}  // namespace kv
