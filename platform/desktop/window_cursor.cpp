/*
 * Passes pointer shapes to the one installed window cursor, or to a recorder shared by the whole
 * process while none is installed.
 */
#include "platform/desktop/window_cursor.h"

namespace kv::platform {
namespace {

TWindowCursor* installedWindowCursor = nullptr;

}  // namespace

THeadlessWindowCursor& HeadlessWindowCursor() {
  static THeadlessWindowCursor recorder;
  return recorder;
}

TWindowCursor& WindowCursor() {
  return installedWindowCursor != nullptr ? *installedWindowCursor : HeadlessWindowCursor();
}

// Only the raw pointer is kept, so the caller must put back the answered one before its own cursor
// is destroyed.
TWindowCursor* InstallWindowCursor(TWindowCursor* cursor) {
  TWindowCursor* before = installedWindowCursor;
  installedWindowCursor = cursor;
  return before;
}

TWindowCursorShape WindowCursorShapeOf(int cursorShape) {
  switch (cursorShape) {
    case 7: return TWindowCursorShape::sizeFromTopLeft;
    case 8: return TWindowCursorShape::sizeVertical;
    case 9: return TWindowCursorShape::sizeFromTopRight;
    case 10: return TWindowCursorShape::sizeHorizontal;
    default: return TWindowCursorShape::normal;
  }
}

}  // namespace kv::platform
