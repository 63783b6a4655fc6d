#pragma once
// The settings of the 2D windows and doors that the drawing settings have no bytes for: kept
// together as settings blob 51 of the drawing (version 1, 30 bytes: the bytes centre point, two end
// points, cut the wall and frame lines at 0 to 3; frame width, outer and inner sill depth and glass
// gap as f32 at 4, 8, 12 and 16; the door type i16 at 20; the door angle f32 at 22 and the leaf
// thickness f32 at 26), read with the defaults when the blob is missing or of another length or
// version. The sill and head heights stay in the drawing settings.
//
// Each change writes the blob at once. A write the drawing refuses (it is full) keeps the values for
// the program's run (until a write succeeds) and is reported once (ReportEntityNotStored).
#include <cstdint>
#include <numbers>

namespace kv {

inline constexpr int kOpening2DSettingsBlob = 51;
inline constexpr std::uint8_t kOpening2DSettingsVersion = 1;
inline constexpr int kOpening2DSettingsSize = 30;

// Door kinds.
inline constexpr std::int16_t kSwingDoor = 0;
inline constexpr std::int16_t kDoubleSwingDoor = 1;
inline constexpr std::int16_t kBifoldDoor = 2;
inline constexpr std::int16_t kSlidingDoor = 3;

struct TOpening2DSettings {
  std::uint8_t centrePoint = 1;   // a point entity at the centre of the opening
  std::uint8_t twoEndPoints = 1;  // the first point is an end of the opening (else its centre)
  std::uint8_t cutWall = 1;       // cut the wall lines (else assume a wall at the picked place)
  std::uint8_t frameLines = 1;
  float frameWidth = 32;  // how far the frame reaches past each jamb
  float outerSillDepth = 64;
  float innerSillDepth = 32;
  float glassGap = 24;  // 0: one glass line
  std::int16_t doorType = kSwingDoor;
  float doorAngle = static_cast<float>(std::numbers::pi / 2);
  float leafThickness = 48;  // 0: single lines
};

TOpening2DSettings Opening2DSettings();
// Writes the record as the drawing's blob (see above); false when the drawing refused it.
bool SetOpening2DSettings(const TOpening2DSettings& settings);

}  // namespace kv
