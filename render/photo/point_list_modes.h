#pragma once
// The photo point lists as commands: mode 1085 shows point list 1 (up to 20 stations), mode 1086
// point list 2 (up to 60 world points), ten entries at a time on the function keys. Entries are
// added and deleted, the list is loaded from and saved to a point list file, and a caller that asks
// for it gets the point of the entry the user picks.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kStationListMode = 1085;
inline constexpr std::int16_t kWorldPointListMode = 1086;

// Results of a call.
inline constexpr std::uint8_t kPointListPicked = 0;
inline constexpr std::uint8_t kPointListLeft = 2;

// What a caller hands the modes: with the pick flag the mode ends as soon as an entry is picked,
// with the entry's point; Shift+F10 ends it with kPointListLeft.
struct TPointListRequest {
  std::uint8_t pick = 0;
  std::uint8_t resultKind = kPointListLeft;  // out
  float point[3] = {};                       // out
};

void RegisterPointListModes();

}  // namespace kv
