#include "walls/outline/outline_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/access/measure.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/wall_items.h"
#include "database/regions/contour_trace.h"
#include "display/pipeline/screen_areas.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "geometry/distances.h"
#include "geometry/wall_axis.h"
#include "walls/core/junctions.h"

namespace kv {
namespace {
namespace outline_trace {

constexpr std::int16_t kTracing = Msg(3152);
constexpr std::int16_t kNothingFound = Msg(3028);
constexpr std::int16_t kNotClosed = Msg(3097);
constexpr std::int16_t kBrokenOff = Msg(3159);

constexpr double kTwoPi = 2 * std::numbers::pi;
// 400 m in drawing units: the dash length of an outline that is not solid.
constexpr float kDashedFactor = static_cast<float>(400 * 1000 / 0.79375);

// The junction's exit point (in its own axis) for the traced side; false when it cannot be passed.
bool ExitPoint(const TEntityRecord& junction, bool minusSide, TVec3& local) {
  const TWallAxis& axis = junction.Bound;
  const float length = axis.front - axis.back;
  const int f = axis.hinge & 3;
  float across = 0, along = 0;
  switch (junction.Kind) {
    case 1: case 2: case 3:
      if (minusSide ? f == 2 : f == 1) {
        along = length;
      } else if (minusSide ? f == 3 : f == 0) {
        across = axis.width;
      } else {
        return false;
      }
      break;
    case 4:
      if (minusSide ? (f == 0 || f == 2) : (f == 1 || f == 3)) along = length;
      else return false;
      break;
    case 5: case 6:
      if (minusSide ? f == 2 : f == 1) along = length;
      else return false;
      break;
    default: return false;
  }
  local = AxisFlaggedToLocal(axis, across, along, 0);
  return true;
}

TVec3 AxisPoint(const TWallAxis& axis, float across, float along) {
  return AxisLocalToWorld(axis, TVec3{across, along, axis.base});
}

bool OnMinusSide(const TEntityRecord& wall, const TVec3& point) {
  return AxisOffsetExceeds(wall.Bound, AxisWorldToLocal(wall.Bound, point), 0);
}

// The arc along the traced side of a curved wall from one point to the other: its bulge; the
// centre and radius of the side line come back for splitting a full turn.
float SideArcBulge(const TEntityRecord& wall, const TVec3& from, const TVec3& to, bool minusSide, TVec3& centre,
                   float& radius, bool& ccw) {
  float r = 0, start = 0, end = 0;
  bool wallCcw = true;
  GetArcAxisParams(wall.Bound, centre, r, start, end, wallCcw);
  const float across = wall.Bound.dis + (minusSide ? -wall.Bound.width / 2 : wall.Bound.width / 2);
  radius = std::fabs(across);
  // The minus side runs with the wall, the plus side against it.
  ccw = minusSide ? wallCcw : !wallCcw;
  const float a = static_cast<float>(std::atan2(from.y - centre.y, from.x - centre.x));
  const float b = static_cast<float>(std::atan2(to.y - centre.y, to.x - centre.x));
  TVec3 p0, p1;
  float bulge = 0;
  BulgeFromArc(centre, ccw, ccw ? a : b, ccw ? b : a, radius, p0, p1, bulge);
  return ccw ? bulge : -bulge;
}

constexpr int kWidestAperture = std::numeric_limits<std::int16_t>::max();

// The drawing window's larger side in pixels, at most the largest aperture the drawing holds; 0
// before there is a window.
int ViewSpanPixels() {
  if (!HasSystemVariables()) return 0;
  const TRect16& area = Sys().screenAreas[kAreaDrawingWindow];
  const int span = std::max(std::abs(area.right - area.left), std::abs(area.top - area.bottom));
  return std::min(span, kWidestAperture);
}

// Whether the point lies in the plan box of the filter's walls, so that some wall surrounds it.
bool AmongWalls(const TVec3& point, const TEntityFilter& walls) {
  TEntityFilter filter = walls;
  TExtentsAccumulator box;
  TEntityRecord record;
  for (TEntityAddress a = FirstFilteredEntity(filter); !IsNilAddress(a) && ReadEntity(record, a);
       a = NextFilteredEntity(record, filter)) {
    ExtentsAccumulator(record, box);
  }
  return !box.first && point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y &&
         point.y <= box.max.y;
}

// The wall the walk starts from: the nearest of the filter. A click inside a room lies as far from
// the walls as the room is wide, which is many times the drawing's pick aperture: the pick is
// repeated with the aperture doubled from the wide one until a wall is found or the aperture spans
// the view. A point among the walls that is still not near one lies in a room larger than the
// view shows, at a close zoom: its nearest wall is taken at any distance. A point off every wall
// and farther than the view reaches finds none. The drawing's aperture is put back.
bool PickStartWall(const TVec3& point, const TEntityFilter& walls, TEntityRecord& wall) {
  if (PickNearestEntity(wall, point, walls, false)) return true;
  TDrawingSettings& settings = DrawingSettings();
  const std::int16_t aperture = settings.Short(kPickApertureAt);
  const int span = ViewSpanPixels();
  const bool among = AmongWalls(point, walls);
  bool picked = false;
  for (int wide = std::max<int>(OutlineTraceState().wideAperture, 1); !picked; wide *= 2) {
    const bool widest = wide >= span;
    settings.SetShort(kPickApertureAt, static_cast<std::int16_t>(std::min<int>(wide, kWidestAperture)));
    picked = PickNearestEntity(wall, point, walls, widest && !among);
    if (widest) break;
  }
  if (!picked && among) {
    settings.SetShort(kPickApertureAt, 0);  // no limit
    picked = PickNearestEntity(wall, point, walls, true);
  }
  settings.SetShort(kPickApertureAt, aperture);
  return picked;
}

}  // namespace outline_trace
}  // namespace

TOutlineTraceState& OutlineTraceState() { return Ctx().State<TOutlineTraceState>(); }

bool NextJunctionOnSide(const TEntityRecord& wall, const TVec3& point, bool minusSide, TEntityRecord& junction) {
  using namespace outline_trace;
  TOutlineTraceState& state = OutlineTraceState();
  const float t = AxisWorldToLocal(wall.Bound, point).y;
  const std::vector<TEntityRecord> junctions = WallItemsOf(wall, TEntityType::walljunc);
  bool found = false;
  float bestAlong = 0;
  for (const TEntityRecord& j : junctions) {
    const float back = j.Bound.back;
    const bool ahead = state.inCurvedLoop ? (minusSide ? back >= t - 1 : back <= t + 1)
                                          : (minusSide ? back >= t : back < t);
    TVec3 exit;
    if (!ahead || !ExitPoint(j, minusSide, exit)) continue;
    junction = j;
    bestAlong = exit.y;
    found = true;
    break;
  }
  if (!found) return false;
  for (const TEntityRecord& j : junctions) {
    TVec3 exit;
    if (!ExitPoint(j, minusSide, exit)) continue;
    const bool between = minusSide ? (t <= j.Bound.back && j.Bound.back <= bestAlong)
                                   : (j.Bound.back >= bestAlong && j.Bound.front <= t);
    if (!between) continue;
    const bool nearer = (minusSide || j.Kind == 5 || j.Kind == 6) ? exit.y <= bestAlong : exit.y >= bestAlong;
    if (nearer) {
      junction = j;
      bestAlong = exit.y;
    }
  }
  if (junction.Kind == 2) state.inCurvedLoop = !state.inCurvedLoop;
  return true;
}

bool TraceStep(const TEntityRecord& wall, const TVec3& point, TEntityRecord& nextWall, bool& skip, TVec3& nextPoint) {
  using namespace outline_trace;
  TOutlineTraceState& state = OutlineTraceState();
  skip = false;
  if (wall.type != TEntityType::wall) return false;
  const bool minusSide = OnMinusSide(wall, point);
  TEntityRecord junction;
  const bool found = NextJunctionOnSide(wall, point, minusSide, junction);
  if (!found || state.atFreeEnd) {
    // Around a free end: to the corner on the traced side, then across to the other side.
    nextWall = wall;
    const float e = minusSide ? 1.0f : -1.0f;
    const TVec3 corner = AxisLocalToWorld(wall.Bound, AxisNormalisedToLocal(wall.Bound, minusSide ? -1.0f : 1.0f, e, 0));
    if (SamePoint2D(point, corner, wall.Bound.width / 2)) {
      nextPoint = AxisLocalToWorld(wall.Bound, AxisNormalisedToLocal(wall.Bound, e, e, 0));
      state.atFreeEnd = false;
    } else {
      nextPoint = corner;
      state.atFreeEnd = true;
    }
    return true;
  }
  TVec3 exit;
  nextPoint = point;
  if (ExitPoint(junction, minusSide, exit)) nextPoint = AxisLocalToWorld(junction.Bound, exit);
  TEntityRecord partner, back;
  if (!FindJunctionPartner(junction, partner, back)) return false;
  nextWall = partner;
  if (junction.Kind == 2) {
    if (!state.inCurvedLoop) {
      const TWallAxis& axis = partner.Bound;
      const int f = back.Bound.hinge & 3;
      nextPoint = (f == 2 || f == 3) ? AxisPoint(axis, axis.dis + axis.width / 2, axis.front)
                                     : AxisPoint(axis, axis.dis - axis.width / 2, axis.back);
      skip = DistSq2D(nextPoint, point) <= 1;
    } else {
      nextWall = wall;
    }
  }
  return true;
}

bool AppendPolylineSegment(TEntityRecord& polyline, const TVec3& from, const TVec3& to, bool isArc, float bulge,
                           float base, float height) {
  (void)to;  // the segment ends where the next one starts, or at the first vertex
  if (!ReadEntity(polyline, polyline.addr)) return false;
  TPathCursor vertex;
  InitPathCursor(vertex);
  vertex.pnt = from;
  vertex.kind = isArc ? kSegmentArc : kSegmentStraight;
  vertex.bulge = isArc ? bulge : 0;
  if (!AppendPathVertex(vertex, polyline.firstVertex, polyline.lastVertex)) return false;
  polyline.pclos = true;
  polyline.base = base;
  polyline.hite = height;
  return UpdateEntity(polyline);
}

bool CreateOutlineByWalls(const TVec3& point, const TEntityFilter& filter, TEntityRecord& polyline, float& length,
                          float& area, TEntityAddress layer, float base, float height) {
  using namespace outline_trace;
  TOutlineTraceState& state = OutlineTraceState();
  length = 0;
  area = 0;
  SetNilAddress(polyline.addr);
  ShowInfoMessage(kTracing);
  state.atFreeEnd = false;
  state.inCurvedLoop = false;
  TVec3 current = point;
  current.z = DrawingSettings().DefaultBase();
  TEntityFilter walls = filter;
  FilterAllowType(walls, static_cast<int>(TEntityType::wall));
  TEntityRecord wall;
  if (!PickStartWall(current, walls, wall)) return false;

  TEntityRecord outline;
  InitEntityRecord(outline, TEntityType::polyline);
  outline.pclos = true;
  outline.base = base;
  outline.hite = height;
  if (!AddEntity(outline, CurrentEntityStyle(), layer)) return false;

  bool done = false;
  TVec3 start = current;
  for (int i = 0; !done; ++i) {
    if (i >= kOutlineTraceMaxSteps) break;
    TEntityRecord next;
    bool skip = false;
    TVec3 nextPoint;
    const bool minusSide = OnMinusSide(wall, current);
    if (!TraceStep(wall, current, next, skip, nextPoint)) break;
    if (BreakPort().CheckBreak() != kBreakNone) break;
    if (!skip) {
      if (i == 0) {
        start = nextPoint;
      } else {
        bool appended = true;
        if (wall.Bound.curved != 0) {
          TVec3 centre;
          float radius = 0;
          bool ccw = true;
          const float bulge = SideArcBulge(wall, current, nextPoint, minusSide, centre, radius, ccw);
          if (DistSq2D(current, nextPoint) <= 1) {
            // A full turn: two half circles through the point opposite.
            const TVec3 middle{2 * centre.x - nextPoint.x, 2 * centre.y - nextPoint.y, nextPoint.z};
            const float half = ccw ? 1.0f : -1.0f;
            appended = AppendPolylineSegment(outline, nextPoint, middle, true, half, base, height) &&
                       AppendPolylineSegment(outline, middle, nextPoint, true, half, base, height);
          } else {
            appended = AppendPolylineSegment(outline, current, nextPoint, true, bulge, base, height);
          }
        } else {
          appended = AppendPolylineSegment(outline, current, nextPoint, false, 0, base, height);
        }
        if (!appended) break;
        done = DistSq2D(nextPoint, start) <= 1;
      }
    }
    current = nextPoint;
    wall = next;
  }
  if (!done) {
    ReadEntity(outline, outline.addr);
    DeleteEntity(outline);
    return false;
  }
  ReadEntity(outline, outline.addr);
  PathArea(outline.firstVertex, area);
  PathLength(outline.firstVertex, length);
  polyline = outline;
  return true;
}

bool CreateOutlineByBoundary(const TVec3& point, const TEntityFilter& filter, TEntityRecord& polyline, float& length,
                             float& area, TEntityAddress layer, float base, float height) {
  using namespace outline_trace;
  length = 0;
  area = 0;
  SetNilAddress(polyline.addr);
  TEntityFilter elements = filter;
  for (const TEntityType type : {TEntityType::line, TEntityType::line3, TEntityType::arc, TEntityType::circle,
                                 TEntityType::polyline, TEntityType::polygon, TEntityType::slab3d, TEntityType::wall}) {
    FilterAllowType(elements, static_cast<int>(type));
  }
  TEntityAddress head, tail;
  const std::int16_t result = TraceBoundary(point, head, tail, elements);
  if (result != kTraceClosed) {
    ShowInfoMessage(result == kTraceBroken ? kBrokenOff : result == kTraceOpen ? kNotClosed : kNothingFound);
    return false;
  }
  TEntityRecord outline;
  InitEntityRecord(outline, TEntityType::polyline);
  outline.firstVertex = head;
  outline.lastVertex = tail;
  outline.pclos = true;
  outline.base = base;
  outline.hite = height;
  if (!AddEntity(outline, CurrentEntityStyle(), layer)) {
    FreePathChain(DrawingStore(), head, tail);
    return false;
  }
  PathArea(outline.firstVertex, area);
  PathLength(outline.firstVertex, length);
  polyline = outline;
  return true;
}

bool CreateOutline(std::int16_t method, const TVec3& point, const TEntityFilter& filter, float& length, float& area,
                   TEntityAddress layer, TEntityRecord& polyline, float base, float height) {
  const bool traced = method == kOutlineByWalls
                          ? CreateOutlineByWalls(point, filter, polyline, length, area, layer, base, height)
                          : CreateOutlineByBoundary(point, filter, polyline, length, area, layer, base, height);
  if (!traced) return false;
  if (area != 0 && length != 0) return true;
  // An outline without area is no room: it does not stay on the user's layer.
  DeleteEntity(polyline);
  SetNilAddress(polyline.addr);
  return false;
}

void SetOutlineLineType(bool solid) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, DrawingSettings().CurrentLayer());
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  std::vector<TEntityAddress> polylines;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    polylines.push_back(at);
  }
  for (const TEntityAddress at : polylines) {
    if (!ReadEntity(r, at)) continue;
    EditDisplayPort().DrawEntity(r, kDrawErase);
    r.linetype = solid ? 1 : 2;
    r.factor = solid ? 0 : outline_trace::kDashedFactor;
    UpdateEntity(r);
    EditDisplayPort().DrawEntity(r, kDrawDraw);
  }
}

}  // namespace kv
