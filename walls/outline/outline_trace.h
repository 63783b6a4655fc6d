#pragma once
// Room outlines traced along the sides of walls: from a picked point along one wall's side to the
// next junction, across to the partner wall, on along its side and around free wall ends, until
// the walk comes back to where it started; the result is a closed polyline on the given layer.
// The boundary detection over lines, arcs, polylines and walls is the other way to the same
// outline, chosen by the method.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

// The tracer's two flags, cleared at the start of every trace.
struct TOutlineTraceState {
  bool atFreeEnd = false;      // the last step went to a corner of a free wall end
  bool inCurvedLoop = false;   // toggled at every junction of kind 2 passed
  std::int16_t wideAperture = 20;  // pixels of the first of the wider picks for the start wall
};
TOutlineTraceState& OutlineTraceState();

// A walk that has not come back by then is given up.
inline constexpr int kOutlineTraceMaxSteps = 999;

inline constexpr std::int16_t kOutlineByWalls = 1;

// Method 1 traces walls, any other method the boundary; true only for an outline of nonzero area
// and perimeter. A false answer leaves nothing stored (polyline none).
bool CreateOutline(std::int16_t method, const TVec3& point, const TEntityFilter& filter, float& length, float& area,
                   TEntityAddress layer, TEntityRecord& polyline, float base, float height);
bool CreateOutlineByWalls(const TVec3& point, const TEntityFilter& filter, TEntityRecord& polyline, float& length,
                          float& area, TEntityAddress layer, float base, float height);
// Only a closed boundary (result 1) adds a polyline; every other result shows its message (3159
// broken off, 3097 open, 3028 otherwise) and stores nothing.
bool CreateOutlineByBoundary(const TVec3& point, const TEntityFilter& filter, TEntityRecord& polyline, float& length,
                             float& area, TEntityAddress layer, float base, float height);

// Appends the segment from `from` (a line, or an arc of the bulge) to the stored polyline's path,
// closes it, sets its heights and writes it; the record is the stored one after. False when the
// polyline cannot be read or the vertex cannot be stored.
bool AppendPolylineSegment(TEntityRecord& polyline, const TVec3& from, const TVec3& to, bool isArc, float bulge,
                           float base, float height);

// Every polyline of the current layer solid (line type 1, factor 0) or dashed (line type 2,
// factor 400 m), redrawn.
void SetOutlineLineType(bool solid);

// One step of the walk: the junction ahead on the traced side (minus side: the point across below
// the wall's dis, walked in the wall's direction; plus side: against it), and where the walk goes
// from it.
bool NextJunctionOnSide(const TEntityRecord& wall, const TVec3& point, bool minusSide, TEntityRecord& junction);
bool TraceStep(const TEntityRecord& wall, const TVec3& point, TEntityRecord& nextWall, bool& skip, TVec3& nextPoint);

}  // namespace kv
