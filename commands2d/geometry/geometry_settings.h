#pragma once
// The values the construction commands remember between uses: the offset distance and its
// through-point switch, the division count and the golden-section switch of the divide command.
// The drawing keeps them together as settings blob 41 (version 1, 8 bytes: f32 distance, byte
// through-point switch, byte golden switch, i16 division count), since its header has no bytes
// left for them. A drawing without the blob, or with one of another length or version, gives the
// defaults a draughtsman expects: distance 0, through-point and golden off, two parts.
//
// Every change is written at once. A write the drawing refuses (no room for the attribute) keeps
// the value for the program's run, so the command goes on with what the user gave; the refusal is
// reported once (ReportEntityNotStored), not at every change.
#include <cstdint>

namespace kv {

inline constexpr int kGeometrySettingsBlob = 41;

struct TGeometrySettings {
  float offsetDistance = 0;
  bool throughPoint = false;
  bool golden = false;
  std::int16_t divisionCount = 2;
};

// The values as the drawing (or the run, after a refused write) holds them.
TGeometrySettings GeometrySettings();
// Stores the values; false when the drawing refused them (they are kept for the run).
bool SetGeometrySettings(const TGeometrySettings& values);

// One value changed, the others kept.
void SetOffsetDistanceSetting(float distance);
void SetThroughPointSetting(bool on);
void SetDivisionCountSetting(std::int16_t count);
void SetGoldenSetting(bool on);

}  // namespace kv

namespace kv {

struct TEntityFilter;

// F6 of the construction commands: the all-layers switch flipped, told on the info line (542 on,
// 543 off), and the switches bar shown anew.
void ToggleCommandsOnAllLayers();
// The filter the construction commands pick through: the editable layers, all of them while the
// all-layers switch is on, else the current layer.
void InitConstructionPickFilter(TEntityFilter& filter);

}  // namespace kv

#include "geometry/matrices.h"

namespace kv {

// The current view's matrix (drawing to view) and its inverse; the identity for both when the view
// has no inverse.
void CurrentViewMatrices(TMat4& view, TMat4& inverse);

}  // namespace kv
