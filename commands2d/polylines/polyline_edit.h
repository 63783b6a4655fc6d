#pragma once
// Polyline editing (mode 19): a function key chooses the operation, a pick chooses the polyline
// and with it the vertex or segment, and most operations take one more point while the rubber band
// shows the result, with the changed polyline's length and area when the live measures are on.
// Vertices are inserted, deleted, moved, shifted with their two segments; segments shifted
// parallel, cut out, turned into arcs through a point and back; the polyline closed or exploded.
// Shift+F3 joins lines and arcs into a polyline, Shift+F6 and Shift+F7 fillet and chamfer the
// corner between two of its segments (polyline_joins.h). Every change is one undo step and is
// followed by the polyline's measures on the input line and its computed texts refreshed.
//
// The operation chosen last is kept for the program's run and chosen again by the next call.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/records/path_chains.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr int kPolylinePickSet = 12;

// The segment nearest the point within the pick aperture (the closing one only when the polyline
// is closed; the first of equally near ones).
bool FindSegmentAt(const TEntityRecord& polyline, const TVec3& point, TPathCursor& segment);

// The vertex nearest the point within the pick aperture, the point of the vertex after it (the
// head's after the tail) and of the one before it (the tail's before the head).
bool FindVertexAt(const TEntityRecord& polyline, const TVec3& point, TPathCursor& vertex, TVec3& following,
                  TVec3& preceding);

// The nearest polyline at the point on the current layer, or on every editable layer when the
// commands extend to all layers; hatching is not shown while it is looked for. It joins set 12.
bool PickPolylineAt(const TVec3& point, TEntityRecord& polyline);

struct TPolylineMeasures {
  float netArea = 0, grossArea = 0, length = 0, volume = 0;
  bool closed = false, hasHoles = false;
};
TPolylineMeasures MeasurePolyline(const TEntityRecord& polyline);

// The measures on the input line (the info message after them, 0 none); the polyline's computed
// texts refreshed with its length and net area, and the polyline drawn.
void ShowPolylineMeasures(TEntityRecord& polyline, std::int16_t infoMessage);

// Undo labels of the operations.
inline constexpr std::int16_t kInsertVertexLabel = Msg(2987);
inline constexpr std::int16_t kDeleteVertexLabel = Msg(2988);
inline constexpr std::int16_t kMoveVertexLabel = Msg(2989);
inline constexpr std::int16_t kShiftVertexLabel = Msg(3090);
inline constexpr std::int16_t kShiftSegmentLabel = Msg(3063);
inline constexpr std::int16_t kCutSegmentLabel = Msg(4660);
inline constexpr std::int16_t kArcSegmentLabel = Msg(2990);
inline constexpr std::int16_t kReshapeArcLabel = Msg(2991);
inline constexpr std::int16_t kClosePolylineLabel = Msg(6660);
inline constexpr std::int16_t kExplodeLabel = Msg(2992);
inline constexpr std::int16_t kJoinLabel = Msg(2993);
inline constexpr std::int16_t kCornerFilletLabel = Msg(4864);
inline constexpr std::int16_t kCornerChamferLabel = Msg(4865);

void RegisterPolylineEditModes();

}  // namespace kv
