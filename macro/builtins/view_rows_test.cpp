// The view, display and device rows through assembled macros on the display harness: what a macro
// receives is what the C++ operations give, and forged view records, panes, pixels and palette
// indexes change nothing.
#include "macro/builtins/view_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "display/views/zoom_pan.h"
#include "engine/commands/toggle_commands.h"
#include "foundation/core/system_variables.h"
#include "macro/records/view_image.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "platform/testing/temp_folder.h"
#include "render/hidden/hidden_line_settings.h"

namespace kv {
namespace view_rows_test {
namespace {

constexpr std::int32_t kV = 30000, kV2 = 30400;  // view images
constexpr std::int32_t kP1 = 31000, kP2 = 31012, kReal = 31024, kName = 31100;
constexpr std::int32_t kR = 31200, kG = 31202, kB = 31204, kFile = 31300;

std::string N(std::int64_t v) { return std::to_string(v); }
std::string Push(std::int32_t v) { return "PUSH4 " + N(v) + "\n"; }
std::string Int(int v) { return "PUSH2 " + N(v) + "\n"; }
std::string Bool(bool v) { return std::string("PUSH1 ") + (v ? "1" : "0") + "\n"; }
std::int32_t Long(TEntityAddress a) { return VmAddressValue(a); }

class ViewRowsTest : public ::testing::Test {
 protected:
  ViewRowsTest() {
    DefaultDrawingHeader();
    DefaultZoomTable(ZoomTable());
    RecomputeZoomScales();
    DrawingSettings().SetShort(settings_at::kZoomEntries, 12);
    ZoomTable().SetStep(5);
    ZoomTable().SetCurrentFactor(ZoomTable().Factor(5));
    ZoomTable().SetOrigin(100, 200);
    UpdateViewWindow();
    RegisterViewRows();
  }

  // Loads the code, lets `before` fill the macro's memory, runs it to its HALT.
  void Call(const std::string& code, const std::function<void()>& before = {}) {
    const std::string file = folder.Path("TEST.VXX");
    testing::TVxxAssembler::Write(file, testing::TVxxAssembler().File(code + "HALT\n.stack 40000\n"));
    ASSERT_EQ(VmLoadMemory(file), kVmLoadOk);
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    vm.loaded = 1;
    if (before) before();
    TVmRun run;
    VmRun(run);
  }
  static std::int32_t Depth() { return Sys().vm.stackTop - Sys().vm.stackBase; }
  template <class T>
  static T Top() {
    T v{};
    VmReadMemory(&v, Sys().vm.stackTop - static_cast<std::int32_t>(sizeof v), sizeof v);
    return v;
  }
  static void PutView(std::int32_t at, const TViewRecord& v) {
    TViewImageBytes image;
    EncodeViewImage(v, image);
    ASSERT_TRUE(VmWriteMemory(image, at, kViewImageSize));
  }
  static TViewRecord GetView(std::int32_t at) {
    TViewImageBytes image;
    TViewRecord v;
    InitViewRecord(v);
    EXPECT_TRUE(VmReadMemory(image, at, kViewImageSize));
    EXPECT_TRUE(DecodeViewImage(image, v));
    return v;
  }
  static void PutVec(std::int32_t at, const TVec3& v) {
    ASSERT_TRUE(VmWriteReal(at, v.x) && VmWriteReal(at + 4, v.y) && VmWriteReal(at + 8, v.z));
  }
  static TVec3 GetVec(std::int32_t at) {
    TVec3 v{};
    VmReadReal(at, v.x);
    VmReadReal(at + 4, v.y);
    VmReadReal(at + 8, v.z);
    return v;
  }
  bool Shown(int message) const {
    const std::string text = "{" + N(message) + "}";
    for (const std::string& s : h.InfoTexts())
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // A named view of the drawing, added as the named-view command adds one.
  static TEntityAddress AddView(const char* name) {
    TViewRecord v;
    InitViewRecord(v);
    CaptureCurrentView(v);
    v.name = name;
    TViewState& vs = ViewState();
    TEntityAddress head = vs.NamedViewFirst(), tail = vs.NamedViewLast();
    EXPECT_TRUE(AddNamedView(v, head, tail));
    vs.SetNamedViewFirst(head);
    vs.SetNamedViewLast(tail);
    return v.addr;
  }
  static std::vector<std::string> ChainNames() {
    std::vector<std::string> names;
    TEntityAddress at = ViewState().NamedViewFirst();
    for (int i = 0; i < 20 && !IsNilAddress(at); ++i) {
      TViewRecord v;
      InitViewRecord(v);
      if (!ReadView(v, at)) break;
      names.push_back(v.name.Str());
      at = v.next;
    }
    return names;
  }

  testing::TDisplayHarness h{640, 480, 2};
  testing::TTempFolder folder{"kv_view_rows"};
};

TEST_F(ViewRowsTest, NamedViewsMadeReadWrittenAndDeletedLeaveTheChainAsTheOperationsDo) {
  // ViewInit, ViewCapture, the name, ViewAdd.
  Call(Push(kV) + "CALLA 151\n" + Push(kV) + "CALLA 130\n");
  TViewRecord v = GetView(kV);
  EXPECT_EQ(v.scaleIndex, 5);
  EXPECT_EQ(v.originX, 100);
  v.name = "PLAN2";
  Call(Push(kV) + "CALLA 125\n", [&] { PutView(kV, v); });
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  const TViewRecord added = GetView(kV);
  ASSERT_FALSE(IsNilAddress(added.addr));
  EXPECT_TRUE(SameAddress(ViewState().NamedViewFirst(), added.addr));
  EXPECT_TRUE(SameAddress(ViewState().NamedViewLast(), added.addr));
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"PLAN2   "}));

  // ViewRead of ViewFirst's answer, a change, ViewWrite.
  Call("PUSH4 " + N(kV2) + "\nCALLA 124\nCALLA 127\n");
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(Top<std::uint8_t>(), 1);
  TViewRecord read = GetView(kV2);
  EXPECT_TRUE(SameAddress(read.addr, added.addr));
  read.originX = 555;
  read.name = "HOTOVO";
  Call(Push(kV2) + "CALLA 128\n", [&] { PutView(kV2, read); });
  TViewRecord stored;
  InitViewRecord(stored);
  ASSERT_TRUE(ReadView(stored, added.addr));
  EXPECT_EQ(stored.originX, 555);
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"HOTOVO  "}));

  // A second view behind it, then ViewDelete of the first: the second is the chain.
  const TEntityAddress second = AddView("DRUHY");
  Call(Push(kV2) + "CALLA 126\n", [&] { PutView(kV2, read); });
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"DRUHY   "}));
  EXPECT_TRUE(SameAddress(ViewState().NamedViewFirst(), second));
  EXPECT_TRUE(IsNilAddress(GetView(kV2).addr));
  Call("CALLA 212\n");
  EXPECT_EQ(Top<std::int32_t>(), Long(second));

  // A name the drawing refuses: VM error 1545, the variable as it was, the chain too.
  v.name = "A.B";
  Call(Push(kV) + "CALLA 125\nPUSH2 9\n", [&] { PutView(kV, v); });
  EXPECT_EQ(Sys().vm.state, kVmEnded);
  EXPECT_TRUE(Shown(1545));
  EXPECT_EQ(Depth(), 0);
  EXPECT_EQ(GetView(kV).name, "A.B");
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"DRUHY   "}));
}

// A record whose address names no named view, or whose links and layer set were forged, neither
// unlinks, overwrites nor frees anything of the drawing.
TEST_F(ViewRowsTest, ForgedViewRecordsChangeNothingOfTheStore) {
  const TEntityAddress first = AddView("PRVNI"), second = AddView("DRUHY");
  const TEntityAddress layer = h.layers[1];
  TViewRecord forged;
  InitViewRecord(forged);
  ASSERT_TRUE(ReadView(forged, first));
  forged.next = layer;          // a link into a layer
  forged.prev = second;         // and a wrong neighbour
  forged.layerHead = layer;     // a layer set that is a layer
  forged.layerTail = layer;

  // Delete and write of a record at a layer's address, and of a view's pieces' neighbours.
  for (const TEntityAddress address : {layer, TEntityAddress{first.block, static_cast<std::int16_t>(first.offset + 32)}}) {
    SCOPED_TRACE(Long(address));
    TViewRecord at = forged;
    at.addr = address;
    for (const char* row : {"CALLA 126\n", "CALLA 128\n", "PUSH1 1\nCALLA 129\n"}) {
      Call(Push(kV) + row, [&] { PutView(kV, at); });
      EXPECT_EQ(Sys().vm.state, kVmHalted);
    }
    Call(Push(kV2) + Push(Long(address)) + "CALLA 127\n");
    EXPECT_EQ(Top<std::uint8_t>(), 0);
  }
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"PRVNI   ", "DRUHY   "}));
  EXPECT_TRUE(IsLayerInDrawing(layer));

  // The true address with forged links: the links of the store count.
  forged.originX = 777;
  Call(Push(kV) + "CALLA 128\n", [&] { PutView(kV, forged); });
  TViewRecord stored;
  InitViewRecord(stored);
  ASSERT_TRUE(ReadView(stored, first));
  EXPECT_EQ(stored.originX, 777);
  EXPECT_TRUE(SameAddress(stored.next, second));
  EXPECT_TRUE(IsNilAddress(stored.prev));
  EXPECT_FALSE(SameAddress(stored.layerHead, layer));
  Call(Push(kV) + "CALLA 126\n", [&] { PutView(kV, forged); });
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"DRUHY   "}));
  EXPECT_TRUE(IsLayerInDrawing(layer));

  // A new view with a forged layer set: the add frees nothing, the layer stays.
  forged.name = "NOVY";
  Call(Push(kV) + "CALLA 125\n", [&] { PutView(kV, forged); });
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(ChainNames(), (std::vector<std::string>{"DRUHY   ", "NOVY    "}));
  EXPECT_TRUE(IsLayerInDrawing(layer));
}

TEST_F(ViewRowsTest, HistoryScalesModesKindsSectionBoxAndDisplayList) {
  TZoomTable& t = ZoomTable();
  // An empty history: neither scale nor position changes.
  Call("CALLA 88\n");
  EXPECT_EQ(t.Step(), 5);
  EXPECT_EQ(t.OriginX(), 100);
  // Push, zoom elsewhere, pop: both come back.
  Call("CALLA 87\n");
  t.SetStep(8);
  t.SetCurrentFactor(t.Factor(8));
  t.SetOrigin(-40, 70);
  Call("CALLA 88\n");
  EXPECT_EQ(t.Step(), 5);
  EXPECT_EQ(t.CurrentFactor(), t.Factor(5));
  EXPECT_EQ(t.OriginX(), 100);
  EXPECT_EQ(t.OriginY(), 200);
  Call("CALLA 137\n");
  EXPECT_EQ(Top<std::int16_t>(), 5);

  // Scale entries: 0 and 19 leave both variables, 1 gives the first name and 32 over its scale.
  for (int index : {0, 19, 1}) {
    SCOPED_TRACE(index);
    Call(Int(index) + Push(kReal) + "PUSH2 20\nPUSH2 0\n" + Push(kName) + "CALLA 136\n", [] {
      VmWriteReal(kReal, -3);
      VmWriteString(kName, TShortString("stare"));
    });
    EXPECT_EQ(Depth(), 0);
    float factor = 0;
    VmReadReal(kReal, factor);
    TShortString name;
    VmReadString(kName, 255, name);
    EXPECT_EQ(factor, index == 1 ? 32.0f / t.InverseScale(1) : -3.0f);
    EXPECT_EQ(name.Str(), index == 1 ? "1:1     " : "stare");
  }

  // Display mode 5 and view kind 4 change nothing.
  ViewState().SetViewKind(0);
  Call("PUSH2 5\nCALLA 135\nPUSH2 4\nPUSH1 1\nCALLA 211\nCALLA 152\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(Top<std::int16_t>(), 0);
  EXPECT_EQ(ViewState().ViewKind(), 0);

  // The section box: true twice from off answers false, then true; false clears the bit alone.
  ViewState().SetShort(hidden_at::kFlagWord, 1);
  Call(Bool(true) + "CALLA 252\n" + Bool(true) + "CALLA 252\n");
  ASSERT_EQ(Depth(), 2);
  EXPECT_EQ(Top<std::uint8_t>(), 1);
  std::uint8_t firstAnswer = 9;
  VmReadByte(Sys().vm.stackBase, firstAnswer);
  EXPECT_EQ(firstAnswer, 0);
  EXPECT_EQ(ViewState().Short(hidden_at::kFlagWord), 5);
  Call(Bool(false) + "CALLA 252\n");
  EXPECT_EQ(ViewState().Short(hidden_at::kFlagWord), 1);

  // The display list: on with the word 0 changes nothing, with 1 sets 2; off from 2 sets 1.
  for (const auto& [word, on, after] : {std::tuple{0, true, 0}, {1, true, 2}, {2, false, 1}, {0, false, 0}}) {
    Sys().displayListMode = static_cast<std::int16_t>(word);
    Call(Bool(on) + "CALLB 136\nCALLB 135\n");
    EXPECT_EQ(Sys().displayListMode, after);
    EXPECT_EQ(Top<std::int16_t>(), after);
  }

  // The fill switch.
  Call(Bool(true) + "CALLB 197\nCALLB 196\n");
  EXPECT_TRUE(FillDisplayOn());
  EXPECT_EQ(Top<std::uint8_t>(), 1);
}

TEST_F(ViewRowsTest, ZoomCornersAndTheViewWindow) {
  Call(Push(kP1) + "CALLA 15\n" + Push(kP2) + "CALLA 17\n", [] {
    PutVec(kP1, {1, 2, 3});
    PutVec(kP2, {4, 5, 6});
  });
  EXPECT_EQ(ZoomPanValues().corners[1][2], 6);
  Call(Push(kP2) + "CALLA 16\n" + Push(kP1) + "CALLA 18\n");
  EXPECT_EQ(GetVec(kP2).y, 2);
  EXPECT_EQ(GetVec(kP1).x, 4);
  Call(Push(kP1) + Push(kP2) + "CALLA 89\n");
  EXPECT_LT(GetVec(kP1).x, GetVec(kP2).x);
  EXPECT_EQ(GetVec(kP1).z, 0);
}

// Panes outside 1..4 do nothing: the view variable stays as it was.
TEST_F(ViewRowsTest, PanesOutsideTheLayoutDoNothing) {
  for (int pane : {0, 5, -1}) {
    SCOPED_TRACE(pane);
    TViewRecord marker;
    InitViewRecord(marker);
    marker.originX = 4242;
    Call(Int(pane) + Push(kV) + "CALLB 103\n" + Int(pane) + "CALLB 104\n" + Int(pane) + "PUSH2 1\nCALLB 101\n" +
             Int(pane) + "CALLB 102\n" + Int(pane) + Push(kV) + "CALLB 105\n",
         [&] { PutView(kV, marker); });
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    EXPECT_EQ(GetView(kV).originX, 4242);
    EXPECT_TRUE(ChainNames().empty());
  }
  Call("PUSH2 1\n" + Push(kV) + "CALLB 103\n");
  EXPECT_EQ(GetView(kV).scaleIndex, 5);  // no pane view: the current view
}

TEST_F(ViewRowsTest, PixelsStayInsideTheDrawingWindow) {
  const TRect16 w = Sys().screenAreas[kAreaDrawingWindow];
  const int x = w.left + 10, y = w.top + 10;
  Call(Int(x) + Int(y) + "PUSH2 12\nCALLC 124\n" + Int(x) + Int(y) + "CALLC 120\n");
  EXPECT_EQ(Top<std::int16_t>(), 12);
  // Outside: nothing written, 0 read.
  for (const auto& [px, py] : {std::pair{w.left - 1, y}, {w.right + 1, y}, {x, w.bottom + 1}, {x, w.top - 1}}) {
    Call(Int(px) + Int(py) + "PUSH2 7\nCALLC 124\n" + Int(px) + Int(py) + "CALLC 120\n");
    EXPECT_EQ(Top<std::int16_t>(), 0);
  }
  // A line from far outside to inside and a bar across the edge: drawn up to the window's edge.
  Call(Int(-5000) + Int(y + 20) + Int(x) + Int(y + 20) + "PUSH2 9\nCALLB 115\n" + Int(w.right - 3) + Int(y + 40) +
       Int(w.right + 3000) + Int(y + 42) + "PUSH2 11\nCALLB 116\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  std::uint8_t pixel = 0;
  ASSERT_TRUE(DeviceGetBits(static_cast<std::int16_t>(w.left), static_cast<std::int16_t>(y + 20),
                            static_cast<std::int16_t>(w.left), static_cast<std::int16_t>(y + 20),
                            std::span<std::uint8_t>(&pixel, 1)));
  EXPECT_EQ(pixel, 9);
  ASSERT_TRUE(DeviceGetBits(static_cast<std::int16_t>(w.right), static_cast<std::int16_t>(y + 41),
                            static_cast<std::int16_t>(w.right), static_cast<std::int16_t>(y + 41),
                            std::span<std::uint8_t>(&pixel, 1)));
  EXPECT_EQ(pixel, 11);
  // Wholly outside: nothing at all.
  Call(Int(-50) + Int(-50) + Int(-10) + Int(-10) + "PUSH2 9\nCALLB 115\n" + Int(-50) + Int(-50) + Int(-10) + Int(-10) +
       "PUSH2 9\nCALLB 116\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted);
}

TEST_F(ViewRowsTest, PaletteEntriesAndPaletteFiles) {
  Sys().devicePaletteSize = 256;  // as the device reports it when it starts
  Call("PUSH2 40\nPUSH2 10\nPUSH2 20\nPUSH2 30\nCALLC 121\nPUSH2 40\n" + Push(kR) + Push(kG) + Push(kB) +
       "CALLC 129\n");
  std::int16_t r = 0, g = 0, b = 0;
  VmReadInt16(kR, r);
  VmReadInt16(kG, g);
  VmReadInt16(kB, b);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(g, 20);
  EXPECT_EQ(b, 30);
  EXPECT_EQ(GetPaletteRed(40), 10);
  EXPECT_EQ(GetPaletteBlue(40), 30);
  // Indexes outside 0..255: nothing set, 0, 0, 0 read.
  for (int index : {256, -1}) {
    Call(Int(index) + "PUSH2 1\nPUSH2 2\nPUSH2 3\nCALLC 121\n" + Int(index) + Push(kR) + Push(kG) + Push(kB) +
         "CALLC 129\n");
    VmReadInt16(kR, r);
    VmReadInt16(kB, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 0);
  }
  EXPECT_EQ(GetPaletteGreen(40), 20);
  // Saved, changed, loaded: entry 40 as saved, in the program and in the device.
  const std::string file = folder.Path("BARVY.RGB");
  Call(Push(kFile) + "CALLC 125\nPUSH2 40\nPUSH2 1\nPUSH2 1\nPUSH2 1\nCALLC 121\n" + Push(kFile) + "CALLC 127\nPUSH2 40\n" +
           Push(kR) + Push(kG) + Push(kB) + "CALLC 129\n",
       [&] { VmWriteString(kFile, TShortString(file)); });
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  VmReadInt16(kG, g);
  EXPECT_EQ(g, 20);
  EXPECT_EQ(GetPaletteGreen(40), 20);
}

}  // namespace
}  // namespace view_rows_test
}  // namespace kv
