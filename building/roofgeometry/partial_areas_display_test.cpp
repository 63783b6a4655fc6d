// An L-shaped room with an arc side, split into its partial areas and repainted: every piece shows
// in its own colour. With KV_SCREENSHOT_DIR set the device's pixels are written there as
// partial_areas.pgm (colour numbers as grey levels x 16) to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "building/roofgeometry/partial_areas.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/redraw.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"

namespace kv {
namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

TEST(PartialAreasDisplay, AnLShapedRoomWithAnArcSideShowsItsPiecesInTheirColours) {
  testing::TDisplayHarness h{kPictureWidth, kPictureHeight, 2};
  ZoomTable().SetOrigin(-20, -20);
  ZoomTable().SetCurrentFactor(1);
  TEntityRecord room;
  ASSERT_TRUE(testing::AddRoofOutline(
      room, {{0, 0}, {240, 0, 0.35f}, {240, 100}, {120, 100}, {120, 190}, {0, 190}}, h.layers[0]));
  TEntityAddress target = h.layers[1];
  ASSERT_TRUE(PartialAreas(room, {}, target, true));
  ASSERT_TRUE(DeleteEntity(room));

  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterLayer(f, target);
  std::vector<TEntityAddress> pieces;
  for (TEntityAddress at = FirstFilteredEntity(f); !IsNilAddress(at);) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, at));
    pieces.push_back(at);
    at = NextFilteredEntity(r, f);
  }
  ASSERT_EQ(pieces.size(), 3u);  // two rectangles and the arc's segment
  std::int16_t colour = 1;
  for (const TEntityAddress& at : pieces) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, at));
    r.color = colour++;
    ASSERT_TRUE(UpdateEntity(r));
  }
  RepaintDrawing(1);
  const testing::TDeviceImage bits = testing::DeviceImage(kPictureWidth, kPictureHeight);
  ASSERT_FALSE(bits.empty());
  const std::set<int> shown(bits.begin(), bits.end());
  for (int c = 1; c < colour; ++c) EXPECT_TRUE(shown.count(c)) << "colour " << c;

  if (const char* dir = std::getenv("KV_SCREENSHOT_DIR")) {
    std::ofstream out(std::string(dir) + "/partial_areas.pgm", std::ios::binary);
    out << "P5\n" << kPictureWidth << " " << kPictureHeight << "\n255\n";
    for (const std::uint8_t b : bits) out.put(static_cast<char>(b == 0 ? 0 : std::min(255, 60 + 40 * b)));
  }
}

}  // namespace
}  // namespace kv
