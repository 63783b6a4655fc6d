#include "symbols/hatch/hatch_settings.h"

#include <array>
#include <cstring>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/view_state.h"
#include "database/records/child_records.h"
#include "foundation/core/context.h"

namespace kv {
namespace {
namespace hatch_settings {

constexpr std::uint8_t kOriginVersion = 1;
using TOriginPayload = std::array<std::uint8_t, 12>;

// An origin the drawing refused to keep, held for the program's run until a write succeeds.
struct THeldHatchOrigin {
  bool held = false;
  TVec3 origin{};
  bool reported = false;
};

THeldHatchOrigin& Held() { return Ctx().State<THeldHatchOrigin>(); }

}  // namespace hatch_settings
}  // namespace

// The settings are kept as the drawing brought them: a scale or style out of range is mended where
// the user gives a new one, so that a drawing read and written again stays byte for byte the same.

std::string HatchPatternName() {
  std::string name = DrawingSettings().String(settings_at::kHatchPattern, kHatchPatternNameMax).Str();
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

void SetHatchPatternName(std::string_view name) {
  DrawingSettings().SetString(settings_at::kHatchPattern, kHatchPatternNameMax, name);
}

std::int16_t HatchStyle() { return DrawingSettings().Short(settings_at::kHatchStyle); }
void SetHatchStyle(std::int16_t style) { DrawingSettings().SetShort(settings_at::kHatchStyle, style); }

float HatchScale() { return DrawingSettings().Real(settings_at::kHatchScale); }
void SetHatchScale(float scale) { DrawingSettings().SetReal(settings_at::kHatchScale, scale); }

float HatchAngle() { return DrawingSettings().Real(settings_at::kHatchAngle); }
void SetHatchAngle(float angle) { DrawingSettings().SetReal(settings_at::kHatchAngle, angle); }

TVec3 HatchOrigin() {
  using namespace hatch_settings;
  if (Held().held) return Held().origin;
  TOriginPayload p{};
  if (!ReadIdBlobVersion(kHatchOriginBlob, kOriginVersion, p)) return TVec3{0, 0, 0};
  TVec3 origin{};
  std::memcpy(&origin.x, &p[0], 4);
  std::memcpy(&origin.y, &p[4], 4);
  std::memcpy(&origin.z, &p[8], 4);
  return origin;
}

void SetHatchOrigin(const TVec3& origin) {
  using namespace hatch_settings;
  TOriginPayload p{};
  std::memcpy(&p[0], &origin.x, 4);
  std::memcpy(&p[4], &origin.y, 4);
  std::memcpy(&p[8], &origin.z, 4);
  THeldHatchOrigin& held = Held();
  if (WriteIdBlob(kHatchOriginBlob, kOriginVersion, p)) {
    held.held = false;
    return;
  }
  held.held = true;
  held.origin = origin;
  if (!held.reported) {
    held.reported = true;
    ReportEntityNotStored();
  }
}

bool HatchOutlineHidden() { return ViewState().Flag(view_at::kHatchOutlineHidden); }
void SetHatchOutlineHidden(bool hidden) { ViewState().SetFlag(view_at::kHatchOutlineHidden, hidden); }

}  // namespace kv
