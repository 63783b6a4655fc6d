#pragma once
// What the double-line junction commands do once their window is known: the window is the open box
// between two corners sorted per coordinate, so an end on its edge lies outside.
//
// The tee (547) and corner (548) commands work on the lines and 3D lines that end in the window;
// arcs are never scanned, so no junction moves an arc. The cross (582) and gap (584) commands take
// the lines that cross the window. Every run is one undo step, or none when it changes nothing;
// every failure is reported on the info line and leaves the drawing as it was.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kTeeJunctionLabel = Msg(3666);
inline constexpr std::int16_t kCornerJunctionLabel = Msg(3667);
inline constexpr std::int16_t kCrossJunctionLabel = Msg(3911);
inline constexpr std::int16_t kCloseGapLabel = Msg(3753);
inline constexpr std::int16_t kCloseGapDeletingLabel = Msg(3752);

// The set that holds the window content the gap command erased while it decides.
inline constexpr int kGapContentSet = 9;

struct TJunctionWindow {
  TVec3 lower{}, upper{};
};
// The corners sorted per coordinate.
TJunctionWindow MakeJunctionWindow(const TVec3& a, const TVec3& b);
// Strictly inside in x and y.
bool InJunctionWindow(const TJunctionWindow& w, const TVec3& p);

// A line end found in the window: the line as read, which end (1 start, 0 end) and, for the corner,
// the direction from the line's end point to its start point.
struct TJunctionEnd {
  TEntityRecord line;
  std::uint8_t atStart = 0;
  float angle = 0;
};
inline constexpr int kMaxJunctionEnds = 4;
struct TJunctionTable {
  TJunctionEnd ends[kMaxJunctionEnds];
  int count = 0;  // every end found, also those beyond `capacity` that were not kept
};

// Walks the lines and 3D lines of the editable layers (every one with the all-layers switch, else
// the current layer) and enters each end in the window, up to `capacity` of them. A line of a
// protected group (first user word 100) is reported (2245) and not counted. False, with message
// 988, as soon as one line has both ends in the window.
bool ScanLineEnds(const TJunctionWindow& w, int capacity, TJunctionTable& table);

// The tee: two ends in the window meet the line or 3D line picked at `third`, which opens between
// them (its copy, the far piece, placed right after it).
void RunTeeJunction(const TJunctionWindow& w, const TVec3& third);
// The corner: four ends, two pairs of parallel lines, each line brought to its corner point.
void RunCornerJunction(const TJunctionWindow& w);
// The cross: four lines through the window lose the pieces between their crossings.
void RunCrossJunction(const TJunctionWindow& w);
// The line loses its piece between the two crossings nearest to it; `copy` becomes the far piece,
// already added to the line's layer by the caller.
void CutOutBetweenCrossings(TEntityRecord& line, TEntityRecord& copy, const TVec3 (&crossings)[4]);
// The gap: four lines through the window form two collinear pairs, each joined into one line. With
// `deleteContent` the entities inside the window go, but only when a join was made. The caller
// brackets the run in an undo step. True when the pairs were joined.
bool RunCloseGap(const TJunctionWindow& w, bool deleteContent);
// l runs between the two ends of l and m that lie farthest apart (x and y; z kept).
void JoinCollinearLines(TEntityRecord& l, const TEntityRecord& m);

}  // namespace kv
