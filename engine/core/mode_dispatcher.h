#pragma once
// The one door through which the engine calls a mode: by number, with an act, the engine's current
// state record and io block.
//
// A number reaches its entry operation only when it is in the mode table (engine/core/mode_table.h) and
// its owner has registered the entry (foundation/mode_registry.h); the macro run modes go to the
// macro machine. Everything else is unknown: it is reported on the info line on every act (so a
// request of it shows the report on the size query, on the enter call and on the cancel of the
// abort that follows), answers the size query with 0 and returns kModeAbort, and the engine goes
// back to the root menu.
//
// After an enter or event call of a mode that has a context icon bar, the bar is switched to it.
// A cancel never switches it back: the next enter or event call of the mode below does, when that
// mode has a bar of its own.
#include <cstddef>
#include <cstdint>

#include "foundation/modes/mode_registry.h"
#include "foundation/text/message_numbers.h"

namespace kv {

// Becomes the current mode when a push fails; answered with kModeAbort and no report.
inline constexpr std::int16_t kOverflowMarkerMode = -3;
// The empty mode: no state, leaves at once. Requesting it returns to the caller with an event call.
inline constexpr std::int16_t kEmptyMode = 506;
// Shown with the number of a mode that cannot be called.
inline constexpr std::int16_t kUnknownModeMessage = Msg(1366);
// The file of the icon-menu records, in path slot 23.
inline constexpr int kIconMenuPathSlot = 23;
inline constexpr std::int16_t kIconMenuFileMessage = Msg(6130);

// The numbers answered by the macro machine.
constexpr bool IsMacroModeNumber(std::int16_t mode) { return (mode >= 2000 && mode <= 2999) || mode >= 4000; }

// Calls mode `mode` with `act`, `state` and `io` and returns its result. With kModeSizeQuery the
// size of the mode's state record goes to *sizeAnswer (when given): the registered size for a mode
// of the table, 0 for the empty mode and for every unknown number. Exceptions of the mode pass on.
std::int16_t ModeDispatcher(std::int16_t mode, TModeAct act, void* state, void* io,
                            std::size_t* sizeAnswer = nullptr);

// The dispatcher would run the mode rather than report it unknown: the empty mode, a macro run mode
// while a macro machine is installed, or a mode of the table whose owner has registered it. Modes
// register at start-up, so the answer holds from then on; the shell asks it to show the menu items
// and keys of commands that are not there yet as disabled.
bool IsModeAvailable(std::int16_t mode);

// Message 1366 followed by the number in decimal, on the info line.
void ReportUnknownMode(std::int16_t mode);

}  // namespace kv
