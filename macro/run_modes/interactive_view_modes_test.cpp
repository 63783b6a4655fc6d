// The interactive built-ins that show the drawing: the zoom window (A58), hidden lines (A150) and
// shading (A251) of a view record the macro holds, run by assembled macros on the display harness
// with the program's own zoom, hidden-line and shading modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "display/views/zoom_pan.h"
#include "engine/ports/global_commands.h"
#include "engine/ports/output.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/port_fake.h"
#include "geometry/matrices.h"
#include "macro/macro_modes.h"
#include "macro/records/view_image.h"
#include "macro/run_macro/run_macro_command.h"
#include "macro/run_modes/macro_mode_dispatcher.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "model3d/views/shaded_run_modes.h"
#include "platform/testing/temp_folder.h"
#include "render/hidden/hidden_line_modes.h"
#include "render/render_services.h"
#include "render/views/view_builders.h"

namespace kv {
namespace interactive_view_modes_test {

constexpr std::int32_t kPointsAt = 2400;  // two TVec3
constexpr std::int32_t kTextAt = 2500;    // 255 characters
constexpr std::int32_t kFilterAt = 3000;  // 158 bytes and 432 of polygon
constexpr std::int32_t kViewAt = 4000;    // 368 bytes

std::string Long(std::int32_t v) { return "PUSH4 " + std::to_string(v) + "\n"; }
std::string Int(int v) { return "PUSH2 " + std::to_string(v) + "\n"; }
std::string Bool(bool v) { return v ? "PUSH1 1\n" : "PUSH1 0\n"; }
std::string Macro(const std::string& body) {
  return ".stack 60000\n" + body + "\nHALT\n.org 2400\n.real -50, -20, 0, 250, 180, 0\n.org 2500\n.string \"OBRAZ\", 255\n";
}

class RecordingShading final : public testing::TPortFake<TShadingPort> {
 public:
  void RunShadedRendering() override {}
  bool RunShadedRenderingWith(const TShadedRunValues& v) override {
    runs.push_back(v);
    return true;
  }
  std::vector<TShadedRunValues> runs;
};

class RecordingHardCopy final : public testing::TPortFake<THardCopyPort> {
 public:
  void ScreenHardCopy() override {}
  int HardCopyScreen(const THardCopyRequest& r) override { return Note("screen ", r); }
  int HardCopyDrawingWindow(const THardCopyRequest& r) override { return Note("window ", r); }
  int Note(const std::string& what, const THardCopyRequest& r) {
    copies.push_back(what + r.target);
    return 0;
  }
  std::vector<std::string> copies;
};

class InteractiveViewModesTest : public ::testing::Test {
 protected:
  InteractiveViewModesTest() : h(800, 600) {
    DefaultViewState(ViewState());
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, kZoomSteps);
    ZoomTable().SetStep(9);
    ZoomTable().SetCurrentFactor(ZoomTable().Factor(9));
    ZoomTable().SetOrigin(-400 / ZoomTable().CurrentFactor(), -300 / ZoomTable().CurrentFactor());
    UpdateViewWindow();
    InstallRenderServices();
    RegisterRenderModes();
    RegisterZoomModes();
    RegisterShadedRunModes();
    RegisterMacroModes();
    SetConfiguredPath(kCompiledMacroPathSlot, macros.Dir());
    HiddenLineSeams() = THiddenLineSeams{};
  }
  ~InteractiveViewModesTest() override {
    CloseCompiledMacro();
    HiddenLineSeams() = THiddenLineSeams{};
  }

  // Loads the macro, lets `before` fill its memory, runs it until it halts or waits.
  void Go(const std::string& source, const std::function<void()>& before = {}) {
    CloseCompiledMacro();
    testing::TVxxAssembler::Write(macros.Path("TEST.VXX"), testing::TVxxAssembler().File(source));
    ASSERT_TRUE(LoadCompiledMacro(macros.Path("TEST.VXX")));
    if (before) before();
    h.Run(kMacroResumeMode);
  }
  bool Halted() const { return Sys().vm.state == kVmHalted && h.Frames() == std::vector<std::int16_t>{0}; }
  static std::int32_t Depth() { return Sys().vm.stackTop - Sys().vm.stackBase; }
  static std::uint8_t TopByte() {
    std::uint8_t v = 9;
    VmReadMemory(&v, Sys().vm.stackTop - 1, 1);
    return v;
  }

  // Four walls of a box: lines from height 0 to `height` round a square, as lines drawn between
  // two working heights stand.
  static void AddBox(float size, float height) {
    const TVec3 c[4] = {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
    for (int i = 0; i < 4; ++i) {
      TEntityRecord line;
      line.type = TEntityType::line;
      line.pt1 = c[i];
      line.pt2 = c[(i + 1) % 4];
      line.pt2.z = height;
      ASSERT_TRUE(AddEntity(line, DrawingState().style, DrawingSettings().CurrentLayer()));
    }
  }
  static void PutFilter() {
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterScope(filter, kFilterScopeLayer);
    std::uint8_t image[kFilterImageSize];
    std::uint8_t points[kFilterPointBufferSize] = {};
    WriteFilterImage(filter, image, points);
    ASSERT_TRUE(VmWriteMemory(image, kFilterAt, kFilterImageSize));
  }
  static void PutView(const TViewImageBytes& image) { ASSERT_TRUE(VmWriteMemory(image, kViewAt, kViewImageSize)); }
  static void Image(const TViewRecord& v, TViewImageBytes& image) { EncodeViewImage(v, image); }
  // The isometric view as a record, the display left in the plan view it started in.
  static TViewRecord IsometricRecord() {
    TViewRecord plan, iso;
    InitViewRecord(plan);
    InitViewRecord(iso);
    CaptureCurrentView(plan);
    SetIsometricView();
    CaptureCurrentView(iso);
    ActivateView(plan, false);
    return iso;
  }
  static std::vector<std::uint8_t> CurrentViewBytes() {
    TViewRecord v;
    InitViewRecord(v);
    CaptureCurrentView(v);
    TViewImageBytes image;
    EncodeViewImage(v, image);
    return {image, image + kViewImageSize};
  }
  std::vector<TEntityRecord> LinesOn(TEntityAddress at) const {
    std::vector<TEntityRecord> lines;
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) return lines;
    TEntityRecord e;
    for (TEntityAddress a = layer.first; lines.size() < 1000 && !IsNilAddress(a) && ReadEntity(e, a); a = e.next)
      lines.push_back(e);
    return lines;
  }
  std::string HiddenCall(bool intoLayer) const {
    return Long(kFilterAt) + Long(VmAddressValue(h.layers[1])) + Long(kViewAt) + Bool(intoLayer) + Bool(false) +
           "CALLA 150";
  }

  testing::TDisplayHarness h;
  testing::TTempFolder macros{"kv_imodes_view"};
};

// A58: the zoom window of the two corners, the zoom table's origin and factor as mode 511 sets them.
TEST_F(InteractiveViewModesTest, TheZoomWindowZoomsToItsTwoCorners) {
  const float originX = ZoomTable().OriginX(), factor = ZoomTable().CurrentFactor();
  Go(Macro(Long(kPointsAt) + Long(kPointsAt + 12) + "CALLA 58"));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(Depth(), 0);
  const float gotX = ZoomTable().OriginX(), gotY = ZoomTable().OriginY(), gotFactor = ZoomTable().CurrentFactor();
  EXPECT_NE(gotFactor, factor);
  EXPECT_NE(gotX, originX);
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(1);
  ZoomToBox(TVec3{-50, -20, 0}, TVec3{250, 180, 0}, false);
  EXPECT_EQ(ZoomTable().OriginX(), gotX);
  EXPECT_EQ(ZoomTable().OriginY(), gotY);
  EXPECT_EQ(ZoomTable().CurrentFactor(), gotFactor);
}

// A150 with the real hidden-line run: the view record becomes current and the run stores the
// box's edges as the isometric view shows them on the macro's layer; true is pushed.
TEST_F(InteractiveViewModesTest, HiddenLinesOfTheIsometricRecordGoToTheMacrosLayer) {
  const float w = 100, ht = 40;
  AddBox(w, ht);
  const TViewRecord iso = IsometricRecord();
  ASSERT_EQ(ViewState().ViewKind(), 0);
  TViewImageBytes image;
  Image(iso, image);
  Go(Macro(HiddenCall(true)), [&] {
    PutFilter();
    PutView(image);
  });
  ASSERT_TRUE(Halted());
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(TopByte(), 1);
  EXPECT_EQ(Sys().output3DFacesSwitch, 1);
  EXPECT_EQ(ViewState().ViewKind(), iso.kind);
  const std::vector<TEntityRecord> found = LinesOn(h.layers[1]);
  // Every top and corner edge, the two front walls' bottoms, and the back walls' bottoms but for
  // the stretch the front walls hide.
  const TVec3 golden[][2] = {
      {{0, 0, ht}, {w, 0, ht}}, {{w, 0, ht}, {w, w, ht}}, {{w, w, ht}, {0, w, ht}}, {{0, w, ht}, {0, 0, ht}},
      {{0, 0, 0}, {0, 0, ht}},  {{w, 0, 0}, {w, 0, ht}},  {{w, w, 0}, {w, w, ht}},  {{0, w, 0}, {0, w, ht}},
      {{0, 0, 0}, {w, 0, 0}},   {{0, 0, 0}, {0, w, 0}},   {{w, ht, 0}, {w, w, 0}},  {{ht, w, 0}, {w, w, 0}}};
  const TMat4 view = iso.parallel;
  auto near = [](TVec3 p, TVec3 q) { return std::fabs(p.x - q.x) < 0.05 && std::fabs(p.y - q.y) < 0.05; };
  auto same = [&](const TEntityRecord& f, const TVec3 (&g)[2]) {
    const TVec3 a = TransformPoint(g[0], view), b = TransformPoint(g[1], view);
    return (near(f.pt1, a) && near(f.pt2, b)) || (near(f.pt1, b) && near(f.pt2, a));
  };
  for (const auto& g : golden) {
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const TEntityRecord& f) { return same(f, g); }))
        << g[0].x << " " << g[0].y << " " << g[0].z << " - " << g[1].x << " " << g[1].y << " " << g[1].z;
  }
  EXPECT_EQ(found.size(), 16U);
  for (const TEntityRecord& f : found) {
    EXPECT_TRUE(std::any_of(std::begin(golden), std::end(golden), [&](const auto& g) { return same(f, g); }))
        << f.pt1.x << " " << f.pt1.y << " - " << f.pt2.x << " " << f.pt2.y;
  }
}

// A forged view record (a matrix that is no number, an address of the drawing that is no named
// view) or a layer that is none of the macro's: false, nothing run, the current view as it was.
TEST_F(InteractiveViewModesTest, AForgedViewRecordPushesFalseAndLeavesTheViewAsItWas) {
  AddBox(100, 40);
  const TViewRecord iso = IsometricRecord();
  TViewImageBytes nan, linked, good;
  Image(iso, nan);
  const float bad = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(nan + kViewImageParallelAt, &bad, 4);
  TViewRecord chained = iso;
  chained.addr = h.layers[0];
  Image(chained, linked);
  Image(iso, good);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h.layers[0], layer));
  const struct Case {
    const char* what;
    const std::uint8_t* image;
    std::int32_t layer;
  } cases[] = {{"NaN matrix", nan, VmAddressValue(h.layers[1])},
               {"link into the store", linked, VmAddressValue(h.layers[1])},
               {"an entity for a layer", good, VmAddressValue(layer.first)}};
  const std::vector<std::uint8_t> before = CurrentViewBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TViewImageBytes image;
    std::memcpy(image, c.image, kViewImageSize);
    Go(Macro(Long(kFilterAt) + Long(c.layer) + Long(kViewAt) + Bool(true) + Bool(false) + "CALLA 150"), [&] {
      PutFilter();
      PutView(image);
    });
    ASSERT_TRUE(Halted());
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(TopByte(), 0);
    EXPECT_EQ(ViewState().ViewKind(), 0);
    EXPECT_EQ(CurrentViewBytes(), before);
    EXPECT_TRUE(LinesOn(h.layers[1]).empty());
    EXPECT_EQ(Sys().output3DFacesSwitch, 0);
    // A251 refuses the same views; it takes no layer.
    if (c.image == good) continue;
    Go(Macro(Long(kFilterAt) + Long(c.layer) + Long(kViewAt) + Int(1) + Int(1) + Bool(false) + Bool(false) +
             Bool(false) + Long(kTextAt) + "CALLA 251"),
       [&] {
         PutFilter();
         PutView(image);
       });
    ASSERT_TRUE(Halted());
    EXPECT_EQ(TopByte(), 0);
    EXPECT_EQ(CurrentViewBytes(), before);
  }
}

// A251 with a recording shading: the run gets the macro's values, the picture goes into the named
// file once the user has seen it, and false is pushed after the rendering.
TEST_F(InteractiveViewModesTest, ShadingRendersTheViewAndNamesThePictureFile) {
  RecordingShading shading;
  RecordingHardCopy copies;
  Sys().shadingState = 0;
  AddBox(100, 40);
  const TViewRecord iso = IsometricRecord();
  TViewImageBytes image;
  Image(iso, image);
  Go(Macro(Long(kFilterAt) + Long(VmAddressValue(h.layers[1])) + Long(kViewAt) + Int(2) + Int(3) + Bool(true) +
           Bool(false) + Bool(false) + Long(kTextAt) + "CALLA 251"),
     [&] {
       PutFilter();
       PutView(image);
     });
  ASSERT_EQ(shading.runs.size(), 1U);
  EXPECT_EQ(shading.runs[0].light, 2);
  EXPECT_EQ(shading.runs[0].quality, 3);
  EXPECT_EQ(shading.runs[0].flags[0], 1);
  EXPECT_EQ(shading.runs[0].flags[2], 0);
  EXPECT_EQ(ViewState().ViewKind(), iso.kind);
  h.Key(' ');
  h.Run();
  ASSERT_TRUE(Halted());
  EXPECT_EQ(copies.copies, (std::vector<std::string>{"window OBRAZ"}));
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(TopByte(), 0);

  // No shading device: 1074 leaves without rendering, and false is pushed then too.
  Sys().shadingState = 1;
  Go(Macro(Long(kFilterAt) + Long(0) + Long(kViewAt) + Int(2) + Int(3) + Bool(true) + Bool(false) + Bool(true) +
           Long(kTextAt) + "CALLA 251"),
     [&] {
       PutFilter();
       PutView(image);
     });
  Sys().shadingState = 0;
  ASSERT_TRUE(Halted());
  EXPECT_EQ(shading.runs.size(), 1U);
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(TopByte(), 0);
}

}  // namespace interactive_view_modes_test
}  // namespace kv
