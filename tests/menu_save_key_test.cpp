// The menu's save key inside menus of higher folders, which ask their choice by a point: the key
// saves there, the other letters stay the point input's own.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "render/hidden/hidden_line_modes.h"
#include "shell/window/menu_commands.h"

namespace kv {
namespace {

// Saving acts in place, so its key saves in every menu and point input that waits, the menus that
// ask their choice by a point (the hidden-line menu and its options) too; there the other letters
// stay snap keys, and a text input keeps every letter.
TEST(MenuShortcutsInPlace, TheSaveKeySavesWhereverAMenuOrAPointInputWaits) {
  testing::TEngineHarness h;
  RegisterHiddenLineModes();
  struct TTextState {
    TShortString text;
    TStringRequest request;
  };
  constexpr std::int16_t kTextCommand = 500;
  UnregisterMode(kTextCommand);
  RegisterMode(kTextCommand, DefineMode<TTextState, void>(
                                 [](TTextState& s) {
                                   std::int16_t result = 0;
                                   RequestGetString(&s.text, 20, s.request, result);
                                   return result;
                                 },
                                 [](TTextState&) { return kModeLeave; }));
  const auto saves = [] {
    const TMenuShortcut* s = ActiveMenuShortcut('J', kMenuShift);
    return s != nullptr && s->item == "MnuDateiSpeichern";
  };
  const auto otherKeysTyped = [] {
    return ActiveMenuShortcut('R', 0) == nullptr && ActiveMenuShortcut('U', kMenuShift) == nullptr &&
           ActiveMenuShortcut('X', kMenuCtrl) != nullptr;
  };

  h.Run(kHiddenLineMenuMode);
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kHiddenLineMenuMode, 3}));
  EXPECT_FALSE(MenuShortcutsActive());
  EXPECT_TRUE(saves()) << "hidden-line menu";
  EXPECT_TRUE(otherKeysTyped()) << "hidden-line menu";

  h.Key(FunctionKeyCode(18));  // its options
  h.Run();
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kHiddenLineMenuMode, kHiddenLineOptionsMode, 3}));
  EXPECT_TRUE(saves()) << "options menu";
  EXPECT_TRUE(otherKeysTyped()) << "options menu";

  // Text typed onto the drawing keeps its letters.
  h.Gate().SetTypingFlag(true);
  EXPECT_FALSE(saves());
  h.Gate().SetTypingFlag(false);

  h.Keys({FunctionKeyCode(20), FunctionKeyCode(20)});
  h.Run(kTextCommand);
  ASSERT_TRUE(h.Waiting());
  ASSERT_EQ(h.Frames()[1], kTextCommand);
  ASSERT_EQ(h.Frames()[2], 4);  // the string input, waiting in its editor
  EXPECT_FALSE(saves()) << "text input";
  EXPECT_EQ(ActiveMenuShortcut('R', 0), nullptr);
}

}  // namespace
}  // namespace kv
