/*
 * Keeps the settings of 2D windows and doors as one packed blob in the drawing. A read gives the
 * held values if there are any, else the decoded blob, else the defaults. A write encodes the
 * whole record; if the drawing refuses it, the values are held in the program's state, where later
 * reads find them until a write succeeds.
 */
#include "walls/lines2d/opening_2d_settings.h"

#include <array>
#include <cstring>

#include "database/drawing/id_blobs.h"
#include "database/records/child_records.h"
#include "foundation/core/context.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace opening_2d_settings {

using TPayload = std::array<std::uint8_t, kOpening2DSettingsSize>;

// Values the drawing refused to keep, held for the program's run until a write succeeds.
struct THeldOpening2DSettings {
  bool held = false;
  TOpening2DSettings values;
  // Not cleared by a later successful write, so a second refusal in the same run stays silent.
  bool reported = false;
};

THeldOpening2DSettings& Held() { return Ctx().State<THeldOpening2DSettings>(); }

// Encode and Decode must agree offset by offset. The two-byte door type at 20 puts the floats
// behind it at 22 and 26, off any four-byte boundary, hence the copies by memcpy.
TPayload Encode(const TOpening2DSettings& s) {
  TPayload p{};
  p[0] = s.centrePoint;
  p[1] = s.twoEndPoints;
  p[2] = s.cutWall;
  p[3] = s.frameLines;
  std::memcpy(&p[4], &s.frameWidth, 4);
  std::memcpy(&p[8], &s.outerSillDepth, 4);
  std::memcpy(&p[12], &s.innerSillDepth, 4);
  std::memcpy(&p[16], &s.glassGap, 4);
  std::memcpy(&p[20], &s.doorType, 2);
  std::memcpy(&p[22], &s.doorAngle, 4);
  std::memcpy(&p[26], &s.leafThickness, 4);
  return p;
}

TOpening2DSettings Decode(const TPayload& p) {
  TOpening2DSettings s;
  s.centrePoint = p[0];
  s.twoEndPoints = p[1];
  s.cutWall = p[2];
  s.frameLines = p[3];
  std::memcpy(&s.frameWidth, &p[4], 4);
  std::memcpy(&s.outerSillDepth, &p[8], 4);
  std::memcpy(&s.innerSillDepth, &p[12], 4);
  std::memcpy(&s.glassGap, &p[16], 4);
  std::memcpy(&s.doorType, &p[20], 2);
  std::memcpy(&s.doorAngle, &p[22], 4);
  std::memcpy(&s.leafThickness, &p[26], 4);
  return s;
}

}  // namespace opening_2d_settings
}  // namespace

TOpening2DSettings Opening2DSettings() {
  using namespace opening_2d_settings;
  const THeldOpening2DSettings& held = Held();
  if (held.held) return held.values;
  TPayload p{};
  if (!ReadIdBlobVersion(kOpening2DSettingsBlob, kOpening2DSettingsVersion, p)) return TOpening2DSettings{};
  return Decode(p);
}

bool SetOpening2DSettings(const TOpening2DSettings& settings) {
  using namespace opening_2d_settings;
  THeldOpening2DSettings& held = Held();
  const TPayload p = Encode(settings);
  if (WriteIdBlob(kOpening2DSettingsBlob, kOpening2DSettingsVersion, p)) {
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

}  // namespace kv
