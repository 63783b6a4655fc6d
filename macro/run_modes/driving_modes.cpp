// The two modes that run the machine: 2000 from an entry address, 2014 from where it stands. Each
// keeps running across every yield; it leaves when the machine stops (halt, stuffed keys, an error),
// and its caller closes the macro.
#include <cstdint>

#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "macro/run_modes/macro_mode_dispatcher.h"
#include "macro/vm/vm_machine.h"

namespace kv {
namespace {

struct TDrivingState {
  std::int16_t state = 0;
};

// Runs the machine until it yields or stops. A yielded mode gets no block of ours: the parameter
// pointer is cleared so that a command started this way never reads a stale one.
std::int16_t RunMacroMachine(TDrivingState& s) {
  TVmRun run;
  VmRun(run);
  if (run.result != 0 && Sys().vm.state == kVmRunning) {
    ModeParameterPointer() = nullptr;
    return run.result;
  }
  s.state = 0;
  return kModeLeave;
}

// A mode the machine yielded to has left. The machine goes on only while it is still running: an
// input mode that stopped it with an error (a bad argument) must not have it start again.
std::int16_t ResumeMacroMachine(TDrivingState& s) {
  if (s.state != 1) return kModeLeave;
  if (Sys().vm.state != kVmRunning) {
    s.state = 0;
    return kModeLeave;
  }
  return RunMacroMachine(s);
}

}  // namespace

void DefineMacroRunModes(TMacroModeDispatcher& table) {
  table.Define(kMacroRunFromAddressMode, DefineMode<TDrivingState, std::int32_t*>(
                                             [](TDrivingState& s, std::int32_t* entry) -> std::int16_t {
                                               if (entry == nullptr) return kModeLeave;
                                               Sys().vm.ip = *entry;
                                               s.state = 1;
                                               return RunMacroMachine(s);
                                             },
                                             [](TDrivingState& s, std::int32_t*) { return ResumeMacroMachine(s); },
                                             [](TDrivingState& s, std::int32_t*) { s.state = 0; }));
  table.Define(kMacroResumeMode, DefineMode<TDrivingState, void>(
                                     [](TDrivingState& s) -> std::int16_t {
                                       s.state = 1;
                                       return RunMacroMachine(s);
                                     },
                                     [](TDrivingState& s) { return ResumeMacroMachine(s); },
                                     [](TDrivingState& s) { s.state = 0; }));
}

}  // namespace kv
