#pragma once
// The view the raster image tests draw in: the plan at one pixel per drawing unit with the origin in
// the window's lower-left corner, the default palette on the device, the render services installed,
// every image slot empty and the pictures shown.
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/view_window.h"
#include "render/images/image_slots.h"
#include "render/render_services.h"

namespace kv::testing {

inline void SetUpImageView() {
  DefaultViewState(ViewState());
  DefaultZoomTable(ZoomTable());
  ZoomTable().SetStep(0);
  ZoomTable().SetCurrentFactor(1);
  ZoomTable().SetOrigin(0, 0);
  UpdateViewWindow();
  SetDefaultPalette(ColourPalette());
  LoadPaletteIntoDevice();
  InstallRenderServices();
  ClearImageSlots(ImageSlots());
  SetImageDisplay(true);
}

}  // namespace kv::testing
