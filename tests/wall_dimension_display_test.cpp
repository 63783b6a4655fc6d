// Wall dimensions on the screen, drawn through the display with the shipped ROMAN font: a straight
// wall with a door, two windows (one with its sill text) and a recess, and an arc wall with two
// openings, each with its three rows. KV_SHOT_DIR receives the picture as a PPM, to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "annotation/testing/shipped_fonts.h"
#include "annotation/wall_dimensions/wall_dim_association.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/text/length_format.h"
#include "geometry/constants.h"
#include "geometry/wall_axis.h"
#include "walls/wall_services.h"

namespace kv {
namespace {
namespace wall_dimension_display_test {

// The harness, the device image and the PPM header share this size; the header must match the
// number of pixels written after it.
constexpr int kWidth = 480, kHeight = 360;

void WritePpm(const testing::TDeviceImage& bits, const char* name) {
  // Without KV_SHOT_DIR nothing is written, and the test rests on its pixel count alone.
  const char* dir = std::getenv("KV_SHOT_DIR");
  if (!dir || bits.empty()) return;
  // Binary, because text mode on Windows would write the header's line ends as two bytes and shift
  // every colour after them.
  std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
  static const unsigned char kColours[16][3] = {
      {255, 255, 255}, {0, 0, 0},     {200, 0, 0},   {0, 150, 0},   {0, 0, 200},   {150, 150, 0},
      {0, 150, 150},   {150, 0, 150}, {120, 60, 0},  {90, 90, 90},  {255, 100, 0}, {0, 200, 100},
      {100, 0, 200},   {200, 0, 100}, {60, 60, 160}, {40, 40, 40}};
  // The remainder keeps the index inside the table of 16: a pixel of 17 is written as colour 1.
  for (std::uint8_t c : bits) out.write(reinterpret_cast<const char*>(kColours[c % 16]), 3);
}

TEntityRecord AddWall(const TWallAxis& axis) {
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = axis;
  // A new wall has no items, so both ends of its item chain start out nil.
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  return wall;
}

void AddOpening(TEntityRecord& wall, std::int16_t kind, float back, float length, float base, float top,
                float depth) {
  TEntityRecord o;
  o.type = TEntityType::wallOpen;
  o.Kind = kind;
  // With the wall's own axis copied, the opening lies on the same line or arc; just its stretch
  // and heights are then changed.
  o.Bound = wall.Bound;
  o.Bound.back = wall.Bound.back + back;
  o.Bound.front = o.Bound.back + length;
  o.Bound.base = base;
  o.Bound.hite = top;
  o.Depth = depth;
  o.color = 3;
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_TRUE(AddWallItem(o, wall));
  // AddWallItem takes the wall by reference, and the record is stored again afterwards so that the
  // drawing and the caller's copy agree.
  ASSERT_TRUE(StoreEntity(wall, false, false, true));
}

TEST(WallDimensionDisplay, StraightAndArcWallsWithThreeRows) {
  testing::TDisplayHarness h(kWidth, kHeight);
  testing::UseShippedFonts();
  InstallWallServices();
  InitUndoJournals();
  ClearUndoJournals();
  DrawingSettings().SetLengthUnitSystem(kUnitsDecimalInches);
  DrawingSettings().SetReal(settings_at::kDimTextSize, 20);
  DrawingSettings().SetByte(settings_at::kDimensionPoints, 1);  // dimensions are shown
  DrawingSettings().SetByte(settings_at::kTextsAsText, 1);
  ZoomTable().SetOrigin(-40, -330);
  ZoomTable().SetCurrentFactor(0.35f);
  UpdateViewWindow();

  TWallAxis straight = InitAxis();
  MakeLineAxis(straight, {0, 0, 0}, {1000, 0, 250});
  straight.width = 30;
  TEntityRecord wall = AddWall(straight);
  AddOpening(wall, 2, 80, 90, 0, 210, 30);
  AddOpening(wall, 1, 300, 120, 90, 240, 30);
  AddOpening(wall, 1, 560, 120, 90, 240, 30);
  // The openings cover 80 to 170, 300 to 420, 560 to 680 and 800 to 860, so none overlap. The
  // recess is 12 deep in a wall of 30, while the others go right through.
  AddOpening(wall, 5, 800, 60, 0, 250, 12);

  TWallAxis arc = InitAxis();
  // 2.5 radians at radius 300 make an arc 750 long, room enough for openings that end at 250 and
  // 490.
  MakeArcAxis(arc, {500, 300, 0}, 300, 0.3f, 2.8f);
  arc.width = 30;
  arc.hite = 250;
  TEntityRecord round = AddWall(arc);
  AddOpening(round, 1, 150, 100, 90, 240, 30);
  AddOpening(round, 2, 400, 90, 0, 210, 30);

  TWallDimRequest request;
  InitEntityRecord(request.style, TEntityType::wallDim);
  request.style.WallAlign = 1 | 16 | 32 | 64;
  request.style.ExtType = 4 | 8;
  request.style.TextSize = 20;
  // The command gives these in units of Size.
  request.style.TextOffset = 0.3f;
  request.style.Overshut = 0.5f;
  // 3 x the Size of 20 puts the distances at 60 units.
  request.style.InnerDist = request.style.PartsDist = request.style.OuterDist = 3;
  request.style.Font = "ROMAN";
  request.style.BRHString = "BRH";
  // A colour of its own for each kind of part lets them be told apart in the picture; the 4 is
  // also what the pixel count below looks for.
  request.style.WidthColor = 4;
  request.style.HeightColor = 2;
  request.style.DelimColor = 3;
  request.style.BRHColor = 5;
  request.style.RecessColor = 6;
  std::vector<TEntityRecord> dims(2);
  BeginUndoStep();
  ASSERT_TRUE(CreateWallDimension(wall, request, dims[0]));
  // The same request serves both walls; turning plusSide off puts the arc's rows on its other
  // side.
  request.plusSide = false;
  ASSERT_TRUE(CreateWallDimension(round, request, dims[1]));
  EndUndoStep(3279);

  int ink = 0;
  for (const TEntityRecord& w : {wall, round}) {
    TEntityRecord r;
    // Read again, because making the dimensions put a link on each stored wall after these copies
    // were taken.
    ASSERT_TRUE(ReadEntity(r, w.addr));
    DrawEntity(r, 1, false);
  }
  for (TEntityRecord& dim : dims) {
    ASSERT_TRUE(ReadEntity(dim, dim.addr));
    DrawEntity(dim, 1, false);
  }
  const testing::TDeviceImage bits = testing::DeviceImage(kWidth, kHeight);
  for (std::uint8_t c : bits) ink += c == 4 ? 1 : 0;  // the length texts' colour
  WritePpm(bits, "wall_dimensions");
  // A low floor out of 172800 pixels: it shows that length texts were drawn at all, while their
  // places are left to the eye.
  EXPECT_GT(ink, 200);
  CloseUndoJournals();
}

}  // namespace wall_dimension_display_test
}  // namespace
}  // namespace kv
