#pragma once
// What the views ask of the display: its view matrices, the camera values it keeps with the view
// state (the perspective switch and the two points a view carries, the perspective camera and the
// plan reference point), the scale shown in the status bar and a repaint. The pan origin, zoom
// factor and zoom step are the zoom table's (zoom_table.h); the view window is recomputed through
// drawing_window_port.h.
#include <string_view>

#include "geometry/vectors.h"
#include "foundation/core/port.h"

namespace kv {

struct TViewMatrices {
  TMat4 parallel{};
  TMat4 perspective{};
  TMat4 effective{};  // the one in use
  TMat4 inverse{};    // of the effective one
};

struct TViewCamera {
  bool perspective = false;
  TVec3 point1{}, point2{};  // the two points of the view state that a view keeps
  TVec3 perspectiveFirst{}, perspectiveSecond{};
  float perspectiveValue = 0;  // the Single of the perspective camera
  TVec3 planReference{};
};

class TViewDisplayPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TViewDisplayPort() = default;
  virtual void GetViewMatrices(TViewMatrices& matrices) = 0;
  virtual void SetViewMatrices(const TViewMatrices& matrices) = 0;
  virtual void GetViewCamera(TViewCamera& camera) = 0;
  virtual void SetViewCamera(const TViewCamera& camera) = 0;
  virtual void UpdateScaleStatus() = 0;
  virtual void RefreshDisplay() = 0;
};

// The default keeps the matrices (identity at first) and the camera as they are set, per context,
// and shows and repaints nothing.
template <>
TViewDisplayPort& DefaultPort<TViewDisplayPort>();
inline TViewDisplayPort& ViewDisplayPort() { return Port<TViewDisplayPort>(); }
// nullptr restores the default.
inline void InstallViewDisplayPort(TViewDisplayPort* port) { InstallPort(port); }

}  // namespace kv
