#pragma once
// The message file: every prompt, key label, unit word and status text of the core is a number,
// and its text is line <number> of the text file Kavrel9.msg (OEM code page, lines ending in CR LF
// or LF), held in memory as a whole once loaded.
//
// Format of a line:
// - line 0: its first character is the delimiter (kept in Sys().msgDelimiter);
// - line n >= 1 is message n: columns 1-4 are the number or filler, never text; the text runs
//   from column 5 to just before the first delimiter anywhere in the line, or, in a line without
//   one, over columns 5..84 (80 characters at most). A delimiter in columns 1-4 makes the text
//   empty, and so does a line shorter than 5 characters;
// - column 81 of a line of at least 81 characters is the marker of the info-line icon, read even
//   when the delimiter ended the text earlier: "*" a warning (icon kind 1), "!" an error (kind 2),
//   anything else kind 0.
//
// Numbers are 16-bit. The lookup treats a negative number as unknown; the text builders map -n to
// message n + 5000 before they get here. An unknown number, or one past the end of the file,
// gives the empty text: no lookup ever fails loudly.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/files/file_channel.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::string_view kMessageFileName = "Kavrel9.msg";

// Loads the whole file (an OEM name) as the message list and fills the message hook of the
// context (Hooks().messageText), which then answers FetchMessage(n, false). Runs after "Alloc":
// the delimiter goes into the system variables. True when the file has
// a first line that is not empty; its first character becomes the delimiter. An empty file gives
// false and leaves an empty list; a file that cannot be read, or whose first line is empty, leaves
// no list at all.
bool LoadMessageList(std::string_view fileName);
// No list afterwards; always true. The context's end frees it too.
bool FreeMessageList();
// Whether a list is loaded.
bool HasMessageList();

// The text of message n by the rules above. With setIcon, and when the info line exists, its icon
// is set to kind 0 and then to the kind that the line's marker selects.
std::string FetchMessage(int n, bool setIcon);
// FetchMessage(n, true) cut to 255 characters and then to max, into dst.
void GetMessageText(int n, TShortString& dst, int max);
void GetMessageString(int n, TShortString& dst);

// Message n of an open record file (the macro machine's own message files), whose record size
// the caller has set: in record n, 2 bytes are skipped, the next (record size - 9) bytes are the
// text, which ends before its first delimiter (no delimiter: no text), and of the 2 bytes after
// it the first is the icon marker, read with the opposite pairing of the message file: "*" an
// error (kind 2), "!" a warning (kind 1). dst gets at most max characters of the text. When a read
// fails, or the record size is below 11 (a record without room for a text), dst is empty and the
// icon is left alone.
void ReadMessageRecord(TFileChannel& channel, int n, TShortString& dst, int max);

// Start-up step "Msg": loads <folder>Kavrel9.msg, the folder being PATHLANGUAGE read directly
// from the device configuration (the path table is not filled yet), or the current folder when
// that is empty. On failure a message box names the file and the step fails, which ends the
// start.
bool LoadMessagesStep();

}  // namespace kv
