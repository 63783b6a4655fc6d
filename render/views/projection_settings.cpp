/*
 * Keeps the projection settings as a fixed 27-byte payload in the drawing's settings blob, with a
 * fallback copy in the context. Reading prefers the fallback copy when one is held, then the blob,
 * then the defaults. Writing tries the blob and holds the values in the context just when that
 * write is refused. Encode and Decode must agree on the same byte offsets.
 */
#include "render/views/projection_settings.h"

#include <array>
#include <cmath>
#include <cstring>

#include "database/drawing/id_blobs.h"
#include "foundation/core/context.h"

namespace kv {
namespace {
namespace projection_settings_unit {

// Six floats of 4 bytes fill 0 to 23, the 16-bit form takes 24 and 25, and the mode byte sits at
// 26, which makes 27.
constexpr std::size_t kPayloadSize = 27;
constexpr double kPi = 3.14159265358979323846;
using TPayload = std::array<std::uint8_t, kPayloadSize>;

struct THeldProjectionSettings {
  bool held = false;
  TProjectionSettings values;
};

THeldProjectionSettings& Held() { return Ctx().State<THeldProjectionSettings>(); }

void PutReal(TPayload& p, std::size_t at, float value) { std::memcpy(&p[at], &value, 4); }

float GetReal(const TPayload& p, std::size_t at) {
  float value = 0;
  std::memcpy(&value, &p[at], 4);
  return value;
}

TPayload Encode(const TProjectionSettings& s) {
  TPayload p{};
  PutReal(p, 0, s.eyeHeight);
  PutReal(p, 4, s.targetHeight);
  PutReal(p, 8, s.viewAngle);
  PutReal(p, 12, s.length);
  PutReal(p, 16, s.obliqueAngle);
  PutReal(p, 20, s.obliqueFactor);
  std::memcpy(&p[24], &s.obliqueForm, 2);
  p[26] = s.fittedMode ? 1 : 0;
  return p;
}

TProjectionSettings Decode(const TPayload& p) {
  const TProjectionSettings defaults;
  TProjectionSettings s;
  // Finiteness is tested before the range, so a NaN or infinity takes the fallback even where the
  // range test accepts everything.
  const auto real = [&](std::size_t at, float fallback, bool valid(float)) {
    const float value = GetReal(p, at);
    return std::isfinite(value) && valid(value) ? value : fallback;
  };
  s.eyeHeight = real(0, defaults.eyeHeight, [](float) { return true; });
  s.targetHeight = real(4, defaults.targetHeight, [](float) { return true; });
  s.viewAngle = real(8, defaults.viewAngle, [](float v) { return v > 0 && v < kPi; });
  s.length = real(12, defaults.length, [](float v) { return v != 0; });
  s.obliqueAngle = real(16, defaults.obliqueAngle, [](float) { return true; });
  s.obliqueFactor = real(20, defaults.obliqueFactor, [](float v) { return v != 0; });
  std::int16_t form = 0;
  std::memcpy(&form, &p[24], 2);
  s.obliqueForm = form == 1 ? std::int16_t{1} : std::int16_t{0};
  s.fittedMode = p[26] != 0;
  return s;
}

}  // namespace projection_settings_unit
}  // namespace

TProjectionSettings ProjectionSettings() {
  using namespace projection_settings_unit;
  if (Held().held) return Held().values;
  TPayload p{};
  if (!ReadIdBlobVersion(kProjectionSettingsBlob, kProjectionSettingsVersion, p)) return TProjectionSettings{};
  return Decode(p);
}

void SetProjectionSettings(const TProjectionSettings& settings) {
  using namespace projection_settings_unit;
  THeldProjectionSettings& held = Held();
  held.values = settings;
  // A successful write clears the flag, so the next read comes from the blob again and not from
  // the copy set above.
  held.held = !WriteIdBlob(kProjectionSettingsBlob, kProjectionSettingsVersion, Encode(settings));
}

}  // namespace kv
