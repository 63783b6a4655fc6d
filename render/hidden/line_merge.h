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
  // Carried with the line, not compared.
  std::int16_t width = 0;
  std::int16_t attr = 0;
  float overshoot = 0;
  // The user words the line is stored with: its join number with the carry word, the tile
  // borders its ends lie on (1 right, 2 left, 4 top, 8 bottom) and its tile's number.
  std::int16_t join = 0;
  std::int16_t carry = 0;
  std::int16_t borders = 0;
  std::int16_t tile = 0;
};

inline constexpr double kMergeTolerance = 0.12;

// True when `other` lies along `line` within the tolerance, their ranges overlap and their styles
// agree (any colour with anyColour); then `line` is extended over `other`, takes its borders and,
// when it has one, its join number.
bool MergeIntoLine(TMergeLine& line, const TMergeLine& other, bool anyColour);
// Merges `line` with every line of `lines` it continues (those are removed), then appends it.
void AddMergedLine(std::vector<TMergeLine>& lines, TMergeLine line, bool anyColour);

// Whether two lines may be joined: always with merging; with joining across tiles alone only
// lines of different tiles whose ends lie on a tile border.
using TMergeAllowed = bool (*)(const TMergeLine& line, const TMergeLine& other);
void AddMergedLineWhere(std::vector<TMergeLine>& lines, TMergeLine line, bool anyColour, TMergeAllowed allowed);
bool MergeAcrossBordersOnly(const TMergeLine& line, const TMergeLine& other);

// The same merging over many lines, each new line meeting only the lines that pass near it (a grid
// of cells over the lines' extent), so that a run's hundreds of thousands of lines merge in about
// linear time. The result is that of adding the lines in turn with AddMergedLineWhere.
std::vector<TMergeLine> MergeLines(const std::vector<TMergeLine>& lines, bool anyColour, TMergeAllowed allowed);

}  // namespace kv
