/*
 * Turns one drawing point into window pixels, passing both coordinates through a shared helper
 * that rounds and saturates instead of wrapping.
 */
#include "macro/vm/vm_screen_rows.h"

#include <algorithm>
#include <cmath>

#include "database/drawing/zoom_table.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

std::int16_t VmPixel(double v) {
  // Tested first because a NaN passes through the clamp unchanged, and converting it to an integer
  // is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

}  // namespace

void VmWorldToScreen(float x, float y, std::int16_t& sx, std::int16_t& sy) {
  const TZoomTable& view = ZoomTable();
  const double zoom = view.CurrentFactor();
  const double aspect = Dev().aspect > 0 ? double{Dev().aspect} : 1.0;
  const TRect16& window = Sys().drawingRect;
  sx = VmPixel(std::nearbyint((double{x} - view.OriginX()) * zoom) + window.left);
  sy = VmPixel((window.top + (double{y} - view.OriginY()) * zoom) * aspect);
}

}  // namespace kv
