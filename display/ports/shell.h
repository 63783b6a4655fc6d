#pragma once
// What the redraw asks of the application shell (a later subsystem): the status displays of the
// layer being drawn and of the scale, the navigation bar's pan hint and view kind, the regeneration of the whole
// drawing, the main window's placement record, and the bird's-eye window over the drawing window.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// The placement record of the main window: none yet, kept, or waiting to be handed on.
enum class TPlacementState : std::uint8_t { none, kept, pending };

class TDisplayShellPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TDisplayShellPort() = default;
  // The layer whose entities are being drawn: its name (8 characters, blank-padded) and colour.
  virtual void ShowLayerStatus(std::string_view name, std::int16_t colour) = 0;
  virtual void ShowCurrentLayerStatus() = 0;
  virtual void UpdateScaleStatus() = 0;
  // 0 none, 1 to 4 the direction in which the view has wandered far from the origin.
  virtual void SetNavigationHint(std::int16_t direction) = 0;
  // The navigation bar shows the current view kind and whether the four-pane column is open.
  virtual void ShowNavigationViewKind(std::int16_t kind, bool panesOn) = 0;
  virtual void RegenerateDrawing() = 0;
  virtual TPlacementState PlacementState() = 0;
  virtual void ClearPendingPlacement() = 0;
};
// The default shows nothing and has no placement record.
template <>
TDisplayShellPort& DefaultPort<TDisplayShellPort>();
inline TDisplayShellPort& DisplayShellPort() { return Port<TDisplayShellPort>(); }

// What the redraw asks of the bird's-eye window, which lies over the drawing window: to draw its
// outline of the view again after a redraw from the display list, and its whole picture after a
// repaint that recorded the drawing afresh. The shell installs it; by default there is no window.
class TBirdsEyePort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TBirdsEyePort() = default;
  virtual void UpdateBirdsEye() = 0;
  virtual void RefreshBirdsEye() = 0;
};
template <>
TBirdsEyePort& DefaultPort<TBirdsEyePort>();
inline TBirdsEyePort& BirdsEyePort() { return Port<TBirdsEyePort>(); }

}  // namespace kv
