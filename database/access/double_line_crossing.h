#pragma once
// Where the lines of a double-line chain meet others: the crossing of two line carriers as the
// mitres and joins judge it, and the search of a double-line group's line that a new line runs
// into at its end. Pure functions over points and records; the caller gathers the candidates.
#include <span>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

// The tolerances of the carrier crossing: the sine of the angle between the unit directions, and
// the determinant of the two line equations.
inline constexpr double kCarrierParallelSine = 1e-6;
inline constexpr double kCarrierDeterminant = 1e-6;

// The crossing of the infinite lines p1-p2 and q1-q2 in x and y (z 0). False when either line has
// no length, their directions are parallel, or the determinant of their equations vanishes.
bool CarrierCrossing(const TVec3& p1, const TVec3& p2, const TVec3& q1, const TVec3& q2, TVec3& crossing);

// The answer of FindDoubleLineCrossing: indexes into the candidates, -1 for none.
struct TDoubleLineCrossing {
  int nearest = -1;  // the line whose crossing lies nearest to the other end
  TVec3 nearestPoint{};
  int inside = -1;   // of the crossings inside the square, the one nearest to the other end
  TVec3 insidePoint{};
  bool Found() const { return nearest >= 0; }
  bool InSquare() const { return inside >= 0; }
};

// A new line runs from `other` to `end`. Of the candidates that are lines of a double-line group
// (type 1, user0 100) whose extents meet the square of half-side `halfSide` around `end`, and
// whose segment the new line's carrier crosses (ends included), the one whose crossing lies nearest
// to `other`; and the nearest of those whose crossing lies inside the square.
TDoubleLineCrossing FindDoubleLineCrossing(std::span<const TEntityRecord> candidates, const TVec3& end,
                                           const TVec3& other, float halfSide);

}  // namespace kv
