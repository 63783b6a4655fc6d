// Shaded pictures: the shade and depth formulas, what the rendering sends to a driver of the
// test's own, and the pictures our driver KVSHADE32 draws on the headless device, compared byte for
// byte with the golden ones (render/testdata/shading, run-length coded; KV_UPDATE_GOLDEN=1 writes
// them anew, KV_SHOT_DIR=folder writes each as a PPM in the palette's colours to be looked at).
#include "render/shading/shaded_rendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/holes.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/matrices.h"
#include "foundation/testing/source_dir.h"
#include "platform/testing/temp_folder.h"
#include "render/render_services.h"
#include "render/shading/lev3_binding.h"
#include "render/hidden/hidden_line_settings.h"
#include "render/views/view_builders.h"

namespace kv {
namespace {

// With g running up to 1, the expected index is 16 + (colour - 1) * ramp + (ramp - 1) * g, the
// fraction cut off. Colour 3 with 14 shades at g = 1 gives 16 + 28 + 13 = 57, the last entry of
// its ramp.
TEST(ShadeFormulas, PaletteIndicesOfShadedColours) {
  const TVec3 light0 = RenderLightDirection(0);
  const TVec3 facingLight{-light0.x, -light0.y, -light0.z};  // g = 1
  EXPECT_EQ(ShadeIndex(facingLight, 3, light0, 14, false), 57);
  EXPECT_EQ(ShadeIndex(facingLight, 2, light0, 0, false), 14 + 16 + 15) << "ramp 0 counts as 15";
  // A face toward the viewer under light 0: g = (1 / |(1, -0.5, -1)| + 0.9) / 1.9.
  const double g = (1 / 1.5 + 0.9) / 1.9;
  // Here g is about 0.82, so 13 * g + 16 is about 26.7 and the cast cuts it to 26; rounding to the
  // nearest would give 27 and fail.
  EXPECT_EQ(ShadeIndex(TVec3{0, 0, 1}, 1, light0, 14, false), static_cast<int>(13 * g + 16));
  EXPECT_EQ(ShadeIndex(facingLight, 20, light0, 14, false), 20) << "no ramp above 15";
  // Without ramps the colour is held within 0..15: 20 becomes 15 and, below, -2 becomes 0.
  EXPECT_EQ(ShadeIndex(facingLight, 20, light0, 14, true), 15) << "a 16-colour device";
  EXPECT_EQ(ShadeIndex(facingLight, -2, light0, 14, true), 0);
  // The inverse of the first case: (57 - 16) / 14 is 2 in whole numbers, the third ramp, so colour
  // 3. Indices below 16 are colours already and come back as they are.
  EXPECT_EQ(BaseColourOfIndex(57, 14), 3);
  EXPECT_EQ(BaseColourOfIndex(7, 14), 7);
  // Fifteen ramps of 14 shades end at index 225. Above that two cases differ: 241 gives colour 1,
  // while 226, the first index past the ramps, comes back unchanged.
  EXPECT_EQ(BaseColourOfIndex(241, 14), 1);
  EXPECT_EQ(BaseColourOfIndex(16 + 15 * 14, 14), 16 + 15 * 14) << "past the ramps";
}

// The range 5 to 5.05 is only 0.05 deep, so it is widened upward from zmin to 5..15: the lower end
// must still map to 0, and 15, not 5.05, to 32766. The second range is 100 deep and is used as
// given.
TEST(ShadeFormulas, AShallowDepthRangeIsWidenedToTen) {
  double scale = 0, offset = 0;
  DepthScale(5, 5.05, scale, offset);
  EXPECT_NEAR(scale * 5 * 0.001 + offset, 0, 1e-6);
  EXPECT_NEAR(scale * 15 * 0.001 + offset, 32766, 1e-6);
  DepthScale(-20, 80, scale, offset);
  EXPECT_NEAR(scale * 80 * 0.001 + offset, 32766, 1e-6);
}

TEST(ShadeFormulas, ClippingKeepsAtMost36VerticesAndTheFlagsOfCutEdges) {
  TClipPolygon many;
  // This fills the arrays completely, 40 entries; one more would write past their end. The circle
  // spans 10 to 90 in x and y, inside the box on each side, so no side cuts it and the drop to 36
  // comes from the vertex limit alone.
  many.n = kShadeMaxVertices + 4;
  for (int i = 0; i < many.n; ++i) {
    const double a = 2 * M_PI * i / many.n;
    many.vertices[i] = TVec3{static_cast<float>(50 + 40 * std::cos(a)), static_cast<float>(50 + 40 * std::sin(a)), 0};
  }
  ClipPolygonToBox(many, TVec3{0, 0, 0}, TVec3{100, 100, 0}, true);
  EXPECT_EQ(many.n, kShadeMaxVertices);

  TClipPolygon square;
  square.n = 4;
  const TVec3 corners[4] = {{-10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {-10, 10, 0}};
  for (int i = 0; i < 4; ++i) {
    square.vertices[i] = corners[i];
    square.flags[i] = 1;
  }
  // Only the side x = 0 cuts: the square reaches from -10 to 10 in x, but its y range 0..10 lies
  // within -5..20. What remains is (0,0), (10,0), (10,10), (0,10).
  ClipPolygonToBox(square, TVec3{0, -5, 0}, TVec3{20, 20, 0}, true);
  ASSERT_EQ(square.n, 4);
  // A flag belongs to the edge from its vertex to the next. Edge 3 runs from (0,10) back to (0,0)
  // along the box and is new, so its flag is 0; edge 0 is the rest of the bottom edge and keeps 1.
  EXPECT_EQ(square.vertices[3].x, 0);
  EXPECT_EQ(square.flags[3], 0) << "the box's side draws nothing";
  EXPECT_EQ(square.flags[0], 1) << "the cut edge keeps its flag";
}

TEST(ShadeFormulas, TheViewStatesWordsChooseSmoothingAndEdges) {
  const struct {
    std::int16_t quality;
    bool smooth;
    std::int16_t edgeMode;
  } cases[] = {{0, false, 1}, {1, false, 0}, {2, true, 1}, {3, true, 2}, {9, false, 1}};
  for (const auto& c : cases) {
    // The switch and the light stay fixed while the quality changes, so the checks below also show
    // that an out-of-range quality such as 9 resets only smoothing and edges, not the other two.
    const TShadingOptions o = ShadingOptionsOf(1, 2, c.quality);
    EXPECT_EQ(o.smooth, c.smooth) << c.quality;
    EXPECT_EQ(o.edgeMode, c.edgeMode) << c.quality;
    EXPECT_TRUE(o.secondTessellation);
    EXPECT_EQ(o.light, 2);
  }
}

constexpr int kShadeWidth = 640, kShadeHeight = 480;

// Common ground for the rendering tests: a headless device of fixed size, default view and zoom,
// and a loaded 256-colour palette. The golden pictures depend on these settings, so a change to
// the window, zoom, origin or palette calls for new ones.
class ShadedPictures : public ::testing::Test {
 protected:
  ShadedPictures() : h(kShadeWidth, kShadeHeight) {
    DefaultViewState(ViewState());
    DefaultZoomTable(ZoomTable());
    ZoomTable().SetStep(0);
    ZoomTable().SetCurrentFactor(0.6f);
    ZoomTable().SetOrigin(-495, -470);
    UpdateViewWindow();
    InstallRenderServices();
    RegisterRenderModes();
    SetDefaultPalette(ColourPalette());
    // More than 16 colours are needed for shades to appear: the batch test computes its expected
    // index with sixteenColours false.
    Sys().devicePaletteSize = 256;
    LoadPaletteIntoDevice();
  }
  // Our driver through the program's own start, drawing on the headless device.
  void StartOurDriver() {
    // A failing ASSERT leaves only this helper, not the test that called it; the test then runs on
    // and fails at its rendering.
    ASSERT_TRUE(LoadLev3Driver("KVSHADE32"));
    Lev3Init();
    ASSERT_TRUE(Lev3OpenDevice());
    Sys().shadingState = 0;
  }
  static void Add(TEntityRecord& e, std::int16_t colour) {
    TEntityStyle style = DrawingState().style;
    style.color = colour;
    ASSERT_TRUE(AddEntity(e, style, DrawingSettings().CurrentLayer()));
  }
  // A cube of side 100, given by one corner and its three neighbours: x -150..-50, y -250..-150, z
  // 0..100. The section box test relies on the x range, whose middle is -100.
  static TEntityRecord Box() {
    TEntityRecord box;
    box.type = TEntityType::skewbox;
    box.spnt1 = {-150, -250, 0};
    box.spnt2 = {-50, -250, 0};
    box.spnt3 = {-150, -150, 0};
    box.spnt4 = {-150, -250, 100};
    return box;
  }
  void AddBoxAndSlabWithHole() {
    TEntityRecord box = Box();
    Add(box, 3);
    TEntityRecord slab;
    slab.type = TEntityType::slab3d;
    slab.npnts = 4;
    const TVec3 p[4] = {{150, -50, 0}, {350, -50, 0}, {350, 150, 0}, {150, 150, 0}};
    for (int i = 0; i < 4; ++i) {
      slab.poly[i] = p[i];
      slab.isln[i] = true;
    }
    // The slab is 200 by 200 and 20 thick; the hole added below is 80 by 80 around the same
    // centre, (250, 50).
    slab.thick = {0, 0, 20};
    // The slab goes into the database with an empty hole chain; the hole can be attached only
    // afterwards, because AddHoleRecord takes the slab's record as its owner.
    SetNilAddress(slab.firstHole);
    SetNilAddress(slab.lastHole);
    Add(slab, 5);
    TEntityRecord hole;
    hole.npnts = 4;
    const TVec3 q[4] = {{210, 10, 0}, {290, 10, 0}, {290, 90, 0}, {210, 90, 0}};
    for (int i = 0; i < 4; ++i) {
      hole.poly[i] = q[i];
      hole.isln[i] = true;
    }
    ASSERT_TRUE(AddHoleRecord(slab, hole));
    // A round solid, whose facets smooth shading blends.
    TEntityRecord cylinder;
    cylinder.type = TEntityType::cylin3d;
    cylinder.modmat = MakeTranslation(-100, 150, 0);
    cylinder.rad = 50;
    cylinder.cylLen = 120;
    cylinder.division = 16;
    cylinder.bang = 0;
    cylinder.eang = static_cast<float>(2 * M_PI);
    cylinder.clos = true;
    Add(cylinder, 4);
  }
  static bool RenderAll(const TShadingOptions& options) {
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterScope(filter, kFilterScopeVisibleLayers);
    return RunShadedRendering(filter, options);
  }
  testing::TDisplayHarness h;
};

// Run lengths (two bytes) and colours, row after row.
std::string RunLengths(const testing::TDeviceImage& bits) {
  std::string out;
  // The loop has no step of its own: i jumps to the end of each run. A run holds at least one
  // pixel, since bits[i] equals itself, so the loop advances each time.
  for (std::size_t i = 0; i < bits.size();) {
    std::size_t j = i;
    while (j < bits.size() && bits[j] == bits[i] && j - i < 65535) ++j;
    // A run is at most 65535 long, so it fits two bytes, low byte first: 640 is written as 0x80
    // 0x02. Runs pass over row ends, and a picture of one colour, 307200 pixels, takes five runs.
    const std::size_t n = j - i;
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(bits[i]);
    i = j;
  }
  return out;
}

// Does nothing unless KV_SHOT_DIR is set. The folder must exist already: the stream's failure
// isn't checked, so a wrong folder silently yields no picture.
void WritePaletteShot(const testing::TDeviceImage& bits, const std::string& name) {
  const char* dir = std::getenv("KV_SHOT_DIR");
  if (!dir) return;
  std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << kShadeWidth << " " << kShadeHeight << "\n255\n";
  for (std::uint8_t c : bits) {
    const TRgb rgb = GetPaletteRGB(c);
    out << static_cast<char>(rgb.red) << static_cast<char>(rgb.green) << static_cast<char>(rgb.blue);
  }
}

void ExpectGolden(const std::string& name) {
  const testing::TDeviceImage bits = testing::DeviceImage(kShadeWidth, kShadeHeight);
  // An empty image stops here, before it could replace a golden file.
  ASSERT_FALSE(bits.empty());
  // Written before the comparison, so a differing picture can be looked at as well.
  WritePaletteShot(bits, name);
  const std::string path = testing::SourceDir() + "/render/testdata/shading/" + name + ".rle";
  const std::string coded = RunLengths(bits);
  // Being set is enough, whatever the value, even 0. The file is read back right after it is
  // written, so in this mode the comparison says nothing about the drawing; the new pictures have
  // to be looked at.
  if (std::getenv("KV_UPDATE_GOLDEN")) testing::WriteFileBytes(path, coded);
  // Comparing inside EXPECT_TRUE keeps the binary strings out of the failure message, which
  // EXPECT_EQ would print.
  EXPECT_TRUE(coded == testing::ReadFileBytes(path)) << name << " differs from its golden picture";
}

TEST_F(ShadedPictures, ABoxAndASlabWithAHoleInEveryQualityAreTheGoldenPictures) {
  AddBoxAndSlabWithHole();
  SetIsometricView();
  StartOurDriver();
  // Eight pictures, flat_edges0 to smooth_edges3, from entities added once. The order matters for
  // the end of the test: the last one, smooth with edge mode 3, is the picture the single entity
  // is drawn over.
  for (bool smooth : {false, true}) {
    for (std::int16_t edgeMode = 0; edgeMode <= 3; ++edgeMode) {
      TShadingOptions options;
      options.light = 0;
      options.smooth = smooth;
      options.edgeMode = edgeMode;
      SCOPED_TRACE(edgeMode);
      ASSERT_TRUE(RenderAll(options));
      ExpectGolden(std::string(smooth ? "smooth" : "flat") + "_edges" + std::to_string(edgeMode));
    }
  }
  // One entity over the picture, unshaded in colour 2 with its edges in colour 4.
  TEntityRecord box = Box();
  ASSERT_TRUE(ShadeSingleEntity(box, 2, 4));
  ExpectGolden("single_entity");
  EXPECT_EQ(Sys().shadingState, 0);
}

TEST_F(ShadedPictures, NothingInScopeShowsThatThereIsNoDepth) {
  // The driver is started although nothing is drawn, so that the false result comes from the empty
  // scope and not from a device that isn't ready.
  StartOurDriver();
  EXPECT_FALSE(RenderAll(TShadingOptions{}));
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{5775}"});
}

// A driver of the test's own that keeps the batches.
std::vector<lev3::TPolygonBatch>* gShadeBatches = nullptr;
// Sets the shading capability in addition to the bits already in the block.
void KeptInit(lev3::THandshake* block) { block->capabilities |= lev3::kCanShade; }
// Answers each command with result 0 and copies the polygon batches, with or without edges, so
// they outlast the call. gShadeBatches must point to a vector before anything is rendered, as it
// is used here without a check.
void KeptCommand(lev3::TCommand* block) {
  block->result = 0;
  if (block->command == lev3::kPolygon || block->command == lev3::kPolygonWithEdges) {
    lev3::TPolygonBatch b;
    std::memcpy(&b, block->data, sizeof b);
    gShadeBatches->push_back(b);
  }
}

TEST_F(ShadedPictures, FacesTurnedAwayAreShadedAsIfTowardTheViewerAndEdgeMode1DrawsNoEdges) {
  std::vector<lev3::TPolygonBatch> batches;
  gShadeBatches = &batches;
  InstallLev3Entries(TLev3Entries{KeptInit, KeptCommand, nullptr});
  ASSERT_TRUE(Lev3OpenDevice());
  Sys().shadingState = 0;
  // In the plan the box's bottom faces away from the viewer and its top toward it: both are shaded
  // as the top; its sides stand edge-on.
  TEntityRecord box = Box();
  Add(box, 1);
  TShadingOptions options;
  options.edgeMode = 1;
  ASSERT_TRUE(RenderAll(options));
  int seen = 0;
  for (const lev3::TPolygonBatch& b : batches) {
    // Bit 0x80 of the first attribute must stay clear in each batch when edges are off.
    EXPECT_EQ(b.attributes[0] & 0x80, 0);
    // Twice the signed area by the shoelace sum, in 64 bits so that the products can't overflow.
    // It is zero for the sides seen edge-on, which are skipped below, and its sign, the winding,
    // doesn't matter here.
    std::int64_t area = 0;
    for (int i = 0; i < b.count; ++i) {
      const lev3::TBatchVertex& p = b.vertices[i];
      const lev3::TBatchVertex& q = b.vertices[(i + 1) % b.count];
      area += std::int64_t{p.x} * q.y - std::int64_t{q.x} * p.y;
    }
    if (area == 0) continue;
    ++seen;
    // Colour 1 with normal (0, 0, 1) gives 26 for both faces, so the bottom's normal must have
    // been turned round before shading.
    EXPECT_EQ(b.attributes[1], ShadeIndex(TVec3{0, 0, 1}, 1, RenderLightDirection(0), 14, false));
  }
  // Top and bottom, one batch each: faces turned away are sent too, not left out.
  EXPECT_EQ(seen, 2);
  gShadeBatches = nullptr;
}


// The device x range of the batches with an area (the faces seen from above in the plan).
void BatchXRange(const std::vector<lev3::TPolygonBatch>& batches, int& low, int& high) {
  // Starting from reversed extremes lets the first vertex set both. Without batches low stays
  // above high, so callers check for an empty list first where that can happen.
  low = 32767;
  high = -32768;
  for (const lev3::TPolygonBatch& b : batches) {
    for (int i = 0; i < b.count; ++i) {
      low = std::min<int>(low, b.vertices[i].x);
      high = std::max<int>(high, b.vertices[i].x);
    }
  }
}

TEST_F(ShadedPictures, TheSectionBoxCutsTheFacesAndTheProgressCountsToAHundred) {
  std::vector<lev3::TPolygonBatch> batches;
  gShadeBatches = &batches;
  InstallLev3Entries(TLev3Entries{KeptInit, KeptCommand, nullptr});
  ASSERT_TRUE(Lev3OpenDevice());
  Sys().shadingState = 0;
  TEntityRecord box = Box();  // x from -150 to -50
  Add(box, 1);
  TShadingOptions options;
  options.edgeMode = 1;
  ASSERT_TRUE(RenderAll(options));
  int whole[2] = {};
  BatchXRange(batches, whole[0], whole[1]);
  // The harness shows message n as "{n}": the percentage overwrites the first text's last
  // characters, and the end text follows.
  const std::vector<std::string> lines = h.InputLines();
  ASSERT_FALSE(lines.empty());
  // The percentage is aligned to the end of the first text: 0 replaces the last character of
  // {5003}, giving {50030, and 100 replaces the last three, giving {50100.
  EXPECT_EQ(lines.front(), "{50030{5006}");
  EXPECT_EQ(lines.back(), "{50100{5006}");

  // A box from x -100 on keeps the box's right half.
  TViewState& v = ViewState();
  const float corners[6] = {-100, -1000, -1000, 1000, 1000, 1000};
  // Six reals, 4 apart: the minimum corner's x, y, z, then the maximum's. Only the x minimum cuts;
  // the other limits lie far outside the entity.
  for (int i = 0; i < 6; ++i) v.SetReal(hidden_at::kSectionBox + 4 * i, corners[i]);
  // Bit 4 switches the section box on; the or leaves the word's other flags as they were.
  v.SetShort(hidden_at::kFlagWord, static_cast<std::int16_t>(v.Short(hidden_at::kFlagWord) | 4));
  // The driver only appends, so without this the uncut batches of the first rendering would hide
  // the cut.
  batches.clear();
  ASSERT_TRUE(RenderAll(options));
  ASSERT_FALSE(batches.empty());
  int cut[2] = {};
  BatchXRange(batches, cut[0], cut[1]);
  // The right end must not move, while the left one moves to the middle of the uncut range, x =
  // -100 being halfway from -150 to -50. The tolerance of 1.5 allows for rounding to device units.
  EXPECT_EQ(cut[1], whole[1]);
  EXPECT_NEAR(cut[0], (whole[0] + whole[1]) / 2.0, 1.5);
  // A box beside the entity leaves nothing to draw.
  v.SetReal(hidden_at::kSectionBox, 0);
  batches.clear();
  RenderAll(options);
  EXPECT_TRUE(batches.empty());
  gShadeBatches = nullptr;
}

TEST_F(ShadedPictures, AFloorReachingBehindTheEyeIsCutAtTheNearPlaneNotDropped) {
  std::vector<lev3::TPolygonBatch> batches;
  gShadeBatches = &batches;
  InstallLev3Entries(TLev3Entries{KeptInit, KeptCommand, nullptr});
  ASSERT_TRUE(Lev3OpenDevice());
  Sys().shadingState = 0;
  TEntityRecord floor;
  floor.type = TEntityType::slab3d;
  floor.npnts = 4;
  const TVec3 p[4] = {{-2000, -2000, 0}, {2000, -2000, 0}, {2000, 2000, 0}, {-2000, 2000, 0}};
  for (int i = 0; i < 4; ++i) {
    floor.poly[i] = p[i];
    floor.isln[i] = true;
  }
  floor.thick = {0, 0, 10};
  SetNilAddress(floor.firstHole);
  SetNilAddress(floor.lastHole);
  Add(floor, 2);
  // The eye stands over the floor's middle, looking along it.
  SetGlobePerspectiveView(TVec3{0, 600, 0}, TVec3{0, 0, 80}, 0, 0);
  TShadingOptions options;
  options.edgeMode = 1;
  ASSERT_TRUE(RenderAll(options));
  // The largest face in pixels. If the floor were dropped it would stay 0; the check below asks
  // for more than 640 * 480 / 8 = 38400.
  int area = 0;
  for (const lev3::TPolygonBatch& b : batches) {
    std::int64_t twice = 0;
    for (int i = 0; i < b.count; ++i) {
      const lev3::TBatchVertex& a = b.vertices[i];
      const lev3::TBatchVertex& c = b.vertices[(i + 1) % b.count];
      twice += std::int64_t{a.x} * c.y - std::int64_t{c.x} * a.y;
    }
    area = std::max<int>(area, static_cast<int>(std::llabs(twice) / 2));
  }
  // The floor's top covers the lower part of the window.
  EXPECT_GT(area, kShadeWidth * kShadeHeight / 8);
  // The vector is local to the test, so the pointer is cleared before it goes.
  gShadeBatches = nullptr;
}

}  // namespace
}  // namespace kv
