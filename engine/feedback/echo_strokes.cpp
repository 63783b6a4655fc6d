#include "engine/feedback/echo_strokes.h"

#include <cmath>
#include <numbers>

#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "engine/ports/display.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// A new entity record in the current style, as the vectoriser expects one that is not stored.
TEntityRecord EchoTemporaryEntity(TEntityType type, std::int16_t colour) {
  TEntityRecord record;
  record.type = type;
  record.color = colour;
  record.factor = 384;
  return record;
}

}  // namespace

double EchoPixelSize() {
  const double size = CursorViewPort().CursorView().pixelSize;
  return std::isfinite(size) && size > 0 ? size : 1.0;
}

std::int16_t CurrentStyleColour() { return CurrentEntityStyle().color; }

void DrawEchoStroke(std::int16_t colour, const TVec3& p, const TVec3& q) {
  EchoDrawPort().DrawWorldLine(colour, kXorMode, p.x, p.y, q.x, q.y);
}

void DrawXorLine(const TVec3& p, const TVec3& q) { DrawEchoStroke(CurrentStyleColour(), p, q); }

void DrawEchoArrow(std::int16_t colour, const TVec3& from, const TVec3& to, double back, double side) {
  DrawEchoStroke(colour, from, to);
  const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
  const double length = std::hypot(dx, dy);
  if (!(length > 0) || !std::isfinite(length)) return;
  const double pixel = EchoPixelSize();
  const double ux = dx / length, uy = dy / length;
  const double bx = to.x - ux * back * pixel, by = to.y - uy * back * pixel;
  const double sx = -uy * side * pixel, sy = ux * side * pixel;
  EchoDrawPort().DrawWorldLine(colour, kXorMode, to.x, to.y, bx + sx, by + sy);
  EchoDrawPort().DrawWorldLine(colour, kXorMode, to.x, to.y, bx - sx, by - sy);
}

void DrawEchoPolygon(std::int16_t colour, const TVec3* points, int count, bool closed) {
  for (int i = 0; i + 1 < count; ++i) DrawEchoStroke(colour, points[i], points[i + 1]);
  if (closed && count > 2) DrawEchoStroke(colour, points[count - 1], points[0]);
}

void DrawEchoEntity(const TDisplayContext& context, const TEntityRecord& record, std::int16_t colour,
                    const TMat4* extra) {
  TEchoDrawPort& port = EchoDrawPort();
  // Every stroke comes back here to be drawn in exclusive-or: none may go to the device on a
  // shortcut of the plan (a device circle would be drawn, not toggled).
  TDisplayContext walk = context;
  walk.planShortcuts = 0;
  VectoriserPort().VectoriseEntity(walk, record, [&](const TVec3& from, const TVec3& to, const TMat4& matrix) {
    TVec3 p = TransformPoint(from, matrix);
    TVec3 q = TransformPoint(to, matrix);
    if (extra != nullptr) {
      p = TransformPoint(p, *extra);
      q = TransformPoint(q, *extra);
    }
    if (!port.TransformPointForView(context, p, false) || !port.TransformPointForView(context, q, false)) return;
    port.DrawWorldLine(colour, kXorMode, p.x, p.y, q.x, q.y);
  });
}

void DrawEchoCircle(const TDisplayContext& context, const TVec3& centre, float radius, std::int16_t colour) {
  if (!(radius > 0) || !std::isfinite(radius)) return;
  TEntityRecord circle = EchoTemporaryEntity(TEntityType::circle, colour);
  circle.Center = centre;
  circle.Radius = radius;
  circle.Startang = 0;
  circle.Endang = static_cast<float>(2 * std::numbers::pi);
  circle.CCW = true;
  circle.base = circle.hite = centre.z;
  DrawEchoEntity(context, circle, colour);
}

void DrawEchoArc(const TDisplayContext& context, const TVec3& centre, float radius, float from, float to,
                 bool clockwise, std::int16_t colour) {
  if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(from) || !std::isfinite(to)) return;
  // The arc entity runs counter-clockwise: a clockwise arc is its complement's way round.
  double start = clockwise ? to : from, end = clockwise ? from : to;
  double sweep = std::fmod(end - start, 2 * std::numbers::pi);
  if (sweep < 0) sweep += 2 * std::numbers::pi;
  // No sweep is no arc (an arc entity of equal angles would be a whole turn).
  if (sweep < 1e-6) return;
  TEntityRecord arc = EchoTemporaryEntity(TEntityType::arc, colour);
  arc.Center = centre;
  arc.Radius = radius;
  arc.Startang = static_cast<float>(start);
  arc.Endang = static_cast<float>(start + sweep);
  arc.CCW = true;
  arc.base = arc.hite = centre.z;
  DrawEchoEntity(context, arc, colour);
}

void DrawEchoPointMark(const TVec3& point) { EchoDrawPort().DrawEchoMarker(point, kXorMode, true); }

}  // namespace kv
