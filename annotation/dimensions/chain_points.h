#pragma once
// Chain points along a line (mode 313): the user draws a line across the drawing and places the
// dimension line; every point where the line crosses an edge of a drawn entity, or passes a point
// entity, becomes an item of a list sorted along the line, which the linear dimensioning command
// dimensions as a chain. While the search runs, each crossing (as a 3D line) and each point entity
// taken is copied into a scratch layer outside the drawing's layer list: the search of the outer
// points reads the point entities back from it. The layer goes when the search ends.
#include <cstdint>

#include "database/store/entity_address.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kDimensionChainPointsMode = 313;

// One item of the list: where it lies and its distance from the line's first point.
struct TChainPoint {
  float x = 0, y = 0, distance = 0;
};
static_assert(sizeof(TChainPoint) == 12, "an item is three singles");

// One search along the segment a-b.
struct TChainSearch {
  TVec3 a{}, b{};
  float tolerance = 0.1f;    // how near an edge's end or a point must lie; DimChainTolerance, or 0.1
  float coincidence = 0;     // items closer in x and in y count as one
  float parallel = 1;        // the parallel test of two lines: the squared pixel length
  TEntityAddress scratch;    // where crossings and point entities are copied; nil: nowhere
  TChainPoint* points = nullptr;  // kMaxChainPoints items
  int count = 0;
  bool full = false;  // the list ran full (message 73 shown) and the walk stopped
  long edges = 0;     // edges examined
};

// The tolerances of the drawing (DimChainTolerance, the view state's coincidence tolerance, the
// pixel length) for the segment a-b.
void PrepareChainSearch(TChainSearch& search, const TVec3& a, const TVec3& b, TChainPoint* points);

// q lies within the tolerance of the segment a-b (of its nearer end beyond either end).
bool PointOnChainSegment(const TVec3& q, const TVec3& a, const TVec3& b, float tolerance);
// The end of the edge a-b nearer to the line of the search lies within the tolerance of it, and its
// foot, which goes into c, lies on the search's segment.
bool ChainEdgeTouches(TVec3& c, const TVec3& a, const TVec3& b, const TChainSearch& search);
// The edge's crossing with the search's segment, or the foot of an edge that ends at it, as an item.
// False when the list is full.
bool AddChainCrossing(TChainSearch& search, const TVec3& a, const TVec3& b);
// Walks the current layer (every visible layer with DimChainAllLayers) for crossings and point
// entities; entities whose attribute word is 1 are left out. True when an item was added.
bool CollectChainPoints(TChainSearch& search);
// Sorted by distance, items of equal distance in their order; of two neighbours within the
// coincidence tolerance the earlier goes.
void SortChainPoints(TChainPoint* points, int& count, float coincidence);
// Only the first and the last item stay, and the point entities of the scratch layer that lie on
// the segment join them.
void KeepOuterChainPoints(TChainSearch& search);

void RegisterDimensionChainPointsMode();

}  // namespace kv
