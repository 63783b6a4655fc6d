// The window cursor on a Qt widget: the sizing shapes as Qt's own size cursors.
#include "platform/desktop/window_cursor.h"

#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtWidgets/QWidget>

namespace kv::platform {
namespace {

class TQtWindowCursor final : public TWindowCursor {
 public:
  explicit TQtWindowCursor(QWidget* widget) : widget_(widget) {}
  void SetWindowCursorShape(TWindowCursorShape shape) override {
    if (widget_.isNull()) return;
    switch (shape) {
      case TWindowCursorShape::sizeFromTopLeft: widget_->setCursor(Qt::SizeFDiagCursor); break;
      case TWindowCursorShape::sizeVertical: widget_->setCursor(Qt::SizeVerCursor); break;
      case TWindowCursorShape::sizeFromTopRight: widget_->setCursor(Qt::SizeBDiagCursor); break;
      case TWindowCursorShape::sizeHorizontal: widget_->setCursor(Qt::SizeHorCursor); break;
      case TWindowCursorShape::normal: widget_->unsetCursor(); break;
    }
  }

 private:
  // The widget may go first when the main window closes while a wait still holds the cursor.
  QPointer<QWidget> widget_;
};

}  // namespace

std::unique_ptr<TWindowCursor> MakeQtWindowCursor(QWidget* widget) {
  return std::make_unique<TQtWindowCursor>(widget);
}

}  // namespace kv::platform
