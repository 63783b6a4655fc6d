#pragma once
// The measuring menu (mode 200): lengths, radii, diameters, chords, arc lengths and circumferences
// of picked lines, arcs and circles; the distance of two points (in a 3D view optionally in
// space); the distance of two parallel lines or two concentric arcs; the angle of two lines and
// the direction of a line. Each value is shown in the input line and may be placed as a text,
// one undo step. Two keys lead on to the area calculator (202) and the filtered totals (201).
#include <cstdint>
#include <type_traits>

#include "database/records/entity_record.h"
#include "foundation/modes/mode_requests.h"
#include "geometry/vectors.h"

namespace kv {

// The angle of the lines a-b and c-d as the user picked them near pa and pc: each line's end on
// the pick's side of their crossing, and the angle at the crossing between those ends (0..pi).
// False when the lines are parallel.
bool AngleBetweenPickedLines(const TVec3& a, const TVec3& b, const TVec3& pa, const TVec3& c, const TVec3& d,
                             const TVec3& pc, double& angle);

struct TMeasureState {
  std::int32_t step;
  std::int32_t returnStep;  // where a placed text or a called command comes back to
  std::int16_t kind;        // the menu key (1..20) that chose the measurement
  std::int16_t promptWord;
  double result;
  std::uint8_t hasResult;
  std::uint8_t distance3D;
  TEntityRecord first;
  TVec3 firstPick;
  TVec3 firstPoint;
  TPointRequest request;
  TPointRequest textPoint;
  TKeyOrPointRequest menu;
  std::int16_t globalBlock;
};
static_assert(std::is_trivially_destructible_v<TMeasureState>);

void RegisterMeasureMenuMode();

}  // namespace kv
