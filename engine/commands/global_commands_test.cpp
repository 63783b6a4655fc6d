// The global commands through the engine harness: mode 6 runs on top of the root or of a waiting
// command, and what it changed, showed, requested or put into the key buffer is looked at after.
#include "engine/commands/global_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/testing/fake_ports.h"
#include "engine/input/key_buffer.h"
#include "engine/input/keyboard_macros.h"
#include "engine/commands/line_drawing.h"
#include "engine/commands/menu_3d.h"
#include "engine/commands/menu_modes.h"
#include "engine/prompts/point_input.h"
#include "engine/feedback/rubber_band.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/fake_ports.h"
#include "engine/testing/global_command_fakes.h"
#include "engine/commands/toggle_commands.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::TEngineHarness;

// The root menu's key that commands 541 and 545 are seen to send. The code has to match what the
// root reads, since RootRead compares plain numbers.
constexpr std::int16_t kShiftF8 = 347;
constexpr std::int16_t kShiftF9 = 348;
// One unit is 0.79375 mm, so a metre is about 1259.84 units. A typed "2" is therefore expected as
// about 2519.7 units, and most length checks divide by this to compare in metres.
constexpr double kMetre = 1000 / 0.79375;  // drawing units

// The harness (whose mode 6 is the real one) with a recording stand-in for each requested command
// mode.
class GlobalCommands : public ::testing::Test {
 protected:
  GlobalCommands() {
    DrawingSettings().SetLengthUnitSystem(3);  // lengths are typed in metres
    for (std::int16_t mode : {538, 555, 1006, 511}) {
      UnregisterMode(mode);  // a real one may be registered
      RegisterMode(mode, DefineMode<char, void*>(
                             [this, mode](char&, void*) {
                               reached.push_back(mode);
                               return kModeLeave;
                             },
                             [](char&, void*) { return kModeLeave; }));
    }
  }
  // The harness gets the address of the member `word`, not of the argument. Some commands (7 and
  // 516, for example) are still waiting when Run returns and go on in a later h.Run(), so the
  // parameter has to outlive this call.
  void Global(std::int16_t command) {
    word = command;
    h.Run(kGlobalCommandMode, &word);
  }
  // Exactly two characters are taken, whatever they hold, so this is for telling layers apart
  // rather than for display. It is empty when there is no current layer to read.
  static std::string CurrentLayerName() {
    TLayerRecord layer;
    if (!ReadCurrentLayer(layer)) return {};
    return std::string(layer.name, 2);
  }
  // Looks at the keys the root has already taken, not at those still in the buffer; KeyWaiting()
  // tells about the latter.
  bool RootRead(std::int16_t key) const {
    return std::find(h.RootKeys().begin(), h.RootKeys().end(), key) != h.RootKeys().end();
  }

  // A fresh copy on each call, so a test calls it again after a command, and changes to the copy
  // stay out of the drawing. EXPECT is used because ASSERT cannot stand in a function that returns
  // a value.
  static TLayerRecord CurrentLayer() {
    TLayerRecord layer;
    EXPECT_TRUE(ReadCurrentLayer(layer));
    return layer;
  }
  // Reads, edits and writes back the whole record, so the fields that `edit` leaves alone keep
  // their values. A failed ASSERT leaves only this helper; the calling test goes on.
  static void EditCurrentLayer(const std::function<void(TLayerRecord&)>& edit) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadCurrentLayer(layer));
    edit(layer);
    ASSERT_TRUE(WriteLayer(layer));
  }
  // Messages show here as their number in braces, "{140}" for message 140. An empty result means
  // nothing was shown since the last ClearShown(), so a test that expects "" has to clear first.
  std::string LastInfo() const {
    const auto texts = h.InfoTexts();
    return texts.empty() ? std::string() : texts.back();
  }
  // True when the command's mode and whatever it called have left the stack, with nothing left
  // waiting above the root.
  bool OnlyRoot() const { return h.Frames() == std::vector<std::int16_t>{0}; }

  TEngineHarness h;
  testing::FakeGlobalView view;
  testing::FakeGlobalShell shell;
  testing::FakeLayerStatus layerStatus;
  testing::FakeLayerShell layerShell;
  testing::FakeCatalogue catalogue;
  std::int16_t word = 0;
  std::vector<std::int16_t> reached;
};

// Two steps forward come back to the first layer, so the cycle here has two layers. The step back
// from the first then has to land on the second, which is the wrap in the other direction.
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

// Command 376 + n stands for bit n of the word: 379 gives bit 3 (0x0008) and 383 gives bit 7
// (0x0080). Choosing another set replaces the bit and keeps bit 15, while choosing the same set
// again clears the whole word, bit 15 included: 0x8008 becomes 0.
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
  // The level stays at 2 after the command has ended. Without the reset the sequences posted below
  // would be refused for the level and not for the lack of room.
  ResetCommandLevel();
  EXPECT_EQ(Sys().commandLevel, 0);

  // With 125 keys pending there is room for 2 more: the 6 keys of a sequence stay out, and the
  // pending keys are as they were.
  FlushKeys();
  for (int i = 0; i < 125; ++i) ASSERT_TRUE(PushKey('x'));
  EXPECT_FALSE(PostCommandSequence({kShiftF8}));
  EXPECT_EQ(KeysPending(), 125);
  // A sequence goes in at the front, so an 'x' here shows that not even its first key, 183, was
  // left behind.
  EXPECT_EQ(TakeKey(), 'x');
  FlushKeys();

  // The `after` key 318 comes behind 201, so it is read with the messages on again, while 347 and
  // 349 are read with them off.
  ASSERT_TRUE(PostCommandSequence({kShiftF8, 349}, {318}));
  std::vector<std::int16_t> keys;
  while (KeyWaiting()) keys.push_back(TakeKey());
  EXPECT_EQ(keys, (std::vector<std::int16_t>{183, 200, 3, kShiftF8, 349, 184, 201, 318}));
}

// The caller asks for command 553 when it starts and for an input event when it is resumed. Had
// 553 come back normally, the caller would now be waiting for that event above the root; a stack
// of just the root shows that it was thrown away.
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
  // The list covers both commands so far. Command 580 added nothing to it, because it only sends
  // the key and the harness's root does not act on it; the one entry comes from 250.
  EXPECT_EQ(reached, (std::vector<std::int16_t>{538}));
  // A typed name goes onto the name stack, cut to 8 characters.
  ASSERT_TRUE(h.Buffer({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 13}));
  Global(250);
  // Nine letters are typed and 13 ends the entry, so the ninth, 'I', is the one that is dropped.
  EXPECT_EQ(PopName().View(), "ABCDEFGH");
}

// Command 1065 is hotkey 65, the letter 'A', and 1066 is 'B'. Each line of the file is a hotkey
// letter followed by its keys, so 'A' sends F7 (321) and 'B' sends F8 (322).
TEST_F(GlobalCommands, HotkeyCommandsPlayTheirMacro) {
  testing::TTempFolder folder("kv_global_macros");
  folder.Write("KLMAKRA.TXT", "AF7\r\nBF8\r\n");
  SetConfiguredPath(kMacroPathSlot, folder.Dir());
  const auto before = Hooks().messageText;
  // The macro file's name comes from a message text, so the hook answers that one number and
  // passes the others to the previous hook. That hook is put back at the end of the test.
  Hooks().messageText = [before](int n) { return n == kMacroFileMessage ? std::string("KLMAKRA.TXT") : before(n); };
  Global(1065);
  EXPECT_TRUE(RootRead(321));
  // Only the line of the hotkey asked for is played, not the rest of the file.
  EXPECT_FALSE(RootRead(322));
  // Inside a global command started at level 1 no macro runs.
  Sys().commandLevel = 1;
  Global(1066);
  EXPECT_FALSE(RootRead(322));
  Hooks().messageText = before;
}

// Three outcomes of command 578: a started save is followed by its journal record, a failed start
// by the error with the file name and code, and a read-only file by one box and no file call at
// all. In the last run the failing code 5 is still set but plays no part, so the read-only check
// comes before the save is tried.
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
  // Two messages joined in one information text, not two texts one after the other.
  EXPECT_EQ(texts.back(), "{6443}{6432}");
}

TEST_F(GlobalCommands, StepsRequestTheirModes) {
  Global(2);    // step 19: mode 1006
  Global(535);  // step 10: mode 555
  Global(31);   // step 35: the extents to mode 511
  EXPECT_EQ(reached, (std::vector<std::int16_t>{1006, 555, 511}));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// A command whose whole work is calling a mode names it beforehand, and running it calls just that
// mode; a command doing something else names none.
TEST_F(GlobalCommands, CommandsNameTheModeTheyLeadTo) {
  for (std::int16_t mode : {1103, 401, 598, 592, 1091, 591, 512, 515, 569, 425, 561, 1001, 107, 526, 535, 510, 3003,
                            603}) {
    UnregisterMode(mode);
    RegisterMode(mode, DefineMode<char, void*>(
                           [this, mode](char&, void*) {
                             reached.push_back(mode);
                             return kModeLeave;
                           },
                           [](char&, void*) { return kModeLeave; }));
  }
  const std::int16_t leading[] = {2,   5,   14,  24,  127,  257, 270,  530,  532,  535,  566,
                                  572, 573, 577, 581, 6052, 9002, 9003, 9004, 9005, 8001, 8133, 8999};
  for (std::int16_t command : leading) {
    reached.clear();
    Global(command);
    const std::int16_t mode = GlobalCommandMode(command);
    EXPECT_NE(mode, 0) << command;
    // Comparing with a list of one entry checks both that the named mode was called and that it
    // was called once, with no other recorded mode beside it.
    EXPECT_EQ(reached, std::vector<std::int16_t>{mode}) << command;
  }
  EXPECT_EQ(GlobalCommandMode(2), 1006);
  EXPECT_EQ(GlobalCommandMode(6052), 1006);
  EXPECT_EQ(GlobalCommandMode(8005), 3003);
  EXPECT_EQ(GlobalCommandMode(8133), 603);  // a dropped drawing's reference insertion
  // 8000 clears the viewer's value, 31 works out the extents first, 552 depends on the 3D menu.
  for (std::int16_t command : {8000, 31, 9, 552, 384, 1001}) EXPECT_EQ(GlobalCommandMode(command), 0) << command;
}

TEST_F(GlobalCommands, TracedOnTheKeyChannel) {
  std::vector<std::string> lines;
  (void)IsTraceChannelOn(kTraceKeyEvents);  // the channels are read once, before the switch
  Hooks().trace = [&lines](std::string_view line) { lines.emplace_back(line); };
  SetTraceChannel(kTraceKeyEvents, true);
  Global(286);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("GlobalEscape"), std::string::npos);
  // The trace line has to carry the command's number as well as the name, so that a trace tells
  // which command ran.
  EXPECT_NE(lines.back().find("286"), std::string::npos);
}

// Command 523 works on two bytes: with the first clear it changes nothing and shows 565. With the
// first set it flips the second, so {1,0} becomes {1,1} with 566 and {1,1} becomes {1,0} with 567.
TEST_F(GlobalCommands, SwitchesAndWordsKeptForTheRun) {
  using V = TGlobalCommandValues;
  struct Case {
    const char* name;
    std::int16_t command;
    std::function<void(V&)> before;
    std::function<bool(const V&)> after;
    const char* info;  // "" when nothing is shown
  };
  const auto none = [](V&) {};
  const Case cases[] = {
      {"176", 176, none, [](const V& v) { return v.word1082 == 1; }, "{1082}"},
      {"177", 177, [](V& v) { v.word1082 = 3; }, [](const V& v) { return v.word1082 == 0; }, "{1083}"},
      {"178", 178, none, [](const V& v) { return v.word1082 == 2; }, "{1084}"},
      {"202", 202, none, [](const V& v) { return v.word1082 == 3; }, "{1580}"},
      {"523 neither", 523, none, [](const V& v) { return !v.byte565[0] && !v.byte565[1]; }, "{565}"},
      {"523 second on", 523, [](V& v) { v.byte565[0] = 1; },
       [](const V& v) { return v.byte565[0] && v.byte565[1]; }, "{566}"},
      {"523 second off", 523, [](V& v) { v.byte565[0] = v.byte565[1] = 1; },
       [](const V& v) { return v.byte565[0] && !v.byte565[1]; }, "{567}"},
      {"525", 525, [](V& v) { v.switch525 = true; }, [](const V& v) { return !v.switch525; }, ""},
      {"18 without the list", 18, none, [](const V& v) { return !v.redrawSwitch1053; }, ""},
  };
  for (const Case& c : cases) {
    // The values live outside the fixture and outlast a command, so each row starts again from the
    // defaults. Otherwise the 3 left by command 202, for one, would carry over into the next rows.
    GlobalCommandValues() = V{};
    c.before(GlobalCommandValues());
    h.ClearShown();
    Global(c.command);
    EXPECT_TRUE(c.after(GlobalCommandValues())) << c.name;
    EXPECT_EQ(LastInfo(), c.info) << c.name;
    EXPECT_TRUE(OnlyRoot()) << c.name;
  }
  // 18 flips its switch only while the display list is on.
  Sys().displayListMode = 2;
  Global(18);
  // The last row of the table left the switch off, so true here is the work of this one command.
  EXPECT_TRUE(GlobalCommandValues().redrawSwitch1053);
  EXPECT_EQ(LastInfo(), "{1053}");
}

// Both 338 and 402 step forward. Outside 3D input the kinds run from 0 to 3, so 3 wraps to 0; in
// 3D input they run from 0 to 5, so 3 goes on to 4 and only 5 wraps.
TEST_F(GlobalCommands, NextRelativeInputKindCountsSixIn3DInput) {
  const struct {
    bool in3D;
    std::int16_t before;
    std::int16_t command;
    std::int16_t after;
  } cases[] = {{false, 0, 338, 1}, {false, 3, 402, 0}, {true, 3, 338, 4}, {true, 5, 402, 0}};
  for (const auto& c : cases) {
    SetPointInput3D(c.in3D);
    PointInputPreferences().relativeKind = c.before;
    Global(c.command);
    EXPECT_EQ(PointInputPreferences().relativeKind, c.after) << c.in3D << " " << c.before;
  }
  SetPointInput3D(false);
}

TEST_F(GlobalCommands, LayerSwitchAndGridPasses) {
  Global(531);
  EXPECT_TRUE(CurrentLayer().snapgrid);
  EXPECT_EQ(LastInfo(), "{140}");
  Global(531);
  EXPECT_FALSE(CurrentLayer().snapgrid);
  EXPECT_EQ(LastInfo(), "{141}");

  // On: the grid is drawn once the switch is on; off: it is taken away while it still shows.
  Global(569);
  Global(570);
  EXPECT_TRUE(CurrentLayer().showdivsOn);
  EXPECT_TRUE(CurrentLayer().shw1divsOn);
  Global(570);
  EXPECT_FALSE(CurrentLayer().shw1divsOn);
  // The calls come from 569, from 570 switching on and from 570 switching off, in that order. The
  // first number is 1 to draw and 0 to take away; the second tells the grid of 569 (0) from that
  // of 570 (1). The removal still reports "on" because it runs before the layer's switch is
  // cleared.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"grid 1 0 on", "grid 1 1 on", "grid 0 1 on"}));
}

// The sign of a typed length is dropped, so "-0.0001" is stored as 0.0001 m, about 0.13 units.
// When either length is that small the snap is switched off, though both spacings are still
// stored.
TEST_F(GlobalCommands, LayerSnapSpacingAskedInTwoLengths) {
  const struct {
    const char* x;
    const char* y;
    bool snapKept;
  } cases[] = {{"2", "3", true}, {"2", "0.0001", false}, {"-0.0001", "3", false}};
  for (const auto& c : cases) {
    // Switched on again for each row, because a row with a tiny spacing leaves it off and the next
    // would start from there.
    EditCurrentLayer([](TLayerRecord& layer) { layer.snapgrid = true; });
    // Both answers are queued before the command starts, so its two prompts are served in one run.
    h.Text(c.x);
    h.Text(c.y);
    Global(519);
    const TLayerRecord layer = CurrentLayer();
    EXPECT_NEAR(layer.snapdivs.x, std::fabs(std::atof(c.x)) * kMetre, 1e-2) << c.x;
    EXPECT_NEAR(layer.snapdivs.y, std::fabs(std::atof(c.y)) * kMetre, 1e-2) << c.y;
    EXPECT_EQ(layer.snapgrid, c.snapKept) << c.x << " " << c.y;
    EXPECT_TRUE(OnlyRoot());
  }
  EXPECT_FALSE(layerStatus.calls.empty());
}

// Command 529 stores the typed length without its sign, -2 as 2, while 203 keeps it, -1.5 as -1.5.
// The value is read through a function so that it is fetched after the command has run.
TEST_F(GlobalCommands, LengthsOfTheStyleAndTheSettings) {
  const struct {
    std::int16_t command;
    const char* typed;
    std::function<float()> value;
    double metres;
  } cases[] = {
      {529, "-2", [] { return CurrentEntityStyle().factor; }, 2},  // absolute
      {538, "0.5", [] { return CurrentEntityStyle().ovrshut; }, 0.5},
      {203, "-1.5", [] { return GlobalCommandValues().length867; }, -1.5},
  };
  for (const auto& c : cases) {
    h.Text(c.typed);
    Global(c.command);
    EXPECT_NEAR(c.value() / kMetre, c.metres, 1e-5) << c.command;
    EXPECT_TRUE(OnlyRoot()) << c.command;
  }
}

// Only the first length is queued, so the run stops at the second prompt and the state in between
// can be looked at. The display flag is off there, and the shell is asked for the coordinates only
// once the second length has been taken.
TEST_F(GlobalCommands, TwoLengthsWithTheCoordinateDisplayOffBetween) {
  h.Text("1");
  Global(516);
  EXPECT_NEAR(GlobalCommandValues().length154 / kMetre, 1, 1e-5);
  EXPECT_FALSE(GlobalCommandValues().coordinateDisplay);
  EXPECT_TRUE(layerShell.calls.empty());
  h.Text("2");
  // Run without arguments goes on with the waiting command instead of starting a new one.
  h.Run();
  EXPECT_NEAR(GlobalCommandValues().length155 / kMetre, 2, 1e-5);
  EXPECT_TRUE(GlobalCommandValues().coordinateDisplay);
  EXPECT_EQ(layerShell.calls, (std::vector<std::string>{"coordinates"}));
  EXPECT_TRUE(OnlyRoot());
}

// The double-line settings and the all-layers switch are the drawing's: the line drawing, the
// curves, the walls and partial erase read what these commands leave.
TEST_F(GlobalCommands, DoubleLineSettingsAndTheAllLayersSwitch) {
  using S = TDrawingSettings;
  struct Case {
    const char* name;
    std::int16_t command;
    std::function<void(S&)> before;
    std::function<bool(const S&)> after;
    const char* info;  // "" when nothing is shown
  };
  const auto none = [](S&) {};
  // Commands 524 and 536 share the one wall join setting. Each sets its own value over the
  // other's, so 524 turns caps into joins and 536 turns joins into caps; given again, it goes back
  // to none. The two can therefore not be on together.
  const Case cases[] = {
      {"185 on", 185, none, [](const S& s) { return s.DoubleLineMode() == 1; }, ""},
      {"186 off", 186, [](S& s) { s.SetDoubleLineMode(1); }, [](const S& s) { return s.DoubleLineMode() == 0; }, ""},
      {"187 centred", 187, none, [](const S& s) { return s.DoubleLineCentred(); }, ""},
      {"188 by a point", 188, [](S& s) { s.SetDoubleLineCentred(true); },
       [](const S& s) { return !s.DoubleLineCentred(); }, ""},
      {"524 joins", 524, [](S& s) { s.SetWallJoinMode2D(kJoinCap); },
       [](const S& s) { return s.WallJoinMode2D() == kJoinToLines; }, "{943}"},
      {"524 again", 524, [](S& s) { s.SetWallJoinMode2D(kJoinToLines); },
       [](const S& s) { return s.WallJoinMode2D() == kJoinNone; }, "{944}"},
      {"536 caps", 536, [](S& s) { s.SetWallJoinMode2D(kJoinToLines); },
       [](const S& s) { return s.WallJoinMode2D() == kJoinCap; }, "{951}"},
      {"536 again", 536, [](S& s) { s.SetWallJoinMode2D(kJoinCap); },
       [](const S& s) { return s.WallJoinMode2D() == kJoinNone; }, "{950}"},
      {"528 off", 528, [](S& s) { s.SetDoubleLineMode(1); },
       [](const S& s) { return s.DoubleLineMode() == 0 && s.DoubleLineSpacing() == 128; }, "{152}"},
      {"571 on", 571, none, [](const S& s) { return s.CommandsOnAllLayers(); }, "{542}"},
      {"571 off", 571, [](S& s) { s.SetCommandsOnAllLayers(true); },
       [](const S& s) { return !s.CommandsOnAllLayers(); }, "{543}"},
  };
  for (const Case& c : cases) {
    S& settings = DrawingSettings();
    settings.SetDoubleLineMode(0);
    // In the row "528 off" this same 128 has to come out again: switching double lines off asks
    // for no width and leaves the stored one alone.
    settings.SetDoubleLineSpacing(128);
    settings.SetDoubleLineCentred(false);
    settings.SetWallJoinMode2D(kJoinNone);
    settings.SetCommandsOnAllLayers(false);
    c.before(settings);
    h.ClearShown();
    Global(c.command);
    EXPECT_TRUE(c.after(settings)) << c.name;
    EXPECT_EQ(LastInfo(), c.info) << c.name;
    EXPECT_TRUE(OnlyRoot()) << c.name;
  }
}

// Command 528 flips the mode, so it has to start with double lines off to ask for the width. The
// typed 3 is stored as about 3779.5 units, and the tool window is told of the new state once.
TEST_F(GlobalCommands, DoubleLinesOnAskTheirWidthAndTheToolWindowShowsThem) {
  h.Text("3");
  Global(528);
  EXPECT_EQ(DrawingSettings().DoubleLineMode(), 1);
  EXPECT_NEAR(DrawingSettings().DoubleLineSpacing() / kMetre, 3, 1e-5);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"tool menu 34 1 on"}));
  EXPECT_TRUE(OnlyRoot());
}

TEST_F(GlobalCommands, NewViewCentre) {
  // Key 375 asks again, another key runs nested, the back key leaves; a point is the new centre.
  h.Key(375);
  h.Key(kKeyF1 + 4);
  h.Point(40, 30);
  // The keys and the point are queued beforehand, so this one run works through the keys and ends
  // at the point, which alone moves the view.
  Global(375);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"home 40 30"}));
  EXPECT_EQ(h.GlobalCommands(), (std::vector<std::int16_t>{375, kKeyF1 + 4}));
  EXPECT_TRUE(OnlyRoot());
  view.calls.clear();
  h.Key(kBackKey);
  Global(375);
  EXPECT_TRUE(view.calls.empty());
  EXPECT_TRUE(OnlyRoot());
}

// The reference point starts at (10, 10) and the point is (13, 14). F3 drops the first coordinate,
// giving (10, 14). F4 after it would leave neither, so the first comes back and the second goes,
// giving (13, 10). With a fixed right angle "along" means along that direction: the offset (3, 4)
// keeps only its 4, giving (10, 14).
TEST_F(GlobalCommands, ReferencePointOptions) {
  constexpr float kRightAngle = std::numbers::pi_v<float> / 2;
  const struct {
    const char* name;
    std::vector<std::int16_t> keys;
    float fixedAngle;  // NaN: no fixed angle
    bool locked;
    float x, y;
  } cases[] = {
      {"both: the point itself", {}, NAN, false, 13, 14},
      {"only across", {kKeyF1 + 2}, NAN, false, 10, 14},
      {"never neither: only along", {kKeyF1 + 2, kKeyF1 + 3}, NAN, false, 13, 10},
      {"along a fixed angle", {kKeyF1 + 2, kKeyF1 + 3}, kRightAngle, false, 10, 14},
      {"locked", {}, NAN, true, 10, 10},
  };
  for (const auto& c : cases) {
    // NaN in the table stands for no fixed angle. It is turned into a cleared switch and a zero
    // angle, so it never reaches the system record.
    Sys().fixedOrtho = std::isnan(c.fixedAngle) ? 0 : 1;
    Sys().fixedOrthoAngle = std::isnan(c.fixedAngle) ? 0 : c.fixedAngle;
    GlobalCommandValues().referenceLocked = c.locked;
    Sys().referencePoint[0] = Sys().referencePoint[1] = 10;
    for (std::int16_t k : c.keys) h.Key(k);
    h.Point(13, 14);
    Global(534);
    EXPECT_NEAR(Sys().referencePoint[0], c.x, 1e-4) << c.name;
    EXPECT_NEAR(Sys().referencePoint[1], c.y, 1e-4) << c.name;
    EXPECT_TRUE(OnlyRoot()) << c.name;
  }
  Sys().fixedOrtho = 0;
}

// Command 7 takes over the echo kind, the base point and the line switch while it asks, and has to
// give all three back whichever way it ends. Each row leaves by a different way; only F3 also ends
// the fixed angle.
TEST_F(GlobalCommands, ConstructionPointBorrowsTheRubberBand) {
  struct Case {
    const char* name;
    bool point;          // a point ends it, else the key
    std::int16_t key;
    bool fixedAfter;
  };
  const Case cases[] = {
      {"point", true, 0, true},
      {"F3 drops the fixed angle", false, kKeyF1 + 2, false},
      {"back key", false, kBackKey, true},
  };
  for (const Case& c : cases) {
    TSystemVariables& sys = Sys();
    const float reference[3] = {5, 6, 0}, base[3] = {1, 2, 0};
    std::copy(reference, reference + 3, sys.referencePoint);
    std::copy(base, base + 3, sys.basePoint);
    sys.echoKind = 0;
    sys.lineFromBase = 0;
    sys.fixedOrtho = 1;
    sys.fixedOrthoAngle = 0.5f;
    // Nothing is queued yet, so the command stops at its prompt and the borrowed values can be
    // checked before it is answered.
    Global(7);
    // While it asks, the band runs from the reference point.
    EXPECT_EQ(sys.echoKind, kEchoDirection) << c.name;
    EXPECT_EQ(sys.basePoint[0], 5) << c.name;
    EXPECT_EQ(sys.lineFromBase, 1) << c.name;
    if (c.point) {
      h.Point(20, 8);
    } else {
      h.Key(c.key);
    }
    h.Run();
    EXPECT_TRUE(OnlyRoot()) << c.name;
    EXPECT_EQ(sys.echoKind, 0) << c.name;
    EXPECT_EQ(sys.lineFromBase, 0) << c.name;
    EXPECT_EQ(sys.basePoint[0], 1) << c.name;
    // The point (20, 8) is not taken over as the reference point, which keeps its 6.
    EXPECT_EQ(sys.referencePoint[1], 6) << c.name;
    EXPECT_EQ(sys.fixedOrtho != 0, c.fixedAfter) << c.name;
    if (c.key == kBackKey) {
      EXPECT_FLOAT_EQ(sys.fixedOrthoAngle, 0.5f);
    }
  }
  Sys().fixedOrtho = 0;
}

// The rows build on one another: the switch is not reset between them. The first turns it on, the
// next two are refused with 2177 and leave it on, the fourth turns it off, and the last is refused
// and leaves it off. Both bytes have to be 1 for the command to flip it.
TEST_F(GlobalCommands, GroupedDoubleLinesOnlyBetweenChainsAndUnlocked) {
  const struct {
    std::uint8_t idle;
    std::uint8_t lock;
    bool after;
    const char* info;
  } cases[] = {{1, 1, true, "{2171}"}, {0, 1, true, "{2177}"}, {1, 0, true, "{2177}"}, {1, 1, false, "{2170}"},
               {1, 0, false, "{2177}"}};
  for (const auto& c : cases) {
    LineChainIdle() = c.idle;
    SetBuildingModeSwitchable(c.lock);
    Global(6051);
    EXPECT_EQ(GroupedDoubleLines(), c.after) << int(c.idle) << " lock " << int(c.lock);
    EXPECT_EQ(LastInfo(), c.info);
    EXPECT_TRUE(OnlyRoot());
  }
  LineChainIdle() = 1;
  SetBuildingModeSwitchable(1);
}

TEST_F(GlobalCommands, ComponentLinkSwitchShowsTheComponent) {
  Global(6053);
  EXPECT_TRUE(GlobalCommandValues().viewSwitch2215);
  EXPECT_EQ(LastInfo(), "{2215}");
  // Besides the message, switching on asks the catalogue once to show the component.
  EXPECT_EQ(catalogue.calls, (std::vector<std::string>{"component info"}));
  EXPECT_TRUE(OnlyRoot());
}

TEST_F(GlobalCommands, InTheThreeDMenu) {
  SetMenu3DActive(true);
  Global(545);  // the 3D menu is left first
  EXPECT_TRUE(RootRead(kShiftF8));
  EXPECT_TRUE(RootRead(kKeyF1));
  Global(552);
  // Only 552 called a recorded mode. Command 545 worked through the key sequence alone, and 552
  // leads to 1006 here because the 3D menu is on, which is why GlobalCommandMode gives 0 for it.
  EXPECT_EQ(reached, (std::vector<std::int16_t>{1006}));
  Global(21);  // named view 3: the drawing has none
  EXPECT_EQ(h.engine.calls.back(), "info 5023");
  SetMenu3DActive(false);
}

// The fake view reports that the pan would leave the display list. With the question off command
// 209 pans at once; with it on the command shows 1636 and stays on the stack waiting for the
// answer, and no pan has been made yet.
TEST_F(GlobalCommands, PanAsksFirstOnlyWithTheListQuestionOn) {
  Sys().displayListMode = 2;
  view.leavesList = true;
  Global(209);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"pan 331"}));
  DrawingSettings().SetZoomAskLeavingList(true);
  view.calls.clear();
  Global(209);
  EXPECT_TRUE(view.calls.empty());
  EXPECT_NE(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(LastInfo(), "{1636}");
}

TEST_F(GlobalCommands, ElementDataGetsTheCursorPointInItsOwnBlock) {
  TIdentifyRequest seen;
  // A start value that differs from the expected 0, so the check below shows that the command
  // filled in the word itself.
  seen.word = -1;
  testing::SpyOnElementData(seen);
  Sys().cursorPoint[0] = 3;
  Sys().cursorPoint[1] = 4;
  Sys().cursorPoint[2] = 5;
  Global(579);
  EXPECT_EQ(seen.word, 0);
  EXPECT_EQ(seen.flag, 0);
  EXPECT_EQ(seen.point[0], 3);
  EXPECT_EQ(seen.point[2], 5);
}

TEST_F(GlobalCommands, PreviousViewGoesToTheDisplay) {
  Global(514);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"previous"}));
}

TEST_F(GlobalCommands, MacroCommandThroughTheRealRootMenu) {
  // Here the real root menu takes the place of the harness's, so the key sequence of command 580
  // is acted on and not merely recorded.
  UnregisterMode(0);
  RegisterRootMenuModes();
  UnregisterMode(538);
  std::int16_t macroRuns = 0;
  RegisterMode(538, DefineMode<char, void*>(
                        [&macroRuns](char&, void*) {
                          ++macroRuns;
                          return kModeLeave;
                        },
                        [](char&, void*) { return kModeLeave; }));
  // A fresh root menu, whose menu base input waits for a key.
  const bool waiting = h.Waiting();
  ModeParameterPointer() = nullptr;
  StartRootMode();
  if (waiting) h.Key(' ');
  h.Run();
  h.Key(580);
  h.Run();
  EXPECT_EQ(macroRuns, 1);
  // The sequence switches the messages off with 200 and on with 201. A zero here shows that the
  // root went on reading after the macro command had left and reached the closing keys.
  EXPECT_EQ(Sys().messagesOff, 0);
}

}  // namespace
}  // namespace kv
