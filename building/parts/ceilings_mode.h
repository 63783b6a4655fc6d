#pragma once
// The ceilings command (mode 1138): ceilings of the current zone's floor layer traced from the
// walls or the drawn contour around a point, optionally offset, or typed as a polygon; holes added
// to a ceiling from closed polylines and taken off again. Settings live in the drawing (blob 13).
#include <array>
#include <cstdint>

#include "foundation/modes/mode_registry.h"

namespace kv {

inline constexpr std::int16_t kCeilingsMode = 1138;

inline constexpr std::int16_t kCeilingByWalls = 1;
inline constexpr std::int16_t kCeilingByContour = 2;

// The stored settings: blob 13, 12 bytes, version 1.
struct TCeilingSettings {
  std::int16_t method = kCeilingByWalls;
  float thickness = 0;
  float offset = 0;
  std::uint8_t offsetOn = 0;
};
// The blob's values, or (missing, of another version) 0.18 m thick, by the walls, no offset.
TCeilingSettings ReadCeilingSettings();
void WriteCeilingSettings(const TCeilingSettings& settings);

TModeEntry CeilingsModeEntry();

}  // namespace kv
