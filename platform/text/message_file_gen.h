#pragma once
// The build step that makes the message file: its texts are authored in UTF-8 in
// data/messages.txt and written, in the OEM code page, into Kavrel9.msg in the message file's own
// format (foundation/message_file.h), where the line number is the message number.
//
// Source lines: "<number><TAB><text>[<TAB><marker>]"; blank lines and lines starting with "#"
// are skipped. The marker is "*" (the warning icon) or "!" (the error icon).
//
// The file written: line 0 holds the delimiter "~" alone; line n is message n: its number
// right-aligned in columns 1-4 (blanks there for numbers above 9999, which only the line number
// names), the text from column 5, the delimiter; with a marker, blanks up to column 80 and the
// marker in column 81. A number the source does not give is an empty line. Lines end in CR LF.
//
// Refused, so that no text reads back other than it was written:
// - a number outside 1..32767, or one given twice; a marker other than "*" or "!";
// - a character that the OEM code page lacks, a control character, or the delimiter "~";
// - a text longer than 255 characters (every reader cuts there), or, with a marker, longer than 75
//   characters: text and delimiter must end by column 80, before the marker's column;
// - without a marker, a text whose 77th character, which lands in column 81, is "*" or "!": it
//   would read as a marker.
#include <string>
#include <string_view>

namespace kv::platform {

inline constexpr char kMessageDelimiter = '~';
inline constexpr int kMessageNumberMax = 32767;
inline constexpr int kMessageTextMax = 255;
inline constexpr int kMarkedMessageTextMax = 75;

struct TMessageSourceError {
  int line = 0;  // 1-based line of the source
  std::string what;
};

// The message file made from the source; false with the first fault of the source in error.
bool BuildMessageFile(std::string_view source, std::string& file, TMessageSourceError& error);

}  // namespace kv::platform
