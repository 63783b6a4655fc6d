#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/symbols/symbol_defs.h"
#include "engine/input/key_conversion.h"
#include "foundation/modes/sub_mode_requests.h"
#include "macro/records/symbol_def_image.h"
#include "macro/run_modes/plot_mode_requests.h"
#include "macro/testing/macro_harness.h"
#include "macro/vm/vm_layer_rows.h"
#include "symbols/hatch/hatch_modes.h"
#include "symbols/library/symbol_files.h"

namespace kv {
namespace record_modes_test {

using testing::TMacroHarness;

// Variables of the test macros: the key, a text, points, a filter with its polygon, a definition.
constexpr std::int32_t kKeyAt = 2020;
constexpr std::int32_t kTextAt = 2100;
constexpr std::int32_t kText2At = 2200;
constexpr std::int32_t kPointsAt = 2300;  // five points of 12 bytes
constexpr std::int32_t kLongsAt = 2400;   // six longs
constexpr std::int32_t kFilterAt = 3000;  // 158 bytes and 432 of polygon
constexpr std::int32_t kDefAt = 4000;     // 130 bytes
constexpr std::int32_t kRecordAt = 4200;  // 138 or 431 bytes

std::string Macro(const std::string& body) {
  return ".stack 60000\n" + body +
         "\nHALT\n.org 2100\n.string \"PLAN\", 40\n.org 2200\n.string \"DOOR\", 40\n"
         ".org 2300\n.real 10, 20, 0, 30, 40, 0, 50, 60, 0, 70, 80, 0, 90, 100, 0\n";
}

std::string TextArg(std::int32_t at) { return "PUSH2 40\nPUSH2 0\nPUSH4 " + std::to_string(at) + "\n"; }

// Stands in for a program mode: the block the request handed over goes to `answer`, which fills
// it as the mode would; the mode leaves at once.
template <class Block, class Answer>
void Stub(std::int16_t mode, Answer answer) {
  UnregisterMode(mode);
  RegisterMode(mode, DefineMode<char, Block*>(
                         [answer](char&, Block* b) {
                           answer(*b);
                           return kModeLeave;
                         },
                         [](char&, Block*) { return kModeLeave; }));
}

class MacroRecordModesTest : public ::testing::Test, public TMacroHarness {
 protected:
  bool Halted() const { return Sys().vm.state == kVmHalted && Frames() == std::vector<std::int16_t>{0}; }
  TEntityFilter FilterWritten() {
    std::uint8_t image[kFilterImageSize];
    std::uint8_t points[kFilterPointBufferSize] = {};
    VmReadMemory(image, kFilterAt, kFilterImageSize);
    TEntityFilter f;
    TVec3 buffer[kMaxFilterPolygonPoints];
    EXPECT_TRUE(ReadFilterImage(image, points, f, buffer));
    return f;
  }
};

// A selection hands the macro's filter to the selection mode and writes back the key, the filter
// set up to walk the selection and the status; 2007 gives its set number as the block's first word.
TEST_F(MacroRecordModesTest, SelectionsWriteTheKeyTheFilterAndTheStatus) {
  struct Case {
    const char* call;
    std::int16_t key;        // 0: a selection is made
    std::uint8_t passThrough;
  } const cases[] = {{"YIELD2006", 0, 1}, {"YIELD2049", kKeyF1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::vector<std::string> prompts;
    std::uint8_t passThrough = 9;
    Stub<TSelectionRequest>(502, [&](TSelectionRequest& r) {
      prompts.push_back(std::string(r.prompt.View()));
      passThrough = r.passThrough;
      r.resultKind = c.key == 0 ? kSelectionMade : kSelectionKeyEnded;
      r.resultKey = c.key;
      if (c.key == 0) SetFilterSelectionSet(*r.filter, 8);
    });
    Start(Macro(TextArg(kTextAt) + "PUSH4 3000\nPUSH4 2020\n" + c.call));
    ASSERT_TRUE(Halted());
    EXPECT_EQ(prompts, std::vector<std::string>{"PLAN"});
    EXPECT_EQ(passThrough, c.passThrough);
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(Stacked<std::int16_t>(), c.key == 0 ? 0 : 1);
    EXPECT_EQ(Var<std::int16_t>(kKeyAt), c.key);
    if (c.key == 0) {
      const TEntityFilter f = FilterWritten();
      EXPECT_EQ(FilterScope(f), kFilterScopeSelectionSet);
      EXPECT_EQ(f.setNumber, 8);
    }
  }

  std::int16_t prompt = 0;
  Stub<TSelectionMessageRequest>(503, [&](TSelectionMessageRequest& r) {
    prompt = r.prompt;
    r.resultKind = kSelectionKeyEnded;
    r.resultKey = kKeyShiftF10;
  });
  Start(Macro("PUSH2 5\nPUSH4 3000\nPUSH4 2020\nCALLA 10"));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(prompt, 5);
  EXPECT_EQ(Stacked<std::int16_t>(), 1);
  EXPECT_EQ(Var<std::int16_t>(kKeyAt), kKeyShiftF10);
}

// The symbol file rows: a definition read from a file comes back with the mode's result; a
// definition the drawing does not hold is never written into a file.
TEST_F(MacroRecordModesTest, SymbolFilesAnswerWithTheModesResultAndWriteOnlyTheDrawingsDefinitions) {
  std::vector<std::string> read;
  Stub<TReadSymbolFileRequest>(411, [&](TReadSymbolFileRequest& r) {
    read.push_back(std::string(r.file.View()) + "/" + std::string(r.name.View()));
    r.def->name = TShortString("DOOR");
    r.def->cnt = 3;
    r.result = kSymbolFileRead;
  });
  int written = 0;
  Stub<TWriteSymbolFileRequest>(410, [&](TWriteSymbolFileRequest& r) {
    ++written;
    r.result = kSymbolFileWritten;
  });
  Start(Macro(TextArg(kTextAt) + TextArg(kText2At) + "PUSH4 4000\nCALLB 13\nPUSH4 4000\n" + TextArg(kTextAt) + "CALLB 12"));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(read, std::vector<std::string>{"PLAN/DOOR"});
  TSymbolDefImageBytes image;
  VmReadMemory(image, kDefAt, kSymbolDefImageSize);
  TSymbolDefRecord def;
  ASSERT_TRUE(DecodeSymbolDefImage(image, def));
  EXPECT_EQ(def.name.View(), "DOOR");
  EXPECT_EQ(def.cnt, 3);
  ASSERT_EQ(Depth(), 4);
  EXPECT_EQ(Stacked<std::int16_t>(0), kSymbolFileRead);
  EXPECT_EQ(Stacked<std::int16_t>(2), kSymbolFileCopyFailed);
  EXPECT_EQ(written, 0);

  // One of the drawing's own definitions is written as the drawing holds it.
  TEntityAddress at;
  ASSERT_TRUE(AddSymbolDef(at));
  TSymbolDefRecord stored;
  ASSERT_TRUE(ReadSymbolDef(stored, at));
  stored.name = TShortString("WINDOW");
  ASSERT_TRUE(WriteSymbolDef(stored));
  EncodeSymbolDefImage(stored, image);
  std::string bytes;
  for (int i = 0; i < kSymbolDefImageSize; ++i) bytes += (i == 0 ? "" : ", ") + std::to_string(image[i]);
  std::string name;
  Stub<TWriteSymbolFileRequest>(410, [&](TWriteSymbolFileRequest& r) {
    name = std::string(r.def->name.View());
    r.result = kSymbolFileWritten;
  });
  Start(Macro("PUSH4 4000\n" + TextArg(kTextAt) + "CALLB 12") + ".org 4000\n.byte " + bytes + "\n");
  ASSERT_TRUE(Halted());
  EXPECT_EQ(name, "WINDOW");
  EXPECT_EQ(Stacked<std::int16_t>(), kSymbolFileWritten);
}

// A definition from the filter's entities: the two flags are the block's first two options, the
// definition the mode made goes back to the macro; a base point the drawing may not store asks
// nothing.
TEST_F(MacroRecordModesTest, ASymbolDefinitionTakesTheFlagsInTheBlocksOrder) {
  std::vector<TDefineSymbolRequest> asked;
  Stub<TDefineSymbolRequest>(409, [&](TDefineSymbolRequest& r) {
    asked.push_back(r);
    r.def->name = r.name;
    r.result = 1;
  });
  const std::string call = "PUSH4 3000\nFILTERINIT\nPUSH4 4000\nPUSH4 3000\nPUSH4 2300\n" + TextArg(kText2At) + "PUSH1 1\nPUSH1 0\nCALLB 8";
  Start(Macro(call));
  ASSERT_TRUE(Halted());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].deleteSources, 1);
  EXPECT_EQ(asked[0].setExtents, 0);
  EXPECT_EQ(asked[0].base.x, 10.0f);
  EXPECT_EQ(Depth(), 0);
  TSymbolDefImageBytes image;
  VmReadMemory(image, kDefAt, kSymbolDefImageSize);
  TSymbolDefRecord def;
  ASSERT_TRUE(DecodeSymbolDefImage(image, def));
  EXPECT_EQ(def.name.View(), "DOOR");

  // A filter on a layer that is none of the drawing's: deleting its sources would take entities the
  // macro never named.
  TEntityFilter forged;
  forged.layer = TEntityAddress{77, 32};
  std::uint8_t filterImage[kFilterImageSize];
  std::uint8_t points[kFilterPointBufferSize] = {};
  WriteFilterImage(forged, filterImage, points);
  std::string bytes;
  for (int i = 0; i < kFilterImageSize; ++i) bytes += (i == 0 ? "" : ", ") + std::to_string(filterImage[i]);
  Start(Macro(call.substr(call.find("PUSH4 4000"))) + ".org 3000\n.byte " + bytes + "\n");
  ASSERT_TRUE(Halted());
  EXPECT_EQ(asked.size(), 1u);

  // An infinite base point.
  Start(Macro(call.substr(0, call.find("PUSH4 2300")) + "PUSH4 2600" + call.substr(call.find("PUSH4 2300") + 10)) +
        ".org 2600\n.long 2139095040\n");
  ASSERT_TRUE(Halted());
  EXPECT_EQ(asked.size(), 1u);
}

// The hatch row: the arguments land in the worker's block; lines for a layer that is none of the
// drawing's are never asked for.
TEST_F(MacroRecordModesTest, HatchingFillsTheWorkersBlockAndRefusesAForgedLayer) {
  std::vector<THatchRequest> asked;
  Stub<THatchRequest>(kHatchWorkerMode, [&](THatchRequest& r) {
    asked.push_back(r);
    *r.breakStatus = 1;
  });
  const auto call = [](std::int32_t layer) {
    return "PUSH4 3000\nFILTERINIT\nPUSH4 3000\nPUSH4 4200\nPUSH4R 5\nPUSH4R 6\nPUSH4 2300\nPUSH4R 0.5\nPUSH4R 2\nPUSH2 1\nPUSH4 " +
           std::to_string(layer) + "\nPUSH4 2312\nPUSH4 2324\nPUSH1 1\nPUSH4 2020\nPUSH1 0\nCALLA 198";
  };
  Start(Macro(call(VmAddressValue(DrawingSettings().CurrentLayer()))));
  ASSERT_TRUE(Halted());
  ASSERT_EQ(asked.size(), 1u);
  const THatchRequest& r = asked[0];
  EXPECT_EQ(r.zStart, 5.0f);
  EXPECT_EQ(r.zEnd, 6.0f);
  EXPECT_EQ(r.origin.x, 10.0f);
  EXPECT_EQ(r.angle, 0.5f);
  EXPECT_EQ(r.scale, 2.0f);
  EXPECT_EQ(r.style, 1);
  EXPECT_EQ(r.boxMin.x, 30.0f);
  EXPECT_EQ(r.boxMax.x, 50.0f);
  EXPECT_EQ(r.checkBreak, 1);
  EXPECT_EQ(r.draw, 0);
  EXPECT_EQ(r.attributes->attr, kHatchLineAttribute);
  EXPECT_EQ(Var<std::int16_t>(kKeyAt), 1);
  EXPECT_EQ(Depth(), 0);

  Start(Macro(call(12345)));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(Var<std::int16_t>(kKeyAt), 0);
}

// The cut into a 2D wall runs with the break setting the macro gives and puts the drawing's back;
// the points, the six lines and the done flag come back.
TEST_F(MacroRecordModesTest, TheWallCutRunsWithTheGivenBreakSettingAndWritesBackItsResults) {
  DrawingSettings().SetBreakWallLines(true);
  bool breakDuring = true;
  float side = 0;
  Stub<TMode391Request>(391, [&](TMode391Request& r) {
    breakDuring = DrawingSettings().BreakWallLines();
    side = r.side[0];
    r.first[0] = 11;
    r.farFirst[0] = 12;
    r.farSecond[0] = 13;
    *static_cast<TEntityAddress*>(r.outputs[5]) = TEntityAddress{3, 64};
    *r.done = 1;
  });
  std::string call;
  for (int i = 0; i < 4; ++i) call += "PUSH4 " + std::to_string(kPointsAt + 12 * i) + "\n";
  for (int i = 0; i < 6; ++i) call += "PUSH4 " + std::to_string(kLongsAt + 4 * i) + "\n";
  Start(Macro(call + "PUSH1 0\nYIELD2026"));
  ASSERT_TRUE(Halted());
  EXPECT_FALSE(breakDuring);
  EXPECT_TRUE(DrawingSettings().BreakWallLines());
  EXPECT_EQ(side, 50.0f);
  EXPECT_EQ(Var<float>(kPointsAt), 11.0f);
  EXPECT_EQ(Var<float>(kPointsAt + 12), 30.0f);
  EXPECT_EQ(Var<float>(kPointsAt + 24), 12.0f);
  EXPECT_EQ(Var<float>(kPointsAt + 36), 13.0f);
  EXPECT_EQ(Var<std::int32_t>(kLongsAt + 20), VmAddressValue(TEntityAddress{3, 64}));
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(Stacked<std::uint8_t>(), 1);
}

// The preview of a layer file takes the text by its address; the percentage keeps its bytes.
TEST_F(MacroRecordModesTest, TheLayerFilePreviewGetsTheNameTheFlagsAndThePercentage) {
  TMode559Request seen;
  Stub<TMode559Request>(559, [&](TMode559Request& r) { seen = r; });
  Start(Macro("PUSH4 2100\nPUSH1 1\nPUSH1 0\nPUSH4R 75\nCALLA 188\nPUSH2 5"));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(seen.name.View(), "PLAN");
  EXPECT_EQ(seen.flag, 1);
  EXPECT_EQ(seen.flag2, 0);
  float percentage = 0;
  std::memcpy(&percentage, &seen.value, 4);
  EXPECT_EQ(percentage, 75.0f);
  EXPECT_EQ(Stacked<std::int16_t>(), 5);
}

// The plot job's begin: the arguments in the block, the context the mode changed and its status
// back to the macro.
TEST_F(MacroRecordModesTest, ThePlotBeginAnswersTheJobStatus) {
  const std::string call = "PUSH2 5\nPUSH2 1\nPUSH4R 100\nPUSH4R 200\nPUSH1 1\n" + TextArg(kTextAt) +
                           "PUSH2 2\nPUSH4 4200\nCALLA 181";
  // Until the plot modes are part of the program the engine reports the number and ends the
  // macro's run: nothing is pushed for a job that never began.
  Start(Macro(call));
  EXPECT_EQ(Frames(), std::vector<std::int16_t>{0});
  EXPECT_EQ(Depth(), 0);

  TMacroPlotBeginBlock seen;
  Stub<TMacroPlotBeginBlock>(kPlotBeginMode, [&](TMacroPlotBeginBlock& b) {
    seen = b;
    (*b.context)[0] = 42;
    b.jobStatus = 0;
  });
  Start(Macro(call));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(seen.pixelSize, 5);
  EXPECT_EQ(seen.driverOption, 1);
  EXPECT_EQ(seen.pageWidth, 100.0f);
  EXPECT_EQ(seen.pageLength, 200.0f);
  EXPECT_EQ(seen.toFile, 1);
  EXPECT_EQ(seen.fileName.View(), "PLAN");
  EXPECT_EQ(seen.copies, 2);
  EXPECT_EQ(Var<std::uint8_t>(kRecordAt), 42);
  EXPECT_EQ(Stacked<std::int16_t>(), 0);
}

}  // namespace record_modes_test
}  // namespace kv
