#pragma once
// Points of construction (type 5). The divide command (mode 553, F1 of the geometry menu) marks a
// segment between two points, a picked line, arc or circle with the points that divide it into
// the division count's equal parts, or with its golden section, or (measure mode) steps a fixed
// length the count's times along a direction. The intersection point (mode 554, F2) marks where
// two picked lines, extended, meet.
//
// Each division or intersection is one undo step. A point the current layer refuses ends the
// division there: the points already made stay, and the refusal is told once.
#include <cstdint>
#include <type_traits>

#include "database/records/entity_record.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kDivideMode = 553;
inline constexpr std::int16_t kIntersectionPointMode = 554;
// The commands' key labels in the geometry menu and the labels of their undo steps.
inline constexpr std::int16_t kDivideLabel = Msg(3314);
inline constexpr std::int16_t kIntersectionPointLabel = Msg(3316);
inline constexpr std::int16_t kGoldenOnArcMessage = Msg(1888);
inline constexpr std::int16_t kParallelLinesMessage = Msg(516);
inline constexpr double kGoldenSection = 0.618034;
// The measure mode's step at start: one foot.
inline constexpr float kDefaultSegmentLength = 384;

// One run of points: it stops at the first point the layer refuses, told once.
struct TPointRun {
  bool failed = false;
};

// A point record at (x, y, base elevation), mapped into the drawing by the inverse view matrix in a
// projected view, added to the current layer in the current style, drawn and journalled. False
// when the layer refused it.
bool AddConstructionPoint(TEntityRecord& point);
// The points of the segment from s to s + (dx, dy) for the division count of the settings.
void DivideSegment(TPointRun& run, const TVec3& s, float dx, float dy, bool golden, bool withEnds);
// The points of an arc from the start angle counter-clockwise to the end angle (end above start).
void DivideArc(TPointRun& run, const TVec3& centre, bool withEnd, bool golden, float radius, float endAngle,
               float startAngle);

struct TDivideState {
  std::int32_t returnState;
  std::int32_t step;  // 0 leave, 1 menu, 2 count, 3 second point, 4 pick, 5 segment length
  float segmentLength;
  TVec3 first;
  float dx, dy;
  std::uint8_t savedGolden;
  std::uint8_t golden;
  std::uint8_t measure;
  TPointRequest request;
  std::int16_t count;
  TIntegerRequest countBlock;
  TLengthRequest lengthBlock;
};
static_assert(std::is_trivially_destructible_v<TDivideState>);

struct TIntersectionPointState {
  std::int32_t step;  // 0 leave, 1 first line, 2 second line, 3 global command
  TVec3 firstStart, firstEnd;
  TVec3 secondStart, secondEnd;
  std::int16_t key;
  TPointRequest request;
};
static_assert(std::is_trivially_destructible_v<TIntersectionPointState>);

void RegisterDividePointModes();

}  // namespace kv
