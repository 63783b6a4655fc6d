#pragma once
// The dimension style file (mode 317, F6 of the dimensioning menu): named sets of the drawing's
// dimension settings kept in one text file of path slot 6 (message 1855), 40 lines an entry (the
// shared reader and writer of annotation/styles/named_sets.h). The user loads an entry into the
// drawing, tries one (loads it and stays in the list), stores the current settings under a new or
// an existing name with a description, and deletes entries; at most 17 entries are kept and 16
// listed.
//
// An entry is read whole into a copy first and applied only when every line reads and every value
// is finite (the text and arrow sizes above 0): a short, damaged or hand-edited entry changes no
// setting and shows the file error naming the entry.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr std::int16_t kDimensionStyleFileMode = 317;
inline constexpr int kDimStyleEntryLines = 40;
inline constexpr int kDimStylesListed = 16;
inline constexpr int kDimStylesKept = 17;
// The file error of an entry that does not read whole.
inline constexpr std::int32_t kDimStyleBadEntry = 13;

struct TDimStyleEntry {
  std::string name;  // without the "*"
  std::string description;
  std::string font;
  std::array<bool, 11> flags{};
  std::array<float, 18> reals{};
  std::array<std::int16_t, 8> words{};
};

// The file's name: path slot 6 and message 1855.
std::string DimStyleFileName();
// The drawing's dimension settings as an entry of that name and description.
TDimStyleEntry CurrentDimStyle(std::string_view name, std::string_view description);
// The 40 lines of an entry ("*" + the name cut to 8, the description cut to 80, the font cut to 8).
std::vector<std::string> DimStyleLines(const TDimStyleEntry& entry);
// The entry of lines first .. first + count - 1; false unless all 40 read.
bool ParseDimStyle(const std::vector<std::string>& lines, std::size_t first, std::size_t count, TDimStyleEntry& entry);
// Into the drawing: the settings, the name ("DIMSTYLE") and the blob's values.
void ApplyDimStyle(const TDimStyleEntry& entry);

// The operations of the mode, each on the file as it stands; a failure is shown on the info line.
// The first 16 names as the list shows them; false when the file cannot be read.
bool ListDimStyles(std::vector<std::string>& names);
// The index of the entry of that name (any case), -1 when there is none.
int FindDimStyle(std::string_view name);
// Loads the entry whole and shows the style line; false (nothing changed) when it does not read.
bool ReadDimStyle(int index);
// Stores the current settings under the name (upper case) with the description, replacing an entry
// of that name; false when the file holds 17 entries already (message 1861) or a step failed.
bool WriteDimStyle(std::string_view name, std::string_view description);
// Rewrites the file without the entry and without lines outside entries.
bool DeleteDimStyle(int index);

void RegisterDimensionStyleModes();

}  // namespace kv
