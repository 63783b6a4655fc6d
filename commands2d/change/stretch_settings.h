#pragma once
// The stretch's area kind and the freehand sketch's output kind. The drawing settings have no free
// bytes left for them, so they are kept together as settings blob 44 of the drawing (version 1,
// 4 bytes: the area kind i16, the sketch output kind i16), read with the defaults when the blob is
// missing or of another length.
//
// Each change writes the blob at once. A write the drawing refuses (it is full) keeps the new value
// for the program's run (until a write succeeds) and is reported once (ReportEntityNotStored).
#include <cstdint>

namespace kv {

inline constexpr int kStretchSettingsBlob = 44;
inline constexpr std::uint8_t kStretchSettingsVersion = 1;

struct TStretchSettings {
  std::int16_t areaKind = 1;  // 0 pick box, 1 window, 2 fence
  std::int16_t sketchOutputKind = 0;  // 0 lines, 1 3D lines, 2 one polyline
};

TStretchSettings StretchSettings();
// Writes the record as the drawing's blob (see above); false when the drawing refused it.
bool SetStretchSettings(const TStretchSettings& settings);

// 0..2; a stored value outside is the window.
std::int16_t StretchAreaKind();
void SetStretchAreaKind(std::int16_t kind);
// 0..2; a stored value outside is 0.
std::int16_t SketchOutputKind();
void SetSketchOutputKind(std::int16_t kind);

}  // namespace kv
