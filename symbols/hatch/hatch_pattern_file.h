#pragma once
// The hatch pattern file: a text file in the home folder (path slot 6) named "SRAFY.PAT", found
// without regard to case. A line starting with "*" is a pattern's header ("*NAME,description");
// the lines after it, up to an empty line, the next header or the end, are its families, one
// comma-separated line each: two ignored integers, the angle in degrees, origin x and y, the
// shift along the line, the spacing and up to 6 dash lengths (negative: a gap).
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/files/file_channel.h"
#include "symbols/hatch/hatch_records.h"

namespace kv {

// The file's name as the hatching knows it.
inline constexpr std::string_view kHatchPatternFileName = "SRAFY.PAT";

// Path slot 6 followed by the file's name, as the folder spells it when a file of that name in any
// case is there.
std::string HatchPatternFileName();
// 0 when opened for reading, else the file layer's status.
std::int16_t OpenHatchPatternFile(TFileChannel& channel);
void CloseHatchPatternFile(TFileChannel& channel);
// Positions the channel on the first family line of the named pattern (names compared in full,
// ASCII letters without case); false at the end of the file.
bool FindHatchPattern(TFileChannel& channel, std::string_view name);
// The next header's name, cut to 8 characters and padded with blanks to 8; false at the end.
bool ReadNextHatchPatternName(TFileChannel& channel, std::string& name8);
// The next family line of the current pattern; false at the end, on an empty line or a header.
bool ReadHatchPatternLine(TFileChannel& channel, THatchLine& line);
void ParseHatchLine(std::string_view text, THatchLine& line);
// Closes the channel when open is set, opens the file (a failure shows the file-error text and
// answers false), sets open and finds the drawing's current pattern.
bool OpenAndFindCurrentPattern(TFileChannel& channel, bool& open);
void ClosePatternFileIfOpen(TFileChannel& channel, bool& open);
// Opens the file, looks for the name and closes it again.
bool OpenAndFindPatternByName(std::string_view name);

}  // namespace kv
