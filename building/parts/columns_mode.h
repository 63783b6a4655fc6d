#pragma once
// The columns command (mode 1139): round and rectangular columns placed by their centre or their
// first point, turned by a typed angle or towards a second point, and free columns typed as a
// polygon, on the current zone's construction layer. Settings live in the drawing (blob 14).
#include <cstdint>

#include "foundation/modes/mode_registry.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kColumnsMode = 1139;

// The stored settings: blob 14, 26 bytes, version 1. Switches are bytes of 0 or 255.
struct TColumnSettings {
  std::int16_t shape = 1;  // kColumnRound, kColumnRectangular
  std::uint8_t twoPoints = 0;
  float diameter = 0, width = 0, depth = 0;
  float angle = 0;  // radians, counter-clockwise
  float height = 0;
  std::uint8_t centred = 255;
};
// The blob's values, or (missing, of another version) the defaults: round, 0.2 m across, 0.3 m
// wide and deep, angle 0, the current top less the current base high, placed by the centre.
// `found` tells which.
TColumnSettings ReadColumnSettings(bool& found);
void WriteColumnSettings(const TColumnSettings& settings);

// Store one column between the heights, turned by the angle about its centre (centred) or about
// its first outline point, in one undo step labelled 3179, journalled as created. False when it
// could not be added to the current layer.
bool MakeRoundColumn(const TVec3& centre, bool centred, float angle, float radius, float bottom, float top);
bool MakeRectColumn(const TVec3& centre, bool centred, float angle, float depth, float width, float bottom, float top);

TModeEntry ColumnsModeEntry();

}  // namespace kv
