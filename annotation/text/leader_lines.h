#pragma once
// Two commands that finish the placing of texts. Mode 254 draws leader lines: a chain of lines from
// point to point that ends, at its last point, in a mark sized by the text height (an open arrow, a
// closed arrow that the last line stops at, or a circle that it ends on). The grid snap is off
// while it runs, whatever way it ends. Mode 255 slides selected texts along their own base lines
// until their start, centre or end (the drawing's text alignment) lies on a line given by two
// points.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kLeaderLineMode = 254;
inline constexpr std::int16_t kAlignTextsMode = 255;

// The end mark of a leader at its end point, the last leader line (its address) coming in along
// `direction` (the direction from the end point back to the point before it): lines and an arc in
// the current layer, each drawn and journalled as created, and the last line shortened for a closed
// arrow or a circle (journalled before). Runs inside the caller's undo step. A mark entity the
// layer refuses ends the mark there.
void DrawLeaderEnd(const TVec3& endPoint, TEntityAddress lastLineAddress, float direction);

// Moves the text along its base line to where that line crosses the line through `lineP1` at
// `lineAngle`, by the drawing's text alignment (an alignment other than left, centred or right is
// set back to left), journalled, erased, written and drawn again. False, and nothing changes, when
// the two lines are nearly parallel.
bool AlignText(TEntityRecord& text, const TVec3& lineP1, float lineAngle);

// Modes 254 and 255.
void RegisterLeaderModes();

}  // namespace kv
