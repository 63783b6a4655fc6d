#pragma once
// The corner commands' settings: the fillet radius and trim switch that every fillet reads, and the
// two chamfer distances. The drawing settings have no free bytes left for them, so they are kept
// together as settings blob 40 of the drawing (version 1, 13 bytes: the radius f32, the trim byte,
// the two distances f32), read with the defaults when the blob is missing or of another length.
//
// Each change writes the blob at once. A write the drawing refuses (it is full) keeps the new value
// for the program's run (until a write succeeds) and is reported once (ReportEntityNotStored).
#include <cstdint>

namespace kv {

inline constexpr int kCornerSettingsBlob = 40;
inline constexpr std::uint8_t kCornerSettingsVersion = 1;

struct TCornerSettings {
  float filletRadius = 0;
  std::uint8_t trimAfterFillet = 1;
  float chamferDistance1 = 0;
  float chamferDistance2 = 0;
};

TCornerSettings CornerSettings();
// Writes the record as the drawing's blob (see above); false when the drawing refused it.
bool SetCornerSettings(const TCornerSettings& settings);

float FilletRadius();
void SetFilletRadius(float radius);
bool TrimAfterFillet();
void SetTrimAfterFillet(bool on);
float ChamferDistance1();
void SetChamferDistance1(float distance);
float ChamferDistance2();
void SetChamferDistance2(float distance);

}  // namespace kv
