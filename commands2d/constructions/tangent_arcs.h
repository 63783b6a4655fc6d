#pragma once
// The tangent arc chain of the curves menu, mode 363: the user picks a line, a 3D line or an arc,
// and every point given after it adds an arc that starts where the chain stands, tangent to the
// element or arc before it, and runs through the point. Each arc is stored at once, by the same
// double-line and wall settings as mode 362 uses, but by this mode itself: its pairs keep their
// own emphasis style (colour and width only), and an arc that cannot be stored leaves the chain
// where it stood. Echo kind 5 shows the arc that the cursor would give.
#include <cstdint>

#include "commands2d/constructions/construction_echoes.h"
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kTangentArcChainMode = 363;
// TArcEcho (the current arc echo): the arc from EchoP1, tangent to the direction from EchoP2
// to EchoP1 (EchoAngle its left normal), through the cursor.
inline constexpr std::int16_t kEchoTangentArcChain = 5;

// The end of a line, 3D line or arc nearer to `point` (in plan; the start on a tie) goes into
// `point`; `behind` gets a point behind it on the tangent along which the element arrives there,
// and `normal` the left normal of that arriving direction. For an arc picked at its start end,
// the element arrives along the arc's reversed direction.
void TangentAtNearEnd(const TEntityRecord& element, TVec3& point, TVec3& behind, float& normal);

// The arc (type 4, the current style) from the echo's start EchoP1, tangent there to the
// arriving direction EchoP2 -> EchoP1, through q: counter-clockwise when q lies left of that
// direction, else clockwise (its start and end angles swapped). The angles are as computed
// (-pi..pi), not normalised. False when q lies on the tangent line (no centre) or on the start.
bool TangentArcThrough(const TArcEcho& echo, const TVec3& q, TEntityRecord& record);

// The drawer of echo kind 5: the arc through the cursor, in the current style, on the current arc
// echo's context; nothing when there is none.
void DrawTangentArcEcho(const TVec3& cursor);

// Registers mode 363 and the drawer of echo kind 5.
void RegisterTangentArcModes();

}  // namespace kv
