#pragma once
// What the zoom table asks of the display: the size of the drawing window, and the view window
// recomputed after the zoom table of a loaded drawing changed.
namespace kv {

class TDrawingWindowPort {
 public:
  virtual ~TDrawingWindowPort() = default;
  // In pixels.
  virtual void DrawingWindowSize(int& width, int& height) = 0;
  virtual void UpdateViewWindow() = 0;
};

// The default has a window of 0 x 0 pixels and does nothing.
TDrawingWindowPort& DrawingWindowPort();
// nullptr restores the default.
void InstallDrawingWindowPort(TDrawingWindowPort* port);

}  // namespace kv
