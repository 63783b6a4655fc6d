// The sizing shapes reach the widget as Qt's size cursors, and the usual arrow takes them away.
#include "platform/desktop/window_cursor.h"

#include <QtWidgets/QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "platform/testing/qt_environment.h"

namespace kv::platform {
namespace {

TEST(QtWindowCursor, SizingShapesAreQtSizeCursors) {
  // A child widget, as the drawing window is: a window keeps a cursor of its own when unset.
  QWidget window;
  QWidget widget(&window);
  const std::unique_ptr<TWindowCursor> cursor = MakeQtWindowCursor(&widget);
  const struct {
    int shape;
    Qt::CursorShape qt;
  } cases[] = {{7, Qt::SizeFDiagCursor}, {8, Qt::SizeVerCursor}, {9, Qt::SizeBDiagCursor}, {10, Qt::SizeHorCursor}};
  for (const auto& c : cases) {
    cursor->SetWindowCursorShape(WindowCursorShapeOf(c.shape));
    EXPECT_TRUE(widget.testAttribute(Qt::WA_SetCursor)) << c.shape;
    EXPECT_EQ(widget.cursor().shape(), c.qt) << c.shape;
  }
  cursor->SetWindowCursorShape(WindowCursorShapeOf(1));
  EXPECT_FALSE(widget.testAttribute(Qt::WA_SetCursor));
}

TEST(QtWindowCursor, OutlivesItsWidget) {
  auto widget = std::make_unique<QWidget>();
  const std::unique_ptr<TWindowCursor> cursor = MakeQtWindowCursor(widget.get());
  widget.reset();
  cursor->SetWindowCursorShape(TWindowCursorShape::sizeVertical);  // nothing to set, no crash
}

TEST(WindowCursor, HeadlessRecorderStandsInUntilOneIsInstalled) {
  HeadlessWindowCursor().shapes.clear();
  WindowCursor().SetWindowCursorShape(TWindowCursorShape::sizeHorizontal);
  QWidget widget;
  const std::unique_ptr<TWindowCursor> qt = MakeQtWindowCursor(&widget);
  TWindowCursor* before = InstallWindowCursor(qt.get());
  WindowCursor().SetWindowCursorShape(TWindowCursorShape::sizeVertical);
  InstallWindowCursor(before);
  EXPECT_EQ(HeadlessWindowCursor().shapes, std::vector<TWindowCursorShape>{TWindowCursorShape::sizeHorizontal});
  EXPECT_EQ(widget.cursor().shape(), Qt::SizeVerCursor);
}

}  // namespace
}  // namespace kv::platform
