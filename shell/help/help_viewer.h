#pragma once
// The text help viewer: the help key looks up the page for the running function-key menu and the
// screen element under the pointer in the current help file's index (shell/help/help_files.h has
// the formats) and pages through it in a console text window, with its own three key labels while
// it shows. When the current help file has no such page, the default help file (message 1849's
// name) is tried; nothing is reported when neither has one.
//
// The help files lie in the language folder (path slot 6) as <name>.idx and <name>.hlp. The index's
// count and offsets are checked against the files' sizes before anything is read by them, and a
// path of any length is taken.
#include <cstdint>
#include <string_view>

#include "foundation/files/file_dos.h"
#include "foundation/text/short_string.h"
#include "shell/console/list_bars.h"

namespace kv {

// The message whose first 8 characters name the default help file (and its fallback page).
inline constexpr int kDefaultHelpMessage = 1849;

// The current help file's base name (at most 8 characters, OEM); the macro run command sets it.
const TShortString& HelpFileName();
void SetHelpFileName(std::string_view name);
// The current help file becomes the default one.
void InitHelpFileName();

// A record of the index as the lookup found it.
struct THelpEntry {
  char key[16] = {};
  std::int32_t start = 0;
  std::int32_t end = 0;
};

// The binary search over the count records of the open index; topic and menu name are 8 blank-
// padded characters each. A failed seek or read ends it, not found.
void SearchHelpIndex(THelpEntry& entry, bool& found, TDosHandle handle, std::string_view topic,
                     std::string_view menuName, std::int16_t count, std::uint8_t marker);
// Opens the index of help file helpName and searches it; an empty (blank) topic is replaced by the
// menu name. False for a missing or short index, a count its size cannot hold, or no such page.
bool HelpLookup(THelpEntry& entry, std::string_view helpName, std::string_view menuName, std::string_view topic);
// Draws lines first..last of the page in the window's rows from top; a short read leaves blanks.
void DrawHelpLines(const TTextListView& window, const THelpEntry& entry, TDosHandle handle, int top, int first,
                   int last);
// Shows the page until Enter, Esc or Shift+F10. False when the page file cannot be opened or does
// not hold the page's bytes.
bool ShowHelpPage(const THelpEntry& entry, std::string_view helpName, std::string_view menuName,
                  std::string_view topic);

// The help command: the page of the current function-key menu and the element under the pointer.
void ShowContextHelp();
// The same for the menu name given (the input line hands over its menu's title, empty included).
void ShowContextHelpFor(std::string_view menuName);

// The shell's side of the engine's help port and of the global help command 6100.
void InstallHelpViewer();
void RemoveHelpViewer();

}  // namespace kv
