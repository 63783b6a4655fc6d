#pragma once
// The hidden-line command: mode 1033 (its menu: scope, tiling, output and start), mode 1092 (its
// options) and mode 1034 (a run with the settings as they stand).
#include <cstdint>
#include <functional>
#include <string>

namespace kv {

inline constexpr std::int16_t kHiddenLineMenuMode = 1033;
inline constexpr std::int16_t kHiddenLineRunMode = 1034;
inline constexpr std::int16_t kHiddenLineOptionsMode = 1092;

void RegisterHiddenLineModes();

// "hh:mm:ss" of a count of seconds.
std::string FormatDuration(std::int32_t seconds);
// Seconds from start to end of a run, a start after the end counting from the day before.
std::int32_t ElapsedSeconds(std::int32_t start, std::int32_t end);

// Seams for tests: the clock (seconds since midnight), a break poll by tile, a piece limit of the
// face store; a test sets them and puts them back.
struct THiddenLineSeams {
  std::function<std::int32_t()> clock;
  std::function<bool(int column, int row)> checkBreak;
  std::int32_t pieceLimit = 0;
  bool lastRan = false;        // the last run had a store and entities
  std::int32_t lastLines = 0;  // lines the last run stored
  std::int32_t lastFound = 0;  // lines it found
  std::int16_t lastMessage = 0;
  std::string lastDuration;  // as shown after the last run
};
THiddenLineSeams& HiddenLineSeams();

}  // namespace kv
