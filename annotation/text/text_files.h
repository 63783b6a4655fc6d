#pragma once
// Plain text files and the drawing's texts. Mode 252 reads a text file of the text folder (path
// slot 9) and places its lines as texts one below the other from a picked point, in the current
// text parameters; mode 258 writes the strings of the texts the user selects into a new text file,
// one line per text (CR LF, the texts' own CP852 bytes), each text once however often it is
// selected.
//
// An import is one undo step, so one Undo takes all of its texts back. An export marks the texts it
// has written (set 15 holds them); however the export ends, their marks come off again, or every
// command that passes marked entities over would skip them afterwards.
#include <cstdint>
#include <string_view>

#include "foundation/files/file_channel.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kImportTextFileMode = 252;
inline constexpr std::int16_t kExportTextsMode = 258;
inline constexpr int kTextFilePathSlot = 9;
// The set of the texts written by the running export.
inline constexpr int kExportedTextsSet = 15;
inline constexpr int kTextFileLineMax = 255;

// Reads the lines of an open text channel and places each that is not blank as a text at
// `position`, which moves one line down for every line read; characters below 32 become blanks.
// Stops at the end of the file, a read error, a stop key or a text the layer refuses, and keeps
// what it placed. The whole import is one undo step. Returns the number of texts placed.
int ImportTextLines(TFileChannel& file, TVec3& position);

// What a typed text-file extension gives (upper-cased, a leading "." taken off): the extension
// taken, cleared (empty or a single blank) or refused (another character than a digit, A to Z, "-"
// or "_").
enum class TExtensionEntry { taken, cleared, refused };
TExtensionEntry ReadTypedExtension(std::string_view typed, TShortString& extension);

// Modes 252 and 258.
void RegisterTextFileModes();

}  // namespace kv
