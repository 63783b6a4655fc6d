#include "catalogue/selection/quantity_link_mode.h"

#include <type_traits>

#include "database/drawing/database_links.h"
#include "engine/commands/line_drawing.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"

namespace kv {
namespace {

inline constexpr std::int16_t kElementBankMenuMode = 591;
inline constexpr std::int16_t kLengthEnteredKey = 13;

// What the mode waits for, so that the next event goes to the right call of the logic.
enum TQuantityWait : std::uint8_t { kWaitKeyOrPoint, kWaitLength, kWaitElementBank };

// The frame of mode 1142: plain data, dropped without a destructor.
struct TQuantityModeState {
  TQuantityLinkSettingsMode logic;
  std::uint8_t wait;
  float length;
  TKeyOrPointRequest keyBlock;
  TLengthRequest lengthBlock;
};
static_assert(std::is_trivially_destructible_v<TQuantityModeState>);

std::int16_t ShowQuantityMenu(TQuantityModeState& s) {
  const TQuantityMenu menu = s.logic.Menu();
  ClearKeyMenu();
  ShowMenuTitle(menu.title);
  SetToggleKeyLabel(1, Msg(6481), menu.linkOn, true);
  SetToggleKeyLabel(2, Msg(6482), menu.fixedKeyOn, true);
  SetToggleKeyLabel(4, Msg(6553), menu.keyIncrementOn, true);
  SetKeyLabel(5, Msg(6448), true);
  ShowExitKey();
  ShowPromptMessage(menu.prompt);
  s.wait = kWaitKeyOrPoint;
  std::int16_t result = 0;
  RequestKeyOrPoint(0, s.keyBlock, result);
  return result;
}

std::int16_t Follow(TQuantityModeState& s, TQuantityRequest request) {
  for (;;) {
    switch (request) {
      case TQuantityRequest::KeyOrPoint: return ShowQuantityMenu(s);
      case TQuantityRequest::Length: {
        s.length = s.logic.Length();
        s.lengthBlock = TLengthRequest{};
        s.wait = kWaitLength;
        std::int16_t result = 0;
        RequestGetLength(&s.length, TQuantityLinkSettingsMode::LengthPrompt(), 0, s.lengthBlock, result);
        return result;
      }
      case TQuantityRequest::ElementBank:
        // An unknown mode would abort the whole command and lose the settings not yet written:
        // without the element banks the menu simply comes back.
        if (!IsModeAvailable(kElementBankMenuMode)) {
          ReportUnknownMode(kElementBankMenuMode);
          request = s.logic.OnReturn();
          continue;
        }
        s.wait = kWaitElementBank;
        {
          std::int16_t result = 0;
          SetNextMode591(result);
          return result;
        }
      case TQuantityRequest::Leave: return kModeLeave;
    }
    return kModeLeave;
  }
}

std::int16_t EnterQuantity(TQuantityModeState& s) { return Follow(s, s.logic.Enter()); }

std::int16_t StepQuantity(TQuantityModeState& s) {
  switch (s.wait) {
    case kWaitLength: {
      const bool accepted = s.lengthBlock.endKey == kLengthEnteredKey;
      return Follow(s, s.logic.OnLength(s.length, accepted));
    }
    case kWaitElementBank: return Follow(s, s.logic.OnReturn());
    default:
      // The menu's input draws lines at points and comes back asking for the menu again.
      if (s.keyBlock.key == kMenuRedisplayKey) return Follow(s, s.logic.OnPoint());
      return Follow(s, s.logic.OnKey(s.keyBlock.key));
  }
}

}  // namespace

void RegisterQuantityLinkMode() {
  RegisterMode(kQuantityLinkMode, DefineMode<TQuantityModeState, void>(EnterQuantity, StepQuantity,
                                                                      [](TQuantityModeState& s) { s.logic.Cancel(); }));
}

}  // namespace kv
