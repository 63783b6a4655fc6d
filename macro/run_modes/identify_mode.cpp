// Mode 533, which a macro starts through its command row: the identify mode at the last cursor
// point, then back to the macro.
#include "macro/run_modes/identify_mode.h"

#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"

namespace kv {
namespace {

struct TIdentifyState {
  TIdentifyRequest request;
};

}  // namespace

void RegisterMacroIdentifyMode() {
  RegisterMode(kMacroIdentifyMode, DefineMode<TIdentifyState, void>(
                                       [](TIdentifyState& s) -> std::int16_t {
                                         std::int16_t result = kModeLeave;
                                         RequestIdentify(0, Sys().cursorPoint, s.request, result);
                                         return result;
                                       },
                                       [](TIdentifyState&) { return kModeLeave; }));
}

}  // namespace kv
