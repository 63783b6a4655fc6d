#pragma once
// Named text parameter sets (mode 256): the text parameters of kind 0 (height, angle, bold width,
// slant, aspect, line distance, font and the by-plot-scale switch) kept under names in a text file
// of path slot 6 (message 1697), ten lines a set (the shared reader and writer of
// annotation/styles/named_sets.h), at most 60 sets. The user applies a set, saves the current
// parameters under a name, deletes a set or shows one without applying it.
//
// A set saved by the plot scale keeps the plot scale's factor of the time; applied with the switch
// on, its height follows the current plot scale (current factor / stored factor). A stored factor of
// 0 or one that is no number leaves the height as stored. A set is read whole into a copy first and
// applied only when all ten lines read and every value is finite (the height above 0).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr std::int16_t kTextParameterSetsMode = 256;
inline constexpr int kTextSetLines = 10;
inline constexpr int kTextSetsKept = 60;
inline constexpr int kTextSetsListed = 59;
inline constexpr std::int32_t kTextSetBadEntry = 13;

struct TTextParameterSet {
  std::string name;  // without the "*"
  float height = 0;
  float angle = 0;
  std::int16_t boldWidth = 0;
  float slant = 0;
  float aspect = 1;
  float lineDistance = 1;
  std::string font;
  bool byPlotScale = false;
  float plotFactor = 0;
};

std::string TextParameterSetFileName();
// The drawing's text parameters of kind 0 under that name, with the current plot scale's factor.
TTextParameterSet CurrentTextParameterSet(std::string_view name);
std::vector<std::string> TextParameterSetLines(const TTextParameterSet& set);
bool ParseTextParameterSet(const std::vector<std::string>& lines, std::size_t first, std::size_t count,
                           TTextParameterSet& set);
// Into the drawing's settings, the height scaled by the plot scale as described above.
void ApplyTextParameterSet(const TTextParameterSet& set);
// The info line: height (on paper by the set's switch), angle, bold width, slant, aspect.
void ShowParameterLine(const TTextParameterSet& set);

// The operations of the mode, each on the file as it stands; a failure is shown on the info line.
// The first 59 names as the pages show them; false when the file cannot be read.
bool ReadNames(std::vector<std::string>& names);
// The index of the set of that name (any case), -1 when there is none.
int FindSet(std::string_view name);
// Reads set `index` whole; false (shown) when it does not read.
bool ReadSet(int index, TTextParameterSet& set);
// Saves the current parameters under the name (upper case), replacing a set of that name; false
// when the file holds 60 sets already (message 1686) or a step failed.
bool WriteSets(std::string_view name);
bool DeleteSet(int index);

void RegisterTextParameterSetModes();

}  // namespace kv
