#pragma once
// The Booleans of roof and slab bodies: two bodies of planar faces (polygons and slabs), each
// gathered in a numbered selection set, combine into a new body written as faces on a target
// layer: the first less the second, their common part, or both together. The source faces stay.
//
// Every face is cut on its own: the other body's section by the face's plane is combined with the
// face's outline in 2D by the solid kernel, and the results are lifted back onto the plane as faces
// or as holes of faces. Outlines of more than a face's 36 points are tiled by the kernel.
//
// The macro built-in `SlabBoolean` (first set, second set, layer, operation) calls BodyBoolean.
// The faces written, changed and deleted are journalled in the undo step the caller has open.
#include <cstdint>

#include "database/store/entity_address.h"

namespace kv {

inline constexpr std::int16_t kBodyDifference = 1;
inline constexpr std::int16_t kBodyIntersection = 2;
inline constexpr std::int16_t kBodyUnion = 3;

inline constexpr std::int16_t kBodyUnknownOperation = -1;
inline constexpr std::int16_t kBodyDone = 0;
inline constexpr std::int16_t kBodyFirstInvalid = 1;
inline constexpr std::int16_t kBodySecondInvalid = 2;
inline constexpr std::int16_t kBodyNoMemory = 3;
inline constexpr std::int16_t kBodyStopped = 4;

// A body operand: more than 2 members, each a polygon without holes or a slab whose extrusion
// point is not at the origin.
bool IsBodyOperand(int set);

// The operation's result code; the target layer's group is closed before and after. A stop by
// the user keeps the faces written so far.
std::int16_t BodyBoolean(std::int16_t firstSet, std::int16_t secondSet, TEntityAddress layer,
                         std::int16_t operation);

}  // namespace kv
