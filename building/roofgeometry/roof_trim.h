#pragma once
// Trimming a building element (a 3D line, a polygon or a slab) at a roof: a copy of the element is
// added to the drawing and cut back to the underside of one roof face, or, where the element
// passes outside that face, to the faces of the whole roof held in a selection set. The element
// itself is never changed. The copy is journalled in the undo step the caller has open.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kTrimDone = 0;
// The element could not be read, or a polygon kept at most two edge pieces: nothing changed.
inline constexpr std::int16_t kTrimUnchanged = 1;
// The copy could not be stored (reported), or a line crosses none of the roof faces.
inline constexpr std::int16_t kTrimNotStored = 2;
// The roof face could not be read, the element is of another type, or the pieces did not close.
inline constexpr std::int16_t kTrimFailed = 3;
inline constexpr std::int16_t kTrimNoMemory = 4;

// element and roofFace are read again by their addresses; side is a point on the side of the roof
// face's plane that is kept; roofSet numbers the selection set of all faces of the roof. result is
// read again from the drawing at the end: on kTrimDone it is the new entity (its address nil when
// the whole copy lay beyond the roof and was removed again).
std::int16_t TrimElementAtRoof(const TEntityRecord& element, const TVec3& side, const TEntityRecord& roofFace,
                               TEntityRecord& result, std::int16_t roofSet);

}  // namespace kv
