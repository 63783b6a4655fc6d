#include "render/photo/photo_settings.h"

#include "render/images/image_settings.h"

namespace kv {
namespace {
namespace photo_settings_unit {

// Kept for the session: no stored layout has named bytes for them yet.
struct TPhotoSettings {
  std::int16_t rounding = 0;
  std::int16_t bandMode = 0;
  bool closing = false;
  std::int16_t faceEdgeMode = 0;
  std::uint16_t paneMask = 0;
};

TPhotoSettings photoSettings;

}  // namespace photo_settings_unit
}  // namespace

using photo_settings_unit::photoSettings;

std::int16_t PhotoRounding() { return photoSettings.rounding; }
void SetPhotoRounding(std::int16_t rounding) { photoSettings.rounding = rounding; }
bool PhotoUnitsInFiles() { return ImageTables().unitsInFiles; }
void SetPhotoUnitsInFiles(bool on) { ImageTables().unitsInFiles = on; }
std::int16_t PhotoBandMode() { return photoSettings.bandMode; }
void SetPhotoBandMode(std::int16_t mode) { photoSettings.bandMode = mode; }
bool PhotoClosingSwitch() { return photoSettings.closing; }
void SetPhotoClosingSwitch(bool on) { photoSettings.closing = on; }
std::int16_t FaceEdgeMode() { return photoSettings.faceEdgeMode; }
void SetFaceEdgeMode(std::int16_t mode) { photoSettings.faceEdgeMode = mode; }
std::uint16_t PhotoPaneMask() { return photoSettings.paneMask; }
void SetPhotoPaneMask(std::uint16_t mask) { photoSettings.paneMask = mask; }

}  // namespace kv
