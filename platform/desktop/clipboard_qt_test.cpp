// The Qt clipboard gets the program's ANSI text in Unicode: Czech letters arrive as themselves.
#include "platform/desktop/clipboard.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QColor>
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

// The picture travels as an encoded file and back, so this also checks that palette indices come
// out as the palette's colours.
TEST(QtClipboard, TakesATwoColourPictureAsAnImageOfItsColours) {
  const std::unique_ptr<TClipboard> clipboard = MakeQtClipboard();
  TBmpImage picture;
  picture.width = 3;
  picture.height = 2;
  picture.bitsPerPixel = 1;
  picture.palette = {{0, 0, 0}, {255, 255, 255}};
  // One palette index per byte, rows from the top: white, black, white, then black, black, white.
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

namespace kv::platform {
namespace {

// Draws a single diagonal from the top left corner to the bottom right. The metafile is only four
// bytes long, enough to check that its bytes are carried unchanged in number; nothing here draws
// it.
TClipboardPicture RedCross(int width, int height) {
  TClipboardPicture picture;
  picture.width = width;
  picture.height = height;
  const std::string w = std::to_string(width), h = std::to_string(height);
  picture.svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " +
                w + " " + h + "\"><path stroke=\"#ff0000\" stroke-width=\"3\" d=\"M0 0L" + w + " " + h + "\"/></svg>";
  picture.wmf = std::string("\xD7\xCD\xC6\x9A", 4);
  return picture;
}

TEST(QtClipboard, AVectorPictureIsOfferedAsSvgMetafileAndPngAtMost8192PixelsASide) {
  const std::unique_ptr<TClipboard> clipboard = MakeQtClipboard();
  clipboard->SetClipboardPicture(RedCross(40, 20));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat("image/svg+xml"));
  EXPECT_TRUE(data->hasFormat("image/x-wmf"));
  EXPECT_TRUE(data->hasImage());
  EXPECT_EQ(data->data("image/x-wmf").size(), 4);
  const QImage image = QGuiApplication::clipboard()->image();
  ASSERT_EQ(image.size(), QSize(40, 20));
  // The diagonal of a 40 by 20 picture passes through (20, 10). At x = 35 it runs at y = 17.5, so
  // (35, 2) shows the white the picture was drawn on.
  EXPECT_EQ(image.pixel(20, 10) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(35, 2) & 0xFFFFFF, 0xFFFFFFu);

  clipboard->SetClipboardPicture(RedCross(25001, 200));
  const QImage large = QGuiApplication::clipboard()->image();
  EXPECT_EQ(large.width(), kClipboardPngSideMax);
  // 200 * 8192 / 25001 is 65 in integer division, the same cutting down as in the renderer.
  EXPECT_EQ(large.height(), 200 * kClipboardPngSideMax / 25001);
}

TEST(QtClipboard, APasteTakesAnImageElseTheFirstPictureOfCopiedFiles) {
  const std::unique_ptr<TClipboard> clipboard = MakeQtClipboard();
  QImage given(5, 4, QImage::Format_RGB32);
  given.fill(QColor(10, 20, 30));
  QGuiApplication::clipboard()->setImage(given);
  TBmpImage image;
  ASSERT_TRUE(clipboard->ReadClipboardBitmap(image));
  EXPECT_EQ(image.bitsPerPixel, 24);
  EXPECT_EQ(image.width, 5);
  // The fill colour is 10, 20, 30, so byte 0 is red and byte 2 blue: the pixels are in RGB order.
  EXPECT_EQ(image.pixels[0], 10);
  EXPECT_EQ(image.pixels[2], 30);

  // A file manager's copy: a text file first, then a picture.
  const QString dir = QDir::temp().filePath(QString("kv_clip_%1").arg(QCoreApplication::applicationPid()));
  // The process id in the name keeps test processes that run side by side out of each other's
  // files.
  QDir().mkpath(dir);
  QFile text(dir + "/a.txt");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("x");
  text.close();
  QImage file(3, 2, QImage::Format_RGB32);
  file.fill(QColor(200, 0, 0));
  ASSERT_TRUE(file.save(dir + "/b.png"));
  auto* data = new QMimeData;
  // The verb line comes first, as the reader skips it. The text file can't be loaded as an image,
  // so the search has to go on to the second entry.
  data->setData("x-special/gnome-copied-files",
                ("copy\n" + QUrl::fromLocalFile(dir + "/a.txt").toEncoded() + "\n" +
                 QUrl::fromLocalFile(dir + "/b.png").toEncoded()));
  QGuiApplication::clipboard()->setMimeData(data);
  ASSERT_TRUE(clipboard->ReadClipboardBitmap(image));
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.pixels[0], 200);

  // Text replaces the copied files too, so neither source has a picture left. The image still
  // holds the 3 by 2 picture from the read before, and a width of 0 shows that a failed read
  // empties it.
  QGuiApplication::clipboard()->setText("no picture");
  EXPECT_FALSE(clipboard->ReadClipboardBitmap(image));
  EXPECT_EQ(image.width, 0);
  QDir(dir).removeRecursively();
}

}  // namespace
}  // namespace kv::platform
