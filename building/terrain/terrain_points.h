#pragma once
// Survey points for the terrain model: the growing point lists the builder collects into, and the
// reading of one line of a survey points file.
#include <cstdint>
#include <vector>

#include "foundation/files/file_channel.h"
#include "geometry/vectors.h"

namespace kv {

// Growth steps of the lists: the collected points, a grid row or border, the crossings of one
// section line.
inline constexpr std::int16_t kCollectedPointsStep = 500;
inline constexpr std::int16_t kGridRowStep = 50;
inline constexpr std::int16_t kSectionPointsStep = 10;

// Points with a chain flag each (set when the point continues a line from the point before it).
// Indexed from 1 as the builder counts them; the storage grows by the step when full.
class TTerrainPointList {
 public:
  explicit TTerrainPointList(std::int16_t step = kCollectedPointsStep) : step_(step < 1 ? 1 : step) {}
  void Append(const TVec3& p, bool chained);
  void Clear();
  std::int32_t Count() const { return static_cast<std::int32_t>(x_.size()); }
  // 1..Count().
  TVec3 Point(std::int32_t i) const {
    const auto k = static_cast<std::size_t>(i - 1);
    return TVec3{x_[k], y_[k], z_[k]};
  }
  bool Chained(std::int32_t i) const { return chained_[static_cast<std::size_t>(i - 1)] != 0; }
  std::int16_t Step() const { return step_; }

 private:
  std::int16_t step_;
  std::vector<float> x_, y_, z_;
  std::vector<std::uint8_t> chained_;
};

// What ReadTerrainPointLine found.
inline constexpr int kPointRead = 0;
inline constexpr int kPointLineSkipped = 1;
inline constexpr int kPointsEnd = 2;
inline constexpr int kPointsReadError = 3;

// A line's first characters that count; the rest of a longer line is passed over.
inline constexpr int kPointLineMax = 255;

// The column codes: which value each of the first three numbers of a line gives.
inline constexpr std::int16_t kColumnsXYZ = 123;
inline constexpr std::int16_t kColumnsYXZ = 213;
inline constexpr std::int16_t kColumnsAngleRadiusZ = 456;
inline constexpr std::int16_t kColumnsRadiusAngleZ = 546;

// Reads one line of the channel. A line whose first character (after trimming) is no digit, "-"
// or ".", one with fewer than three numbers, and one whose number is no sane single are skipped.
// The k-th number goes where the k-th digit of the code says (1 x, 2 y, 3 z; for codes above 321
// 4 angle in degrees, 5 radius, 6 z); the point is scaled by factor.
int ReadTerrainPointLine(TFileChannel& channel, std::int16_t columns, TVec3& point, float factor);
// The same on a line already read (true: a point).
bool ParseTerrainPointLine(std::string_view line, std::int16_t columns, TVec3& point, float factor);

}  // namespace kv
