// The global commands through the engine harness: mode 6 runs on top of the root or of a waiting
// command, and what it changed, showed, requested or put into the key buffer is looked at after.
#include "engine/global_commands.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "engine/key_buffer.h"
#include "engine/keyboard_macros.h"
#include "engine/menu_modes.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::TEngineHarness;

constexpr std::int16_t kShiftF8 = 347;
constexpr std::int16_t kShiftF9 = 348;

// The harness with the real mode 6 and a recording stand-in for each requested command mode.
class GlobalCommands : public ::testing::Test {
 protected:
  GlobalCommands() {
    UnregisterMode(kGlobalCommandMode);
    RegisterGlobalCommandMode();
    for (std::int16_t mode : {538, 555, 1006, 511}) {
      RegisterMode(mode, DefineMode<char, void*>(
                             [this, mode](char&, void*) {
                               reached.push_back(mode);
                               return kModeLeave;
                             },
                             [](char&, void*) { return kModeLeave; }));
    }
  }
  void Global(std::int16_t command) {
    word = command;
    h.Run(kGlobalCommandMode, &word);
  }
  static std::string CurrentLayerName() {
    TLayerRecord layer;
    if (!ReadCurrentLayer(layer)) return {};
    return std::string(layer.name, 2);
  }
  bool RootRead(std::int16_t key) const {
    return std::find(h.RootKeys().begin(), h.RootKeys().end(), key) != h.RootKeys().end();
  }

  TEngineHarness h;
  std::int16_t word = 0;
  std::vector<std::int16_t> reached;
};

TEST_F(GlobalCommands, NextAndPreviousLayerWrapAround) {
  const std::string first = CurrentLayerName();
  Global(9);
  const std::string second = CurrentLayerName();
  EXPECT_NE(second, first);
  Global(9);
  EXPECT_EQ(CurrentLayerName(), first);
  Global(271);
  EXPECT_EQ(CurrentLayerName(), second);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(GlobalCommands, SelectionSetChoice) {
  struct Case {
    std::uint16_t before;
    std::int16_t command;
    std::uint16_t after;
  };
  const Case cases[] = {
      {0x0000, 376, 0x0001},  // set 0 chosen
      {0x0001, 376, 0x0000},  // the chosen set again: no choice
      {0x8001, 379, 0x8008},  // another set: bit 15 kept
      {0x8008, 379, 0x0000},
      {0x0004, 383, 0x0080},
  };
  for (const Case& c : cases) {
    DrawingSettings().SetAutoSelection(c.before);
    Global(c.command);
    EXPECT_EQ(DrawingSettings().AutoSelection(), c.after) << c.before << " " << c.command;
  }
}

TEST_F(GlobalCommands, KeySequencesGoInWholeOnlyFromTheFirstLevel) {
  // Level 0: Shift+F8 reaches the root behind a Ctrl+C.
  Global(541);
  EXPECT_TRUE(RootRead(kShiftF8));
  EXPECT_FALSE(KeyWaiting());

  // Level 1 becomes 2 as the command starts: nothing is built.
  Sys().commandLevel = 1;
  Global(542);
  EXPECT_EQ(Sys().commandLevel, 2);
  EXPECT_FALSE(KeyWaiting());
  ResetCommandLevel();
  EXPECT_EQ(Sys().commandLevel, 0);

  // With 125 keys pending there is room for 2 more: the 6 keys of a sequence stay out, and the
  // pending keys are as they were.
  FlushKeys();
  for (int i = 0; i < 125; ++i) ASSERT_TRUE(PushKey('x'));
  EXPECT_FALSE(PostCommandSequence({kShiftF8}));
  EXPECT_EQ(KeysPending(), 125);
  EXPECT_EQ(TakeKey(), 'x');
  FlushKeys();

  ASSERT_TRUE(PostCommandSequence({kShiftF8, 349}, {318}));
  std::vector<std::int16_t> keys;
  while (KeyWaiting()) keys.push_back(TakeKey());
  EXPECT_EQ(keys, (std::vector<std::int16_t>{183, 200, 3, kShiftF8, 349, 184, 201, 318}));
}

TEST_F(GlobalCommands, ResetKeyAbortsTheWaitingCommand) {
  constexpr std::int16_t kCaller = 105;
  struct TCaller {
    std::int16_t command;
    TInputEvent event;
  };
  RegisterMode(kCaller, DefineMode<TCaller, void*>(
                            [](TCaller& s, void*) {
                              std::int16_t result = 0;
                              RequestGlobalCommand(553, s.command, result);
                              return result;
                            },
                            [](TCaller& s, void*) {
                              std::int16_t result = 0;
                              RequestInputEvent(s.event, 1, result);
                              return result;
                            }));
  h.Run(kCaller);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(GlobalCommands, MacroCommandsReachTheRootMenu) {
  // 580: Shift+F9 after the closing keys, which the root menu's first page runs as the macro command.
  Global(580);
  EXPECT_TRUE(RootRead(kShiftF9));
  // 250 with no name pending still asks for the macro command.
  Global(250);
  EXPECT_EQ(reached, (std::vector<std::int16_t>{538}));
  // A typed name goes onto the name stack, cut to 8 characters.
  ASSERT_TRUE(h.Buffer({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 13}));
  Global(250);
  EXPECT_EQ(PopName().View(), "ABCDEFGH");
}

TEST_F(GlobalCommands, HotkeyCommandsPlayTheirMacro) {
  testing::TTempFolder folder("kv_global_macros");
  folder.Write("KLMAKRA.TXT", "AF7\r\nBF8\r\n");
  SetConfiguredPath(kMacroPathSlot, folder.Dir());
  const auto before = Hooks().messageText;
  Hooks().messageText = [before](int n) { return n == kMacroFileMessage ? std::string("KLMAKRA.TXT") : before(n); };
  Global(1065);
  EXPECT_TRUE(RootRead(321));
  EXPECT_FALSE(RootRead(322));
  // Inside a global command started at level 1 no macro runs.
  Sys().commandLevel = 1;
  Global(1066);
  EXPECT_FALSE(RootRead(322));
  Hooks().messageText = before;
}

TEST_F(GlobalCommands, SaveAppendsItsJournalRecordOnlyWhenTheSaveStarted) {
  Global(578);
  EXPECT_EQ(h.files.calls, (std::vector<std::string>{"new drawing 0", "start save", "journal S"}));
  h.files.calls.clear();
  h.files.startSaveCode = 5;
  Global(578);
  EXPECT_EQ(h.files.calls, (std::vector<std::string>{"new drawing 0", "start save", "save error NOVY.VX6 5"}));
  h.files.calls.clear();
  h.files.readOnly = true;
  Global(578);
  EXPECT_TRUE(h.files.calls.empty());
  EXPECT_EQ(h.BoxTexts().size(), 1u);
}

TEST_F(GlobalCommands, IntegrityCheckOfASoundDrawing) {
  Global(10);
  const auto texts = h.InfoTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "{6443}{6432}");
}

TEST_F(GlobalCommands, StepsRequestTheirModes) {
  Global(2);    // step 19: mode 1006
  Global(535);  // step 10: mode 555
  Global(31);   // step 35: the extents to mode 511
  EXPECT_EQ(reached, (std::vector<std::int16_t>{1006, 555, 511}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(GlobalCommands, TracedOnTheKeyChannel) {
  std::vector<std::string> lines;
  (void)IsTraceChannelOn(kTraceKeyEvents);  // the channels are read once, before the switch
  Hooks().trace = [&lines](std::string_view line) { lines.emplace_back(line); };
  SetTraceChannel(kTraceKeyEvents, true);
  Global(286);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("GlobalEscape"), std::string::npos);
  EXPECT_NE(lines.back().find("286"), std::string::npos);
}

}  // namespace
}  // namespace kv
