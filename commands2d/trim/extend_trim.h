#pragma once
// Joining two entities at their intersection (mode 543, F5 of the modify menu): the user picks two
// lines, arcs or circles, and both are lengthened or shortened so that they meet. A line gets the
// end moved that lies on the far side of the meeting point from its pick, an arc the angle of the
// end the pick is not nearer to, and a circle becomes the arc between its crossings that holds its
// pick. The same arc picked twice closes into a full circle. Each join is one undo step.
//
// The small angle functions below are shared by the meet-point operations; angles are radians,
// counter-clockwise from +x, and arcs run counter-clockwise from their start to their end.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kExtendTrimMode = 543;
inline constexpr std::int16_t kExtendTrimLabel = Msg(3645);

// atan2(dy, dx) in [0, 2pi).
float AngleOfVector2Pi(float dx, float dy);
// One turn added below 0 or taken off from 2pi on (both tested on the input).
float WrapAngleOnce(float a);
// A turn added when a lies more than 0.001 below ref.
float RaiseAngleBelow(float a, float ref);
// A turn added when a is not more than 0.001 above ref (an angle equal to ref is raised too).
float RaiseAngleNotAbove(float a, float ref);
// Exchanges the two when a is above b.
void SortPair(float& a, float& b);
// Where c lies against the segment a-b: -1 at a, 1 at b (within the point tolerance), 0 strictly
// between, -2 before a, 2 beyond b.
int PositionOnSegment(const TVec3& a, const TVec3& b, const TVec3& c);

// Meet points. Each answers false with info message 451 when the two do not meet.
// The crossing of circle c and line l nearer to the pick named by which (1 the circle's, 2 the
// line's); with two crossings their angles from the centre, else both -1.
bool CircleLineMeet(const TEntityRecord& c, const TEntityRecord& l, const TVec3& pickC, const TVec3& pickL,
                    int which, TVec3& meet, float& angle1, float& angle2);
bool ArcLineMeet(const TEntityRecord& arc, const TEntityRecord& line, const TVec3& pickArc, const TVec3& pickLine,
                 int which, TVec3& meet);
// A and B as full circles: the crossing nearer to pickA, with both circles' crossing angles.
bool CircleMeetPoint(const TEntityRecord& a, const TEntityRecord& b, const TVec3& pickA, const TVec3& pickB,
                     TVec3& meet, float (&anglesA)[2], float (&anglesB)[2]);
// A an arc; may close A into a full circle (stored at once).
bool ArcMeetPoint(const TEntityRecord& a, const TEntityRecord& b, const TVec3& pickA, const TVec3& pickB,
                  TVec3& meet);

// End setters: each reads the entity afresh and stores it when it passes the entity check.
void SetLineEnd(const TEntityRecord& line, const TVec3& pick, const TVec3& meet);
void SetArcEnd(const TEntityRecord& arc, const TVec3& meet, const TVec3& pick);
void CircleToArc(const TEntityRecord& circle, const TVec3& pick, float a, float b);
// The arc closed into a full circle by way of a copy; false (nothing changed) when the copy is
// refused.
bool ArcToFullCircle(const TEntityRecord& arc);

void RegisterExtendTrimMode();

}  // namespace kv
