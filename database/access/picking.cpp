#include "database/access/picking.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/ports/render.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/seams.h"
#include "foundation/text/message_numbers.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// Entities drawn with nothing are as far as can be.
constexpr float kNoDistance = FLT_MAX;
constexpr float kPropertyDistance = 1e10f;

TRecordStore& FilterStore(const TEntityFilter& filter) { return filter.store ? *filter.store : DrawingStore(); }

std::int16_t ToDevice16(float v) {
  const double r = std::nearbyint(double{v});
  if (!(r >= -32768.0)) return -32768;
  if (r > 32767.0) return 32767;
  return static_cast<std::int16_t>(r);
}

// The display list's pick window over the square of half size h around the point.
void SetDisplayListPickWindow(const TVec3& point, float h) {
  TDisplayListPort& list = DisplayListPort();
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  list.WorldToDevice(point.x - h, point.y - h, x1, y1);
  list.WorldToDevice(point.x + h, point.y + h, x2, y2);
  list.DisplayListStop();
  list.DisplayListSelectWindow(ToDevice16(x1), ToDevice16(y1), ToDevice16(x2), ToDevice16(y2));
}

float PickHalfSize() {
  return static_cast<float>(static_cast<double>(PickAperture()) * GeometryState().WorldPixelSize);
}

// Calls visit(record) for every candidate of a pick at the point. A display-list hit that cannot
// be read sets error and is reported.
template <class Visit>
void ForEachCandidate(const TVec3& point, const TEntityFilter& original, bool& error, Visit&& visit) {
  TEntityFilter filter = original;
  TEntityRecord record;
  const auto walk = [&] {
    for (bool more = FirstFilteredRecord(filter, record); more; more = NextFilteredRecord(record, filter))
      visit(static_cast<const TEntityRecord&>(record));
  };
  if (!CanPickThroughDisplayList(filter)) return walk();
  SetDisplayListPickWindow(point, PickHalfSize());
  // The list names every recorded entity at most a few times; the bound only keeps a damaged list
  // from holding the pick for ever.
  const std::int32_t limit = 4 * StoreWalkLimit(DrawingStore());
  bool named = false;
  for (std::int32_t i = 0; i < limit; ++i) {
    TEntityAddress a;
    SetNilAddress(a);
    DisplayListPort().DisplayListPick(a);
    if (a.block < 0) break;
    named = true;
    if (!IsValidAddress(a)) continue;
    if (!ReadEntity(record, a)) {
      error = true;
      EnginePort().ShowInfoMessage(Msg(6567));
      continue;
    }
    if (EntityPassesFilter(record, filter)) visit(static_cast<const TEntityRecord&>(record));
  }
  DrawingWindowPort().UpdateViewWindow();
  // A list that names nothing there may not have kept the point's surroundings (a point typed off
  // the view, an entity drawn since in other coordinates): the drawing itself is asked.
  if (!named) walk();
}

float SegmentsDistanceSq(const TDisplayContext& context, const TEntityRecord& record, const TVec3& point) {
  float best = kNoDistance;
  // The point was picked where a parallel view shows the drawing: the segments are compared there.
  const bool parallel = context.projKind != kProjectionPlan && context.projKind != kProjectionPerspective;
  VectoriserPort().VectoriseEntity(context, record, [&](const TVec3& from, const TVec3& to, const TMat4& m) {
    TVec3 a = TransformPoint(from, m), b = TransformPoint(to, m);
    if (parallel) {
      a = TransformPoint(a, context.viewMatrix);
      b = TransformPoint(b, context.viewMatrix);
    }
    best = std::min(best, DistSqPointSegment(a, b, point));
  });
  return best;
}

float NearestOf(const TVec3* points, int n, const TVec3& point) {
  float best = kNoDistance;
  for (int i = 0; i < n; ++i) best = std::min(best, DistSq2D(points[i], point));
  return best;
}

}  // namespace

std::int16_t PickAperture() { return DrawingSettings().Short(kPickApertureAt); }

float EntityDistanceSq(const TDisplayContext& context, const TEntityRecord& record, const TVec3& point) {
  const bool plan = context.projKind == 0 && !context.secondProjection;
  if (plan) {
    switch (record.type) {
      case TEntityType::line:
      case TEntityType::line3: return DistSqPointSegment(record.pt1, record.pt2, point);
      case TEntityType::bezier:
      case TEntityType::bSpline:
        return NearestOf(record.control, std::clamp<int>(record.num, 0, kMaxControlPoints), point);
      case TEntityType::pt: return DistSq2D(record.mrkpnt, point);
      case TEntityType::chars: {
        TEntityRecord text = record;
        TVec3 c[6];
        TextFrame(text, c[0], c[1], c[2], c[3]);
        c[4] = MidPoint(c[0], c[1]);
        c[5] = MidPoint(c[3], c[2]);
        return NearestOf(c, 6, point);
      }
      case TEntityType::disTxt: {
        TCornerList frame;
        DimensionFrame(record, frame, true, false);
        return NearestOf(frame, 6, point);
      }
      case TEntityType::property: return kPropertyDistance;
      default: break;
    }
  }
  return SegmentsDistanceSq(context, record, point);
}

bool CanPickThroughDisplayList(const TEntityFilter& filter) {
  if (DisplayListPort().DisplayListState() != kDisplayListActive) return false;
  const int scope = FilterScope(filter);
  return scope != kFilterScopeAllLayers && scope != kFilterScopeChain && scope != kFilterScopeSelectionSet;
}

bool PickNearestEntityIn(TEntityRecord& record, const TVec3& point, const TEntityFilter& filter, bool report,
                         TEntityAddress previous) {
  const TVec3 at{point.x, point.y, 0};
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::pick);
  bool error = false;
  bool found = false;
  float best = 0;
  TEntityAddress chosen;
  SetNilAddress(chosen);
  ForEachCandidate(at, filter, error, [&](const TEntityRecord& candidate) {
    const float d = EntityDistanceSq(context, candidate, at);
    if (!found || d < best) {
      found = true;
      best = d;
      chosen = candidate.addr;
    }
  });
  if (found && !IsNilAddress(previous)) {
    // The first equally near candidate after the previous pick, or the first of the walk.
    const double tolerance = GeometryState().WorldPixelSize;
    bool armed = true;
    ForEachCandidate(at, filter, error, [&](const TEntityRecord& candidate) {
      const float d = EntityDistanceSq(context, candidate, at);
      if (armed && std::fabs(double{d} - best) < tolerance) {
        chosen = candidate.addr;
        armed = false;
      }
      if (SameAddress(candidate.addr, previous)) armed = true;
    });
  }
  if (!found) {
    if (error) {
      EnginePort().ShowInfoMessage(Msg(6567));
    } else if (report) {
      EnginePort().ShowInfoMessage(Msg(1057));
    }
    return false;
  }
  if (!ReadEntityInOrFail(FilterStore(filter), record, chosen)) return false;
  double distance = best;
  if (RasterImagePort().PixelImagePickSwitch() && Dev().pofPixelWorldSize != 0) {
    distance /= Dev().pofPixelWorldSize;
  }
  const int aperture = PickAperture();
  if (aperture == 0 || aperture >= std::sqrt(std::fabs(distance)) * ZoomTable().CurrentFactor()) return true;
  if (report) EnginePort().ShowInfoMessage(Msg(101));
  return false;
}

bool PickNearestEntity(TEntityRecord& record, const TVec3& point, const TEntityFilter& filter, bool report) {
  TEntityAddress none;
  SetNilAddress(none);
  return PickNearestEntityIn(record, point, filter, report, none);
}

bool PickWallLineCrossing(TEntityRecord& nearest, TEntityRecord& nearestInside, bool& foundInside,
                          const TEntityFilter& filter, const TVec3& firstPoint, const TVec3& pickPoint) {
  foundInside = false;
  const float h = PickHalfSize();
  const TVec3 lo{pickPoint.x - h, pickPoint.y - h, 0}, hi{pickPoint.x + h, pickPoint.y + h, 0};
  bool found = false;
  float best = 0, bestInside = 0;
  TEntityAddress chosen, chosenInside;
  const auto isWallLine = [](const TEntityRecord& r) {
    return (r.type == TEntityType::line || r.type == TEntityType::line3) && r.user0 == 100;
  };
  const auto tryLine = [&](const TEntityRecord& line) {
    if (!isWallLine(line)) return;
    TVec3 x;
    if (!IntersectLines(line.pt1, line.pt2, firstPoint, pickPoint, x)) return;
    if (LocateOnSegment(line.pt1, line.pt2, x) < 0) return;
    const float d = DistSq2D(x, firstPoint);
    if (!found || d < best) {
      found = true;
      best = d;
      chosen = line.addr;
    }
    const bool inside = x.x >= lo.x && x.x <= hi.x && x.y >= lo.y && x.y <= hi.y;
    if (inside && (!foundInside || d < bestInside)) {
      foundInside = true;
      bestInside = d;
      chosenInside = line.addr;
    }
  };
  bool error = false;
  if (CanPickThroughDisplayList(filter)) {
    ForEachCandidate(pickPoint, filter, error, [&](const TEntityRecord& candidate) {
      if (!isWallLine(candidate)) return;
      TEntityRecord member = candidate;
      ReadGroupStart(member);
      TRecordStore& store = member.store ? *member.store : DrawingStore();
      const std::int32_t limit = StoreWalkLimit(store);
      for (std::int32_t i = 0; i < limit; ++i) {
        tryLine(member);
        if (member.last || IsNilAddress(member.next) || !ReadEntityFrom(member, member.next, store)) break;
      }
    });
  } else {
    ForEachCandidate(pickPoint, filter, error, [&](const TEntityRecord& candidate) {
      if (!isWallLine(candidate)) return;
      TVec3 x;
      const TVec3 corner1{lo.x, hi.y, 0}, corner2{hi.x, lo.y, 0};
      if (IntersectSegments(candidate.pt1, candidate.pt2, lo, hi, x) ||
          IntersectSegments(candidate.pt1, candidate.pt2, corner1, corner2, x)) {
        tryLine(candidate);
      }
    });
  }
  if (!found) return false;
  TRecordStore& store = FilterStore(filter);
  if (!ReadEntityInOrFail(store, nearest, chosen)) return false;
  if (foundInside && !ReadEntityInOrFail(store, nearestInside, chosenInside)) foundInside = false;
  return true;
}

}  // namespace kv
