#pragma once
// Mode 334: the user gives each drawing colour a plotter pen, picked from the drawing's dBase pen
// table ("PENFILE" in the pen folder, of the form "PENFORM") in the database navigator.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::int16_t kColourPenMode = 334;
inline constexpr std::int16_t kPenMenuMode = 3009;

// The drawing's pen table on the info line: its name with ".dbf", or that it has none.
void ShowPenFileInfo();
// The missing-table text: message 6380, the path, message 6381, at most 79 characters, the path
// shortened from its start.
std::string MissingPenTableText(std::string_view path);

void RegisterColourPenMode();

}  // namespace kv
