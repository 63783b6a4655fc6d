// The Qt clipboard gets the program's ANSI text in Unicode: Czech letters arrive as themselves.
#include "platform/desktop/clipboard.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <gtest/gtest.h>
#include <memory>

#include "platform/text/codepages.h"
#include "platform/testing/qt_environment.h"

namespace kv::platform {
namespace {

TEST(QtClipboard, TakesAnsiTextInUnicodeAndReplacesWhatItHeld) {
  const std::unique_ptr<TClipboard> clipboard = MakeQtClipboard();
  QGuiApplication::clipboard()->setText("older");
  clipboard->SetClipboardText(Utf8ToAnsi("Chyba při čtení\nřádek 2"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Chyba při čtení\nřádek 2"));
}

TEST(QtClipboard, TakesATwoColourPictureAsAnImageOfItsColours) {
  const std::unique_ptr<TClipboard> clipboard = MakeQtClipboard();
  TBmpImage picture;
  picture.width = 3;
  picture.height = 2;
  picture.bitsPerPixel = 1;
  picture.palette = {{0, 0, 0}, {255, 255, 255}};
  picture.pixels = {1, 0, 1, 0, 0, 1};
  clipboard->SetClipboardImage(picture);
  const QImage image = QGuiApplication::clipboard()->image();
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(image.pixel(2, 1) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace kv::platform
