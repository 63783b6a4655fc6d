/*
 * Keeps the fillet and chamfer values as one packed record in the drawing, with a copy in memory
 * that takes over while the drawing refuses writes. Every getter reads the whole record afresh,
 * and each single-value setter reads it, changes one field and writes all of it back. Both look at
 * the held copy first, so a refused value survives when another one is set next.
 */
#include "commands2d/corners/corner_settings.h"

#include <array>
#include <cstring>

#include "database/drawing/id_blobs.h"
#include "database/records/child_records.h"
#include "foundation/core/context.h"

namespace kv {
namespace {
namespace corner_settings {

constexpr std::size_t kPayloadSize = 13;
using TPayload = std::array<std::uint8_t, kPayloadSize>;

// Values the drawing refused to keep, held for the program's run until a write succeeds.
struct THeldCornerSettings {
  bool held = false;
  TCornerSettings values;
  bool reported = false;
};

THeldCornerSettings& Held() { return Ctx().State<THeldCornerSettings>(); }

// Packed field by field, without the struct's padding after the trim byte: radius at 0, trim at 4,
// distances at 5 and 9. Those last offsets are unaligned for a float, hence memcpy.
TPayload Encode(const TCornerSettings& s) {
  TPayload p{};
  std::memcpy(&p[0], &s.filletRadius, 4);
  p[4] = s.trimAfterFillet;
  std::memcpy(&p[5], &s.chamferDistance1, 4);
  std::memcpy(&p[9], &s.chamferDistance2, 4);
  return p;
}

TCornerSettings Decode(const TPayload& p) {
  TCornerSettings s;
  std::memcpy(&s.filletRadius, &p[0], 4);
  s.trimAfterFillet = p[4] != 0 ? 1 : 0;
  std::memcpy(&s.chamferDistance1, &p[5], 4);
  std::memcpy(&s.chamferDistance2, &p[9], 4);
  return s;
}

}  // namespace corner_settings
}  // namespace

TCornerSettings CornerSettings() {
  using namespace corner_settings;
  const THeldCornerSettings& held = Held();
  if (held.held) return held.values;
  TPayload p{};
  if (!ReadIdBlobVersion(kCornerSettingsBlob, kCornerSettingsVersion, p)) return TCornerSettings{};
  return Decode(p);
}

bool SetCornerSettings(const TCornerSettings& settings) {
  using namespace corner_settings;
  THeldCornerSettings& held = Held();
  const TPayload p = Encode(settings);
  if (WriteIdBlob(kCornerSettingsBlob, kCornerSettingsVersion, p)) {
    // The blob now has all four values, so reads must go back to it.
    held.held = false;
    return true;
  }
  held.held = true;
  held.values = settings;
  // The flag is not cleared by a successful write, so a later refusal stays silent.
  if (!held.reported) {
    held.reported = true;
    ReportEntityNotStored();
  }
  return false;
}

float FilletRadius() { return CornerSettings().filletRadius; }
void SetFilletRadius(float radius) {
  TCornerSettings s = CornerSettings();
  s.filletRadius = radius;
  SetCornerSettings(s);
}
bool TrimAfterFillet() { return CornerSettings().trimAfterFillet != 0; }
void SetTrimAfterFillet(bool on) {
  TCornerSettings s = CornerSettings();
  s.trimAfterFillet = on ? 1 : 0;
  SetCornerSettings(s);
}
float ChamferDistance1() { return CornerSettings().chamferDistance1; }
void SetChamferDistance1(float distance) {
  TCornerSettings s = CornerSettings();
  s.chamferDistance1 = distance;
  SetCornerSettings(s);
}
float ChamferDistance2() { return CornerSettings().chamferDistance2; }
void SetChamferDistance2(float distance) {
  TCornerSettings s = CornerSettings();
  s.chamferDistance2 = distance;
  SetCornerSettings(s);
}

}  // namespace kv
