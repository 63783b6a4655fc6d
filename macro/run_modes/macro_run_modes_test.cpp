#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/access/entity_requests.h"
#include "database/layers/layer_select_modes.h"
#include "engine/input/key_conversion.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "macro/testing/macro_harness.h"
#include "macro/vm/vm_layer_rows.h"
#include "model3d/commands/slab_holes.h"

namespace kv {
namespace {

using testing::TMacroHarness;

// Variables of the test macros lie in page 0 behind the code; the stack starts well above.
constexpr std::int32_t kPointAt = 2000;
constexpr std::int32_t kKeyAt = 2020;
constexpr std::int32_t kValueAt = 2030;
constexpr std::int32_t kTextAt = 2100;
constexpr std::int32_t kText2At = 2400;
constexpr std::int32_t kResultAt = 2700;

std::string Macro(const std::string& body) {
  return ".stack 60000\n" + body + "\nHALT\n.org 2030\n.word 7\n.org 2100\n.string \"old\", 40\n";
}

class MacroRunModesTest : public ::testing::Test, public TMacroHarness {
 protected:
  using TMacroHarness::Run;
  bool Halted() const { return Sys().vm.state == kVmHalted && Frames() == std::vector<std::int16_t>{0}; }
};

TEST_F(MacroRunModesTest, APointAnswersWithStatusZeroAndAKeyWithStatusOneAndItsCode) {
  Start(Macro("PUSH4 2000\nPUSH4 2020\nYIELD2001"));
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0, 2014, 2001, 3}));
  Point(10, 20);
  Run();
  ASSERT_TRUE(Halted());
  ASSERT_EQ(Depth(), 2);
  EXPECT_EQ(Stacked<std::int16_t>(), 0);
  EXPECT_EQ(Var<float>(kPointAt), 10.0f);
  EXPECT_EQ(Var<float>(kPointAt + 4), 20.0f);

  Start(Macro("PUSH4 2000\nPUSH4 2020\nYIELD2001"));
  Key(kKeyF1);
  Run();
  ASSERT_TRUE(Halted());
  EXPECT_EQ(Stacked<std::int16_t>(), 1);
  EXPECT_EQ(Var<std::int16_t>(kKeyAt), kKeyF1);
}

TEST_F(MacroRunModesTest, AnIntegerOffersItsValueAndTheKeyMenuComesBack) {
  WriteMacro("TEST", Macro("PUSH4 2030\nYIELD2002"));
  ASSERT_TRUE(LoadCompiledMacro(macros.Path("TEST.VXX")));
  SetKeyLabelText(3, "MAKRO");
  Run(kMacroResumeMode);
  Key(testing::kEnterKey);
  Run();
  ASSERT_TRUE(Halted());
  EXPECT_EQ(Var<std::int16_t>(kValueAt), 7);
  EXPECT_EQ(GetKey(3)->label.View().substr(0, 5), "MAKRO");
  EXPECT_EQ(Depth(), 0);

  Start(Macro("PUSH4 2030\nYIELD2002"));
  Text("42");
  Run();
  ASSERT_TRUE(Halted());
  EXPECT_EQ(Var<std::int16_t>(kValueAt), 42);
}

TEST_F(MacroRunModesTest, TheLayerChoiceIsAskedAgainUntilALayerIsChosen) {
  int asked = 0;
  UnregisterMode(521);
  RegisterMode(521, DefineMode<char, TLayerRequest*>(
                        [&asked](char&, TLayerRequest* r) {
                          // The first answer ends by a key without a layer, the second chooses L1.
                          r->resultKind = ++asked == 1 ? kLayerKeyEnded : kLayerChosen;
                          r->layer = asked == 1 ? NilAddress() : DrawingSettings().CurrentLayer();
                          return kModeLeave;
                        },
                        [](char&, TLayerRequest*) { return kModeLeave; }));
  Start(Macro("PUSH4 2030\nYIELD2011"));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Var<std::int32_t>(kValueAt), VmAddressValue(DrawingSettings().CurrentLayer()));
}

// Mode 505 as a stand-in that answers from a list: a key, or a chosen file.
struct TFileAnswer {
  std::int16_t key;  // 0: a file is chosen
};

TEST_F(MacroRunModesTest, TheFileDialogRepeatsForKeysAndShiftF10PushesFalse) {
  std::vector<TFileAnswer> answers = {{kKeyF1}, {kKeyShiftF10}};
  std::size_t next = 0;
  int asked = 0;
  UnregisterMode(505);
  RegisterMode(505, DefineMode<char, TSaveFileRequest*>(
                        [&](char&, TSaveFileRequest* r) {
                          ++asked;
                          const TFileAnswer a = next < answers.size() ? answers[next++] : TFileAnswer{kKeyShiftF10};
                          r->status = a.key == 0 ? 0 : 2;
                          r->key = a.key;
                          if (a.key == 0) {
                            *r->folder = TShortString("/data/");
                            *r->name = TShortString("PLAN");
                            *r->fullName = TShortString("/data/PLAN.TXT");
                          }
                          return kModeLeave;
                        },
                        [](char&, TSaveFileRequest*) { return kModeLeave; }));
  const std::string call =
      "PUSH2 40\nPUSH2 0\nPUSH4 2100\n"  // the folder
      "PUSH2 40\nPUSH2 0\nPUSH4 2400\n"  // the name
      "PUSH2 40\nPUSH2 0\nPUSH4 2100\n"  // the filter
      "PUSH2 40\nPUSH2 0\nPUSH4 2700\n"  // the result
      "PUSH1 0\nCALLA 20";
  Start(Macro(call));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(Stacked<std::uint8_t>(), 0);

  answers = {{0}};
  next = 0;
  Start(Macro(call));
  ASSERT_TRUE(Halted());
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(Stacked<std::uint8_t>(), 1);
  TShortString text;
  VmReadString(kResultAt, 255, text);
  EXPECT_EQ(text.View(), "/data/PLAN.TXT");
  VmReadString(kText2At, 255, text);
  EXPECT_EQ(text.View(), "PLAN");
}

TEST_F(MacroRunModesTest, ModesThatNeedNoAnswerGoBackToTheMacroAtOnce) {
  // View slots outside 1 to 10 are no request at all.
  for (const char* n : {"0", "11"}) {
    SCOPED_TRACE(n);
    Start(Macro(std::string("PUSH2 ") + n + "\nYIELD2029\nPUSH2 5"));
    ASSERT_TRUE(Halted());
    EXPECT_EQ(Stacked<std::int16_t>(), 5);
  }
  // Without a graphics device the key poll answers the break poll and does not wait.
  Sys().graphicsOpen = false;
  testing::FakeBreak poll;
  poll.breaks = {kBreakSkip};
  Start(Macro("PUSH4 2020\nYIELD2009"));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(Var<std::int16_t>(kKeyAt), 1);
}

// A command row runs the program's command as if the user had chosen it; the macro goes on behind
// it when the command leaves. The plane and slab commands read the plane kind the row sets.
TEST_F(MacroRunModesTest, CommandRowsRunTheCommandAndTheMacroGoesOnAfterIt) {
  std::vector<std::int16_t> entered;
  for (std::int16_t mode : {250, 1012}) {
    UnregisterMode(mode);
    RegisterMode(mode, DefineMode<char, void*>(
                           [&entered, mode](char&, void* io) {
                             EXPECT_EQ(io, nullptr);
                             entered.push_back(mode == 250 ? mode
                                                           : ViewState().PlaneKind());
                             return kModeLeave;
                           },
                           [](char&, void*) { return kModeLeave; }));
  }
  Start(Macro("CALLC 13\nPUSH2 7\nCALLC 87\nCALLC 86\nPUSH2 8"));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(entered, (std::vector<std::int16_t>{250, 2, 1}));
  ASSERT_EQ(Depth(), 4);
  EXPECT_EQ(Stacked<std::int16_t>(0), 7);
  EXPECT_EQ(Stacked<std::int16_t>(2), 8);
}

// Row C94 runs the hole editing of polygons and slabs: it asks for the owner, and Shift+F10 leaves
// it for the rest of the macro.
TEST_F(MacroRunModesTest, TheHoleRowAsksForTheOwnerOfTheHoles) {
  RegisterSlabHoleMode();
  Start(Macro("CALLC 94\nPUSH2 9"));
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0, kMacroResumeMode, kSlabHoleMode, 3}));
  const std::vector<std::string> prompts = InputLines();
  ASSERT_FALSE(prompts.empty());
  EXPECT_EQ(prompts.back(), "{5260}");
  Key(kKeyShiftF10);
  Run();
  ASSERT_TRUE(Halted());
  EXPECT_EQ(Stacked<std::int16_t>(), 9);
}

// The point sequence hands the macro's vertex chain and flags to mode 16, or 18 (arcs and the contour
// offered) when the options ask for them, and writes back what the mode left in them.
TEST_F(MacroRunModesTest, APointSequenceWritesBackTheChainAndTheFlags) {
  std::vector<std::int16_t> asked;
  for (std::int16_t mode : {16, 18}) {
    UnregisterMode(mode);
    RegisterMode(mode, DefineMode<char, TPointSequenceRequest*>(
                           [&asked](char&, TPointSequenceRequest* r) {
                             asked.push_back(r->arcs);
                             EXPECT_EQ(*r->restart, 1);
                             *r->closed = 1;
                             *r->firstVertex = TEntityAddress{3, 64};
                             *r->lastVertex = TEntityAddress{4, 96};
                             r->resultKind = kOutlineKeyEnded;
                             r->key = kKeyF1;
                             return kModeLeave;
                           },
                           [](char&, TPointSequenceRequest*) { return kModeLeave; }));
  }
  // prompt address, options, two flags, restart, closed, first, last, key.
  const auto call = [](int options) {
    return "PUSH4 2100\nPUSH2 " + std::to_string(options) +
           "\nPUSH1 1\nPUSH1 0\nPUSH4 2040\nPUSH4 2041\nPUSH4 2044\nPUSH4 2048\nPUSH4 2020\nCALLA 210"
           "\nHALT\n.org 2040\n.byte 1, 0";
  };
  for (int options : {1, 0x12}) {
    SCOPED_TRACE(options);
    Start(".stack 60000\n" + call(options) + "\n.org 2100\n.string \"Body:\", 20\n");
    ASSERT_TRUE(Halted());
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(Stacked<std::int16_t>(), 1);
    EXPECT_EQ(Var<std::uint8_t>(2041), 1);
    EXPECT_EQ(Var<std::int32_t>(2044), VmAddressValue(TEntityAddress{3, 64}));
    EXPECT_EQ(Var<std::int32_t>(2048), VmAddressValue(TEntityAddress{4, 96}));
    EXPECT_EQ(Var<std::int16_t>(kKeyAt), kKeyF1);
  }
  EXPECT_EQ(asked, (std::vector<std::int16_t>{0, 1}));
}

// Table C's row 6 identifies what lies at the last cursor point, then the macro goes on.
TEST_F(MacroRunModesTest, TheIdentifyRowAsksAtTheCursorPoint) {
  TIdentifyRequest seen;
  seen.flag = 9;
  testing::SpyOnElementData(seen);
  Sys().cursorPoint[0] = 12;
  Sys().cursorPoint[1] = 34;
  Start(Macro("CALLC 6\nPUSH2 5"));
  ASSERT_TRUE(Halted());
  EXPECT_EQ(seen.flag, 0);
  EXPECT_EQ(seen.point[0], 12.0f);
  EXPECT_EQ(seen.point[1], 34.0f);
  EXPECT_EQ(Stacked<std::int16_t>(), 5);
}

// The text line asks again after a function key, keeps the edited text on Shift+F10 and writes
// nothing for any other key.
TEST_F(MacroRunModesTest, TheTextLineRepeatsForFunctionKeysAndKeepsTheTextOnShiftF10) {
  std::vector<std::int16_t> keys;
  int asked = 0;
  UnregisterMode(583);
  RegisterMode(583, DefineMode<char, TDirectoryRequest*>(
                        [&](char&, TDirectoryRequest* r) {
                          EXPECT_EQ(r->prompt, 115);
                          r->resultKind = 2;
                          r->endKey = keys.at(static_cast<std::size_t>(asked++));
                          *r->path = TShortString("/new/");
                          return kModeLeave;
                        },
                        [](char&, TDirectoryRequest*) { return kModeLeave; }));
  struct Case {
    std::vector<std::int16_t> keys;
    const char* text;
  } const cases[] = {{{kKeyF1, kKeyShiftF10}, "/new/"}, {{27}, "old"}};
  for (const Case& c : cases) {
    keys = c.keys;
    asked = 0;
    Start(Macro("PUSH2 40\nPUSH2 0\nPUSH4 2100\nCALLB 64"));
    ASSERT_TRUE(Halted());
    EXPECT_EQ(asked, static_cast<int>(c.keys.size()));
    TShortString text;
    VmReadString(kTextAt, 255, text);
    EXPECT_EQ(text.View(), c.text);
  }
}

// Mode 2000 starts the machine at the address its block gives, not where IP stands.
TEST_F(MacroRunModesTest, TheStartModeRunsFromTheGivenAddress) {
  WriteMacro("TEST", ".stack 60000\nPUSH2 1\nHALT\nPUSH2 3\nHALT");
  ASSERT_TRUE(LoadCompiledMacro(macros.Path("TEST.VXX")));
  std::int32_t entry = 12 + 4;  // behind PUSH2 1 and HALT
  Run(kMacroRunFromAddressMode, &entry);
  ASSERT_TRUE(Halted());
  ASSERT_EQ(Depth(), 2);
  EXPECT_EQ(Stacked<std::int16_t>(), 3);
}

TEST_F(MacroRunModesTest, TheDispatcherKnowsOnlyItsOwnModes) {
  TMacroModeDispatcher& table = MacroModeTable();
  for (std::int16_t mode : {2053, 1000, 1999}) {
    SCOPED_TRACE(mode);
    bool unknown = false;
    std::size_t size = 0;
    EXPECT_EQ(table.MacroModeDispatcher(mode, kModeEnter, nullptr, nullptr, unknown, size), kModeStay);
    EXPECT_TRUE(unknown);
  }
  bool unknown = true;
  std::size_t size = 0;
  table.MacroModeDispatcher(2001, kModeSizeQuery, nullptr, nullptr, unknown, size);
  EXPECT_FALSE(unknown);
  EXPECT_GT(size, 0u);
}

TEST_F(MacroRunModesTest, ABadArgumentStopsTheMacroWithoutAsking) {
  // The value variable lies outside the macro's memory: 81, and nothing waits for input.
  Start(Macro("PUSH4 -8\nYIELD2002"));
  EXPECT_EQ(Sys().vm.state, kVmEnded);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace
}  // namespace kv
