/*
 * Finds a mode's entry by number in a map kept per context, then calls its procedure or reports
 * its state size; the map is filled on first use.
 */
#include "macro/run_modes/macro_mode_dispatcher.h"

#include "foundation/core/context.h"

namespace kv {
namespace {

constexpr std::int16_t kFirstMacroMode = 2000;
constexpr std::int16_t kLastMacroMode = 2052;

struct TMacroModeTableState {
  TMacroModeDispatcher table;
  bool defined = false;
};

}  // namespace

std::int16_t TMacroModeDispatcher::MacroModeDispatcher(std::int16_t mode, TModeAct act, void* state, void* io,
                                                       bool& unknown, std::size_t& sizeAnswer) {
  const auto found = modes_.find(mode);
  if (found == modes_.end()) {
    unknown = true;
    return kModeStay;
  }
  unknown = false;
  // Answered from the entry without calling the procedure, so state and io may be null here.
  if (act == kModeSizeQuery) {
    sizeAnswer = found->second.stateSize;
    return kModeLeave;
  }
  return found->second.proc(act, state, io);
}

bool TMacroModeDispatcher::Define(std::int16_t mode, TModeEntry entry) {
  // Refusing an empty procedure here lets the dispatcher call it unchecked.
  if (mode < kFirstMacroMode || mode > kLastMacroMode || !entry.proc) return false;
  // A second definition of a number returns false and the first stays.
  return modes_.emplace(mode, std::move(entry)).second;
}

TMacroModeDispatcher& MacroModeTable() {
  TMacroModeTableState& s = Ctx().State<TMacroModeTableState>();
  if (!s.defined) {
    // Set before the definitions, so a nested call would not start them again.
    s.defined = true;
    DefineMacroRunModes(s.table);
    DefineMacroInputModes(s.table);
    DefineMacroRecordModes(s.table);
    DefineMacroInteractiveModes(s.table);
  }
  return s.table;
}

}  // namespace kv
