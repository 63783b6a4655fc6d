#pragma once
// Joining of the found lines: a new line that runs along an earlier one (both ends within 0.12 of
// its line, their ranges overlapping) swallows it, when their styles agree.
#include <cstdint>
#include <vector>

#include "geometry/vectors.h"

namespace kv {

struct TMergeLine {
  TVec3 start{}, end{};
  std::int16_t colour = 0;
  std::int16_t linetype = 1;
  float factor = 0;
  std::int16_t borders = 0;
};

inline constexpr double kMergeTolerance = 0.12;

// True when `other` lies along `line` within the tolerance, their ranges overlap and their styles
// agree (any colour with anyColour); then `line` is extended over `other`.
bool MergeIntoLine(TMergeLine& line, const TMergeLine& other, bool anyColour);
// Merges `line` with every line of `lines` it continues (those are removed), then appends it.
void AddMergedLine(std::vector<TMergeLine>& lines, TMergeLine line, bool anyColour);

}  // namespace kv
