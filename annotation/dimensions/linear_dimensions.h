#pragma once
// Linear dimensions as records: a type-10 entity made from two measured points and a point of its
// dimension line, read back for previews, and the bookkeeping of dimension chains (a baseline
// chain, whose dimensions all start at one point and whose lines are stacked, and a continuous
// chain, whose dimensions follow one another on one line). Every value the user has not given
// comes from the drawing settings' dimension fields (settings_at::kDim...).
#include <cstdint>
#include <vector>

#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kNoChain = -1;
inline constexpr std::int16_t kBaselineChain = 0;
inline constexpr std::int16_t kContinuousChain = 1;

// One per command run.
struct TDimensionChain {
  std::int16_t kind = kNoChain;
  std::uint8_t active = 0;
  std::uint8_t lastValid = 0;  // the last dimension was stored
  std::uint8_t searching = 0;  // a search for chain points along a line runs
  float direction = 0;         // of the chain's dimension line
  float stepAngle = 0;         // where a baseline's next dimension line goes
  TVec3 first{}, second{};     // the measured points of the last dimension
  TVec3 linePoint{};           // on the last dimension's line
  TVec3 extensionEnds[4]{};    // start and end of the last dimension's two extension lines
  TVec3 basePoint{};           // a baseline chain's first measured point
  std::int16_t index = 0;      // becomes dminc
};

// What the preview of a dimension draws: the feet of the measured points on the dimension line,
// the direction from p2 to its foot and the two extension lines (at p1: 0-1, at p2: 2-3).
struct TDimensionPreview {
  TVec3 foot1{}, foot2{};
  float extensionDirection = 0;
  TVec3 extensionEnds[4]{};
};

// A record read back.
struct TLinearDimensionGeometry {
  float savedTextAngle = 0;  // the drawing's current text angle, for putting back
  float handTextAngle = 0;
  bool freeAngle = false;
  TVec3 p1{}, p2{}, linePoint{}, first{};
  float direction = 0;        // of the dimension line, from the first foot to the second
  float length = 0;           // measured between p1 and p2
  float lengthFromFirst = 0;  // from the chain's first point; the record's dmdis
  TVec3 foot1{}, foot2{};
  float extensionDirection = 0;
  TVec3 extensionEnds[4]{};
  TShortString text;
};

// The direction of the dimension line by the direction setting: 0 horizontal, 1 vertical,
// 2 from p2 to p1, 3 the setting's angle.
float LinearDimensionDirection(std::int16_t direction, const TVec3& p1, const TVec3& p2);
// The foot of p on the line through `through` with the direction.
TVec3 FootOnLine(const TVec3& p, const TVec3& through, float direction);

// Fills a type-10 record; answers the tick colour. The macro built-ins make their dimensions so.
std::int16_t InitLinearDimension(TEntityRecord& record, const TVec3& p1, const TVec3& p2, const TVec3& linePoint);
// p2 becomes the drawing's last input point; the record as InitLinearDimension makes it with the
// chain's fields; direction becomes that of the dimension line. Sets DimBuilding.
void BuildChainDimension(TEntityRecord& record, const TVec3& p1, const TVec3& p2, const TDimensionChain& chain,
                         float& direction, TDimensionPreview& preview, const TVec3& linePoint);
// Writes the length from the first point into dmdis.
void GetLinearDimensionGeometry(TEntityRecord& record, TLinearDimensionGeometry& geometry);
// The text fields from the settings.
void CopyDimensionTextDefaults(TEntityRecord& record);
// So that texts read from below or from the right: into 0..2pi, then pi more when above pi/2 and
// not above 3pi/2 + 1 degree. The result is not brought back into 0..2pi.
float NormaliseDimensionTextAngle(float angle);

// A solid line at the current base z in the current style. With DimAsEntity or DimOutputMode 3
// only an echo (false, nothing stored); else it is added to the current layer and drawn (true,
// `line` its record). A refused add answers false too.
bool AddDimensionLine(const TVec3& p1, const TVec3& p2, std::int16_t drawMode, TEntityRecord& line);

TVec3 PointAtBaseZ(const TVec3& p);
TVec3 OffsetPointAtBaseZ(const TVec3& p, float angle, float distance);

// The next pair of a chain's points: index is that of the point to take (from 1); false once it
// has passed the last point. A chain of kind -1 takes nothing and only advances.
bool NextChainDimensionPoints(const TDimensionChain& chain, const std::vector<TVec3>& points, int& index, TVec3& p1,
                              TVec3& p2);
// From `start` on, every point nearer to its predecessor than DimChainMinDistance (0.001 when that
// is not positive) goes.
void RemoveCloseChainPoints(std::vector<TVec3>& points, int start);
// The next dimension of a baseline: its points, its line moved by the increment and the gaps grown
// past the previous extension lines (the caller puts the gaps back when it returns to its main
// step).
void StepBaselineDimension(TDimensionChain& chain, TVec3& p1, TVec3& p2);

}  // namespace kv
