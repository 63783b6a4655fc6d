#pragma once
// The engine harness with the toggle and choice modes registered in place of its yes/no
// stand-ins, and a menu base input (mode 11) that answers with the next function key, until the
// real one is registered.
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/menu_modes.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/context.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"

namespace kv::testing {

class TChoiceHarness : public TEngineHarness {
 public:
  TChoiceHarness() {
    UnregisterMode(530);
    UnregisterMode(531);
    RegisterToggleAndChoiceModes();
    if (!FindMode(11)) RegisterMode(11, MenuKeyStandIn());
  }

 private:
  struct TMenuKeyState {
    TInputEvent event;
  };
  static_assert(std::is_trivially_destructible_v<TMenuKeyState>);

  static std::int16_t ReadOne(TMenuKeyState& s) {
    std::int16_t result = kModeLeave;
    RequestInputEvent(s.event, 1, result);
    return result;
  }
  // Function keys end it; anything else is read past.
  static TModeEntry MenuKeyStandIn() {
    return DefineMode<TMenuKeyState, TKeyOrPointRequest*>(
        [](TMenuKeyState& s, TKeyOrPointRequest*) { return ReadOne(s); },
        [](TMenuKeyState& s, TKeyOrPointRequest* block) -> std::int16_t {
          if (s.event.kind != kInputEventKey || !IsFunctionKey(s.event.key)) return ReadOne(s);
          if (block) block->key = s.event.key;
          return kModeLeave;
        });
  }
};

}  // namespace kv::testing
