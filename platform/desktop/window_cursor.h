#pragma once
// The window system's own pointer shapes over the drawing window: the sizing arrows that the
// cursor shows while a region of the screen is dragged by a side or a corner. The program draws
// every other cursor itself (in exclusive-or on the device), so only the shapes named here pass
// through the window system.
//
// One window cursor serves the process, as the drawing window is one: the Qt side
// (window_cursor_qt.cpp) sets the shape on the widget it was given; until one is installed, and in
// tests, a headless recorder keeps the shapes it was asked for.
#include <memory>
#include <vector>

class QWidget;

namespace kv::platform {

// The shapes, numbered as the cursor shapes that ask for them.
enum class TWindowCursorShape : int {
  normal = 0,                   // the window system's usual arrow
  sizeFromTopLeft = 7,          // diagonal, top left to bottom right
  sizeVertical = 8,
  sizeFromTopRight = 9,         // diagonal, top right to bottom left
  sizeHorizontal = 10,
};

class TWindowCursor {
 public:
  virtual ~TWindowCursor() = default;
  virtual void SetWindowCursorShape(TWindowCursorShape shape) = 0;
};

// The installed window cursor, or the headless recorder.
TWindowCursor& WindowCursor();
// nullptr puts the headless recorder back; answers what was installed before.
TWindowCursor* InstallWindowCursor(TWindowCursor* cursor);

// The recorder that stands in while no window cursor is installed.
class THeadlessWindowCursor final : public TWindowCursor {
 public:
  void SetWindowCursorShape(TWindowCursorShape shape) override { shapes.push_back(shape); }
  std::vector<TWindowCursorShape> shapes;
};
THeadlessWindowCursor& HeadlessWindowCursor();

// The Qt window cursor (kavrel_ui, window_cursor_qt.cpp): sets the shapes on the widget, which must
// outlive it. The main window makes one over its drawing window and installs it.
std::unique_ptr<TWindowCursor> MakeQtWindowCursor(QWidget* widget);

// A cursor shape number 7 to 10 as its window shape; any other number is the usual arrow.
TWindowCursorShape WindowCursorShapeOf(int cursorShape);

}  // namespace kv::platform
