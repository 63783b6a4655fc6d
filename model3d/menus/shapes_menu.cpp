// Mode 1008: the 3D shapes as a menu of their own, left with Shift+F10.
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "model3d/menus/menu_modes.h"

namespace kv {
namespace {
namespace shapes_menu {

// The state: the menu shown, left, or the menu key of the command chosen plus kChosen.
constexpr std::int32_t kShown = 21;
constexpr std::int32_t kLeave = 0;
// Keeps chosen keys clear of the other states: key 7 becomes 107, and keys 1 to 20 can never look
// like 0 or 21.
constexpr std::int32_t kChosen = 100;
constexpr int kBackKeyIndex = 20;
constexpr int kMenuNumber = -33;
constexpr std::int16_t kPrompt = Msg(5435);

struct TShapesMenuState {
  std::int32_t state;
  TKeyOrPointRequest input;
};

std::int16_t Show(TShapesMenuState& s) {
  if (s.state == kLeave) return kModeLeave;
  std::int16_t result = 0;
  if (s.state != kShown) {
    // Used without a null check because Step stores a key here only after FindShapeKey has found
    // its row.
    FindShapeKey(s.state - kChosen)->set(result);
    return result;
  }
  ClearKeyMenu();
  SetMenuNumber(kMenuNumber);
  for (const TShapeKey& k : ShapeKeys()) {
    // A local takes the number for the key table, so result stays untouched until the input
    // request.
    std::int16_t mode = 0;
    k.set(mode);
    SetKeyLabel(k.key, k.label, true);
    SetKeyMode(k.key, mode);
  }
  ShowExitKey();
  ShowPromptMessage(kPrompt);
  RequestKeyOrPoint(0, s.input, result);
  return result;
}

// Called when a command or the input has ended: a command leads back to the menu, a key picks the
// next state. A key without a row changes nothing and the menu is shown again.
std::int16_t Step(TShapesMenuState& s) {
  if (s.state != kShown) {
    s.state = kShown;
  } else {
    const int key = FunctionKeyIndex(s.input.key);
    if (key == kBackKeyIndex) {
      s.state = kLeave;
    } else if (FindShapeKey(key) != nullptr) {
      s.state = kChosen + key;
    }
  }
  return Show(s);
}

// Answers for the first key only and needs at least one; an unused key keeps the menu's own
// number.
TMenuKeyStep Walk(std::int16_t self, std::span<const int> keys) {
  std::int16_t mode = self;
  if (const TShapeKey* k = FindShapeKey(keys[0])) k->set(mode);
  return {mode, 1};
}

}  // namespace shapes_menu
}  // namespace

void RegisterShapes3DMenuMode() {
  using namespace shapes_menu;
  TModeEntry entry = DefineMode<TShapesMenuState, void>(
      [](TShapesMenuState& s) {
        s.state = kShown;
        return Show(s);
      },
      Step, [](TShapesMenuState& s) { s.state = kLeave; });
  entry.keyWalk = Walk;
  RegisterMode(kShapes3DMenuMode, std::move(entry));
}

}  // namespace kv
