// The root menu through the engine harness: the real mode 0 on its two pages, with recording
// stand-ins for the commands it starts, for the menus' base input and for the two questions.
#include "engine/commands/root_menu.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/testing/fake_ports.h"
#include "engine/input/event_layer.h"
#include "engine/commands/line_drawing.h"
#include "engine/commands/menu_modes.h"
#include "engine/core/mode_engine.h"
#include "engine/ports/root_menu.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {

using testing::TEngineHarness;

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }         // F1..F10
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }  // Shift+F1..Shift+F10

constexpr std::int16_t kCommandModes[] = {500, 501, 516, 518, 563, 517, 566, 565, 540, 562, 1119, 561, 390,
                                          1110, 539, 360, 250, 510, 1063, 538, 535, 536, 519, 400, 351, 560,
                                          200, 300, 550, 100, 507, 549, 515, 330, 568, 512};

class RootProjectProperties final : public testing::TPortFake<TProjectPropertiesPort> {
 public:
  void ShowProjectProperties() override { ++shown; }
  int shown = 0;
};

class RootPlotterSetup final : public testing::TPortFake<TPlotterSetupPort> {
 public:
  bool PlotterConfigured() override { return configured; }
  bool configured = true;
};

// The state of the stand-ins that read one key.
struct TRootFakeInput {
  TInputEvent event;
};

class RootMenu : public ::testing::Test {
 protected:
  RootMenu() {
    for (std::int16_t mode : {kRootMode, std::int16_t{11}, std::int16_t{530}, std::int16_t{531}}) UnregisterMode(mode);
    RegisterRootMenuModes();
    // The base input: a key ends it with that key, a point with none.
    RegisterMode(11, DefineMode<TRootFakeInput, TKeyOrPointRequest>(
                         [this](TRootFakeInput& s, TKeyOrPointRequest& block) {
                           promptByMessage.push_back(block.promptByMessage);
                           return Wait(s);
                         },
                         [](TRootFakeInput& s, TKeyOrPointRequest& block) {
                           block.key = s.event.kind == kInputEventKey ? s.event.key : 0;
                           return kModeLeave;
                         }));
    // The questions: "A" yes, "N" no, anything else cancel (531) or no (530).
    const auto answer = [](std::int16_t key) {
      return key == 'A' ? kAnswerYes : key == 'N' ? kAnswerNo : kAnswerCancel;
    };
    RegisterQuestion<TYesNoRequest>(530, [answer](TYesNoRequest& block, std::int16_t key) {
      block.answer = answer(key) == kAnswerYes ? 1 : 0;
    });
    RegisterQuestion<TYesNoCancelRequest>(
        531, [answer](TYesNoCancelRequest& block, std::int16_t key) { block.answer = answer(key); });
    for (std::int16_t mode : kCommandModes) {
      UnregisterMode(mode);
      RegisterMode(mode, DefineMode<char, void*>(
                             [this, mode](char&, void* io) {
                               reached.push_back(mode);
                               chainIdleInCommand = LineChainIdle();
                               if (mode == 1119 && io != nullptr) identify = *static_cast<TIdentifyRequest*>(io);
                               return kModeLeave;
                             },
                             [](char&, void*) { return kModeLeave; }));
    }
    RestartRoot();
  }

  // A fresh root menu on page 1. A mode still waiting has its read answered first, by a key that
  // goes nowhere.
  void RestartRoot() {
    const bool waiting = h.Waiting();
    ModeParameterPointer() = nullptr;
    StartRootMode();
    if (waiting) h.Key(' ');
    h.Run();
  }

  // A question that notes it was asked, reads a key and answers by it.
  template <class Block, class Answer>
  void RegisterQuestion(std::int16_t mode, Answer answer) {
    RegisterMode(mode, DefineMode<TRootFakeInput, Block>(
                           [this, mode](TRootFakeInput& s, Block&) {
                             reached.push_back(mode);
                             return Wait(s);
                           },
                           [answer](TRootFakeInput& s, Block& block) {
                             answer(block, s.event.key);
                             return kModeLeave;
                           }));
  }

  static std::int16_t Wait(TRootFakeInput& s) {
    s.event.wanted = 1;
    ModeParameterPointer() = &s.event;
    return kModeReadEvent;
  }

  // The keys, then the engine runs until it waits again (or ends).
  void Press(std::initializer_list<std::int16_t> keys) {
    h.Keys(keys);
    h.Run();
  }
  static int Page() {
    const std::int16_t menu = GetMenuNumber();
    return menu == kRootPage1Menu ? 1 : menu == kRootPage2Menu ? 2 : 0;
  }
  static std::string Label(int key) { return std::string(GetKey(key)->label.View()); }
  bool EngineEnded() const { return !h.Waiting(); }

  TEngineHarness h;
  RootProjectProperties properties;
  RootPlotterSetup plotter;
  std::vector<std::int16_t> reached;
  std::vector<std::uint8_t> promptByMessage;
  TIdentifyRequest identify;
  std::uint8_t chainIdleInCommand = 1;
};

TEST_F(RootMenu, EveryKeyOfBothPagesReachesItsMode) {
  struct Case {
    int page;
    std::int16_t key;
    std::int16_t mode;
  };
  const Case cases[] = {
      {1, F(1), 500},       {1, F(2), 501},       {1, F(3), 516},      {1, F(4), 518},       {1, F(5), 563},
      {1, F(6), 517},       {1, F(7), 566},       {1, F(8), 565},      {1, F(9), 540},       {1, F(10), 562},
      {1, ShiftF(1), 1119}, {1, ShiftF(2), 561},  {1, ShiftF(3), 390}, {1, ShiftF(4), 539},  {1, ShiftF(5), 360},
      {1, ShiftF(6), 250},  {1, ShiftF(7), 510},  {1, ShiftF(8), 1063}, {1, ShiftF(9), 538},
      {2, F(1), 535},       {2, F(2), 536},       {2, F(3), 519},      {2, F(4), 400},       {2, F(5), 351},
      {2, F(6), 560},       {2, F(7), 200},       {2, F(8), 300},      {2, F(9), 550},       {2, F(10), 100},
      {2, ShiftF(1), 507},  {2, ShiftF(2), 549},  {2, ShiftF(3), 515}, {2, ShiftF(5), 330},  {2, ShiftF(6), 568},
      {2, ShiftF(8), 512},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Page(), 1);
    if (c.page == 2) Press({ShiftF(10)});
    ASSERT_EQ(Page(), c.page) << c.key;
    // The key says beforehand where it leads.
    const int key = FunctionKeyIndex(c.key);
    EXPECT_EQ(GetKey(key)->mode, c.mode) << c.page << " " << key;
    EXPECT_EQ(RootMenuKeyMode(GetMenuNumber(), key, false), c.mode) << c.page << " " << key;
    reached.clear();
    Sys().messagesOff = 1;
    Press({c.key});
    EXPECT_EQ(reached, std::vector<std::int16_t>{c.mode}) << c.page << " " << c.key;
    EXPECT_EQ(Sys().messagesOff, 0) << c.key;
    // Back on the page the command was chosen on, waiting in the base input.
    EXPECT_EQ(Page(), c.page) << c.key;
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11})) << c.key;
    if (c.page == 2) Press({ShiftF(10)});
  }
  // The element data is asked for the last cursor point, which is given.
  EXPECT_EQ(identify.flag, 0);
  // Every page waits with the prompts by message.
  for (std::uint8_t byMessage : promptByMessage) EXPECT_EQ(byMessage, 1);
}

TEST_F(RootMenu, PagesKeepTheirPlaceForKeysWithoutCommand) {
  EXPECT_EQ(Label(13), "{3281}  ");  // the 2D walls, without the grouped double lines
  // Keys that lead to no mode say so: the other page, the properties, the end.
  EXPECT_EQ(GetKey(20)->mode, 0);
  for (int key : {17, 19, 20}) EXPECT_EQ(RootMenuKeyMode(kRootPage2Menu, key, false), 0) << key;
  EXPECT_EQ(RootMenuKeyMode(kRootPage2Menu + 1, 1, false), 0) << "no page";
  Press({'x', 338});
  EXPECT_EQ(Page(), 1);
  Press({ShiftF(10), ShiftF(4), 'x'});
  EXPECT_EQ(Page(), 2);
  EXPECT_EQ(GetKey(14)->set, false);
  EXPECT_TRUE(reached.empty());
  // Project properties are shown in place, and the page comes back.
  Press({ShiftF(7)});
  EXPECT_EQ(properties.shown, 1);
  EXPECT_EQ(Page(), 2);
  Press({ShiftF(10)});
  EXPECT_EQ(Page(), 1);
}

// Page 1's Shift+F3 is the architecture menu while double lines form groups, else the 2D walls; the
// line chain counts as busy while either runs.
TEST_F(RootMenu, WallsKeyFollowsTheGroupedSwitch) {
  struct Case {
    bool grouped;
    const char* label;
    std::int16_t mode;
  };
  for (const Case& c : {Case{true, "{6275}  ", 1110}, Case{false, "{3281}  ", 390}}) {
    SetGroupedDoubleLines(c.grouped);
    Press({ShiftF(10), ShiftF(10)});  // the page shown afresh
    EXPECT_EQ(Label(13), c.label);
    EXPECT_EQ(GetKey(13)->mode, c.mode);
    EXPECT_EQ(RootMenuKeyMode(kRootPage1Menu, 13, c.grouped), c.mode);
    reached.clear();
    Press({ShiftF(3)});
    EXPECT_EQ(reached, std::vector<std::int16_t>{c.mode});
    EXPECT_EQ(chainIdleInCommand, 0);
    EXPECT_EQ(LineChainIdle(), 1);
    EXPECT_EQ(Page(), 1);
  }
}

TEST_F(RootMenu, PlottingNeedsAConfiguredPlotter) {
  plotter.configured = false;
  h.ClearShown();
  Press({ShiftF(10), ShiftF(5)});
  EXPECT_TRUE(reached.empty());
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{2060}"});
  EXPECT_EQ(Page(), 2);
}

// The end command's answers: what the engine did with the drawing, and where the menu is.
TEST_F(RootMenu, EndCommandAnswers) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> answers;
    bool alarm;
    int saveCode;
    std::vector<std::string> files;
    bool ended;
    std::vector<std::int16_t> questions;
  };
  const Case cases[] = {
      {"back", {'N'}, false, 0, {}, false, {531}},
      {"save", {'A'}, false, 0, {"saved before load", "save on close", "new drawing 0", "journal S", "close"}, true, {531}},
      {"discard", {'C', 'A'}, false, 0, {"close"}, true, {531, 530}},
      {"discard declined", {'C', 'N'}, false, 0, {}, false, {531, 530}},
      {"alarm yes", {'A', 'A'}, true, 0, {"saved before load", "save on close", "new drawing 0", "journal S", "close"}, true, {531, 530}},
      {"alarm no", {'A', 'N'}, true, 0, {"saved before load"}, false, {531, 530}},
      {"discard, alarm yes", {'C', 'A', 'A'}, true, 0, {"close"}, true, {531, 530, 530}},
      {"save fails", {'A'}, false, 5, {"saved before load", "save on close", "new drawing 0", "save error NOVY.VX6 5"}, false, {531}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartRoot();
    h.files.calls.clear();
    h.files.saveCode = c.saveCode;
    SetTimerAlarm(c.alarm);
    reached.clear();
    h.ClearShown();
    Press({ShiftF(10), ShiftF(9)});
    for (std::int16_t answer : c.answers) Press({answer});
    EXPECT_EQ(h.files.calls, c.files);
    EXPECT_EQ(reached, c.questions);
    EXPECT_EQ(EngineEnded(), c.ended);
    if (c.alarm) {
      EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{625}"});
    }
    if (!c.ended && c.saveCode == 0) {
      EXPECT_EQ(Page(), 2);  // declined: the page it came from
    }
    if (c.saveCode != 0) {
      EXPECT_EQ(Page(), 1);  // a fresh root menu
    }
    ModeEngine().drawingOpen = true;
  }
}

TEST_F(RootMenu, FixedRootEndsWithoutQuestion) {
  ModeEngine().fixedRoot = true;
  Press({ShiftF(10), ShiftF(9)});
  EXPECT_TRUE(reached.empty());
  EXPECT_EQ(ModeEngine().quitKind, kQuitWithoutSaving);
  EXPECT_TRUE(EngineEnded());
  EXPECT_TRUE(h.files.calls.empty());
  ModeEngine().fixedRoot = false;
}

// The automation client hears of the quit only once it is final.
TEST_F(RootMenu, AutomationHearsOfTheQuitOnlyWhenItIsFinal) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> answers;
    bool alarm;
    int saveCode;
    bool clients;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"saved", {'A'}, false, 0, true, {"drawing saved and closed NOVY.VX6", "quit"}},
      {"discarded", {'C', 'A'}, false, 0, true, {"drawing closed NOVY.VX6", "quit"}},
      {"no clients", {'A'}, false, 0, false, {}},
      {"declined", {'N'}, false, 0, true, {}},
      {"alarm declined", {'A', 'N'}, true, 0, true, {}},
      {"save failed", {'A'}, false, 5, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartRoot();
    testing::FakeAutomation automation;
    automation.clients = c.clients;
    h.files.saveCode = c.saveCode;
    SetTimerAlarm(c.alarm);
    Press({ShiftF(10), ShiftF(9)});
    for (std::int16_t answer : c.answers) Press({answer});
    // The engine sends them once it has made the quit final, and only then.
    EXPECT_EQ(automation.events, c.events);
    EXPECT_FALSE(RootQuitPending());
    ModeEngine().drawingOpen = true;
  }
}

}  // namespace
}  // namespace kv
