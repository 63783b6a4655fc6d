/*
 * Keeps the exchange commands' settings in the drawing, and in memory while the drawing refuses
 * them. A save packs the record into a fixed byte layout and writes it as a blob; a read unpacks
 * that blob or falls back to the defaults. Both directions share one run-wide held copy, which a
 * refused save fills and the next successful one switches off.
 */
#include "commands2d/exchange/exchange_settings.h"

#include <array>
#include <cstring>

#include "database/drawing/id_blobs.h"
#include "database/records/child_records.h"
#include "foundation/core/context.h"

namespace kv {
namespace {
namespace exchange_settings {

constexpr std::size_t kPayloadSize = 29;
using TPayload = std::array<std::uint8_t, kPayloadSize>;

// Values the drawing refused to keep, held for the program's run until a write succeeds.
struct THeldExchangeSettings {
  bool held = false;
  TExchangeSettings values;
  bool reported = false;
};

THeldExchangeSettings& Held() { return Ctx().State<THeldExchangeSettings>(); }

// Each field is copied to a fixed offset, so struct padding stays out of the blob. Offsets here
// and in Decode must match: readerValue takes bytes 24 to 27 and exportFlag byte 28, the last of
// 29.
TPayload Encode(const TExchangeSettings& s) {
  TPayload p{};
  std::memcpy(&p[0], &s.options, 2);
  std::memcpy(&p[2], s.scale, 12);
  std::memcpy(&p[14], &s.rotation, 4);
  std::memcpy(&p[18], &s.placementZ, 4);
  p[22] = s.rotateByPointing;
  p[23] = s.importToggle;
  std::memcpy(&p[24], &s.readerValue, 4);
  p[28] = s.exportFlag;
  return p;
}

TExchangeSettings Decode(const TPayload& p) {
  TExchangeSettings s;
  std::memcpy(&s.options, &p[0], 2);
  std::memcpy(s.scale, &p[2], 12);
  std::memcpy(&s.rotation, &p[14], 4);
  std::memcpy(&s.placementZ, &p[18], 4);
  s.rotateByPointing = p[22] != 0 ? 1 : 0;
  s.importToggle = p[23] != 0 ? 1 : 0;
  std::memcpy(&s.readerValue, &p[24], 4);
  s.exportFlag = p[28] != 0 ? 1 : 0;
  return s;
}

}  // namespace exchange_settings
}  // namespace

TExchangeSettings ExchangeSettings() {
  using namespace exchange_settings;
  const THeldExchangeSettings& held = Held();
  // Held values come first because the blob still has the contents from before the refused write.
  if (held.held) return held.values;
  TPayload p{};
  if (!ReadIdBlobVersion(kExchangeSettingsBlob, kExchangeSettingsVersion, p)) return TExchangeSettings{};
  return Decode(p);
}

bool SetExchangeSettings(const TExchangeSettings& settings) {
  using namespace exchange_settings;
  THeldExchangeSettings& held = Held();
  const TPayload p = Encode(settings);
  if (WriteIdBlob(kExchangeSettingsBlob, kExchangeSettingsVersion, p)) {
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

std::uint16_t NormaliseExchangeUnits(std::uint16_t options) {
  std::uint16_t unit = kExchangeUnitBit4;
  if (!(options & kExchangeUnitBit4) && (options & (kExchangeUnitBit3 | kExchangeUnitBit2))) {
    unit = (options & kExchangeUnitBit3) ? kExchangeUnitBit3 : kExchangeUnitBit2;
  }
  // Example: 0x2C (bits 5, 3 and 2) gives 0x28, as bit 3 beats bit 2 and bit 5 stays.
  return static_cast<std::uint16_t>((options & ~kExchangeUnitBits) | unit);
}

}  // namespace kv
