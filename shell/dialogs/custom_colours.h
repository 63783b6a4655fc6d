#pragma once
// The custom colours of the colour dialog, kept between runs in Kavrel32.ini, section "COLORDLG":
// "CountCustomColors" holds the number of lines, keys "1".."16" the lines themselves. Each line
// has the form the Windows colour dialog wrote, "ColorA=" .. "ColorP=" and the colour value as
// six hexadecimal digits (blue, green, red), so lines written by the system elsewhere keep their
// colours here and ours read there.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/pipeline/palette.h"

namespace kv {

namespace platform {
class TIniFile;
}

inline constexpr int kCustomColourCount = 16;
inline constexpr std::string_view kColourDialogSection = "COLORDLG";
inline constexpr std::string_view kCustomColourCountKey = "CountCustomColors";

// The slot (0..15) and colour of a line; nothing for a line that does not read (another key, no
// "=", a value that is no hexadecimal number of at most six digits).
struct TCustomColourLine {
  int slot = 0;
  TRgb colour;
};
std::optional<TCustomColourLine> ParseCustomColourLine(std::string_view line);
// "ColorA=" for slot 0, ..., then the value: "ColorC=0000FF" for red in slot 2.
std::string CustomColourLine(int slot, TRgb colour);

// The stored lines: the count's lines up to 16 (later keys are read and dropped; a missing key
// gives an empty line); none when the section or the count is missing or the count no number.
std::vector<std::string> LoadCustomColours(const platform::TIniFile& ini, std::string_view section,
                                           std::string_view ident);
// The count of all lines, and keys "1".."16" for the first 16.
void SaveCustomColours(platform::TIniFile& ini, std::string_view section, std::string_view ident,
                       const std::vector<std::string>& lines);

// The 16 slots the dialog opens with: white where no line that reads gives the slot a colour.
std::array<TRgb, kCustomColourCount> CustomColourSlots(const std::vector<std::string>& lines);
// The 16 lines the dialog's slots give back.
std::vector<std::string> CustomColourLines(const std::array<TRgb, kCustomColourCount>& slots);

}  // namespace kv
