#pragma once
// What the zoom table asks of the display: the size of the drawing window, and the view window
// recomputed after the zoom table of a loaded drawing changed.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TDrawingWindowPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TDrawingWindowPort() = default;
  // In pixels.
  virtual void DrawingWindowSize(int& width, int& height) = 0;
  virtual void UpdateViewWindow() = 0;
};

// The default has a window of 0 x 0 pixels and does nothing.
template <>
TDrawingWindowPort& DefaultPort<TDrawingWindowPort>();
inline TDrawingWindowPort& DrawingWindowPort() { return Port<TDrawingWindowPort>(); }
// nullptr restores the default.
inline void InstallDrawingWindowPort(TDrawingWindowPort* port) { InstallPort(port); }

}  // namespace kv
