#pragma once
// The rubber-band echoes: the temporary figures that follow the cursor while a command waits for a
// point. A command picks one by calling a setter, which stores the figure's anchors in the echo
// record and its code in the system record's echo word; the cursor (engine/feedback/cursor.h) then calls
// DrawRubberBandCode with the cursor point whenever the figure appears or goes. Every stroke is an
// exclusive-or line, so drawing a figure twice at the same point leaves the screen as it was.
//
// Two families of setters: the first takes a colour and a negate switch (a negative code also
// anchors the cursor's ortho at the reference point); the second draws in the current style's
// colour. Setters that take indexes or counts from their callers (macro built-ins among them)
// check them against the record's tables and store code 2, no figure, when they do not fit.
#include <cstdint>
#include <span>

#include "database/access/display_context.h"
#include "database/access/entity_filter.h"
#include "database/records/path_chains.h"
#include "geometry/vectors.h"

namespace kv {

// The code of a figure that could not be built: nothing is drawn.
inline constexpr std::int16_t kEchoFailed = 2;
// The echo codes this module draws.
inline constexpr std::int16_t kEchoArrowToTarget = 50;
inline constexpr std::int16_t kEchoEntityPolyline = 53;
inline constexpr std::int16_t kEchoAxisArrows = 54;
inline constexpr std::int16_t kEchoProjection = 56;
inline constexpr std::int16_t kEchoArcAboutCentre = 60;
inline constexpr std::int16_t kEchoArcThrough = 61;
inline constexpr std::int16_t kEchoTangentArc = 62;
inline constexpr std::int16_t kEchoTwoLines = 63;
inline constexpr std::int16_t kEchoVertexSegments = 64;
inline constexpr std::int16_t kEchoSegmentMove = 65;
inline constexpr std::int16_t kEchoVertexMove = 66;
inline constexpr std::int16_t kEchoArcThroughValues = 67;
inline constexpr std::int16_t kEchoVertexSplit = 68;
inline constexpr std::int16_t kEchoDragEntities = 101;
inline constexpr std::int16_t kEchoRotateEntities = 103;
inline constexpr std::int16_t kEchoLine = 104;
inline constexpr std::int16_t kEchoDiameterCircle = 105;
inline constexpr std::int16_t kEchoCircle = 106;
inline constexpr std::int16_t kEchoCircle3P = 107;
inline constexpr std::int16_t kEchoPolyline = 108;
inline constexpr std::int16_t kEchoRotatedFigure = 109;
inline constexpr std::int16_t kEchoBand = 110;
inline constexpr std::int16_t kEchoConstructionLine = 111;
inline constexpr std::int16_t kEchoParallelLine = 112;
inline constexpr std::int16_t kEchoArcSector = 113;
inline constexpr std::int16_t kEchoArc3P = 114;
inline constexpr std::int16_t kEchoDirection = 116;

inline constexpr int kEchoFigurePoints = 36;  // the point table
inline constexpr int kEchoListPoints = 20;    // the point list of code 53
inline constexpr int kEchoPathCursors = 4;

// One record, overwritten by every setter; a field means something only for the codes that set it.
struct TEchoRecord {
  TVec3 a{}, b{}, c{};
  TVec3 base{};  // the drag's base point, a figure's centre
  std::int16_t colour = 0;
  std::uint8_t line = 0;    // draw the connecting line
  std::uint8_t turn = 0;    // clockwise
  std::uint8_t closed = 0;  // close the figure
  TVec3 points[kEchoFigurePoints]{};
  std::int16_t first = 0, last = -1;
  // The entities dragged or turned: a copy of the caller's filter, whose polygon (when it has one)
  // lives here rather than in the caller's frame, which is gone by the time the echo is drawn.
  TEntityFilter filter;
  TVec3 filterPolygon[kMaxFilterPolygonPoints]{};
  TVec3 pivot{};
  float startAngle = 0;
  TVec3 offset{};
  float axisAngle = 0;
  float left = 0, right = 0, before = 0, beyond = 0;  // the band of code 110
  TVec3 list[kEchoListPoints]{};
  std::int16_t count = 0;
  std::int16_t entityType = 0;
  std::int16_t typeWord = 0;
  TPathCursor paths[kEchoPathCursors];
  std::uint8_t firstSegment = 0, secondSegment = 0;
  // Value display of the polyline codes: 0 none, 1 and others the message set.
  std::int16_t displayMode = 0;
  float lengthOffset = 0, areaOffset = 0;
  std::uint8_t areaSwitch = 0;
  float angle = 0;  // code 62: the direction from the arc's start to its centre
  TDisplayContext context;  // the echo display context, made anew by every setter
};
TEchoRecord& EchoRecord();

// The echo word: -code with negate, else code.
void SetEchoMode(std::int16_t code, bool negate);
// The rubber band off: the echo word, the rubber line and the rubber rectangle's base point.
void ResetCursorEcho();

// No figure, the rubber line from the anchor to the cursor, and the anchor as the reference point
// where relative input starts.
void SetRubberLineFrom(const TVec3& anchor);
// Whether |code| is one of this module's figures, and its drawing at the cursor point.
bool IsRubberBandCode(int code);
void DrawRubberBandCode(int code, const TVec3& cursor);

// ---- The first family: a colour and a negate switch ----------------------------------------------

void SetEchoAxisArrows(const TVec3& a, float axisAngle, bool negate);                         // 54
void SetRubberBandLine(const TVec3& a, const TVec3& b, std::int16_t colour, bool negate);      // 104
// The rectangle P, (Q.x, P.y), Q, (P.x, Q.y) about the base point; never negated.
void SetRubberBandOutline(const TVec3& origin, const TVec3& p, const TVec3& q, std::int16_t colour);  // 108
void SetEchoDragEntities(const TEntityFilter& filter, const TVec3& base);                      // -101
void SetRubberBandBox(const TVec3& origin, const TVec3& p, const TVec3& q, std::int16_t colour, bool negate);  // 109
void SetEchoRotateEntities(const TEntityFilter& filter, const TVec3& centre, const TVec3& offset, const TVec3& pivot,
                           float startAngle);                                                  // -103
void SetRubberBandDiameterCircle(const TVec3& a, bool line, std::int16_t colour, bool negate);  // 105
void SetRubberBandCircle(const TVec3& centre, bool line, std::int16_t colour, bool negate);    // 106
void SetRubberBandCircle3P(const TVec3& a, const TVec3& b, bool line, std::int16_t colour, bool negate);  // 107
// Points first..last of the caller's array, relative to the origin. Indexes outside
// 0 <= first <= last <= 35, or beyond the array, store code 2 and nothing else.
void SetRubberBandPolyline(std::span<const TVec3> points, int first, int last, float originX, float originY,
                           bool closed, std::int16_t colour, bool negate);                     // 108
// Points first..last of a figure of up to 36, turned about the centre as the pivot's direction to
// the cursor turns from the start angle, then shifted by the offset. Indexes as above.
void SetRubberBandText(std::span<const TVec3> figure, int first, int last, bool closed, const TVec3& centre,
                       const TVec3& offset, const TVec3& pivot, bool line, float startAngle, std::int16_t colour,
                       bool negate);                                                           // 109
void SetRubberBandRectangle(const TVec3& a, float left, float right, float before, float beyond, std::int16_t colour,
                            bool negate);                                                      // 110

// ---- The second family: the current style's colour -----------------------------------------------

// Up to 20 points of an entity of the type, the cursor appended as the last; a count outside
// 0..20, or beyond the array, stores code 2.
void SetEchoEntityPolyline(std::span<const TVec3> points, int count, std::int16_t entityType, std::int16_t typeWord);  // 53
void SetEchoProjection(const TVec3& a);                                                        // 56
void SetEchoConstructionLine(const TVec3& a);                                                  // 111
void SetEchoParallelLine(const TVec3& a, const TVec3& b);                                      // 112
void SetEchoArcSector(const TVec3& centre, const TVec3& start, bool clockwise);                // 113
void SetEchoArc3P(const TVec3& a, const TVec3& b);                                             // 114
void SetEchoTwoLines(const TVec3& a, const TVec3& b);                                          // -63
void SetEchoArcAboutCentre(const TVec3& lineStart, const TVec3& start, const TVec3& centre, bool clockwise,
                           bool line);                                                         // -60
void SetEchoArcThrough(const TVec3& lineStart, const TVec3& b, const TVec3& c, bool line);     // -61
void SetEchoArcThroughValues(const TVec3& lineStart, const TVec3& b, const TVec3& c, bool line, std::int16_t displayMode,
                             float lengthOffset, float areaOffset);                            // 67
// `angle`: the direction of the line from the arc's start B to its centre.
void SetEchoTangentArc(const TVec3& lineStart, const TVec3& start, const TVec3& previous, float angle, bool line);  // 62

// Value display of the polyline codes.
struct TEchoValues {
  std::int16_t displayMode = 0;
  float lengthOffset = 0, areaOffset = 0;
  bool area = false;
};
// The two segments meeting at a vertex that follows the cursor.
void SetEchoVertexSegments(const TPathCursor& firstPath, const TPathCursor& secondPath, bool firstSegment,
                           bool secondSegment, const TEchoValues& values);                     // 64
// The segment moved parallel through the cursor between its neighbours; code 2 when a segment is
// shorter than the point tolerance.
void SetEchoSegmentMove(const TPathCursor& previous, const TPathCursor& moved, const TPathCursor& next,
                        const TEchoValues& values);                                            // 65
// The vertex between `before` and `after` moved with both its segments kept parallel, between
// their outer neighbours; code 2 when a segment is shorter than the point tolerance.
void SetEchoVertexMove(const TPathCursor& outerBefore, const TPathCursor& before, const TPathCursor& after,
                       const TPathCursor& outerAfter, const TEchoValues& values);              // 66
void SetEchoVertexSplit(const TPathCursor& segment, const TEchoValues& values);               // 68

}  // namespace kv
