#pragma once
// The outline input (mode 18): a path of straight and arc segments built point by point into a
// chain of path vertices (commands2d/polylines/point_chain.h), for commands that measure, fill or
// store an outline. Beside single points it takes arcs through a point, about a centre and tangent
// to the path's end, segments taken over from lines and arcs of the drawing, a rectangle along the
// grid direction and the contour traced around a point. A new segment that crosses the path is
// taken back unless the user switched the check off.
//
// The chain is the caller's through the block's vertex addresses, and stays in the store when the
// input ends, finished or left with a key, so that the caller can go on with it. A cancelled input
// frees a chain it started itself (one that was empty or restarted at entry, or that the user
// emptied): nothing else would ever free it. A chain the caller handed in stays the caller's.
//
// Keys 5 and 6 call the polyline building (mode 20) and the vertex editing (mode 19) without a
// block; they belong to the polyline commands.
#include <cstdint>

#include "commands2d/polylines/point_chain.h"
#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kOutlineInputMode = 18;
inline constexpr std::int16_t kPolylineVertexEditMode = 19;
inline constexpr std::int16_t kPolylineBuildMode = 20;

inline constexpr std::int16_t kOutlineCrossingMessage = Msg(3078);

// The point appended to the chain as its next vertex. With the check, a segment that crosses the
// path is taken back again, message 3078 told and false answered; false too when the store
// refuses the vertex.
bool AppendOutlinePoint(TEntityAddress& head, TEntityAddress& tail, const TVec3& point, bool check,
                        const TChainEcho& echo);

// The chain's length and, closed, its area (absolute; 0 open), measured as a polyline over it
// without sub-contours.
void MeasureOutline(TEntityAddress head, TEntityAddress tail, bool closed, float& length, float& area);

// The command input line: the length, the area of a closed outline, and the info message after
// them when the area exceeds 1.
void ShowOutlineInfo(float length, float area, bool closed, std::int16_t infoMessage);

void RegisterOutlineInputModes();

}  // namespace kv
