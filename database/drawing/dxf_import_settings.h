#pragma once
// What a DXF import leaves in the drawing: the unit factor (drawing units per file unit), the move
// vector the reader proposed and the flag that it was applied. The drawing settings record has no
// 29 bytes that no stored layout names, so they are the drawing's settings blob 48 (version 1,
// 29 bytes: the factor f32 at 0, the vector's x, y and z f64 at 1, 9 and 17 of the payload after
// the factor, i.e. 4, 12 and 20, the flag byte at 28), read with the defaults (the metre's factor,
// no move) when the blob is missing or of another length. A write the drawing refuses keeps the
// values for the program's run, until a write succeeds.
#include <cstdint>

namespace kv {

inline constexpr int kDxfImportSettingsBlob = 48;
inline constexpr std::uint8_t kDxfImportSettingsVersion = 1;
// A metre in drawing units (1/32 inch): 1000 / 0.79375.
inline constexpr float kDxfMetreUnitFactor = static_cast<float>(1000 / 0.79375);

struct TDxfImportSettings {
  float unitFactor = kDxfMetreUnitFactor;
  double moveVector[3] = {0, 0, 0};
  std::uint8_t moveFlag = 0;  // 1: the vector was handed back to the reader
};

TDxfImportSettings DxfImportSettings();
// False when the drawing refused the blob (the values are kept for the run).
bool SetDxfImportSettings(const TDxfImportSettings& settings);

}  // namespace kv
