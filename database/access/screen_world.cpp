/*
 * Converts points and lengths between window and drawing through the view's origin and zoom,
 * computing in double and handing back single precision. The first two functions may change the
 * view's factor; WorldToScreen only reads it, so at factor 0 a finite point lands on (0, 0).
 */
#include "database/access/screen_world.h"

#include "database/drawing/zoom_table.h"
#include "foundation/core/system_variables.h"
#include "geometry/angles.h"
#include "geometry/single.h"

namespace kv {

void ScreenToWorld(float& x, float& y, float sx, float sy) {
  TZoomTable& view = ZoomTable();
  // The negated test also catches a NaN factor.
  if (!(view.CurrentFactor() > 0)) view.SetCurrentFactor(0.1f);
  const double zoom = view.CurrentFactor();
  x = Single(sx / zoom + view.OriginX());
  y = Single(sy / zoom + view.OriginY());
}

void ScreenToWorldLength(float& length, float s) {
  TZoomTable& view = ZoomTable();
  if (view.CurrentFactor() == 0) view.SetCurrentFactor(1.0f);
  length = Single(s / double{view.CurrentFactor()});
}

void WorldToScreen(float& sx, float& sy, float x, float y) {
  const TZoomTable& view = ZoomTable();
  const double zoom = view.CurrentFactor();
  sx = Single((double{x} - view.OriginX()) * zoom);
  // An aspect never set (0, or no ratio at all) is square pixels, as the display's mapping takes it.
  const double aspect = Dev().aspect > 0 ? double{Dev().aspect} : 1.0;
  sy = Single((double{y} - view.OriginY()) * zoom * aspect);
}

float AngleOfVector(float dx, float dy) { return Single(ArcTan2(dy, dx)); }

}  // namespace kv
