// The 3D command menu through the engine harness, with recording stand-ins for the modes its keys
// start and for the menus' base input.
#include "engine/commands/menu_3d.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "engine/commands/menu_modes.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"

namespace kv {
namespace {

using testing::TEngineHarness;

// In the order of the menu's keys 1 to 9, 11 to 13, 15 and 19.
constexpr std::int16_t k3DModes[] = {1027, 1028, 1029, 1044, 1045, 1030, 1026, 1031, 1032, 519, 1119, 1024, 1033, 1001};
constexpr int kClearedSwitches[] = {8, 15, 16, 258, 259};

struct TMenu3DFakeInput {
  TInputEvent event;
};

class Menu3D : public ::testing::Test {
 protected:
  Menu3D() {
    RegisterRootMenuModes();
    UnregisterMode(11);
    // Stands in for the input mode that the menu waits on: it asks for one event and hands its key
    // back in the request block. An event that is not a key gives key 0, which matches no menu
    // choice.
    RegisterMode(11, DefineMode<TMenu3DFakeInput, TKeyOrPointRequest>(
                         [](TMenu3DFakeInput& s, TKeyOrPointRequest&) {
                           s.event.wanted = 1;
                           ModeParameterPointer() = &s.event;
                           return kModeReadEvent;
                         },
                         [](TMenu3DFakeInput& s, TKeyOrPointRequest& block) {
                           block.key = s.event.kind == kInputEventKey ? s.event.key : 0;
                           return kModeLeave;
                         }));
    for (std::int16_t mode : k3DModes) {
      UnregisterMode(mode);
      RegisterMode(mode, DefineMode<char, void*>(
                             [this, mode](char&, void*) {
                               reached.push_back(mode);
                               menuFlagInCommand = Menu3DActive();
                               return kModeLeave;
                             },
                             [](char&, void*) { return kModeLeave; }));
    }
  }

  // Declared first, so the engine exists before the constructor's body registers modes in it.
  TEngineHarness h;
  std::vector<std::int16_t> reached;
  bool menuFlagInCommand = false;
};

TEST_F(Menu3D, KeysStartTheirModesAndTheMenuComesBack) {
  struct Case {
    std::int16_t key;
    std::vector<std::int16_t> modes;
  };
  const std::int16_t F1 = kKeyF1, S1 = kKeyShiftF1;
  // Shift+F1 is key 11, so S1 + 4 is key 15 and must reach mode 1033, while S1 + 3 is key 14,
  // which has no command.
  const Case cases[] = {
      {F1, {1027}},          {F1 + 1, {1028}},     {F1 + 2, {1029}},     {F1 + 3, {1044}},     {F1 + 4, {1045}},
      {F1 + 5, {1030}},      {F1 + 6, {1026}},     {F1 + 7, {1031}},     {F1 + 8, {1032}},     {S1, {519}},
      {S1 + 1, {1119}},      {S1 + 2, {1024}},     {S1 + 4, {1033}},     {S1 + 8, {1001}},
      // Keys without a command, and any other key, show the page again.
      {F1 + 9, {}},          {S1 + 3, {}},         {S1 + 5, {}},         {S1 + 6, {}},         {S1 + 7, {}},
      {'x', {}},
  };
  // Set beforehand, so that the zeros read after the start show that the menu cleared them.
  ViewState().SetByte(8, 1);
  ViewState().SetByte(259, 1);
  h.Run(k3DMenuMode);
  EXPECT_TRUE(Menu3DActive());
  for (int at : kClearedSwitches) EXPECT_EQ(ViewState().Byte(at), 0) << at;
  EXPECT_EQ(GetMenuNumber(), -163);
  for (const Case& c : cases) {
    reached.clear();
    h.Key(c.key);
    h.Run();
    EXPECT_EQ(reached, c.modes) << c.key;
    // The same three frames after every key: the menu is still running and waits for input again,
    // whether or not a mode ran in between.
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, k3DMenuMode, 11})) << c.key;
    if (!c.modes.empty()) {
      EXPECT_TRUE(menuFlagInCommand);
    }
  }
  // A point only shows the page again.
  reached.clear();
  h.Point(10, 10);
  h.Run();
  EXPECT_TRUE(reached.empty());
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, k3DMenuMode, 11}));
  // Back leaves the menu.
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  EXPECT_FALSE(Menu3DActive());
}

// View kind 0 has its own prompt and any other kind gets the second one, here tried with 3. The
// shown lines are cleared before each start so that only this pass's prompt is compared, and the
// back key ends the menu before the next pass starts it anew.
TEST_F(Menu3D, PromptFollowsTheViewKind) {
  for (const std::int16_t kind : {std::int16_t{0}, std::int16_t{3}}) {
    ViewState().SetViewKind(kind);
    h.ClearShown();
    h.Run(k3DMenuMode);
    EXPECT_EQ(h.InputLines(), std::vector<std::string>{kind == 0 ? "{5413}" : "{5754}"});
    h.Key(kBackKey);
    h.Run();
  }
}

// Ctrl+C ends the menu without the back key's path through LeaveMenu3D, so the flag depends on the
// last handler given to DefineMode. If the key reached the menu's step as an ordinary one, the
// page would be shown again and the frames would not shrink to the base alone.
TEST_F(Menu3D, CancelClearsTheMenuFlag) {
  h.Run(k3DMenuMode);
  ASSERT_TRUE(Menu3DActive());
  h.Key(3);  // Ctrl+C
  h.Run();
  EXPECT_FALSE(Menu3DActive());
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

}  // namespace
}  // namespace kv
