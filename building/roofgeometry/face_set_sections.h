#pragma once
// The section of a roof or slab body by a plane: every polygon and slab of a selection set is cut
// by the plane, the parts of the cut lines inside the faces become segments, and the segments
// chain into closed loops of points. The drawing is only read.
//
// The roof and slab Booleans call it for the plane of each face; the dormer openings use it too.
#include <cstdint>
#include <vector>

#include "geometry/vectors.h"

namespace kv {

// The most points of one section loop; the caller's point buffer holds this many.
inline constexpr int kSectionLoopMax = 400;

// One section segment of the gathering, with its use in the loop walk.
struct TFaceSectionSegment {
  TVec3 start{}, end{};
  bool used = false;
};

// The segment list of a NextSectionLoop sequence, held by the caller between the calls. It is
// made by the first call and freed when a call answers false, or with the object.
class TSectionLoops {
 public:
  // The calls made so far; 0 starts a new sequence.
  int CallCount() const { return callCount_; }
  int SegmentCount() const { return static_cast<int>(segments_.size()); }
  bool HoldsList() const { return holding_; }
  void Free();

 private:
  friend bool NextSectionLoop(const TPlane& plane, int set, TVec3* points, TSectionLoops& loops,
                              int& loopCount);
  std::vector<TFaceSectionSegment> segments_;
  int callCount_ = 0;
  bool holding_ = false;
};

// The first closed loop of the section of the set's faces by the plane: its point count, the
// points in points[0 .. count - 1] (at most kSectionLoopMax). 0 when fewer than 3 segments are
// found, when no loop closes within kSectionLoopMax points, or when no memory is left.
std::int16_t SectionFaceSet(const TPlane& plane, int set, TVec3* points);

// One closed loop per call, each segment serving one loop: true with the loop in points and its
// point count in loopCount. The first call (CallCount 0) cuts the faces. False, the list freed,
// when fewer than 3 segments were found or no unused segment starts a loop that closes.
bool NextSectionLoop(const TPlane& plane, int set, TVec3* points, TSectionLoops& loops, int& loopCount);

// The segments of the set's faces cut by the plane, in the order of the set and of each face's
// crossings along the cut line. False when no memory is left.
bool GatherFaceSetSegments(const TPlane& plane, int set, std::vector<TFaceSectionSegment>& segments);

// The segments of one face's vertices (the face's crossing points ordered and paired), appended.
void AddFaceSectionSegments(const TVec3* vertices, int count, const TPlane& plane,
                            std::vector<TFaceSectionSegment>& segments);

}  // namespace kv
