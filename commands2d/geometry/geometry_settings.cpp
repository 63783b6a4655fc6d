/*
 * Holds the construction commands' remembered values, reading them from a blob in the drawing or,
 * after a refused write, from a copy in the program context. Each single-value setter reads the
 * whole set, changes one member and writes the set back, so the other values survive. The
 * remaining functions give those commands a shared all-layers switch, pick filter and pair of view
 * matrices.
 */
#include "commands2d/geometry/geometry_settings.h"

#include <array>

#include "database/access/entity_filter.h"
#include "database/drawing/id_blobs.h"
#include "database/access/display_context.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/records/child_records.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/context.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace geometry_settings {

// Raise this when the layout below changes, or blobs already stored would be read with the wrong
// offsets.
constexpr std::uint8_t kBlobVersion = 1;
constexpr int kBlobLength = 8;
constexpr int kAtDistance = 0, kAtThrough = 4, kAtGolden = 5, kAtCount = 6;

// What a refused write left for the run, and whether the refusal was told.
struct TKeptSettings {
  // While set, the values here take precedence over the blob, which still holds older ones.
  bool kept = false;
  // Not cleared by a later successful write, so the message comes once in the lifetime of this
  // state.
  bool reported = false;
  TGeometrySettings values;
};
TKeptSettings& Kept() { return Ctx().State<TKeptSettings>(); }

}  // namespace geometry_settings
}  // namespace

TGeometrySettings GeometrySettings() {
  using namespace geometry_settings;
  if (Kept().kept) return Kept().values;
  TGeometrySettings values;
  std::array<std::uint8_t, kBlobLength> blob{};
  // At this point the values are still the defaults of the struct.
  if (!ReadIdBlobVersion(kGeometrySettingsBlob, kBlobVersion, blob)) return values;
  values.offsetDistance = GetF32(blob.data(), kAtDistance);
  values.throughPoint = blob[kAtThrough] != 0;
  values.golden = blob[kAtGolden] != 0;
  values.divisionCount = GetI16(blob.data(), kAtCount);
  return values;
}

bool SetGeometrySettings(const TGeometrySettings& values) {
  using namespace geometry_settings;
  std::array<std::uint8_t, kBlobLength> blob{};
  PutF32(blob.data(), kAtDistance, values.offsetDistance);
  PutFlag8(blob.data(), kAtThrough, values.throughPoint);
  PutFlag8(blob.data(), kAtGolden, values.golden);
  PutI16(blob.data(), kAtCount, values.divisionCount);
  TKeptSettings& kept = Kept();
  if (WriteIdBlob(kGeometrySettingsBlob, kBlobVersion, blob)) {
    // The blob just written was built from the kept values too, so nothing is lost: a distance of
    // 12 refused earlier goes in with a division count accepted now.
    kept.kept = false;
    return true;
  }
  kept.kept = true;
  kept.values = values;
  if (!kept.reported) {
    kept.reported = true;
    ReportEntityNotStored();
  }
  return false;
}

void SetOffsetDistanceSetting(float distance) {
  TGeometrySettings v = GeometrySettings();
  // An unchanged value is not written. After a refused write the comparison is with the kept
  // value, so giving the same distance again does not try the drawing again.
  if (v.offsetDistance == distance) return;
  v.offsetDistance = distance;
  SetGeometrySettings(v);
}

void SetThroughPointSetting(bool on) {
  TGeometrySettings v = GeometrySettings();
  if (v.throughPoint == on) return;
  v.throughPoint = on;
  SetGeometrySettings(v);
}

void SetDivisionCountSetting(std::int16_t count) {
  TGeometrySettings v = GeometrySettings();
  if (v.divisionCount == count) return;
  v.divisionCount = count;
  SetGeometrySettings(v);
}

void SetGoldenSetting(bool on) {
  TGeometrySettings v = GeometrySettings();
  if (v.golden == on) return;
  v.golden = on;
  SetGeometrySettings(v);
}

void ToggleCommandsOnAllLayers() {
  bool on = CommandsOnAllLayers();
  ToggleWithMessage(on, Msg(542), Msg(543));
  SetCommandsOnAllLayers(on);
  LayerStatusPort().UpdateSwitchesBar();
}

void InitConstructionPickFilter(TEntityFilter& filter) {
  InitEntityFilterAllLayers(filter);
  SetFilterEditableOnly(filter);
}

void CurrentViewMatrices(TMat4& view, TMat4& inverse) {
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::screen);
  view = context.viewMatrix;
  // Both become the identity together, so the two stay inverse to each other and a point taken to
  // the view and back returns to where it was.
  if (!InvertMatrix(view, inverse)) {
    SetIdentity(view);
    SetIdentity(inverse);
  }
}

}  // namespace kv
