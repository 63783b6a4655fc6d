#pragma once
// The point inputs of the dimension commands that drag a preview: the outline of the dimension
// text at the cursor (mode 315) and the whole linear dimension through the cursor (mode 316), with
// their echoes, the band of a chain search, and the rule that puts a dimension line at the
// baseline increment from what it measures.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kTextPositionInputMode = 315;
inline constexpr std::int16_t kDimensionLinePositionInputMode = 316;

// Echo kinds.
inline constexpr std::int16_t kEchoTextBox = 16;
inline constexpr std::int16_t kEchoChainBand = 17;
inline constexpr std::int16_t kEchoLinearDimension = 18;

// What the echoes draw from: the text box's width and angle, the dimension's measured points.
struct TDimensionEchoData {
  float width = 0;
  float angle = 0;
  TVec3 p1{}, p2{};
};
TDimensionEchoData& DimensionEchoData();

// The parallelogram of a text of the echo's width and angle, DimTextSize high, slanted by
// DimTextSlant, its start at the cursor.
void EchoTextBox(const TVec3& cursor);
// The band of DimChainTolerance either side of the line from the last point to the cursor.
void EchoChainBand(const TVec3& cursor);
// Dimension line and extension lines of the echo's p1 and p2 through the cursor (moved to the
// increment first with DimBaselineAuto).
void EchoLinearDimension(const TVec3& cursor);
// The point moved to DimBaselineIncrement from the line the direction setting measures along.
void PlaceDimensionLineAtIncrement(const TVec3& p1, const TVec3& p2, TVec3& point);

void RegisterDimensionInputModes();

}  // namespace kv
