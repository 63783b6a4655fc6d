/*
 * Runs short assembled macros on a fixture drawing and compares the stack, the strings in the
 * macro's memory and the layer records with what the rows should leave. StrArg and Addr write the
 * pushes for the arguments, Run executes the text, and Depth and StackAt look at the stack in
 * bytes, since values keep their widths there. Results in memory are found by counting back from
 * the end of the image, so the variables read must be declared last in the source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/testing/fake_ports.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

// A string argument: its upper bound, its lower bound, its address.
std::string StrArg(const char* label, int capacity) {
  return "PUSH2 " + std::to_string(capacity) + "\nPUSH2 0\nPUSH4A " + label + "\n";
}
std::string Addr(TEntityAddress a) { return "PUSH4 " + std::to_string(VmAddressValue(a)) + "\n"; }

class VmLayerRowsTest : public testing::VmDrawingFixture {
 protected:
  std::string NameOf(TEntityAddress a) {
    TLayerRecord layer;
    EXPECT_TRUE(ReadLayer(a, layer));
    // All 8 characters with their blanks, so that the tests see the padding too.
    return std::string(layer.name, kLayerNameSize);
  }
  // The text of the string `d`, the last thing assembled, of capacity 8.
  std::string Dest() {
    std::int32_t end = 0;
    VmReadInt32(kVmFirstFreeAt, end);
    TShortString text;
    // The string takes a length byte and 8 characters: with the end at 500 the length is at 491.
    // The limit of 255 leaves a length above 8 visible instead of cutting it.
    EXPECT_TRUE(VmReadString(end - 9, 255, text));
    return text.Str();
  }
  // Addresses a macro may forge that name no layer of the drawing.
  std::vector<TEntityAddress> Forged() {
    TEntityAddress beyond{static_cast<std::int16_t>(32000), 0};
    TEntityAddress odd = store.layers[0];
    // A real layer's block with another offset: the block alone must not be enough to pass.
    odd.offset = 33;
    return {NilAddress(), TEntityAddress{0, 0}, beyond, odd, DrawingState().scratchLayer};
  }
};

TEST_F(VmLayerRowsTest, TheLayerListWalksAndNamesAsStored) {
  // DUPN 4 copies the address on top and LAYERNEXT replaces the copy by its successor. What stays
  // is first, second, nil and current, four addresses of 4 bytes, hence the depth of 16.
  Run("LAYERFIRST\nDUPN 4\nLAYERNEXT\nDUPN 4\nLAYERNEXT\nLAYERCURRENT\nHALT\n");
  ASSERT_EQ(Depth(), 16);
  EXPECT_EQ(VmAddressOf(StackAt<std::int32_t>(0)).block, store.layers[0].block);
  EXPECT_EQ(StackAt<std::int32_t>(0), VmAddressValue(store.layers[0]));
  EXPECT_EQ(StackAt<std::int32_t>(4), VmAddressValue(store.layers[1]));
  EXPECT_TRUE(IsNilAddress(VmAddressOf(StackAt<std::int32_t>(8))));
  EXPECT_EQ(StackAt<std::int32_t>(12), VmAddressValue(store.layers[0]));

  Run(Addr(store.layers[1]) + StrArg("d", 8) + "LAYERNAME\n" + Addr(store.layers[1]) +
      "LAYERMAKECURRENT\n" + Addr(store.layers[1]) + "LAYERVISIBLE\nHALT\nd: .string \"\", 8\n");
  EXPECT_EQ(Dest(), "L1");
  EXPECT_EQ(AddressKey(DrawingSettings().CurrentLayer()), AddressKey(store.layers[1]));
  // Only LAYERVISIBLE leaves a result, a boolean of one byte; the other two rows take their
  // arguments and push nothing.
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
}

TEST_F(VmLayerRowsTest, RenamePadsAndCutsAndKeepsNamesUnique) {
  struct Case {
    const char* text;
    const char* name;  // the layer's 8 characters afterwards
  } const cases[] = {
      {"NEW", "NEW     "},       {"ABCDEFGHIJK", "ABCDEFGH"}, {"L0", "ABCDEFGH"},
      {"l0", "ABCDEFGH"},       {"   ", "ABCDEFGH"},          {"", "ABCDEFGH"},
      {"abcdefgh", "abcdefgh"},  // its own name, differently written, passes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Run(Addr(store.layers[1]) + StrArg("t", 20) + "LAYERRENAME\nHALT\nt: .string \"" + c.text + "\", 20\n");
    // A refused rename is no run-time error; the macro still reaches its HALT.
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    EXPECT_EQ(NameOf(store.layers[1]), c.name);
  }
  EXPECT_EQ(NameOf(store.layers[0]), "L0      ");
}

TEST_F(VmLayerRowsTest, ForgedAddressesAnswerAsNilAndChangeNothing) {
  for (const TEntityAddress a : Forged()) {
    SCOPED_TRACE(std::to_string(a.block) + "/" + std::to_string(a.offset));
    Run(Addr(a) + "LAYERNEXT\n" + Addr(a) + "LAYERVISIBLE\n" + Addr(a) + StrArg("d", 8) + "LAYERNAME\n" + Addr(a) +
        StrArg("t", 8) + "LAYERRENAME\n" + Addr(a) + "LAYERMAKECURRENT\nHALT\nt: .string \"X\", 8\nd: .string \"\", 8\n");
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    // Four bytes from LAYERNEXT and one from LAYERVISIBLE; the rows for name, rename and current
    // layer push nothing even for a forged address.
    ASSERT_EQ(Depth(), 5);
    EXPECT_EQ(StackAt<std::int32_t>(0), 0);
    EXPECT_EQ(StackAt<std::uint8_t>(4), 0);
    EXPECT_EQ(Dest(), "");
    // The current layer is still the first, so LAYERMAKECURRENT did not take the forged one.
    EXPECT_EQ(AddressKey(DrawingSettings().CurrentLayer()), AddressKey(store.layers[0]));
  }
  EXPECT_EQ(NameOf(store.layers[0]), "L0      ");
  EXPECT_EQ(NameOf(store.layers[1]), "L1      ");
  EXPECT_EQ(NameOf(DrawingState().scratchLayer), "SCRATCH ");
}

TEST_F(VmLayerRowsTest, TheDrawingNameIsCutAtEight) {
  Sys().drawingName = "PUDORYS_PRIZEMI";
  Run(StrArg("d", 8) + "DRAWINGNAME\nHALT\nd: .string \"\", 8\n");
  EXPECT_EQ(Dest(), "PUDORYS_");
  Run("PUSH2 3\nSETCOUNT\nPUSH2 99\nSETCOUNT\nPUSH2 -1\nSETCLEAR\nHALT\n");
  // Each SETCOUNT leaves an int16 and SETCLEAR nothing: 2 + 2 bytes.
  ASSERT_EQ(Depth(), 4);
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  EXPECT_EQ(StackAt<std::int16_t>(2), 0);
}

TEST_F(VmLayerRowsTest, TheCurrentLayersGroupClosesOnlyWhereTheUserMayEdit) {
  testing::FakeLayerStatus statusBar;
  TEntityRecord line = store.Line(1, 2);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), store.layers[0]));
  Run("LAYERCLOSEGROUP\nSHOWLAYERSTATUS\nHALT\n");
  EXPECT_TRUE(IsStoredGroupEnd(DrawingStore(), line.addr));
  EXPECT_EQ(statusBar.calls, std::vector<std::string>{"status L0      "});

  // A second line becomes the layer's last entity and carries no group end yet, so the first run
  // cannot hide a wrong mark.
  TEntityRecord other = store.Line(3, 4);
  ASSERT_TRUE(AddEntity(other, CurrentEntityStyle(), store.layers[0]));
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(store.layers[0], layer));
  // This flag takes the layer out of the user's reach; the same macro must now leave the line
  // unmarked.
  layer.owneratr = true;
  ASSERT_TRUE(WriteLayer(layer));
  Run("LAYERCLOSEGROUP\nHALT\n");
  EXPECT_FALSE(IsStoredGroupEnd(DrawingStore(), other.addr));
}

TEST_F(VmLayerRowsTest, WorldToScreenCountsAMissingPixelAspectAsOne) {
  ZoomTable().SetOrigin(10, 20);
  ZoomTable().SetCurrentFactor(2);
  Sys().drawingRect = TRect16{5, 7, 600, 400};
  struct Case {
    float aspect;
    std::int16_t sx, sy;
  } const cases[] = {{0.0f, 11, 17}, {1.0f, 11, 17}, {1.5f, 11, 26}, {-2.0f, 11, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aspect);
    Dev().aspect = c.aspect;
    Run("PUSH4R 13.0\nPUSH4R 25.0\nPUSH4A sx\nPUSH4A sy\nW2SCREEN\nHALT\nsx: .word 0\nsy: .word 0\n");
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    std::int32_t end = 0;
    VmReadInt32(kVmFirstFreeAt, end);
    std::int16_t sx = 0, sy = 0;
    // The two words are the last things assembled: sx in the 4th and 3rd byte before the end, sy
    // in the last two.
    VmReadMemory(&sx, end - 4, 2);
    VmReadMemory(&sy, end - 2, 2);
    EXPECT_EQ(sx, c.sx);
    EXPECT_EQ(sy, c.sy);
  }
}

TEST_F(VmLayerRowsTest, ClosingAClosedGraphicsDeviceDoesNothing) {
  // Closed from the start, so both GDCLOSE meet a closed device.
  Sys().graphicsOpen = 0;
  Run("GDCLOSE\nGDCLOSE\nHALT\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(Sys().graphicsOpen, 0);
}

}  // namespace
}  // namespace kv
