/*
 * Stores terrain points as parallel arrays and reads them from a survey file one line at a time.
 * ReadTerrainPointLine gathers a line from the channel and passes it to ParseTerrainPointLine,
 * which takes its first three numbers, orders them by the column code, turns polar values into x
 * and y and applies the factor. A line without a usable point is reported as skipped, so a caller
 * can go on until the end or a read error.
 */
#include "building/terrain/terrain_points.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kv {
namespace {
namespace terrain_points {

constexpr char kLineFeed = '\n';
constexpr char kReturn = '\r';
// Codes up to 321 use the digits 1 to 3 for x, y and z; higher ones use 4 to 6 for angle, radius
// and z.
constexpr std::int16_t kLastCartesianCode = 321;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Anything else separates numbers, a comma included: "12,5" reads as 12 and 5.
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A run of number characters as a single; false when it does not parse whole or leaves the range
// of a single.
bool ParseNumber(std::string_view run, double& value) {
  const std::string text(run);
  // strtod sets errno on a range error but does not clear it on success.
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // A run such as "1-2" stops at the second sign and is refused as a whole.
  if (end != text.c_str() + text.size() || errno == ERANGE) return false;
  return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

}  // namespace terrain_points
}  // namespace

void TTerrainPointList::Append(const TVec3& p, bool chained) {
  // Grows by step_ entries, with all four arrays reserved together because x_ alone is tested.
  if (x_.size() == x_.capacity()) {
    const std::size_t grown = x_.size() + static_cast<std::size_t>(step_);
    x_.reserve(grown);
    y_.reserve(grown);
    z_.reserve(grown);
    chained_.reserve(grown);
  }
  x_.push_back(p.x);
  y_.push_back(p.y);
  z_.push_back(p.z);
  chained_.push_back(chained ? 1 : 0);
}

void TTerrainPointList::Clear() {
  x_.clear();
  y_.clear();
  z_.clear();
  chained_.clear();
}

bool ParseTerrainPointLine(std::string_view line, std::int16_t columns, TVec3& point, float factor) {
  using namespace terrain_points;
  while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
  // A line that starts with other text, such as a heading, holds no point.
  if (line.empty() || !IsNumberChar(line.front())) return false;
  double numbers[3] = {};
  int found = 0;
  std::size_t i = 0;
  while (found < 3 && i < line.size()) {
    if (!IsNumberChar(line[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < line.size() && IsNumberChar(line[i])) ++i;
    if (!ParseNumber(line.substr(start, i - start), numbers[found])) return false;
    ++found;
  }
  if (found < 3) return false;
  const bool polar = columns > kLastCartesianCode;
  double x = 0, y = 0, z = 0, angle = 0, radius = 0;
  // For 546 the digits less 3 are 2, 1 and 3: radius, angle, z.
  int digits[3] = {columns / 100 % 10, columns / 10 % 10, columns % 10};
  for (int k = 0; k < 3; ++k) {
    switch (digits[k] - (polar ? 3 : 0)) {
      case 1: (polar ? angle : x) = numbers[k]; break;
      case 2: (polar ? radius : y) = numbers[k]; break;
      case 3: z = numbers[k]; break;
      default: break;
    }
  }
  if (polar) {
    x = radius * std::cos(angle * kDegree);
    y = radius * std::sin(angle * kDegree);
  }
  point = TVec3{static_cast<float>(x * factor), static_cast<float>(y * factor), static_cast<float>(z * factor)};
  // A product too large for a float becomes infinite, and the line is refused.
  return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

int ReadTerrainPointLine(TFileChannel& channel, std::int16_t columns, TVec3& point, float factor) {
  using namespace terrain_points;
  if (channel.status != kChannelOk) return channel.status == kChannelEof ? kPointsEnd : kPointsReadError;
  std::string line;
  bool any = false;
  for (;;) {
    const char c = ReadChannelChar(channel);
    if (channel.status == kChannelEof) {
      if (!any) return kPointsEnd;
      break;  // the last line needs no line end
    }
    if (channel.status != kChannelOk) return kPointsReadError;
    any = true;
    if (c == kLineFeed) break;
    if (c == kReturn) {
      const char next = ReadChannelChar(channel);
      // A lone carriage return also ends a line, so the character after it belongs to the next
      // one.
      if (channel.status == kChannelOk && next != kLineFeed) PushBack(channel, next);
      break;
    }
    // Excess characters are dropped but still read, so the next call starts at a new line.
    if (line.size() < static_cast<std::size_t>(kPointLineMax)) line.push_back(c);
  }
  // At the end (or a Ctrl+Z, a text file's end) the status stays: the next call answers the end.
  return ParseTerrainPointLine(line, columns, point, factor) ? kPointRead : kPointLineSkipped;
}

}  // namespace kv
