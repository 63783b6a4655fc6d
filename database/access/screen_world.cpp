#include "database/access/screen_world.h"

#include "database/drawing/zoom_table.h"
#include "foundation/core/system_variables.h"
#include "geometry/angles.h"

namespace kv {
namespace {

float F(double v) { return static_cast<float>(v); }

}  // namespace

void ScreenToWorld(float& x, float& y, float sx, float sy) {
  TZoomTable& view = ZoomTable();
  if (!(view.CurrentFactor() > 0)) view.SetCurrentFactor(0.1f);
  const double zoom = view.CurrentFactor();
  x = F(sx / zoom + view.OriginX());
  y = F(sy / zoom + view.OriginY());
}

void ScreenToWorldLength(float& length, float s) {
  TZoomTable& view = ZoomTable();
  if (view.CurrentFactor() == 0) view.SetCurrentFactor(1.0f);
  length = F(s / double{view.CurrentFactor()});
}

void WorldToScreen(float& sx, float& sy, float x, float y) {
  const TZoomTable& view = ZoomTable();
  const double zoom = view.CurrentFactor();
  sx = F((double{x} - view.OriginX()) * zoom);
  sy = F((double{y} - view.OriginY()) * zoom * Dev().aspect);
}

float AngleOfVector(float dx, float dy) { return F(ArcTan2(dy, dx)); }

}  // namespace kv
