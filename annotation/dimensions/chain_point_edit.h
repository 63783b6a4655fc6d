#pragma once
// Dimension chain points (mode 318, F8 of the linear dimensioning command): a chain is a row of
// parallel linear dimensions that meet end to end. The user picks a chain and inserts points into
// it, each splitting the dimension that spans it (the two halves share one extension line and one
// mark) or adding a dimension from the chain's nearer end; or removes a point, merging the two
// dimensions that meet there, or deleting a dimension without a neighbour there. Every change is
// one undo step.
//
// Only dimensions on visible layers the user may edit are picked, followed or changed. A split
// stores its new half first and shortens the dimension only after it, so that a refused half
// (store error 64; 65 for an added dimension) leaves the drawing as it was.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kChainPointEditMode = 318;

// The direction of the dimension line: dmtype 0 horizontal, 1 vertical, 2 from dmpt2 to dmpt1,
// 3 dmang.
float DimensionDirection(const TEntityRecord& dimension);
// Their difference, reduced by pi while it exceeds pi/2, is within the angle tolerance.
bool DirectionsParallel(float a, float b);
// The foot of p on the dimension's line: through dmpt3 in its direction, for dmtype 2 the line of
// the measured points.
TVec3 ProjectOnDimensionLine(const TEntityRecord& dimension, const TVec3& p);

// Set 10 cleared, then the dimension nearest the point and the chain from its two feet highlighted
// (set 10). False when no dimension lies within the pick aperture.
bool PickDimensionChain(const TVec3& point);

enum class TChainInsert { kNoChain, kOnChainPoint, kSplit, kExtended, kRefused };
// Inserts the point into the highlighted chain.
TChainInsert InsertChainPoint(const TVec3& point);
// Removes the chain point of the dimension nearest the point; false when nothing was removed
// (message 6002).
bool RemoveChainPoint(const TVec3& point);

void RegisterChainPointEditMode();

}  // namespace kv
