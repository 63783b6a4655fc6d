/*
 * Keeps two small settings in one four-byte blob of the drawing, with a copy in memory for when
 * the drawing refuses the write. Reading prefers that copy, then the blob, then the defaults. The
 * setters for a single value read the whole record, change one field and write it back, so the
 * other field survives.
 */
#include "commands2d/change/stretch_settings.h"

#include <array>
#include <cstring>

#include "database/drawing/id_blobs.h"
#include "database/records/child_records.h"
#include "foundation/core/context.h"

namespace kv {
namespace {
namespace stretch_settings {

constexpr std::size_t kPayloadSize = 4;
using TPayload = std::array<std::uint8_t, kPayloadSize>;

// Values the drawing refused to keep, held for the program's run until a write succeeds.
struct THeldStretchSettings {
  // The values below count only while this is set.
  bool held = false;
  TStretchSettings values;
  bool reported = false;
};

THeldStretchSettings& Held() { return Ctx().State<THeldStretchSettings>(); }

// Low byte first: area kind 2 with sketch kind 1 becomes the bytes 2, 0, 1, 0. Decode must keep
// the same order.
TPayload Encode(const TStretchSettings& s) {
  TPayload p{};
  p[0] = static_cast<std::uint8_t>(s.areaKind & 0xFF);
  p[1] = static_cast<std::uint8_t>((s.areaKind >> 8) & 0xFF);
  p[2] = static_cast<std::uint8_t>(s.sketchOutputKind & 0xFF);
  p[3] = static_cast<std::uint8_t>((s.sketchOutputKind >> 8) & 0xFF);
  return p;
}

TStretchSettings Decode(const TPayload& p) {
  TStretchSettings s;
  // The cast brings back the sign: bytes 255 and 255 give -1, which StretchAreaKind then turns
  // into 1.
  s.areaKind = static_cast<std::int16_t>(p[0] | (p[1] << 8));
  s.sketchOutputKind = static_cast<std::int16_t>(p[2] | (p[3] << 8));
  return s;
}

}  // namespace stretch_settings
}  // namespace

TStretchSettings StretchSettings() {
  using namespace stretch_settings;
  const THeldStretchSettings& held = Held();
  // Has to come before the blob, which still holds the value from before the refused write.
  if (held.held) return held.values;
  TPayload p{};
  if (!ReadIdBlobVersion(kStretchSettingsBlob, kStretchSettingsVersion, p)) return TStretchSettings{};
  return Decode(p);
}

bool SetStretchSettings(const TStretchSettings& settings) {
  using namespace stretch_settings;
  THeldStretchSettings& held = Held();
  if (WriteIdBlob(kStretchSettingsBlob, kStretchSettingsVersion, Encode(settings))) {
    // The blob is current again, so reading returns to it; reported stays set and a later refusal
    // is silent.
    held.held = false;
    return true;
  }
  held.held = true;
  held.values = settings;
  if (!held.reported) {
    held.reported = true;
    ReportEntityNotStored();
  }
  return false;
}

std::int16_t StretchAreaKind() {
  const std::int16_t kind = StretchSettings().areaKind;
  return kind >= 0 && kind <= 2 ? kind : std::int16_t{1};
}
// The kind is stored unchecked; the range is applied on reading, so a stored 7 comes back as 1.
void SetStretchAreaKind(std::int16_t kind) {
  TStretchSettings s = StretchSettings();
  s.areaKind = kind;
  SetStretchSettings(s);
}
std::int16_t SketchOutputKind() {
  const std::int16_t kind = StretchSettings().sketchOutputKind;
  return kind >= 0 && kind <= 2 ? kind : std::int16_t{0};
}
void SetSketchOutputKind(std::int16_t kind) {
  TStretchSettings s = StretchSettings();
  s.sketchOutputKind = kind;
  SetStretchSettings(s);
}

}  // namespace kv
