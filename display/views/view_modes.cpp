/*
 * Registers the display's view modes in one call, handing the work to three registration
 * functions.
 */
#include "display/views/view_modes.h"

#include "display/views/magnifier_region.h"
#include "display/views/named_views.h"
#include "display/views/zoom_pan.h"

namespace kv {

void RegisterViewModes() {
  RegisterZoomModes();
  RegisterNamedViewModes();
  RegisterMagnifierRegionMode();
}

}  // namespace kv
