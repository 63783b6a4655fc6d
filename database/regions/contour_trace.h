#pragma once
// The smallest closed outline around a picked point, found by walking the drawing's lines, arcs,
// circles, polygon and slab edges (holes included), polyline segments (sub-contours included) and
// wall outlines that a filter admits.
//
// The entities are turned into 2D elements (lines and counter-clockwise arcs, z ignored) once per
// call, in filter order: the drawing does not change while a trace runs, and ties between equal
// candidates go to the later one, so the order is part of the answer. Four axis-parallel rays from
// the point find the nearest element; from there the walk moves along the current element to the
// nearest junction ahead and turns onto the sharpest right turn, so the point always stays on the
// right, until it is back at its first junction. The outline is built as a path chain in the
// drawing store while walking, then cleared of out-and-back spikes and reversed, so the caller
// gets it counter-clockwise around the point.
//
// Tolerances: t is the point tolerance (square root of PointToleranceSq), p the world size of one
// device pixel (GeometryState().WorldPixelSize).
#include <cstdint>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kTraceStartMessage = Msg(3158);      // the prompt while tracing
inline constexpr std::int16_t kTraceProgressMessage = Msg(3165);   // before the step count
inline constexpr std::int16_t kTraceProgressEndMessage = Msg(3166);  // after it

// Results of TraceBoundary.
inline constexpr std::int16_t kTraceClosed = 1;       // head and tail address the new outline
inline constexpr std::int16_t kTraceNothing = 0;      // no element, no ray hit, or no line or arc to walk
inline constexpr std::int16_t kTraceOpen = -1;        // no closed outline around the point
inline constexpr std::int16_t kTraceOffStart = -2;    // the start point is not on the element found
inline constexpr std::int16_t kTraceEmpty = -4;       // nothing left of the chain, or the store is full
inline constexpr std::int16_t kTraceBroken = -5;      // the user broke off

// The walk gives up after this many steps.
inline constexpr std::int16_t kTraceMaxSteps = 5005;

enum class TTraceKind : std::uint8_t { none, line, arc };

// One element: a line from start to end, or an arc about the centre counter-clockwise from
// startAngle to endAngle (normalised: start in [0, 2pi), end above it), start and end then being
// its end points. z is 0 throughout.
struct TTraceElement {
  TTraceKind kind = TTraceKind::none;
  TVec3 start{}, end{};
  TVec3 centre{};
  float radius = 0, startAngle = 0, endAngle = 0;
};

// The working record of one trace (only x and y of the points are used).
struct TContourTrace {
  bool broken = false;
  bool outer = false;  // the figure the point lies outside of is the answer (TraceOuterBoundary)
  std::int16_t steps = 0;
  TVec3 current{}, previous{};  // where the walk stands, and a point just before the last junction
  TVec3 startFoot{};            // the start point's foot on the first line
  TVec3 firstJunction{};        // the walk closes when it comes back here
  TVec3 junction{};             // the junction the last step reached
  int currentElement = -1, nextElement = -1;  // indexes into the elements; -1 none
  int firstElement = -1;
  // A line step: the current line's end points in travel order, the travel end narrowed to the
  // nearest junction so far; the line's far end itself.
  TVec3 travelStart{}, travelEnd{}, farEnd{};
  // An arc step: the element's angles, the current point's, the best junction in each direction.
  float arcStart = 0, arcEnd = 0, currentAngle = 0, bestCwAngle = 0, bestCcwAngle = 0;
  TVec3 bestCw{}, bestCcw{};
  float turn = 100, bestTurn = 100;  // running minimum of the turn at the nearest junction
  float rank = 0, bestRank = 0;      // tie-break between line candidates: their length from the junction
  bool clockwise = false, lastClockwise = false;  // arc travel; clockwise keeps the inside on the right
  bool startInside = false;          // an arc start: the start point lies inside the first circle
  bool endJunction = false;          // the next element was met at one of its end points ...
  bool endAtStart = false;           // ... at its start (walk it forwards) or its end (backwards)
  bool noneFound = false;            // the last step chose no junction
  TEntityAddress head, tail;         // the outline being built
  float area = 0;                    // its signed area
  TEntityFilter filter;
  TVec3 rayOrigin{};
};

// The elements of the entities the filter admits, in filter order (a copy of the filter walks).
std::vector<TTraceElement> CollectTraceElements(const TEntityFilter& filter);

// Traces the outline around the point. On kTraceClosed head and tail address a new path chain in
// the drawing store that belongs to no entity (the caller attaches or frees it); for every other
// result both are none and nothing the trace built is left in the store. Shows message 3158 as
// the prompt, a step count on the info line every 10 steps and lights the gauge while it runs;
// the gauge is off again on every return. Polls the break keys once per step.
std::int16_t TraceBoundary(const TVec3& point, TEntityAddress& head, TEntityAddress& tail,
                           const TEntityFilter& filter);

// The same walk from a point outside the drawing's figures: the answer is the outline of the figure
// the walk went round (the point outside it), counter-clockwise. Uniting adjoining outlines starts
// it left of them all.
std::int16_t TraceOuterBoundary(const TVec3& point, TEntityAddress& head, TEntityAddress& tail,
                                const TEntityFilter& filter);

// Traces the outline around the point into a new closed polyline with the current style on the
// layer, and measures it. False, with entity, area and length as they were, when the polyline
// cannot be added; false with entity none, and the polyline deleted again, when no outline closes.
bool TraceContourStore(const TVec3& point, const TEntityFilter& filter, TEntityAddress& entity, TEntityAddress layer,
                       float& area, float& length);

}  // namespace kv
