// Mode 1075 on the engine harness, the shading sub-mode a stand-in that records what it was asked:
// the run's options, its time across midnight, the refused selections, the view kind without
// option D, option A's permission, the file step with its overwrite question, and the scratch
// layer given back after every run.
#include "output/timed_shading_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/testing/display_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "platform/pictures/bmp_file.h"
#include "platform/dialogs/message_box.h"
#include "platform/testing/temp_folder.h"
#include "render/hidden/hidden_line_modes.h"

namespace kv {
namespace {

// Counts from 1 as the keys are labelled: F(8) is kKeyF1 + 7. Valid for 1 to 10.
constexpr std::int16_t F(int n) { return static_cast<std::int16_t>(kKeyF1 + n - 1); }
constexpr std::int16_t S(int n) { return static_cast<std::int16_t>(kKeyShiftF1 + n - 1); }

// What one shading run was given, copied out during the call, because the request and the scratch
// layer are gone when the test looks.
struct TShadingCall {
  TEntityAddress layer;
  bool layerUsed;
  TEntityFilter filter;
  std::int16_t kind, quality;
  std::uint8_t renderSwitch, optionA, optionB;
};

// The reverse of the packing the mode uses: 0x00030002 gives block 2, offset 3. Going through an
// unsigned value keeps the shift from dragging a sign bit down.
TEntityAddress LayerOfWord(std::int32_t word) {
  const auto u = static_cast<std::uint32_t>(word);
  return TEntityAddress{static_cast<std::int16_t>(u & 0xFFFF), static_cast<std::int16_t>(u >> 16)};
}

class TimedShading : public ::testing::Test {
 protected:
  TimedShading() {
    RegisterTimedShadingMode();
    RegisterMode(kShadingSubMode, DefineMode<char, TMode1074Request>(
                                      [this](char&, TMode1074Request& b) {
                                        TShadingCall call{};
                                        call.layer = LayerOfWord(b.context);
                                        // Has to be asked while the run is active; afterwards the
                                        // slot should be free, and ExpectLayersGivenBack checks
                                        // exactly this pair.
                                        call.layerUsed = IsSlotUsed(DrawingStore(), call.layer);
                                        std::uint8_t image[kFilterImageSize] = {};
                                        // Puts the filter image together again from the record and
                                        // the word behind it, low byte first, so that the filter
                                        // can be read back and compared by its fields.
                                        std::copy(b.record, b.record + kMode1034RecordSize, image);
                                        image[kMode1034RecordSize] = static_cast<std::uint8_t>(b.word & 0xFF);
                                        image[kMode1034RecordSize + 1] = static_cast<std::uint8_t>(b.word >> 8);
                                        std::uint8_t points[kFilterPointBufferSize] = {};
                                        TVec3 buffer[kMaxFilterPolygonPoints];
                                        EXPECT_TRUE(ReadFilterImage(image, points, call.filter, buffer));
                                        call.kind = b.word2;
                                        call.quality = b.word3;
                                        call.renderSwitch = b.flag;
                                        call.optionA = b.flag2;
                                        call.optionB = b.flag3;
                                        runs.push_back(call);
                                        // Leaving on entry means that the step function below has
                                        // nothing to do; the menu mode gets control back as if the
                                        // shading were finished.
                                        return kModeLeave;
                                      },
                                      [](char&, TMode1074Request&) { return kModeLeave; }));
    Sys().drawingName = "PLAN";
    DeviceFillRect(0, 0, 23, 15, 3);
  }
  // The clock outlives the fixture, and a test may have set one that refers to its own local
  // variables, so it is removed after every test.
  ~TimedShading() override { SetTimedShadingClock(nullptr); }

  // The scratch layers the runs were given are all free again.
  void ExpectLayersGivenBack() {
    // Checks each run for both halves: the layer was in use while the sub-mode had it and is free
    // now. With no runs it checks nothing, so the tests assert the number of runs themselves.
    for (const TShadingCall& run : runs) {
      SCOPED_TRACE(std::to_string(run.layer.block) + "/" + std::to_string(run.layer.offset));
      EXPECT_TRUE(run.layerUsed);
      EXPECT_FALSE(IsSlotUsed(DrawingStore(), run.layer));
    }
  }

  testing::TDisplayHarness h{24, 16};
  testing::TTempFolder folder{"kv_timed_shading"};
  std::vector<TShadingCall> runs;
  std::vector<std::string> dialogs;
};

TEST_F(TimedShading, StartHandsTheOptionsAndTheSelectionToTheShadingRun) {
  TViewState& v = ViewState();
  Sys().shadingOptionAAllowed = 1;
  // Stores 1 | 2 = 3. Entering the mode clears bit 1, which leaves 1, and the run is given option
  // A on and option B off.
  v.SetShort(shading_at::kFlagWord, kShadingOptionA | kShadingFlagBit1);
  // Kind 2 (F8), quality 3 (Shift+F2), the render switch on (F5), the current layer (Shift+F5).
  h.Keys({F(8), S(2), F(5), S(5), F(1), kBackKey});
  h.Run(kTimedShadingMode);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].kind, 2);
  EXPECT_EQ(runs[0].quality, 3);
  EXPECT_EQ(runs[0].renderSwitch, 1);
  EXPECT_EQ(runs[0].optionA, 1);
  EXPECT_EQ(runs[0].optionB, 0);
  // Only the last decimal digit of the scope is compared; the higher digits are left out of the
  // check.
  EXPECT_EQ(runs[0].filter.scope % 10, kFilterScopeLayer);
  EXPECT_EQ(v.Short(shading_at::kFlagWord), kShadingOptionA) << "bit 1 is cleared as the menu opens";
  ExpectLayersGivenBack();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));

  // Each key's info message, in the order pressed; the options stay with the drawing.
  h.ClearShown();
  // Eleven option keys, eleven messages. The last key of each group wins: F7 leaves kind 1,
  // Shift+F1 quality 2, Shift+F6 scope 2. Option A starts on from the stored bit, so the first F4
  // reports off (5799) and the second on (5798); file output starts off, so F3 reports on and then
  // off.
  h.Keys({F(6), F(7), F(9), F(10), S(1), S(4), S(6), F(4), F(4), F(3), F(3), kBackKey});
  h.Run(kTimedShadingMode);
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{5782}", "{5783}", "{5779}", "{5778}", "{5780}", "{5772}",
                                                     "{5774}", "{5799}", "{5798}", "{5828}", "{5829}"}));
  EXPECT_EQ(v.Short(shading_at::kShadingKind), 1);
  EXPECT_EQ(v.Short(shading_at::kQuality), 2);
  EXPECT_EQ(v.Short(shading_at::kScope), 2);
  EXPECT_EQ(v.Short(shading_at::kFlagWord) & kShadingOptionA, kShadingOptionA);
}

TEST_F(TimedShading, ANamedSetScopeNeedsExactlyOneActiveSet) {
  ViewState().SetShort(shading_at::kScope, 2);
  // The mask has one bit per set: 0 has none active and 3 has two, and both are refused. The 4
  // used further down has bit 2 alone, which the filter shows as set number 2.
  for (const std::uint16_t mask : {0, 3}) {
    SCOPED_TRACE(mask);
    runs.clear();
    h.ClearShown();
    DrawingSettings().SetAutoSelection(mask);
    // The refused start goes back to the menu, so the back key is still needed to end the mode.
    h.Keys({F(1), kBackKey});
    h.Run(kTimedShadingMode);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{1380}"}));
  }
  DrawingSettings().SetAutoSelection(4);
  h.Keys({F(1), kBackKey});
  h.Run(kTimedShadingMode);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].filter.setNumber, 2);
  ExpectLayersGivenBack();
}

TEST_F(TimedShading, OptionDIsMissingInViewKindThreeAndOptionANeedsPermission) {
  TViewState& v = ViewState();
  // Both bits are stored, 4 | 1 = 5, while the permission for option A isn't given; the two
  // options must then drop out for different reasons.
  v.SetShort(shading_at::kFlagWord, kShadingOptionD | kShadingOptionA);
  h.Keys({kBackKey});
  h.Run(kTimedShadingMode);
  EXPECT_NE(testing::KeyMenuLabels().find("13:"), std::string::npos);
  // The space before the 4 matters: without it the search would also find the label "14:".
  EXPECT_EQ(testing::KeyMenuLabels().find(" 4:"), std::string::npos) << "option A is not offered";

  v.SetViewKind(3);
  h.ClearShown();
  // F4 is refused with 5802, and it must be the first message. The run that follows still gets
  // option A off, though its bit is stored, because the mode joins the bit with the permission
  // when it is entered.
  h.Keys({F(4), F(1), kBackKey});
  h.Run(kTimedShadingMode);
  EXPECT_EQ(testing::KeyMenuLabels().find("13:"), std::string::npos);
  EXPECT_EQ(v.Short(shading_at::kFlagWord) & kShadingOptionD, 0);
  // Guards the call to front, which has no meaning on an empty vector.
  ASSERT_FALSE(h.InfoTexts().empty());
  EXPECT_EQ(h.InfoTexts().front(), "{5802}");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].optionA, 0) << "the stored bit without permission";
}

// The run spans midnight; the file step asks again for an existing file answered No, then writes.
TEST_F(TimedShading, TheFileStepWritesTheDrawingWindowAndTellsTheTimeAcrossMidnight) {
  int tick = 0;
  // Even calls answer 23:59:50 and odd ones 00:00:20. A run reads the clock twice, at its start
  // and its end, so each run in this test sees the same pair: 10 seconds before midnight and 20
  // after, 30 in all.
  SetTimedShadingClock([&tick] { return tick++ % 2 == 0 ? SecondsOfDay(23, 59, 50) : SecondsOfDay(0, 0, 20); });
  const std::string target = folder.Path("render.bmp");
  // The file must exist beforehand, or the overwrite question wouldn't come up. Its content isn't
  // a bitmap, so the test can tell whether it was replaced.
  testing::WriteFileBytes(target, "old");
  h.MessageBoxes().answer = platform::kIdNo;
  // The first dialog is answered No to the overwrite; the second is left with Shift+F10.
  int asked = 0;
  // The file dialog's mode is replaced by a scripted one; the number has to be free before it is
  // registered again.
  UnregisterMode(504);
  RegisterMode(504, DefineMode<char, TOpenFileRequest>(
                        [&](char&, TOpenFileRequest& b) {
                          // Notes the dialog flag as well, so the expected text ends in 2: the
                          // flag is set while the dialog is open, and the check after the run
                          // finds it at 0.
                          dialogs.push_back(std::string(b.name->View()) + " " + std::to_string(b.pathSlot) + " " +
                                            std::to_string(b.filterMessage) + " " + std::to_string(b.titleMessage) +
                                            " " + std::to_string(Sys().dialogActiveFlag));
                          // The first dialog returns the existing file, the next one a status
                          // other than 0, which the mode takes as no file. Without that second
                          // answer the No would lead to the same dialog for ever.
                          b.status = ++asked == 1 ? 0 : 2;
                          // Writes through the request's pointer into the menu mode's own state,
                          // where FileChosen reads the name.
                          if (b.status == 0) *b.fullName = TShortString(target);
                          return kModeLeave;
                        },
                        [](char&, TOpenFileRequest&) { return kModeLeave; }));
  h.Keys({F(3), F(1), kBackKey});
  h.Run(kTimedShadingMode);
  EXPECT_EQ(dialogs, (std::vector<std::string>{"PLAN 21 1965 1967 2", "PLAN 21 1965 1967 2"}));
  EXPECT_EQ(Sys().dialogActiveFlag, 0);
  EXPECT_EQ(testing::ReadFileBytes(target), "old");
  // One question for two dialogs: the one left without a file must not ask.
  ASSERT_EQ(h.BoxTexts().size(), 1u);
  EXPECT_NE(h.BoxTexts()[0].find("render.bmp"), std::string::npos);
  ExpectLayersGivenBack();

  // Yes (output to file was switched off by the dialog's Shift+F10, so F3 turns it on again): the bitmap is written and the time shown.
  asked = 0;
  // Starting the count again makes the first dialog return the file once more. With Yes it is also
  // the last, which the size of 1 below confirms.
  dialogs.clear();
  runs.clear();
  h.ClearShown();
  h.MessageBoxes().answer = platform::kIdYes;
  h.Keys({F(3), F(1), kBackKey});
  h.Run(kTimedShadingMode);
  platform::TBmpImage image;
  // The old content can't be decoded as a bitmap, so success here means that the file was really
  // replaced.
  ASSERT_TRUE(platform::DecodeBmp(testing::ReadFileBytes(target), image));
  EXPECT_GT(image.width, 0);
  const std::vector<std::string> infos = h.InfoTexts();
  // Searched for among all messages, because the file output toggle and the notice about the
  // existing file are shown too.
  EXPECT_NE(std::find(infos.begin(), infos.end(), "{5776}00:00:30"), infos.end());
  EXPECT_EQ(dialogs.size(), 1u);
  ExpectLayersGivenBack();
}

// Until the shading sub-mode lands the engine answers it as unknown: the menu comes back and the
// scratch layer is given back all the same.
TEST_F(TimedShading, AnAbsentShadingRunLeavesNoScratchLayerBehind) {
  ASSERT_TRUE(UnregisterMode(kShadingSubMode));
  // Creates and frees a layer to learn which slot the next one gets. If the run kept its layer,
  // the probe after it would land in another slot. Block and offset are joined into one number
  // only for comparing, block in the high half here.
  const std::int32_t before = [] {
    TLayerRecord probe;
    EXPECT_TRUE(CreateLayerRecord(probe));
    const TEntityAddress at = probe.addr;
    FreeLayerRecord(probe);
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(at.block)) << 16 | static_cast<std::uint16_t>(at.offset);
  }();
  // The start key still creates a scratch layer, since the mode learns only from the returning
  // control that nothing was shaded.
  h.Keys({F(1), kBackKey});
  h.Run(kTimedShadingMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  TLayerRecord probe;
  ASSERT_TRUE(CreateLayerRecord(probe));
  EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint16_t>(probe.addr.block)) << 16 |
                static_cast<std::uint16_t>(probe.addr.offset),
            before)
      << "the slot the run took is free again";
  FreeLayerRecord(probe);
}

TEST(TimedShadingTime, ElapsedTimesAndTheirText) {
  const struct {
    std::int32_t start, end;
    const char* shown;
  } cases[] = {
      {SecondsOfDay(10, 0, 0), SecondsOfDay(10, 0, 5), "00:00:05"},
      {SecondsOfDay(23, 59, 59), SecondsOfDay(0, 0, 1), "00:00:02"},
      {SecondsOfDay(8, 0, 0), SecondsOfDay(19, 41, 9), "11:41:09"},
      {0, 0, "00:00:00"},
  };
  // The second case crosses midnight: one second to the end of the day and one after it make 2.
  // Equal times give zero and not a whole day.
  for (const auto& c : cases) EXPECT_EQ(FormatElapsed(ElapsedSeconds(c.start, c.end)), c.shown) << c.shown;
  int hour = 0, minute = 0, second = 0;
  // A round trip: 13:07:45 is 46800 + 420 + 45 = 47265 seconds, and splitting that must give the
  // same three parts.
  SplitSeconds(SecondsOfDay(13, 7, 45), hour, minute, second);
  EXPECT_EQ((std::vector<int>{hour, minute, second}), (std::vector<int>{13, 7, 45}));
}

}  // namespace
}  // namespace kv
