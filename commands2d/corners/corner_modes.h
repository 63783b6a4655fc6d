#pragma once
// The corner commands of the modify menu and the menu itself.
//
// Mode 541 (fillet, F1 of the menu): two picked lines, arcs or circles are joined by an arc of the
// fillet radius, or by a full tangent circle (the circle switch); a line and a curve may also get
// the circle that fills the gap between them, whose radius then becomes the fillet radius. Two
// curves wait for a third point that chooses the side. Mode 542 (chamfer, F2): two picked lines are
// cut at the two chamfer distances from their corner and joined by a line. F1 asks for the radius or
// the distances, F2 switches trimming, F6 extends the picks to every editable layer. Each corner is
// one undo step; a new entity the current layer refuses is reported once and nothing is trimmed.
//
// Mode 540 (the modify menu, root F9): its keys start the corner, trim and junction commands; with
// the building mode of the view state on it runs the wall edit menu (1111) instead and leaves with
// it. A command that is not there yet is reported and the menu stays.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kModifyMenuMode = 540;
inline constexpr std::int16_t kFilletMode = 541;
inline constexpr std::int16_t kChamferMode = 542;
inline constexpr std::int16_t kWallEditMenuMode = 1111;

inline constexpr std::int16_t kFilletLabel = Msg(3292);
inline constexpr std::int16_t kChamferLabel = Msg(3643);

void RegisterCornerModes();

}  // namespace kv
