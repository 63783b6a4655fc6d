#pragma once
// The offset copy (mode 551, F3 of the geometry menu): a parallel copy of a line, 3D line, circle,
// arc or ellipse, at the offset distance on the side of a point the user gives, or through that
// point (the through-point switch). The distance is typed, measured between two points, or the
// last one a through-point copy of a line took; the drawing keeps it for the next use.
//
// Each side or through point is one undo step. The copies go to the current layer and are
// numbered as copies of their original; while the automatic selection word is set the command
// suspends it and puts each copy into its set itself, leaving the word as it found it.
#include <cstdint>
#include <type_traits>

#include "database/records/entity_record.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kOffsetMode = 551;
// The command's key label in the geometry menu and the label of its undo steps.
inline constexpr std::int16_t kOffsetLabel = Msg(3830);
// Told when an inward copy would vanish or turn inside out.
inline constexpr std::int16_t kOffsetTooLargeMessage = Msg(1419);

struct TOffsetState {
  std::uint8_t highlightShown;
  std::int16_t key;  // the key handed to the global command
  std::int32_t returnState;
  std::int32_t step;  // 0 leave, 1 menu, 2 pick, 3 distance, 4 side or through point, 5 pick, 6 second point, 7 global
  float startDistance;
  float distance;
  TVec3 first;
  TVec3 second;
  TEntityRecord entity;
  float reference;  // squared reference length of the ellipse echo
  float axisAngle;  // its axis direction
  std::uint16_t savedCollect;
  std::int32_t copyCounter;
  TPointRequest request;
  TLengthRequest lengthBlock;
  float typedDistance;
};
static_assert(std::is_trivially_destructible_v<TOffsetState>);

// +1 when the point lies outside the ellipse, -1 inside, measured in the ellipse's own frame
// (where it is a circle of its first semi-axis). Inside, a copy that much smaller is allowed only
// when the distance is below both semi-axes: a semi-axis of 0 or less is no ellipse.
int EllipseSide(const TEntityRecord& ellipse, const TVec3& point, float distance, bool& allowed);

// The offset step for a side or through point on the entity of the state, as one undo step.
void RunOffset(TOffsetState& s, const TVec3& point);

void RegisterOffsetMode();

}  // namespace kv
