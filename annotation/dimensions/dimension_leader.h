#pragma once
// The leader of a linear dimension being built (mode 309): up to nine points, the segments drawn
// as the dimension is stored (shown only, with DimAsEntity) and a temporary polyline that shows the
// leader while it is drawn and goes with the mode. Stored part by part, the dimension gets its value
// texts at the leader's end.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"

namespace kv {

inline constexpr std::int16_t kDimensionLeaderMode = 309;

// The value texts at the end of the record's leader (at least two points): beside the last segment,
// on the side it points to, horizontal with dmtoh (at the very end when the segment is itself within
// 15 degrees of horizontal, else one landing further), else along the dimension. The record takes the
// text's point and angle.
void FinishLeaderText(TEntityRecord& dimension, std::string_view text);

void RegisterDimensionLeaderMode();

}  // namespace kv
