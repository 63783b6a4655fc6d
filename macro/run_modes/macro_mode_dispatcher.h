#pragma once
// The macro machine's own modes (2000 to 2052): the two that drive the machine and the input modes
// a macro yields to. The engine hands every number of the macro range to the dispatcher, which
// runs a mode defined here and answers the size of its state record; any other number it does not
// know (not-found, 506), and the engine reports it as an unknown mode.
#include <cstddef>
#include <cstdint>
#include <map>

#include "engine/ports/macro.h"
#include "foundation/modes/mode_registry.h"

namespace kv {

inline constexpr std::int16_t kMacroRunFromAddressMode = 2000;
inline constexpr std::int16_t kMacroResumeMode = 2014;

class TMacroModeDispatcher final : public TMacroModePort {
 public:
  std::int16_t MacroModeDispatcher(std::int16_t mode, TModeAct act, void* state, void* io, bool& unknown,
                                   std::size_t& sizeAnswer) override;
  // False for a number outside 2000 to 2052 or one defined already.
  bool Define(std::int16_t mode, TModeEntry entry);
  bool Defines(std::int16_t mode) const { return modes_.count(mode) != 0; }

 private:
  std::map<std::int16_t, TModeEntry> modes_;
};

// The dispatcher of the context, with the driving and input modes defined.
TMacroModeDispatcher& MacroModeTable();

// Defines the two driving modes and the input modes in the table.
void DefineMacroRunModes(TMacroModeDispatcher& table);
void DefineMacroInputModes(TMacroModeDispatcher& table);
// Defines the modes that hand drawing records to the program's modes (record_modes.cpp).
void DefineMacroRecordModes(TMacroModeDispatcher& table);
// Defines the modes of the interactive built-ins: zoom window, hidden lines and shading of a view,
// arc and polygon input, layer files and the element banks' database link (interactive_modes.cpp).
void DefineMacroInteractiveModes(TMacroModeDispatcher& table);

}  // namespace kv
