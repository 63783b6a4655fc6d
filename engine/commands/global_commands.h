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
#include <string_view>

namespace kv {

inline constexpr std::int16_t kGlobalCommandMode = 6;

// Values the global commands set that the drawing record has no known place for; the program keeps
// them for its run, as it keeps the display switches' (ToggleSwitchValues) and the point input's.
// Each is named by the messages that report it.
struct TGlobalCommandValues {
  bool redrawSwitch1053 = false;  // command 18, messages 1053/1054
  std::int16_t word1082 = 0;      // commands 176..178 and 202 (messages 1082..1084, 1580): 1, 0, 2, 3
  bool switch525 = false;         // command 525, no message
  bool viewSwitch2215 = false;    // command 6053, messages 2215/2216
  // The two bytes of command 523 (messages 565..567): the second is only set while the first is.
  std::uint8_t byte565[2] = {};
  // The lengths and the angle the commands ask for: 516 (prompts 154, then 155), 203 (867).
  float length154 = 0, length155 = 0, length867 = 0;
  float angle414 = 0;
  // Cleared while the second length of command 516 is asked; the coordinate display reads it.
  bool coordinateDisplay = true;
  // The parameters menu's switch that the coordinate display also reads: while it is on, the
  // reference-point options (command 534) keep the reference point where it is.
  bool referenceLocked = false;
};
TGlobalCommandValues& GlobalCommandValues();

// The mode that command `command` (the key code that starts it) leads to when calling that mode is
// all the command does; 0 for a command that does anything else first or instead. The shell's
// buttons and menu items that post such a command are shown disabled while the mode is not there.
std::int16_t GlobalCommandMode(std::int16_t command);

// The command level back to 0, as closing the drawing leaves it.
void ResetCommandLevel();
// The information box that a drawing may not be written in place: "%s" the file's name (OEM).
void ShowWriteProtectedBox(std::string_view fileName);

// Puts a menu key sequence at the front of the key buffer, to be read before anything waiting
// there: 183 (key menu frozen), 200 (messages off), Ctrl+C (back to the root menu), `keys`, 184
// (key menu unfrozen), 201 (messages on), then `after`. Only while the command level is at most 1,
// and only whole: when the buffer has no room for every key nothing goes in. True when it went in.
bool PostCommandSequence(std::initializer_list<std::int16_t> keys, std::initializer_list<std::int16_t> after = {});

}  // namespace kv
