#pragma once
// The rubber bands of the circle, arc, ellipse and polygon constructions: the figures that follow
// the cursor while a construction waits for its last point. A construction calls a setter, which
// keeps the figure's data as the current echo record of its kind, prepares the record's echo
// display context and sets the system record's echo word; the cursor (engine/feedback/cursor.h) then calls
// the kind's drawer with the cursor point whenever the figure appears or goes. Every stroke is
// drawn in exclusive-or, so a figure drawn twice at the same point leaves the screen as it was.
//
// The records that a mode keeps in its own state (TArcEcho, TEllipseBoxEcho, TPolygonEcho) are
// copied when they are made current: the echo never points into a mode's frame, which may be gone
// while the echo word still names the kind. Nothing is stored in the drawing.
//
// RegisterConstructionEchoes puts the drawers of all these kinds into the echo dispatcher.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "geometry/vectors.h"

namespace kv {

// The echo kinds drawn here.
inline constexpr std::int16_t kEchoThreePointArc = 6;  // TArcEcho: the arc through P1, P2 and the cursor
inline constexpr std::int16_t kEchoCentreArc = 7;      // TArcEcho: the arc about P2 from P1 towards the cursor
inline constexpr std::int16_t kEchoEllipseBox = 8;     // TEllipseBoxEcho: the ellipse in the box corner-cursor
inline constexpr std::int16_t kEchoRegularPolygon = 10;  // TPolygonEcho: the polygon of the drawing settings
inline constexpr std::int16_t kEchoArcAngles = 13;     // TRubberBand: the arc about the anchor through the cursor
inline constexpr std::int16_t kEchoCircleAt = 14;      // TRubberBand: the circle about the anchor through the cursor
inline constexpr std::int16_t kEchoParallelBand = 15;  // TRubberBand: AB moved parallel through the cursor
inline constexpr std::int16_t kEchoArcSweep = 19;      // TRubberBand: the arc between two directions
inline constexpr std::int16_t kEchoScaledEllipse = 55;  // TRubberBand: the ellipse scaled to the cursor

// ---- Records a construction mode keeps in its state ---------------------------------------------

// The arc constructions' echo (kinds 6 and 7; the tangent arc chain uses it too).
struct TArcEcho {
  TVec3 EchoP1{};  // the start point (three points: the first point)
  TVec3 EchoP2{};  // the centre (three points: the second point; tangent chain: the point behind the start)
  float EchoAngle = 0;        // tangent chain: the normal direction at the start point
  std::uint8_t EchoCcw = 0;   // centre arc: the arc runs counter-clockwise
  std::uint8_t EchoFlag = 0;  // cleared when the echo is made current
  TDisplayContext context;    // prepared when the echo is made current
};

// The axis-parallel ellipse's echo (kind 8): the first corner of its box.
struct TEllipseBoxEcho {
  TVec3 corner{};
  TDisplayContext context;
};

// The regular polygon's echo (kind 10): the first point; the rest comes from the drawing settings.
struct TPolygonEcho {
  TVec3 first{};
};

// The echo's display context is prepared and EchoFlag cleared in the caller's record, which then
// becomes the current arc echo; the echo word := kind (-kind with negate). Kind is 6 or 7 here.
void MakeArcEchoCurrent(TArcEcho& echo, std::int16_t kind, bool negate);
// The copy the drawers read (for drawers of other kinds that share the record).
const TArcEcho& CurrentArcEcho();
// The context is prepared in the caller's record, which becomes current; echo word 8.
void MakeEllipseBoxEchoCurrent(TEllipseBoxEcho& echo);
// Echo word 10. The caller switches the rubber line from its anchor on itself.
void MakePolygonEchoCurrent(const TPolygonEcho& echo);

// ---- The shared rubber-band record of the construction commands --------------------------------

struct TRubberBand {
  TVec3 BandAnchor{};
  std::int16_t BandColour = 0;  // the current style's colour when the setter ran
  // Per kind: 13 start, end; 15 BandPoint := B; 19 angle1, angle2; 55 start, end, rotation, a, b.
  float BandValue1 = 0, BandValue2 = 0, BandValue3 = 0, BandValue4 = 0, BandValue5 = 0;
  TVec3 BandPoint{};
  float BandAngle = 0;   // kind 55: the direction from the centre to the reference point
  float BandDistSq = 0;  // kind 55: its squared distance; 0 draws nothing
  TDisplayContext context;
};
const TRubberBand& CurrentRubberBand();

void SetRubberBandArcAngles(const TVec3& anchor, float start, float end);     // 13
void SetRubberBandCircleAt(const TVec3& anchor);                              // 14
void SetRubberBandParallel(const TVec3& a, const TVec3& b);                   // 15
void SetRubberBandArcSweep(const TVec3& anchor, float angle1, float angle2);  // 19
// The ellipse about the centre with semi-axes a (along the rotation) and b, from start to end in
// its own frame. The reference point is where the line from the centre through q meets that arc;
// outAngle and outDistSq get its direction and squared distance from the centre. Where there is
// no such point (the line misses the arc, a or b is not above 0, q is the centre) both are 0, and
// the echo draws nothing.
void SetRubberBandEllipse(const TVec3& centre, float rotation, float start, float end, float a, float b,
                          const TVec3& q, float& outAngle, float& outDistSq);  // 55

// The offset command's echoes: the copy of the picked entity through the cursor, drawn by the
// kinds above. A parallel line (15), an arc about the centre between the two angles (13), a circle
// about the centre (14), and the ellipse scaled to the cursor (55), which hands back the axis angle
// and the squared reference length its scaling divides by (both 0 when the line from the centre
// through q meets no point of the ellipse).
void SetOffsetLineEcho(const TVec3& start, const TVec3& end);
void SetOffsetArcEcho(const TVec3& centre, float start, float end);
void SetOffsetCircleEcho(const TVec3& centre);
void SetOffsetEllipseEcho(const TEntityRecord& ellipse, const TVec3& q, float& axisAngle, float& referenceSq);

// The circle through two anchors and the cursor is the engine's kind 107, in the current style's
// colour, without the line from the anchor.
inline void SetRubberBandCircleThrough(const TVec3& a, const TVec3& b) {
  SetRubberBandCircle3P(a, b, false, CurrentStyleColour(), false);
}

// ---- Drawers (called by the echo dispatcher with the cursor point) -------------------------------

void DrawThreePointArcEcho(const TVec3& cursor);  // 6
void DrawCentreArcEcho(const TVec3& cursor);      // 7
void DrawEllipseBoxEcho(const TVec3& cursor);     // 8
void DrawPolygonEcho(const TVec3& cursor);        // 10
void DrawArcAnglesEcho(const TVec3& cursor);      // 13
void DrawCircleEcho(const TVec3& cursor);         // 14
void DrawParallelEcho(const TVec3& cursor);       // 15
void DrawArcSweepEcho(const TVec3& cursor);       // 19
void DrawEllipseEcho(const TVec3& cursor);        // 55

// The regular polygon of n sides from its first point P1 and its second point P2 (or the cursor),
// under the polygon switches of the drawing settings: vertex k (k = 0 .. n, vertex n = vertex 0)
// lies at centre - radius * (cos(angle + k * step), sin(angle + k * step)), so vertex 0 is on the
// far side of the centre from P2. n must be at least 3.
struct TRegularPolygon {
  TVec3 centre{};
  double radius = 0, angle = 0, step = 0;
};
TRegularPolygon RegularPolygonFrom(const TVec3& p1, const TVec3& p2, int n, bool vertexDirection, bool diameter,
                                   bool circumradius);
// x and y of vertex k; z 0.
TVec3 RegularPolygonVertex(const TRegularPolygon& polygon, int k);

// Chords of 15 degrees about the centre from angle a counter-clockwise to angle b (b above a), the
// last one ending at the point at b, in the current style's colour.
void DrawArcChords(const TVec3& centre, float radius, float a, float b);

// Registers every drawer above with the echo dispatcher.
void RegisterConstructionEchoes();

}  // namespace kv
