/*
 * Keeps the leader settings in the drawing as a small versioned blob. When the drawing refuses a
 * write, the values are held in the program's context instead, and reads return those until a
 * later write succeeds. With neither held values nor a readable blob, the defaults of
 * TLeaderSettings apply.
 */
#include "annotation/text/leader_settings.h"

#include <array>
#include <cstring>

#include "database/drawing/id_blobs.h"
#include "database/records/child_records.h"
#include "foundation/core/context.h"

namespace kv {
namespace {
namespace leader_settings {

// Two bytes for the end kind and four for each of the two floats.
constexpr std::size_t kPayloadSize = 10;
using TPayload = std::array<std::uint8_t, kPayloadSize>;

// Values the drawing refused to keep, held for the program's run until a write succeeds.
struct THeldLeaderSettings {
  bool held = false;
  TLeaderSettings values;
  bool reported = false;
};

THeldLeaderSettings& Held() { return Ctx().State<THeldLeaderSettings>(); }

// Copies field by field to offsets 0, 2 and 6, so no struct padding gets into the blob; Decode
// must use the same offsets.
TPayload Encode(const TLeaderSettings& s) {
  TPayload p{};
  std::memcpy(&p[0], &s.LeaderEndKind, 2);
  std::memcpy(&p[2], &s.LeaderLengthFactor, 4);
  std::memcpy(&p[6], &s.LeaderMarkSize, 4);
  return p;
}

TLeaderSettings Decode(const TPayload& p) {
  TLeaderSettings s;
  std::memcpy(&s.LeaderEndKind, &p[0], 2);
  std::memcpy(&s.LeaderLengthFactor, &p[2], 4);
  std::memcpy(&s.LeaderMarkSize, &p[6], 4);
  return s;
}

}  // namespace leader_settings
}  // namespace

TLeaderSettings LeaderSettings() {
  using namespace leader_settings;
  const THeldLeaderSettings& held = Held();
  if (held.held) return held.values;
  TPayload p{};
  if (!ReadIdBlobVersion(kLeaderSettingsBlob, kLeaderSettingsVersion, p)) return TLeaderSettings{};
  return Decode(p);
}

bool SetLeaderSettings(const TLeaderSettings& settings) {
  using namespace leader_settings;
  THeldLeaderSettings& held = Held();
  if (WriteIdBlob(kLeaderSettingsBlob, kLeaderSettingsVersion, Encode(settings))) {
    held.held = false;
    return true;
  }
  held.held = true;
  held.values = settings;
  // The refusal is reported once only, as the flag is not cleared by a later success.
  if (!held.reported) {
    held.reported = true;
    ReportEntityNotStored();
  }
  return false;
}

}  // namespace kv
