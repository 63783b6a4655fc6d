#pragma once
// The shaded rendering runs that other modes request: 1074 renders the drawing with the values its
// caller hands over (TMode1074Request), keeps the picture on the screen until the next event and
// may then make a hard copy of it; 1076 and 1078 shade one entity record; 1077 runs the same frame
// without drawing. The rendering itself is the shading's (TShadingPort), the copies printing's
// (THardCopyPort). No command requests 1076 to 1078: they are reached by their numbers.
#include <cstdint>

#include "database/records/entity_record.h"

namespace kv {

inline constexpr std::int16_t kShadedRunMode = 1074;
inline constexpr std::int16_t kShadedEntityStateMode = 1076;
inline constexpr std::int16_t kShadedFrameMode = 1077;
inline constexpr std::int16_t kShadedEntityMode = 1078;

// Mode 1078's block: the entity, its two render values (the colour and the edge colour) and the
// caller's flag, which the mode clears when it renders.
struct TShadedEntityRequest {
  TEntityRecord record;
  std::int16_t value1 = 0, value2 = 0;
  std::int16_t flag = 0;
};

// Modes 1076 and 1077: the same values, taken into the mode's own state when it starts, and the
// caller's flag byte.
struct TShadedEntityStateRequest {
  TEntityRecord record;
  std::int16_t value1 = 0, value2 = 0;
  std::uint8_t flag = 0;
};

void RegisterShadedRunModes();

}  // namespace kv
