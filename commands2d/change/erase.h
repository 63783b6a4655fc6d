#pragma once
// Erasing. Mode 566 deletes every selection it is given at once, each in one undo step, until the
// user leaves; its F9 calls mode 581, the partial erase, which takes one line, circle, arc or
// ellipse and two cut points on it (and a side point on the part to remove for the round ones) and
// takes out the part between them: a line or arc is shortened or split in two, a circle or full
// ellipse becomes an arc.
//
// A split keeps the original as the first piece and adds the second one right behind it in its
// layer. The second piece is added before the original is cut: when the layer refuses it, nothing
// changes and the user is told, so no piece of the drawing is ever lost.
//
// RegisterEraseModes registers modes 566 and 581.
#include <cstdint>
#include <type_traits>

#include "database/records/entity_record.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kEraseMode = 566;
inline constexpr std::int16_t kPartialEraseMode = 581;
// The partial erase's key label in mode 566 and the label of its undo steps.
inline constexpr std::int16_t kPartialEraseLabel = Msg(3403);
// The set that holds the entity picked by mode 581.
inline constexpr std::int16_t kPartialEraseSet = 15;

// The state of mode 581.
struct TPartialEraseState {
  std::int32_t step;  // 0 leave, 1 pick, 2 first cut point, 3 second cut point, 4 side point
  TVec3 second;
  TVec3 first;
  TVec3 side;
  std::int16_t pickedType;
  TPointRequest pointBlock;
};
static_assert(std::is_trivially_destructible_v<TPartialEraseState>);

// Takes the part between the two cut points out of a line (1 or 8), circle (2), arc (4) or ellipse
// (6); for the round ones the side point lies on the part to remove. Runs inside the caller's undo
// step. The entity is read afresh by its address first, and holds what was written afterwards.
void PartialErase(TEntityRecord& entity, const TVec3& second, const TVec3& first, const TVec3& side);

void RegisterEraseModes();

}  // namespace kv
