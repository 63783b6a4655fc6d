#pragma once
// The strokes the cursor and the rubber-band echoes are drawn with: exclusive-or lines, arrows,
// and temporary entities (circles, arcs, construction lines, copies of entities) taken through the
// drawing vectoriser segment by segment. Everything is drawn in exclusive-or (output mode -1), so
// the same strokes drawn again take the picture away.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kXorMode = -1;

// The world length of one screen pixel (1 while no view says otherwise).
double EchoPixelSize();
// One exclusive-or line in the colour between the plan positions of the points.
void DrawEchoStroke(std::int16_t colour, const TVec3& p, const TVec3& q);
// The same in the current style's colour.
void DrawXorLine(const TVec3& p, const TVec3& q);
// The colour of the current style.
std::int16_t CurrentStyleColour();
// A line from `from` to `to` and two head strokes from the tip, each ending `back` back along the
// line and `side` to one side of it, both in pixels. A line of no length gets no head.
void DrawEchoArrow(std::int16_t colour, const TVec3& from, const TVec3& to, double back = 15, double side = 5);
// The closed or open polygon through the points.
void DrawEchoPolygon(std::int16_t colour, const TVec3* points, int count, bool closed);

// Every segment the vectoriser draws the entity with, in the colour, through the context's view;
// `extra` (may be nullptr) moves the segments after the entity's own transform.
void DrawEchoEntity(const TDisplayContext& context, const TEntityRecord& record, std::int16_t colour,
                    const TMat4* extra = nullptr);
// Temporary entities of the echoes.
void DrawEchoCircle(const TDisplayContext& context, const TVec3& centre, float radius, std::int16_t colour);
// About the centre from angle `from` to angle `to`, clockwise when `clockwise`.
void DrawEchoArc(const TDisplayContext& context, const TVec3& centre, float radius, float from, float to,
                 bool clockwise, std::int16_t colour);
// A small square mark at the point, in the current style.
void DrawEchoPointMark(const TVec3& point);

}  // namespace kv
