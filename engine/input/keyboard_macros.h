#pragma once
// Keyboard macros and the command-name stack.
//
// A keyboard macro is one line of the macro file: a hotkey character and an expansion in a small
// notation, which running the macro turns into program key codes put in front of the key buffer,
// so that the waiting modes read them as if typed, before any key that was already waiting. The
// global commands 1001 to 1999 run the macro of hotkey (command - 1000); the event gate's macro
// text takes the same road.
//
// The notation, examined position by position in upper case (plain text keeps its case):
//   "^"            separates items, no key
//   "$"            Enter
//   "E^", "T^"     Esc, Tab (the "^" is the separator after them)
//   "F1".."F9","F0"  F1..F9, F10;  "S1".."S0" Shift+F1..Shift+F10
//   ";"            Ctrl+C (abort to the root menu); ":" Ctrl+C, Shift+F10 -- unless a "$" follows
//                  before the next "^" or the end, which makes them the start of plain text
//   "%d" name "^"  the characters of a folder: the name with "^" or "~" expanded and put in the
//                  home folder, or after character 248 the template folder (PATHTEMPLATE before
//                  its "TPL") and the name; without the closing "^" only "%d" is skipped
//   248            key 14, and "%d" takes the template folder from here on
//   183 184 200 201  those codes (function-key menu frozen and unfrozen, messages off and on)
//   anything else  plain text up to the next "^": each character its own code, "$" Enter
// A line end ends the expansion.
//
// The macro file is path slot 6 followed by the text of message 849: one macro per line, the first
// character its hotkey; a following line beginning with "+" continues it. Lines are read up to 132
// characters and the rest of a longer line is skipped.
//
// The command-name stack (in the system record) holds up to ten names of up to 8 characters for
// commands that take a name from their caller, the compiled-macro command above all.
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kMacroPathSlot = 6;
inline constexpr std::int16_t kMacroFileMessage = Msg(849);
// The longest macro text and line, the longest text continuations add up to, and the most keys one
// expansion gives.
inline constexpr int kMacroTextMax = 132;
inline constexpr int kMacroContinuedMax = 128;
inline constexpr int kMacroKeysMax = 128;
inline constexpr std::uint8_t kMacroTemplateMark = 248;

// Finds the macro of a hotkey in the macro file and plays it; nothing when the file cannot be
// read or holds no such macro.
void RunKeyboardMacro(char hotkey);
// Expands a macro text from its second character (the first is its hotkey) and puts the keys in
// front of the key buffer, to be read in the macro's order. An expansion stops when CheckBreak
// reports a break or cursor key, keeping the keys it has. Keys that do not fit the buffer are cut
// from the end before any is put in, so that the macro keeps its first keys (a leading Ctrl+C is
// never the one lost) and the keys already waiting stay.
void PlayKeyboardMacro(std::string_view text);
// The keys of a macro text, as PlayKeyboardMacro collects them (at most kMacroKeysMax).
std::vector<std::int16_t> ExpandKeyboardMacro(std::string_view text);
// False for CR and LF.
constexpr bool IsNotLineEnd(char c) { return c != '\r' && c != '\n'; }

// The program was started with a compiled macro to run: the name is pushed, the start-macro flag
// set and Shift+F9 put into the key buffer, so that the root menu starts the compiled-macro
// command, which pops the name.
void StartCommandLineMacro(std::string_view name);

void ClearNameStack();
// Cut to 8 characters; an eleventh name is not stored.
void PushName(std::string_view name);
// The top name, which leaves the stack; empty from an empty stack.
TShortString PopName();

}  // namespace kv
