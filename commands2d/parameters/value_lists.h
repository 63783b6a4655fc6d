#pragma once
// The value lists (modes 103 and 104): the scales of the zoom table, the angles and the lengths
// that the input modes offer on their keys, each at most 18 entries kept in ascending order. Mode
// 103 chooses a list, mode 104 shows, adds, changes and deletes its entries and saves or loads it
// as a list file. After any change of the scales the view keeps the scale nearest to the one it
// showed, with the window centre in place.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kValueListsMenuMode = 103;
inline constexpr std::int16_t kValueListMode = 104;

// The kinds of list, the parameter of mode 104.
inline constexpr std::int16_t kScaleList = 0;
inline constexpr std::int16_t kAngleList = 1;
inline constexpr std::int16_t kLengthList = 2;

// Entries in ascending order: the scales by their scale factor, each name and both factors moving
// together; the angle and length lists by value.
void SortScaleList();
void SortValueList(std::int16_t kind);

void RegisterValueListModes();

}  // namespace kv
