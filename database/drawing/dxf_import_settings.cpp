/*
 * Packs the import's settings into a fixed 29-byte payload and back, and answers reads from a copy
 * in the context state for as long as the last write to the drawing has failed.
 */
#include "database/drawing/dxf_import_settings.h"

#include <array>
#include <cstring>

#include "database/drawing/id_blobs.h"
#include "foundation/core/context.h"

namespace kv {
namespace {
namespace dxf_import_settings {

constexpr std::size_t kPayloadSize = 29;
using TPayload = std::array<std::uint8_t, kPayloadSize>;

struct THeldDxfImportSettings {
  bool held = false;
  TDxfImportSettings values;
};

THeldDxfImportSettings& Held() { return Ctx().State<THeldDxfImportSettings>(); }

TPayload Encode(const TDxfImportSettings& s) {
  TPayload p{};
  std::memcpy(&p[0], &s.unitFactor, 4);
  std::memcpy(&p[4], s.moveVector, 24);
  p[28] = s.moveFlag;
  return p;
}

TDxfImportSettings Decode(const TPayload& p) {
  TDxfImportSettings s;
  std::memcpy(&s.unitFactor, &p[0], 4);
  std::memcpy(s.moveVector, &p[4], 24);
  // A stored flag other than 0 reads as 1, while Encode writes the byte just as given.
  s.moveFlag = p[28] != 0 ? 1 : 0;
  return s;
}

}  // namespace dxf_import_settings
}  // namespace

TDxfImportSettings DxfImportSettings() {
  using namespace dxf_import_settings;
  // The held copy goes before the blob, which may still carry the values from before the refused
  // write.
  if (Held().held) return Held().values;
  TPayload p{};
  if (!ReadIdBlobVersion(kDxfImportSettingsBlob, kDxfImportSettingsVersion, p)) return TDxfImportSettings{};
  return Decode(p);
}

bool SetDxfImportSettings(const TDxfImportSettings& settings) {
  using namespace dxf_import_settings;
  THeldDxfImportSettings& held = Held();
  if (WriteIdBlob(kDxfImportSettingsBlob, kDxfImportSettingsVersion, Encode(settings))) {
    held.held = false;
    return true;
  }
  held.held = true;
  held.values = settings;
  return false;
}

}  // namespace kv
