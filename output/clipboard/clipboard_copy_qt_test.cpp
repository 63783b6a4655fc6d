// The copy command's way to the clipboard on Qt's own clipboard: its F10, the program's selection
// taking everything, and the picture offered in the three types other programs paste.
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "commands2d/transform/copy_by_vector.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "output/clipboard/clipboard_modes.h"
#include "platform/desktop/clipboard.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {
namespace clipboard_copy_qt_test {

TEST(ClipboardCopyQt, TheCopysF10PutsTheSelectionOnTheClipboardAsSvgMetafileAndPicture) {
  testing::TDisplayHarness h;
  RegisterSelectionModes();
  RegisterCopyByVectorMode();
  RegisterClipboardModes();
  const std::unique_ptr<platform::TClipboard> qt = platform::MakeQtClipboard();
  platform::TClipboard* before = platform::InstallClipboard(qt.get());
  QGuiApplication::clipboard()->setText("older");
  DefaultZoomTable(ZoomTable());
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(1);
  UpdateViewWindow();
  TEntityRecord r;
  r.type = TEntityType::line;
  r.pt1 = {0, 0, 0};
  r.pt2 = {100, 50, 0};
  ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
  h.Key(FunctionKeyCode(10));  // the copy's way to the clipboard
  h.Key(FunctionKeyCode(8));   // the selection takes everything
  h.Key(testing::kEnterKey);   // with the criteria as they stand
  h.Key(kBackKey);             // out of the clipboard's selection
  h.Key(kBackKey);             // and out of the copy
  h.Run(kCopyMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->hasText());
  EXPECT_TRUE(data->hasFormat("image/svg+xml"));
  EXPECT_TRUE(data->data("image/svg+xml").contains("<path"));
  EXPECT_TRUE(data->hasFormat("image/x-wmf"));
  EXPECT_TRUE(data->data("image/x-wmf").startsWith("\xD7\xCD\xC6\x9A"));
  ASSERT_TRUE(data->hasImage());
  const QImage image = QGuiApplication::clipboard()->image();
  EXPECT_EQ(image.width(), 102);
  EXPECT_NEAR(image.height(), 50 * PixelAspect() + 2, 1);
  platform::InstallClipboard(before);
}

}  // namespace clipboard_copy_qt_test
}  // namespace
}  // namespace kv
