#pragma once
// Quantity take-off of walls: the measured size of an opening (its area, width and height, and its
// true outline where it has one) and of a stretch of a wall's face.
#include <cstdint>
#include <string>

#include "database/records/entity_record.h"

namespace kv {

struct TWallEvaluation;

// Measure kinds.
inline constexpr std::int16_t kMeasureNone = -1;
inline constexpr std::int16_t kMeasureOutline = 0;    // the area of the outline polygon
inline constexpr std::int16_t kMeasureRectangle = 1;  // width x height
inline constexpr std::int16_t kMeasureSloped = 2;     // a face whose top is sloped or cut by a roof

struct TOpeningMeasure {
  float Area = 0;  // square units; negative for an opening reported by the evaluation cursor
  std::int16_t Kind = kMeasureNone;
  float Width = 0;   // along the wall
  float Height = 0;
  // A polygon (type 14); its user0 is 0 when its area was used and -1 when not.
  TEntityRecord Outline;
};

// Area 0, Kind -1, Width and Height 0, an empty polygon with user0 -1.
void ResetOpeningMeasure(TOpeningMeasure& measure);

// Openings of kinds 1 to 3 by their profile polygon when it has an area, else (and kinds 4 to 6)
// width x height of their axis. The chord flag makes a curved opening's width the chord. False,
// the measure reset, for a record that is no opening.
bool MeasureOpening(const TEntityRecord& opening, bool chord, TOpeningMeasure& measure);
// The face of one side (0 A, 1 B) of the evaluated wall between that side's start and end in the
// cursor; nothing (false, the measure reset) when that stretch is 1 or shorter.
bool MeasureWallFace(const TWallEvaluation& state, int side, const TEntityRecord& wall, TOpeningMeasure& measure);
// The wall's face from along `start` to `end` (not backwards), below its roof cuts: Kind 2 with the
// greatest height met when the wall has roof cuts, else Kind 1 with top - bottom.
bool MeasureWallFaceBetween(const TEntityRecord& wall, float start, float end, float bottom, float top,
                            TOpeningMeasure& measure);
// The layer name of the entity (of its wall for an opening or junction), ":" and the entity's
// number within the layer; empty when the layer cannot be read.
std::string ElementRefText(const TEntityRecord& entity);

}  // namespace kv
