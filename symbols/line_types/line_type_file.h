#pragma once
// The line-type file: a text file with up to 200 named dash patterns, read into the line-type table
// of the swap store (database/drawing/line_types.h) as types 5 to 204.
//
// A type is a header line ("*" or ">" and the name's 8 characters), a line whose first number is
// the type's factor, and segment lines up to the next header: the angle in degrees and the length
// times 100 (0 or less: a gap). An empty line, or a line that is no header where one is expected,
// ends the reading; a last line without a line end is read like the others. Lines are cut to 255
// characters; a type keeps its first 20 segments.
#include <string_view>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kLineTypeExtension = Msg(1847);     // ".LIN"
inline constexpr std::int16_t kDefaultLineTypeFile = Msg(1849);   // the default file's name
inline constexpr std::int16_t kStartupLineTypeFile = Msg(528);    // the file loaded at start-up
inline constexpr std::int16_t kTooManyLineTypes = Msg(529);
inline constexpr int kLineTypePathSlot = 6;

// The number of the segment line's token at position (0-based): blanks skipped, the characters up
// to the next blank or the line's end. A token that is no number, or whose value is not finite,
// reads as 1.0. The position is left after the token.
double ReadLineTypeNumber(std::string_view line, std::size_t& position);

// Reads the named file (a full name) into the table; when no file of that name exists, the default
// file (path slot 6, message 1849 and 1847). A file that cannot be opened leaves the table as it was
// and the count at 0. More than 200 types: the first 200 stay and message 529 is shown.
void LoadLineTypeFile(std::string_view name);

// The start-up step: path slot 6 followed by message 528's text. Always true.
bool LoadLineTypesAtStartup();

}  // namespace kv
