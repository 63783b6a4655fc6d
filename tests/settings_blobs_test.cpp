// Settings blobs are numbered by the units that keep them, in folders that do not see each other:
// two units claiming one number would overwrite each other's record in every drawing (the length
// check takes the other's record for a missing one). Every number in use is listed here once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "annotation/text/leader_settings.h"
#include "commands2d/change/stretch_settings.h"
#include "commands2d/corners/corner_settings.h"
#include "commands2d/exchange/exchange_settings.h"
#include "commands2d/geometry/geometry_settings.h"
#include "commands2d/transform/array_copies.h"
#include "database/drawing/dimension_style_settings.h"
#include "database/drawing/dxf_import_settings.h"
#include "database/drawing/id_blobs.h"
#include "render/images/image_settings.h"
#include "render/photo/photo_settings.h"
#include "render/views/projection_settings.h"
#include "symbols/commands/symbol_insert.h"
#include "symbols/hatch/hatch_settings.h"

namespace kv {
namespace {

TEST(SettingsBlobs, EveryBlobNumberThatTheProgramUsesHasOneOwner) {
  std::multimap<int, std::string> owners;
  for (int n : {1, 2, 3, 20}) owners.emplace(n, "wall dimensioning");
  for (int n : {4, 5, 6, 8}) owners.emplace(n, "default lists");
  owners.emplace(7, "wall commands");
  for (int n : {9, 10, 11, 18}) owners.emplace(n, "rooms and areas");
  owners.emplace(12, "named selection sets");
  owners.emplace(13, "ceilings");
  owners.emplace(14, "columns");
  for (int n : {15, 16}) owners.emplace(n, "2D generation");
  owners.emplace(17, "quantity links");
  for (int kind = 0; kind <= 6; ++kind) {
    const int first = TextSettingsBlobNumber(kind);
    owners.emplace(first, "text settings " + std::to_string(kind));
    owners.emplace(first + 1, "text settings " + std::to_string(kind));
  }
  owners.emplace(35, "reference drawings");
  owners.emplace(kCornerSettingsBlob, "corners");
  owners.emplace(kGeometrySettingsBlob, "construction");
  owners.emplace(kLeaderSettingsBlob, "leaders");
  owners.emplace(kExchangeSettingsBlob, "exchange");
  owners.emplace(kStretchSettingsBlob, "stretch");
  owners.emplace(kHatchOriginBlob, "hatch origin");
  owners.emplace(kArraySettingsBlob, "arrays");
  owners.emplace(kDxfImportSettingsBlob, "DXF import");
  owners.emplace(kDimStyleSettingsBlob, "dimension styles");
  owners.emplace(kSymbolInsertSettingsBlob, "symbol insertion");
  owners.emplace(kPhotoSettingsBlob, "photo settings");
  owners.emplace(kZoomScaleSetBlob, "zoom scale set");
  owners.emplace(kProjectionSettingsBlob, "perspective and oblique view");
  for (auto it = owners.begin(); it != owners.end();) {
    const auto [from, to] = owners.equal_range(it->first);
    std::string names;
    int text = 0, other = 0;
    for (auto o = from; o != to; ++o) {
      names += o->second + "; ";
      ++(o->second.starts_with("text settings") ? text : other);
    }
    // Each text kind has its pair; kind 0 and the kinds above 6 share the general pair.
    EXPECT_EQ(other, text > 0 ? 0 : 1) << "blob " << it->first << ": " << names;
    EXPECT_GE(it->first, 1);
    EXPECT_LE(it->first, 99);
    it = to;
  }
}

}  // namespace
}  // namespace kv
