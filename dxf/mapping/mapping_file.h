#pragma once
// The transfer mapping file (".DFG", "transfer.dfg" by default): an INI file that says how the line
// types, hatch patterns, fonts, text styles and colours of a DXF or DWG drawing correspond to the
// program's. Both exchange directions read it; both assignment dialogs write it.
//
// Which file is in use is the per-user value DXFIN_DFG (subkey RUDUDO), a full OEM name; an empty
// or missing value means none, and every section then reads as empty. A file that is missing or
// cannot be read reads the same way, so every name maps to itself.
//
// Sections (each optional): DEFAULTS (LINETYPE, FONTNAME, HATCH PATTERN, INTERATIVE, RGBFILE, only
// carried from file to file by a save as), LINETYPE and FONTS (DXF name = program name), LTYPE_SEG
// (DXF line type = its definition text), FONT_STYLE (DXF font = its text style), HATCH and COLOR
// ("A_Color_" n = the colour n maps to). The LTYPE_SEG and FONT_STYLE keys stand in the file as bare
// names: the writers of the first system appended a zero character to them, which ended the key
// there, and the export compares them as bare names.
//
// Keys and sections are found without case; a rewrite keeps every other byte of the file (order,
// comments, line ends), as platform/ini_file does.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/ini_file.h"

namespace kv {

inline constexpr std::string_view kDxfRegistrySubkey = "RUDUDO";
inline constexpr std::string_view kMappingFileValue = "DXFIN_DFG";
inline constexpr std::string_view kDefaultMappingFile = "transfer.dfg";
// PATHLANGUAGE, where the dialogs save the mapping file when none is named.
inline constexpr int kMappingFilePathSlot = 6;

inline constexpr std::string_view kDefaultsSection = "DEFAULTS";
inline constexpr std::string_view kLineTypeSection = "LINETYPE";
inline constexpr std::string_view kLineTypeSegmentSection = "LTYPE_SEG";
inline constexpr std::string_view kHatchSection = "HATCH";
inline constexpr std::string_view kFontsSection = "FONTS";
inline constexpr std::string_view kFontStyleSection = "FONT_STYLE";
inline constexpr std::string_view kColourSection = "COLOR";
inline constexpr std::string_view kColourKeyPrefix = "A_Color_";

// The mapping file named by DXFIN_DFG (OEM); empty when none is in use.
std::string MappingFileName();
void SetMappingFileName(std::string_view oemName);
// "transfer.dfg" in the PATHLANGUAGE folder, where both dialogs save when no file is named.
std::string DefaultMappingFileName();

// Reads the file of that OEM name into ini; an empty name, a missing file and one that cannot be
// read all give an empty file (false for the last, which the caller may report).
bool LoadMappingFile(platform::TIniFile& ini, std::string_view oemName);

struct TMappingEntry {
  std::string key;
  std::string value;
};
// The entries of a section in file order, each key and value without surrounding blanks. Only
// usable entries come: a key of at least one character and a value of at least two, so that a
// one-character value (DASHED=X) counts as no assignment.
std::vector<TMappingEntry> ReadMappingSection(const platform::TIniFile& ini, std::string_view section);

// A save as: the DEFAULTS entries of the previous file go into the new one, each with its default
// where the previous file lacks it (program line type 1's name, "ROMAN", "ANSI31", "dummy",
// "dummy"). The count of entries that could not be written.
int CopyMappingDefaults(const platform::TIniFile& previous, platform::TIniFile& target);
// Starts a save as of the file in use into `chosen` (OEM): target holds the chosen file as it is
// with the DEFAULTS of the file in use, and DXFIN_DFG names the chosen file. The caller writes its
// sections and saves. False when the chosen file exists and cannot be read (nothing changed then).
bool BeginMappingFileSaveAs(std::string_view chosen, platform::TIniFile& target);

// ---- The colour map ------------------------------------------------------------------------------

inline constexpr int kDxfColourCount = 255;
// Entry n - 1 holds the colour that colour n maps to (import: DXF colour n becomes program colour
// map[n]; export: program colour n is written as DXF colour map[n]).
using TColourMap = std::array<std::uint8_t, kDxfColourCount>;
TColourMap& DxfColourMap();
void SetIdentityColourMap(TColourMap& map);

// Fills DxfColourMap() from the keys prefix + n of the section of the mapping file in use. Without a
// DXFIN_DFG value the file is "transfer.dfg" in the PATHLANGUAGE folder (where the dialogs save it),
// whatever the current folder. A missing file gives the identity; a value that is no whole number
// or lies outside 1..255 keeps n. Always true.
bool LoadDxfColourMap(std::string_view section = kColourSection, std::string_view keyPrefix = kColourKeyPrefix);
// The colour of one key's value by the rule above.
std::uint8_t ColourMapEntry(std::string_view value, int n);
// Writes the section from the map: every key prefix + 1..255 deleted, then only the entries that
// differ from their number written, so an identity map leaves the section empty.
void WriteColourSection(platform::TIniFile& ini, const TColourMap& map, std::string_view section = kColourSection,
                        std::string_view keyPrefix = kColourKeyPrefix);

}  // namespace kv
