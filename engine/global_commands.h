#pragma once
// The global ("transparent") commands: mode 6 runs one command on top of a waiting mode and leaves,
// and the waiting mode goes on where it was. Commands 1001 to 1999 play the keyboard macro of
// hotkey (command - 1000); the others switch options, pan and zoom, step the current layer,
// colour, line type and selection set, call small setting modes, or reach the root menu's
// commands by replaying a key sequence.
//
// The command level (the system record's commandLevel) goes from 1 to 2 when a global command
// starts; from 2 on, no command builds a key sequence, so that a command started inside another
// cannot abort the stack under it.
#include <cstdint>
#include <initializer_list>

namespace kv {

inline constexpr std::int16_t kGlobalCommandMode = 6;

// The command level back to 0, as closing the drawing leaves it.
void ResetCommandLevel();

// Puts a menu key sequence at the front of the key buffer, to be read before anything waiting
// there: 183 (key menu frozen), 200 (messages off), Ctrl+C (back to the root menu), `keys`, 184
// (key menu unfrozen), 201 (messages on), then `after`. Only while the command level is at most 1,
// and only whole: when the buffer has no room for every key nothing goes in. True when it went in.
bool PostCommandSequence(std::initializer_list<std::int16_t> keys, std::initializer_list<std::int16_t> after = {});

}  // namespace kv
