/*
 * Runs short macro programs through the fixture, then compares the stack, the status message and
 * the live records with what each load or store should have done. Refused instructions are checked
 * for what they leave alone as well as for their message. The last test walks the number table
 * directly, without a program.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_system_variables.h"

namespace kv {
namespace {

class VmSystemVariablesTest : public testing::VmDrawingFixture {
 protected:
  // Reads the layer again on each call, so a test sees what a store wrote back. The check is an
  // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  TLayerRecord CurrentLayer() {
    TLayerRecord layer;
    EXPECT_TRUE(ReadLayer(DrawingSettings().CurrentLayer(), layer));
    return layer;
  }
};

TEST_F(VmSystemVariablesTest, TheLayerColourLoadsAndItsStoreReachesTheDrawingAndTheStyle) {
  TLayerRecord layer = CurrentLayer();
  layer.color = 5;
  ASSERT_TRUE(WriteLayer(layer));
  Run("LDSV 2, 0\nHALT\n");
  ASSERT_EQ(Depth(), 2);
  EXPECT_EQ(StackAt<std::int16_t>(0), 5);

  Run("PUSH2 9\nSTSV 2, 0\nHALT\n");
  EXPECT_EQ(Depth(), 0);
  EXPECT_EQ(CurrentLayer().color, 9);
  EXPECT_EQ(CurrentEntityStyle().color, 9);
}

TEST_F(VmSystemVariablesTest, LayerGridFieldsAndStyleFieldsRoundTrip) {
  // Number 2 is snapdivs.y, 10 the showdivs switch and 20 the style's factor, so one program
  // covers a float and a byte of the layer and a float of the style.
  Run("PUSH4R 12.5\nSTSV 4, 2\nPUSH1 1\nSTSV 1, 10\nPUSH4R 2.0\nSTSV 4, 20\nHALT\n");
  EXPECT_EQ(LastInfo(), "");
  const TLayerRecord layer = CurrentLayer();
  EXPECT_EQ(layer.snapdivs.y, 12.5f);
  EXPECT_TRUE(layer.showdivsOn);
  EXPECT_EQ(CurrentEntityStyle().factor, 2.0f);
  // A read across the layer's neighbouring fields (snapdivs x and y) is the compiler's to make.
  Run("LDSV 8, 1\nHALT\n");
  ASSERT_EQ(Depth(), 8);
  // The load starts at snapdivs.x, so y comes four bytes into the result.
  EXPECT_EQ(StackAt<float>(4), 12.5f);
}

TEST_F(VmSystemVariablesTest, SettingsAndViewNumbersShareTheirRecordsBytes) {
  // Stores through one number and loads through the other; both name byte 4 of the view state.
  Run("PUSH2 1234\nSTSV 2, 73\nLDSV 2, 100\nHALT\n");
  ASSERT_EQ(Depth(), 2);
  EXPECT_EQ(StackAt<std::int16_t>(0), 1234);
  EXPECT_EQ(ViewState().Short(4), 1234);

  Run("PUSH4R 7.5\nSTSV 4, 14\nHALT\n");
  EXPECT_EQ(DrawingSettings().Real(152), 7.5f);

  // Cleared first, so that the 1 found below must come from the store.
  DrawingHeader().signalSwitch = 0;
  Run("PUSH1 1\nSTSV 1, 43\nHALT\n");
  EXPECT_EQ(DrawingSettings().Byte(362), 1);
  EXPECT_EQ(DrawingHeader().signalSwitch, 1);

  // 146 has the last program slot, bytes 48 to 51, so a full four-byte copy reaches exactly the
  // end.
  Run("PUSH4 77\nSTSV 4, 146\nLDSV 4, 146\nHALT\n");
  ASSERT_EQ(Depth(), 4);
  EXPECT_EQ(StackAt<std::int32_t>(0), 77);
}

TEST_F(VmSystemVariablesTest, NumbersOutsideTheTableAndCountsBeyondTheRecordGive1322AndMoveNothing) {
  // Copies, not references, for the comparisons after the loop.
  const TDrawingSettings settings = DrawingSettings();
  const TViewState view = ViewState();
  const TEntityStyle style = CurrentEntityStyle();
  // The 2000-byte store has only 8 bytes on the stack, so expecting 1322 for it also fixes that
  // the span is checked before the stack depth. The 46-byte load is one byte more than the layer
  // image holds.
  struct Case {
    const char* code;
    int depth;  // what stays on the stack: the store pops nothing
  } const cases[] = {
      {"LDSV 2, 91", 0},      {"LDSV 2, -1", 0},     {"LDSV 2, 194", 0},
      {"LDSV 2000, 14", 0},   {"LDSV -1, 14", 0},    {"LDSV 1288, 14", 0},  // 152 + 1288 > 1439
      {"LDSV 46, 0", 0},      {"LDSV 17, 17", 0},    {"LDSV 8, 146", 0},    // beyond layer, style, program
      {"PUSH2 1\nSTSV 2, 91", 2},         {"PUSH2 1\nSTSV 2, 194", 2},
      {"PUSH2 1\nSTSV -1, 14", 2},        {"PUSH4 0\nDUPN 4\nSTSV 2000, 14", 8},
      {"PUSH4 0\nPUSH4 0\nSTSV 8, 21", 8}, {"PUSH4 0\nDUPN 4\nSTSV 600, 193", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    status.calls.clear();
    Run(std::string(c.code) + "\nHALT\n");
    EXPECT_EQ(Sys().vm.state, kVmEnded);
    EXPECT_EQ(LastInfo(), "{1322} 0");
    EXPECT_EQ(Depth(), c.depth);
  }
  EXPECT_EQ(std::memcmp(settings.bytes, DrawingSettings().bytes, sizeof settings.bytes), 0);
  EXPECT_EQ(std::memcmp(view.bytes, ViewState().bytes, sizeof view.bytes), 0);
  EXPECT_EQ(CurrentEntityStyle().factor, style.factor);
  EXPECT_EQ(CurrentEntityStyle().ovrshut, style.ovrshut);
}

// 129 lies at byte 395 of the view state, one byte before the stored view of each kind; 181 at
// byte 684 of the settings, two before the current layer's address.
TEST_F(VmSystemVariablesTest, AStoreAcrossARecordAddressMustKeepItsBytes) {
  const std::uint8_t slot = ViewState().bytes[396];
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  // In the third case the layer's own block number fills bytes 686 and 687, so the address stays
  // the same and the store is accepted. The fourth puts 0x5555 there and is refused.
  struct Case {
    std::string source;
    bool refused;
  } const cases[] = {
      {"PUSH4 " + std::to_string(0x7F7F7F00 | slot) + "\nSTSV 4, 129\n", true},
      {"PUSH1 7\nSTSV 1, 129\n", false},
      {"PUSH4 " + std::to_string(static_cast<std::uint16_t>(layer.block) << 16 | 0x0102) + "\nSTSV 4, 181\n", false},
      {"PUSH4 " + std::to_string(0x55550102) + "\nSTSV 4, 181\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const TViewState view = ViewState();
    const TEntityAddress current = DrawingSettings().CurrentLayer();
    Run(c.source + "HALT\n");
    if (c.refused) {
      EXPECT_EQ(LastInfo().rfind("{1322}", 0), 0u) << LastInfo();
      EXPECT_EQ(std::memcmp(view.bytes, ViewState().bytes, sizeof view.bytes), 0);
    } else {
      EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    }
    // Holds in both outcomes: even an accepted store must leave the current layer's address as it
    // was.
    EXPECT_EQ(AddressKey(DrawingSettings().CurrentLayer()), AddressKey(current));
  }
}

// Four bytes at number 14 are a valid span, so only the stack, holding two, can refuse this store;
// those two stay on it.
TEST_F(VmSystemVariablesTest, AStoreOfMoreThanTheStackHoldsUnderflows) {
  Run("PUSH2 1\nSTSV 4, 14\nHALT\n");
  EXPECT_EQ(LastInfo(), "{77} 0");
  EXPECT_EQ(Depth(), 2);
}

TEST(SystemVariableTable, EveryNumberButNinetyOneHasAFieldWithinItsRecord) {
  for (int k = 0; k <= kSystemVariableLast; ++k) {
    SCOPED_TRACE(k);
    const TSystemVariableField f = SystemVariableField(k);
    if (k == 91) {
      EXPECT_EQ(f.record, TSystemVariableRecord::none);
      continue;
    }
    ASSERT_NE(f.record, TSystemVariableRecord::none);
    EXPECT_GE(f.offset, 0);
    EXPECT_LT(f.offset, f.size);
  }
  EXPECT_EQ(SystemVariableField(-1).record, TSystemVariableRecord::none);
  EXPECT_EQ(SystemVariableField(194).record, TSystemVariableRecord::none);
}

}  // namespace
}  // namespace kv
