#pragma once
// Symbol files: one symbol outside any drawing, as the byte image of a record store. Block 0
// holds, in its slots 1 to 4, the identification piece (message 2173, "06.00", ".", byte 26), the
// check block, the counts piece (first and last member, first and last attribute, first and last
// definition of the file's list, the member count) and the extents piece (min and max). Files of
// versions 300 to 499 have no check block: their counts and extents lie one slot earlier. The
// rest of the store holds the members, the symbol's attributes and every definition the members'
// inserts use, nested ones too. The symbol's own definition record is not stored: its name is the
// reader's.
#include <cstdint>
#include <string_view>

#include "database/symbols/symbol_defs.h"

namespace kv {

inline constexpr std::int16_t kSymbolFileWritten = 0;
inline constexpr std::int16_t kSymbolFileNotCreated = -3;
inline constexpr std::int16_t kSymbolFileCopyFailed = -4;
inline constexpr std::int16_t kSymbolFileRead = 0;
inline constexpr std::int16_t kSymbolFileNotOpened = -1;
inline constexpr std::int16_t kSymbolFileCheckFailed = -99;
inline constexpr std::int16_t kSymbolFileNotRecognised = -100;
inline constexpr std::int16_t kSymbolFileNotDefined = -150;

inline constexpr std::int16_t kSymbolFileVersion = 600;

// Writes the drawing's definition into name + ".SM6" (message 15). The file is built under a new
// name beside it, written through to the disk and renamed over it only when all of it was copied:
// whatever fails, an older file of that name stays as it was. 0, -3 the file could not be made or
// put in place, -4 a definition, member or attribute did not copy or the file did not reach the
// disk.
std::int16_t WriteSymbolFile(const TSymbolDefRecord& def, std::string_view name);

// Defines (or defines anew) the drawing's `name` from the file (a list entry, resolved, + ".SM6"),
// opened read-only and shared so that a read-only file or medium is read in place. The file's
// definitions come in first, a name the drawing has keeping the drawing's own. Member colours go
// through the colour map when the translation is on. 0, -1 the file did not open, -99 the check
// block does not match the counts, -100 the identification text or the version (300..600) is
// wrong, -150 the definition was not made (then no member copy is left behind; message 1654).
std::int16_t ReadSymbolFile(TSymbolDefRecord& def, std::string_view file, std::string_view name);

// Opens a symbol file (a path without extension, taken as it stands) read-only and shared in the
// store and prepares a definition record over its members, attributes, count and extents without
// loading anything into the drawing: the preview grid draws from it. False (the store closed)
// when the file does not open or is no symbol file the reader would take.
bool OpenSymbolFileForPreview(std::string_view path, TRecordStore& store, TSymbolDefRecord& def);

// The integer definition attribute "SYMVERSION" of a symbol file (a path without extension): 0
// when the file has none, -1 when it does not open as a symbol file. The drawing is not touched.
int ReadSymbolFileVersion(std::string_view path);

// The drawing's switch for translating member colours while reading symbol files (kept in the
// symbols menu's settings blob).
void SetTranslateSymbolColours(bool on);
bool TranslateSymbolColours();

}  // namespace kv
