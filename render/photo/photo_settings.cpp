/*
 * Keeps the drawing's photo settings as one byte blob and serves them through getters and setters.
 * Getters go through Current, which decodes the blob anew unless a held set stands in for it.
 * Setters go through Change, which takes the full current set, alters one part and writes the
 * whole set back, so the other settings survive. Ranges are enforced on both paths, when a value
 * is set and again when bytes are read.
 */
#include "render/photo/photo_settings.h"

#include <array>
#include <cmath>
#include <cstring>

#include "database/drawing/id_blobs.h"
#include "foundation/core/context.h"

namespace kv {
namespace {
namespace photo_settings_unit {

constexpr std::size_t kPayloadSize = 17;
using TPayload = std::array<std::uint8_t, kPayloadSize>;

struct TPhotoSettings {
  std::int16_t rounding = 0;
  bool unitsInFiles = false;
  std::int16_t bandMode = 0;
  bool closing = false;
  std::uint16_t paneMask = 0;
  std::int16_t faceEdgeMode = 0;
  TPhotoElementSwitches element;
};

// The set kept after a refused write; values count only while held is true.
struct THeldPhotoSettings {
  bool held = false;
  TPhotoSettings values;
};

THeldPhotoSettings& Held() { return Ctx().State<THeldPhotoSettings>(); }

// Falls back to 0 instead of clamping to the nearer bound: InRange(3, 2) gives 0, not 2.
std::int16_t InRange(int value, int high) { return static_cast<std::int16_t>(value >= 0 && value <= high ? value : 0); }

// Offsets and widths must mirror Decode. memcpy moves the wider fields because offsets in a byte
// array carry no alignment promise for them.
TPayload Encode(const TPhotoSettings& s) {
  TPayload p{};
  p[0] = static_cast<std::uint8_t>(s.rounding);
  p[1] = s.unitsInFiles ? 1 : 0;
  std::memcpy(&p[2], &s.bandMode, 2);
  p[4] = s.closing ? 1 : 0;
  p[5] = static_cast<std::uint8_t>(s.paneMask & 0x0F);
  std::memcpy(&p[6], &s.faceEdgeMode, 2);
  p[8] = static_cast<std::uint8_t>(s.element.polylineShape);
  p[9] = static_cast<std::uint8_t>(s.element.arcForm);
  p[10] = static_cast<std::uint8_t>(s.element.polygonForm);
  p[11] = s.element.slab ? 1 : 0;
  std::memcpy(&p[12], &s.element.slabHeight, 4);
  p[16] = static_cast<std::uint8_t>(s.element.textSwitches & 0x0F);
  return p;
}

TPhotoSettings Decode(const TPayload& p) {
  TPhotoSettings s;
  s.rounding = InRange(p[0], 2);
  s.unitsInFiles = p[1] != 0;
  std::memcpy(&s.bandMode, &p[2], 2);
  s.closing = p[4] != 0;
  s.paneMask = static_cast<std::uint16_t>(p[5] & 0x0F);
  std::memcpy(&s.faceEdgeMode, &p[6], 2);
  s.element.polylineShape = InRange(p[8], 4);
  s.element.arcForm = InRange(p[9], 2);
  s.element.polygonForm = InRange(p[10], 1);
  s.element.slab = p[11] != 0;
  std::memcpy(&s.element.slabHeight, &p[12], 4);
  // Any four bytes can form a float, including NaN or infinity, which would spread through later
  // arithmetic.
  if (!std::isfinite(s.element.slabHeight)) s.element.slabHeight = 0;
  s.element.textSwitches = static_cast<std::uint8_t>(p[16] & 0x0F);
  return s;
}

TPhotoSettings Current() {
  // The held set comes first because the blob still lacks the change that was refused.
  if (Held().held) return Held().values;
  TPayload p{};
  if (!ReadIdBlobVersion(kPhotoSettingsBlob, kPhotoSettingsVersion, p)) return TPhotoSettings{};
  return Decode(p);
}

template <typename F>
void Change(F&& change) {
  // Starting from Current also picks up a held set, so the first write that succeeds stores the
  // earlier refused changes along with this one.
  TPhotoSettings s = Current();
  change(s);
  THeldPhotoSettings& held = Held();
  if (WriteIdBlob(kPhotoSettingsBlob, kPhotoSettingsVersion, Encode(s))) {
    // Only a successful write ends the holding; from here reads come from the blob again.
    held.held = false;
    return;
  }
  held.held = true;
  held.values = s;
}

}  // namespace photo_settings_unit
}  // namespace

using photo_settings_unit::Change;
using photo_settings_unit::Current;
using photo_settings_unit::TPhotoSettings;

std::int16_t PhotoRounding() { return Current().rounding; }
void SetPhotoRounding(std::int16_t rounding) {
  Change([&](TPhotoSettings& s) { s.rounding = photo_settings_unit::InRange(rounding, 2); });
}
bool PhotoUnitsInFiles() { return Current().unitsInFiles; }
void SetPhotoUnitsInFiles(bool on) {
  Change([&](TPhotoSettings& s) { s.unitsInFiles = on; });
}
std::int16_t PhotoBandMode() { return Current().bandMode; }
void SetPhotoBandMode(std::int16_t mode) {
  Change([&](TPhotoSettings& s) { s.bandMode = mode; });
}
bool PhotoClosingSwitch() { return Current().closing; }
void SetPhotoClosingSwitch(bool on) {
  Change([&](TPhotoSettings& s) { s.closing = on; });
}
std::int16_t FaceEdgeMode() { return Current().faceEdgeMode; }
void SetFaceEdgeMode(std::int16_t mode) {
  Change([&](TPhotoSettings& s) { s.faceEdgeMode = mode; });
}
std::uint16_t PhotoPaneMask() { return Current().paneMask; }
void SetPhotoPaneMask(std::uint16_t mask) {
  // Four bits are kept, matching the single masked byte in the blob: 0x35 becomes 0x05.
  Change([&](TPhotoSettings& s) { s.paneMask = static_cast<std::uint16_t>(mask & 0x0F); });
}
TPhotoElementSwitches PhotoElementSwitches() { return Current().element; }
void SetPhotoElementSwitches(const TPhotoElementSwitches& switches) {
  Change([&](TPhotoSettings& s) {
    // The whole struct is copied first, then the ranged fields are overwritten with their checked
    // values; the reverse order would undo the checks.
    s.element = switches;
    s.element.polylineShape = photo_settings_unit::InRange(switches.polylineShape, 4);
    s.element.arcForm = photo_settings_unit::InRange(switches.arcForm, 2);
    s.element.polygonForm = photo_settings_unit::InRange(switches.polygonForm, 1);
    s.element.textSwitches = static_cast<std::uint8_t>(switches.textSwitches & 0x0F);
  });
}

}  // namespace kv
