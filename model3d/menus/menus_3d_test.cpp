// The 3D command menu (1063), its surface and slab sub-menus (1066, 1067) and the 3D shapes menu
// (1008) through the engine harness, with recording stand-ins for every command they start and for
// the menus' key-or-point input.
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "engine/commands/menu_3d.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "model3d/menus/command_numbers.h"
#include "model3d/menus/menu_modes.h"
#include "shell/startup/engine_startup.h"

namespace kv {
namespace {
namespace menus_3d_test {

using testing::TEngineHarness;

// Key codes are built from a key number: the ten plain keys are 1 to 10 and the shifted ones
// follow.
constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// Shifted key n is number 10 + n, so S(4) is key 14 and S(10) is key 20, the numbers that Label
// and ModeOfMenuKeys take.
constexpr std::int16_t S(int n) { return FunctionKeyCode(10 + n); }
// The stack while the 3D command menu waits: the root, the menu, and the key-or-point input (11)
// on top.
const std::vector<std::int16_t> kOnMenu = {0, kCommandMenu3DMode, 11};

// Every mode the menus start.
constexpr std::int16_t kCalled[] = {1027, 1028, 1029, 1044, 1045, 1030, 1026, 1031, 1032, 519,  1119, 1024,
                                    1033, 1001, 1068, 1097, 1075, 1038, 1035, 1009, 1014, 1013, 1016, 1017,
                                    1036, 1019, 1021, 1020, 1041, 1022, 1072, 1064, 1012, 1011, 1010, 1015,
                                    1023, 1052, 3014};
// The stand-in that waits for one event before it leaves.
constexpr std::int16_t kWaitingCommand = 1027;

// The event is kept in the mode's state because its address is handed to the engine in the start
// step and read in the resume step, after the start step has returned.
struct TFakeInput {
  TInputEvent event;
};
struct TFakeCommand {
  TInputEvent event;
};

class Menus3D : public ::testing::Test {
 protected:
  Menus3D() {
    // The key-or-point input hands back the key read, 0 for a point.
    UnregisterMode(11);
    // Two steps: the start step asks for an event and waits, the resume step turns what came into
    // the request's key.
    RegisterMode(11, DefineMode<TFakeInput, TKeyOrPointRequest>(
                         [](TFakeInput& s, TKeyOrPointRequest&) {
                           s.event.wanted = 1;
                           ModeParameterPointer() = &s.event;
                           return kModeReadEvent;
                         },
                         [](TFakeInput& s, TKeyOrPointRequest& block) {
                           block.key = s.event.kind == kInputEventKey ? s.event.key : 0;
                           return kModeLeave;
                         }));
    for (std::int16_t mode : kCalled) {
      UnregisterMode(mode);
      RegisterMode(mode, DefineMode<TFakeCommand, void>(
                             [this, mode](TFakeCommand& s) -> std::int16_t {
                               // Noted on start, before any waiting, so 1027 is listed as soon as
                               // its key is pressed.
                               reached.push_back(mode);
                               // Leaving at once lets a single Press cover both the command and
                               // the menu's return. Only 1027 stays on the stack, for the tests
                               // that need a command still running.
                               if (mode != kWaitingCommand) return kModeLeave;
                               ModeParameterPointer() = &s.event;
                               return kModeReadEvent;
                             },
                             [](TFakeCommand&) { return kModeLeave; }));
    }
    // 1066 and 1067 are not in kCalled, so the sub-menus registered here are the real ones; a test
    // that only wants to see them reached replaces them itself.
    Register3DMenuModes();
    // The starting point the tests count on: with all three at 0, S(4) starts 1097 and S(6) starts
    // 1075, while F(10) and S(7) start nothing.
    Sys().shadingState = 0;
    Sys().element3DOutputState = 0;
    EngineStartState().d3Test = 0;
  }

  // The key, then the engine until it waits; the modes the key started.
  std::vector<std::int16_t> Press(std::int16_t key) {
    // Emptied first, so the returned list holds only what this key started, not what came before.
    reached.clear();
    h.Key(key);
    h.Run();
    return reached;
  }
  // Reads a label as plain text: an unset key gives an empty string, otherwise trailing blanks are
  // cut. With a label of blanks only, npos + 1 wraps to 0 and the result is empty as well.
  static std::string Label(int key) {
    const TBtnState* k = GetKey(key);
    if (!k->set) return "";
    std::string text(k->label.View());
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  TEngineHarness h;
  std::vector<std::int16_t> reached;
};

// The main page's keys that start a command, the shapes page's keys, the keys that keep a page.
TEST_F(Menus3D, EveryKeyReachesItsModeAndTheMenuComesBackOnItsPage) {
  // Mode 0 marks keys the page must ignore, among them a plain letter and the two keys that only
  // the test switch brings to life.
  const struct {
    std::int16_t key;
    std::int16_t mode;  // 0: none, the page stays
  } mainPage[] = {
      {F(2), 1028}, {F(3), 1029}, {F(4), 1044}, {F(5), 1045}, {F(6), 1030}, {F(7), 1026}, {F(8), 1031},
      {F(9), 1032}, {S(1), 519},  {S(2), 1119}, {S(3), 1024}, {S(4), 1097}, {S(5), 1033}, {S(6), 1075},
      {S(9), 1001}, {F(10), 0},   {S(7), 0},    {'x', 0},
  };
  // S(10) is left out because it turns the page; it is pressed by itself before and after this
  // table.
  const struct {
    std::int16_t key;
    std::int16_t mode;
  } shapesPage[] = {
      {F(1), 1009}, {F(2), 1066}, {F(3), 1014}, {F(4), 1067}, {F(6), 1013}, {F(7), 1016}, {F(8), 1017},
      {F(9), 1036}, {F(10), 1019}, {S(1), 1021}, {S(2), 1020}, {S(4), 1041}, {S(5), 1022}, {S(6), 1072},
      {S(7), 1064}, {S(9), 1001}, {F(5), 0},     {S(3), 0},    {S(8), 0},
  };
  for (std::int16_t mode : {std::int16_t{1066}, std::int16_t{1067}}) {
    UnregisterMode(mode);
    RegisterMode(mode, DefineMode<char, void>([this, mode](char&) { return reached.push_back(mode), kModeLeave; },
                                              [](char&) { return kModeLeave; }));
  }
  h.Run(kCommandMenu3DMode);
  // The menu number tells the pages apart: -163 is the main page, -33 the shapes page. The frames
  // are the same on both, so they alone would not show which page came back.
  EXPECT_EQ(GetMenuNumber(), -163);
  for (const auto& c : mainPage) {
    EXPECT_EQ(Press(c.key), c.mode ? std::vector<std::int16_t>{c.mode} : std::vector<std::int16_t>{}) << c.key;
    EXPECT_EQ(h.Frames(), kOnMenu) << c.key;
    EXPECT_EQ(GetMenuNumber(), -163) << c.key;
  }
  // S(10) turns the page inside the same mode, so no command is reached and only the menu number
  // changes.
  EXPECT_TRUE(Press(S(10)).empty());
  EXPECT_EQ(GetMenuNumber(), -33);
  for (const auto& c : shapesPage) {
    EXPECT_EQ(Press(c.key), c.mode ? std::vector<std::int16_t>{c.mode} : std::vector<std::int16_t>{}) << c.key;
    EXPECT_EQ(h.Frames(), kOnMenu) << c.key;
    EXPECT_EQ(GetMenuNumber(), -33) << c.key;
  }
  // A point does not go through Press, so the list is emptied by hand.
  reached.clear();
  h.Point(10, 10);
  h.Run();
  EXPECT_TRUE(reached.empty());
  EXPECT_EQ(GetMenuNumber(), -33) << "a point keeps the page";
  EXPECT_TRUE(Press(S(10)).empty());
  EXPECT_EQ(GetMenuNumber(), -163);
  // 1027 is the command that waits, so after this key it is still running above the menu.
  EXPECT_EQ(Press(F(1)), std::vector<std::int16_t>{1027});
  // The letter ends the waiting command instead of reaching the menu, which then shows its main
  // page again.
  EXPECT_EQ(Press('x'), std::vector<std::int16_t>{}) << "the waiting command took it";
  EXPECT_EQ(GetMenuNumber(), -163);
  // S(8) leaves the menu from the main page, so only the root frame remains.
  EXPECT_TRUE(Press(S(8)).empty());
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(Menus3D, PromptsFollowTheViewKind) {
  // Each pass shows the main page and then the shapes page, so the expected lines are the two
  // prompts in that order, one pair for kind 0 and another for kind 3.
  for (const std::int16_t kind : {std::int16_t{0}, std::int16_t{3}}) {
    ViewState().SetViewKind(kind);
    h.ClearShown();
    h.Run(kCommandMenu3DMode);
    Press(S(10));
    EXPECT_EQ(h.InputLines(), (kind == 0 ? std::vector<std::string>{"{5413}", "{5435}"}
                                         : std::vector<std::string>{"{5754}", "{5755}"}));
    // Back to the main page first, because S(8) does nothing on the shapes page and the menu would
    // stay open into the next pass.
    Press(S(10));
    Press(S(8));
  }
}

// The four keys of the main page that the test switch and the output devices decide.
TEST_F(Menus3D, TestSwitchAndOutputStatesDecideFourKeys) {
  // With the test switch off, a refused key shows a message chosen by the state: element state 1
  // makes S(4) answer 5804, shaded state 1 makes S(6) answer 5830. With the switch on, S(6) starts
  // 1038 even when both states are 1, and S(4) does nothing and says nothing.
  const struct {
    std::uint8_t test;
    std::int16_t elementState, shadedState;
    std::int16_t key;
    std::int16_t mode;     // 0: the page stays
    std::int16_t message;  // shown on the info line, 0 none
  } cases[] = {
      {0, 0, 0, F(10), 0, 0},     {0, 0, 0, S(7), 0, 0},      {0, 0, 0, S(4), 1097, 0},
      {0, 1, 0, S(4), 0, 5804},   {0, 2, 0, S(4), 0, 5805},   {0, 4, 0, S(4), 0, 5807},
      {0, 7, 0, S(4), 0, 5808},   {0, 0, 0, S(6), 1075, 0},   {0, 0, 1, S(6), 0, 5830},
      {0, 0, 3, S(6), 0, 5832},   {0, 0, 4, S(6), 0, 5833},   {0, 0, 9, S(6), 0, 5834},
      {1, 0, 0, F(10), 1068, 0},  {1, 0, 0, S(7), 1035, 0},   {1, 0, 0, S(6), 1038, 0},
      {1, 0, 0, S(4), 0, 0},      {1, 1, 1, S(6), 1038, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "test " << int(c.test) << " states " << c.elementState << "/"
                                      << c.shadedState << " key " << c.key);
    EngineStartState().d3Test = c.test;
    Sys().element3DOutputState = c.elementState;
    Sys().shadingState = c.shadedState;
    // Started anew for each row, after the states are set; S(8) at the end of the pass takes the
    // menu down again.
    h.Run(kCommandMenu3DMode);
    // Drops what the menu showed on starting, so the info texts checked below come from the key
    // alone.
    h.ClearShown();
    EXPECT_EQ(Press(c.key), c.mode ? std::vector<std::int16_t>{c.mode} : std::vector<std::int16_t>{});
    EXPECT_EQ(h.InfoTexts(), c.message ? std::vector<std::string>{"{" + std::to_string(c.message) + "}"}
                                       : std::vector<std::string>{});
    EXPECT_EQ(h.Frames(), kOnMenu);
    Press(S(8));
  }
  // The labels: the output keys only where they may do something, the test keys only with the switch.
  const struct {
    // A label can be there although the key is refused: element state 2 keeps {4636} on S(4), yet
    // pressing it only gives message 5805. State 1 removes the label.
    std::uint8_t test;
    std::int16_t elementState, shadedState;
    std::string f10, s4, s6, s7;
  } labels[] = {
      {0, 0, 0, "", "{4636}", "{4616}", ""},
      {0, 1, 1, "", "", "", ""},
      {0, 2, 3, "", "{4636}", "{4616}", ""},
      {1, 1, 1, "{3863}", "", "{4466}", "{4390}"},
  };
  for (const auto& l : labels) {
    EngineStartState().d3Test = l.test;
    Sys().element3DOutputState = l.elementState;
    Sys().shadingState = l.shadedState;
    h.Run(kCommandMenu3DMode);
    // Keys 18 and 20, S(8) and S(10), are expected with the same labels in each row, since neither
    // the switch nor the states affect them.
    EXPECT_EQ((std::vector<std::string>{Label(10), Label(14), Label(16), Label(17), Label(18), Label(20)}),
              (std::vector<std::string>{l.f10, l.s4, l.s6, l.s7, "{3500}", "{4361}"}))
        << int(l.test) << " " << l.elementState << "/" << l.shadedState;
    Press(S(8));
  }
}

TEST_F(Menus3D, TheMenuFlagIsOnWhileTheMenuIsAndAnAbortClearsIt) {
  // These five bytes are set so that the check after the start can show that the menu clears them.
  for (int at : {8, 15, 16, 258, 259}) ViewState().SetByte(at, 1);
  // Byte 17 is the control: it lies next to a cleared byte and must keep its 1.
  ViewState().SetByte(17, 1);
  h.Run(kCommandMenu3DMode);
  EXPECT_TRUE(Menu3DActive());
  for (int at : {8, 15, 16, 258, 259}) EXPECT_EQ(ViewState().Byte(at), 0) << at;
  EXPECT_EQ(ViewState().Byte(17), 1);
  Press(S(8));
  EXPECT_FALSE(Menu3DActive());

  // Ctrl+C out of a command started from either page.
  for (const std::vector<std::int16_t>& keys : {std::vector<std::int16_t>{F(1)}, std::vector<std::int16_t>{S(10)}}) {
    // The first key list starts 1027, which waits by itself. The second only turns to the shapes
    // page, so a waiting command has to be arranged there.
    h.Run(kCommandMenu3DMode);
    for (std::int16_t key : keys) Press(key);
    if (keys.back() == S(10)) {
      UnregisterMode(1009);
      RegisterMode(1009, DefineMode<TFakeCommand, void>(
                             [](TFakeCommand& s) {
                               ModeParameterPointer() = &s.event;
                               return kModeReadEvent;
                             },
                             [](TFakeCommand&) { return kModeLeave; }));
      Press(F(1));
    }
    // The root, the menu and the command waiting above it.
    ASSERT_EQ(h.Frames().size(), 3U);
    // The flag stays on while a command runs above the menu; it goes off only when the menu itself
    // is left or unwound.
    EXPECT_TRUE(Menu3DActive());
    Press(3);  // Ctrl+C
    EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
    EXPECT_FALSE(Menu3DActive());
  }
  // So the global commands feed the root menu's keys again, not the 3D menu's (Shift+F8 first).
  static std::int16_t namedViews = 551;
  // Keys already queued are not of interest; the loop below looks only at those added from this
  // index on.
  const std::size_t before = h.RootKeys().size();
  h.Command(6, &namedViews);
  h.Run();
  std::vector<std::int16_t> fed;
  for (std::size_t i = before; i < h.RootKeys().size(); ++i)
    if (IsFunctionKey(h.RootKeys()[i])) fed.push_back(h.RootKeys()[i]);
  // The order matters: the back key has to come before the key that is fed to the root menu.
  EXPECT_EQ(fed, (std::vector<std::int16_t>{kBackKey, F(3)}));
}

// A command not built yet answers as an unknown mode: the engine reports it and goes back to the
// root, and the menu it unwinds leaves the 3D-menu flag clear.
TEST_F(Menus3D, ACommandNotThereIsReportedAndTheMenuIsLeft) {
  ASSERT_TRUE(UnregisterMode(1009));
  h.Run(kCommandMenu3DMode);
  Press(S(10));
  // Cleared after the page turn, so the info texts come only from the failed start.
  h.ClearShown();
  Press(F(1));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  const std::vector<std::string> info = h.InfoTexts();
  // The loop below would pass on an empty list, so this makes sure something was reported.
  ASSERT_FALSE(info.empty());
  // The message is followed by the number of the unknown mode.
  for (const std::string& text : info) EXPECT_EQ(text, "{1366}1009");
  EXPECT_FALSE(Menu3DActive());
}

// The sub-menus set the plane kind for the plane commands and keep it; their keys.
TEST_F(Menus3D, SubMenusSetThePlaneKindAndStartTheirCommands) {
  // The last two keys, F(7) and S(1), belong to neither menu. F(8) is where the menus differ: it
  // starts 3014 from the surface menu and nothing from the slab menu.
  const std::vector<std::int16_t> keys = {F(1), F(2), F(3), F(4), F(5), F(6), F(8), S(9), F(7), S(1)};
  const struct {
    std::int16_t mode;
    std::int16_t kind;
    int menuNumber;
    std::vector<std::int16_t> modes;  // by the keys above; 0 none
  } menus[] = {
      {kSurfaceMenuMode, 1, -40, {1012, 1011, 1010, 1015, 1023, 1052, 3014, 1001, 0, 0}},
      {kSlabMenuMode, 2, -99, {1012, 1011, 1010, 1015, 1023, 1052, 0, 1001, 0, 0}},
  };
  for (const auto& m : menus) {
    SCOPED_TRACE(m.mode);
    // Starts from the other kind, so the check below proves that the menu set it: for the surface
    // menu a 2 has to become 1.
    ViewState().SetPlaneKind(m.kind == 1 ? 2 : 1);
    h.ClearShown();
    h.Run(m.mode);
    EXPECT_EQ(ViewState().PlaneKind(), m.kind);
    EXPECT_EQ(GetMenuNumber(), m.menuNumber);
    const std::vector<std::string> prompts = h.InputLines();
    EXPECT_NE(std::find(prompts.begin(), prompts.end(), m.mode == kSurfaceMenuMode ? "{5586}" : "{5593}"),
              prompts.end());
    EXPECT_EQ(Label(8), m.mode == kSurfaceMenuMode ? "{6678}" : "");
    // Taken from the run as the reference: after every key and after a point the stack must be
    // this one again.
    const std::vector<std::int16_t> waiting = h.Frames();
    ASSERT_EQ(waiting.size(), 3U);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(Press(keys[i]), m.modes[i] ? std::vector<std::int16_t>{m.modes[i]} : std::vector<std::int16_t>{})
          << keys[i];
      EXPECT_EQ(h.Frames(), waiting) << keys[i];
    }
    reached.clear();
    h.Point(20, 20);
    h.Run();
    EXPECT_TRUE(reached.empty());
    EXPECT_EQ(h.Frames(), waiting);
    // The sub-menu was started straight from the root, so leaving it leads there and not to a
    // shapes page.
    Press(S(10));
    EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
    EXPECT_EQ(ViewState().PlaneKind(), m.kind) << "kept after leaving";
  }
}

// The keys are those of the shapes page, but here S(10) leaves the menu, as there is no main page
// to turn to.
TEST_F(Menus3D, ShapesMenuStartsItsCommandsUntilLeft) {
  h.Run(kShapes3DMenuMode);
  EXPECT_EQ(GetMenuNumber(), -33);
  EXPECT_EQ(Label(20), "{3480}");
  const std::vector<std::int16_t> waiting = {0, kShapes3DMenuMode, 11};
  EXPECT_EQ(h.Frames(), waiting);
  const struct {
    std::int16_t key;
    std::int16_t mode;
  } cases[] = {
      {F(1), 1009}, {F(2), 1066}, {F(3), 1014}, {F(4), 1067}, {F(6), 1013}, {F(7), 1016}, {F(8), 1017},
      {F(9), 1036}, {F(10), 1019}, {S(1), 1021}, {S(2), 1020}, {S(4), 1041}, {S(5), 1022}, {S(6), 1072},
      {S(7), 1064}, {S(9), 1001}, {F(5), 0},     {S(3), 0},    {S(8), 0},
  };
  // Replaced for the same reason as on the shapes page: the real sub-menus would wait for a key of
  // their own.
  for (std::int16_t mode : {std::int16_t{1066}, std::int16_t{1067}}) {
    UnregisterMode(mode);
    RegisterMode(mode, DefineMode<char, void>([this, mode](char&) { return reached.push_back(mode), kModeLeave; },
                                              [](char&) { return kModeLeave; }));
  }
  for (const auto& c : cases) {
    // Emptied before each key, so the single prompt expected below is the one from the menu being
    // shown again. Keys without a command bring it too, because each step ends by showing the
    // menu.
    h.ClearShown();
    EXPECT_EQ(Press(c.key), c.mode ? std::vector<std::int16_t>{c.mode} : std::vector<std::int16_t>{}) << c.key;
    EXPECT_EQ(h.Frames(), waiting) << c.key;
    EXPECT_EQ(h.InputLines(), std::vector<std::string>{"{5435}"}) << "shown again";
  }
  reached.clear();
  h.Point(5, 5);
  h.Run();
  EXPECT_TRUE(reached.empty());
  EXPECT_EQ(h.Frames(), waiting);
  Press(S(10));
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST(Model3DCommandNumbers, EachSetterStoresItsNumber) {
  // Written out by hand instead of built from the setter list, so a wrong or moved entry in that
  // list is noticed.
  const std::vector<std::int16_t> expected = {1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1036,
                                              1019, 1020, 1021, 1022, 1041, 1023, 1064, 1072, 1066, 1067};
  std::vector<std::int16_t> stored;
  for (const TPlainSetter& s : Model3DCommandSetters()) {
    std::int16_t result = 0;
    s.set(result);
    EXPECT_EQ(result, s.mode) << s.name;
    // The name comes from the function's own spelling, so this catches a row whose function name
    // and number differ.
    EXPECT_EQ(s.name, "SetNextMode" + std::to_string(s.mode));
    stored.push_back(result);
  }
  EXPECT_EQ(stored, expected);
  // None of them is one of the engine's own setters.
  std::set<std::int16_t> engine;
  // The two sets must not overlap, or one number would be given out by two setters.
  for (const TPlainSetter& s : PlainSetters()) engine.insert(s.mode);
  for (std::int16_t mode : expected) EXPECT_EQ(engine.count(mode), 0U) << mode;
}

// Where the menus' keys lead without running them, as the main window asks.
TEST_F(Menus3D, KeySequencesLeadThroughTheMenus) {
  // In {20, 4, 8}, 20 turns to the shapes page, 4 leads to the slab menu, and 8 has no row there,
  // so the answer stays 1067. In {20, 5, 1} the unused 5 is passed over and 1 gives 1009. In {18,
  // 1} key 18 leaves the menu, so the 1 no longer leads to 1027.
  const struct {
    std::vector<int> keys;
    std::int16_t mode;
  } cases[] = {
      {{}, 1063},         {{20}, 1063},        {{20, 4}, 1067},     {{20, 2, 8}, 3014},  {{20, 4, 8}, 1067},
      {{20, 4, 4}, 1015}, {{20, 3}, 1014},     {{20, 20, 7}, 1026}, {{1}, 1027},         {{18, 1}, 1063},
      {{20, 5, 1}, 1009}, {{12}, 1119},        {{14}, 1097},        {{10}, 1063},
  };
  for (const auto& c : cases) EXPECT_EQ(ModeOfMenuKeys(kCommandMenu3DMode, c.keys), c.mode) << c.keys.size();
  // The walk respects the output state as a key press does: 14 gave 1097 above and now stays on
  // the menu.
  Sys().element3DOutputState = 1;
  EXPECT_EQ(ModeOfMenuKeys(kCommandMenu3DMode, std::vector<int>{14}), 1063);
  EXPECT_EQ(ModeOfMenuKeys(kShapes3DMenuMode, std::vector<int>{4, 1}), 1012);
  // After the leaving key the answer stays 1008, although 1 alone would lead to 1009.
  EXPECT_EQ(ModeOfMenuKeys(kShapes3DMenuMode, std::vector<int>{20, 1}), 1008);
}

}  // namespace menus_3d_test
}  // namespace
}  // namespace kv
