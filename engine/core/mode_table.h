#pragma once
// Which mode numbers exist, which subsystem owns each, and which context icon bar goes with it.
//
// The table is the program's list of commands by number. The dispatcher calls only the numbers
// listed here: a number outside it is unknown even when something registered it, and a listed
// number whose owner has not registered its entry answers as unknown too, so a command that is
// not there yet ends in the usual report and abort instead of in a wrong mode.
//
// Numbers the dispatcher handles itself are not listed: 506 (the empty mode), -3 (the overflow
// marker) and the macro run modes 2000 to 2999 and from 4000 up, which the macro subsystem answers.
#include <cstdint>
#include <span>
#include <string_view>

namespace kv {

// A run of consecutive mode numbers owned by one subsystem. Named runs are single numbers: the
// name is that of the mode's entry operation; runs without a name are known by number only.
struct TModeTableRange {
  std::int16_t first;
  std::int16_t last;
  std::uint8_t subsystem;  // 1 foundation .. 20 links, as the folders are numbered
  std::string_view name;
};

// A mode with a context icon bar: the record of the icon-menu file to show while it runs.
struct TIconBarEntry {
  std::int16_t mode;
  std::int16_t record;  // counted from 1
};

// Every range, in ascending order of numbers, without overlaps.
std::span<const TModeTableRange> ModeTable();
// Every mode with an icon bar, in ascending order of modes.
std::span<const TIconBarEntry> IconBarTable();

// The range holding `mode`, or nullptr when the number is not a mode of the table.
const TModeTableRange* FindModeTableRange(std::int16_t mode);
inline bool IsTableMode(std::int16_t mode) { return FindModeTableRange(mode) != nullptr; }
// The icon-menu record of the mode's context icon bar; 0 when it has none.
std::int16_t IconBarRecord(std::int16_t mode);

}  // namespace kv
