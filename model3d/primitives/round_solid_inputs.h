#pragma once
// What the round solids (cylinders, cones, tori, domes) and the surface of revolution share: the
// placement height of the lying solids, the info lines of their parameters and the angle ranges.
#include <cstdint>

#include "foundation/modes/mode_requests.h"

namespace kv {

// The height switch of the lying cylinder, the torus, the dome and the surface of revolution:
// 1 the base height, any other value the top height.
float PlacementHeight();
// Sets the switch and shows the chosen height after the message of that choice.
void ChoosePlacement(std::int16_t mode, std::int16_t baseText, std::int16_t topText);
// Messages each followed by a length on the info line; a message of 0 ends the list early.
void ShowLengthsInfo(std::int16_t first, float a, std::int16_t second = 0, float b = 0);
// The start into 0..2pi, the end raised past it, then equal angles as the whole turn.
void NormaliseRange(float& start, float& end);
// A segment count typed for the second count: raised to the least count or lowered to 36.
void SecondCountAnswered(std::int16_t count);
// The integer input of a segment count with the command's own prompt, preset with the count.
void AskCount(std::int16_t& typed, std::int16_t current, std::int16_t prompt, TIntegerRequest& block,
              std::int16_t& result);

}  // namespace kv
