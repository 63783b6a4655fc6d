#pragma once
// The start of the view commands' tests: a fresh view state and zoom table at zoom step 9 with the
// origin in the middle of an 800 x 600 window, and the render and shell modes registered.
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/view_window.h"
#include "render/render_services.h"
#include "shell/tool_windows/shell_modes.h"

namespace kv::testing {

inline void StartViewCommandTest() {
  DefaultViewState(ViewState());
  DefaultZoomTable(ZoomTable());
  DrawingSettings().SetShort(settings_at::kZoomEntries, kZoomSteps);
  ZoomTable().SetStep(9);
  ZoomTable().SetCurrentFactor(ZoomTable().Factor(9));
  ZoomTable().SetOrigin(-400 / ZoomTable().CurrentFactor(), -300 / ZoomTable().CurrentFactor());
  UpdateViewWindow();
  InstallRenderServices();
  RegisterRenderModes();
  RegisterShellModes();
}

}  // namespace kv::testing
