// The toolkit's picture reader: every format of libqt6gui6 read to equal images (JPEG within 2 a
// channel), TIFF and WebP where the image-format plugins are installed, damaged and oversized files
// refused with a message, and a run-length bitmap read, which the headless reader refuses.
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/pictures/picture_files.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

// Blocks of 8 x 8 pixels of four colours, so that JPEG's blocks keep their colours.
QImage Blocks() {
  QImage image(16, 16, QImage::Format_RGB32);
  const QRgb colours[4] = {qRgb(200, 30, 40), qRgb(20, 180, 60), qRgb(30, 40, 220), qRgb(240, 240, 240)};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image.setPixel(x, y, colours[(y / 8) * 2 + x / 8]);
  return image;
}

bool Near(const std::array<std::uint8_t, 3>& bgr, QRgb rgb, int tolerance) {
  return std::abs(bgr[2] - qRed(rgb)) <= tolerance && std::abs(bgr[1] - qGreen(rgb)) <= tolerance &&
         std::abs(bgr[0] - qBlue(rgb)) <= tolerance;
}

class QtPictureFiles : public ::testing::Test {
 protected:
  QtPictureFiles() : reader(MakeQtPictureReader()) { InstallPictureReader(reader.get()); }
  ~QtPictureFiles() override { InstallPictureReader(nullptr); }
  std::unique_ptr<TPictureReader> reader;
  testing::TTempFolder folder;
};

TEST_F(QtPictureFiles, EveryFormatReadsToTheSameImage) {
  const QImage blocks = Blocks();
  struct TFormat {
    const char* extension;
    int tolerance;
  };
  for (const TFormat f : {TFormat{"bmp", 0}, TFormat{"png", 0}, TFormat{"jpg", 2}, TFormat{"jpeg", 2}, TFormat{"ico", 0},
                          TFormat{"tif", 0}, TFormat{"webp", 0}}) {
    const QByteArray format = std::string(f.extension) == "jpg" || std::string(f.extension) == "jpeg"
                                  ? QByteArray("jpeg")
                                  : std::string(f.extension) == "tif" ? QByteArray("tiff") : QByteArray(f.extension);
    if (!QImageReader::supportedImageFormats().contains(format)) continue;  // the plugin is not installed
    const std::string name = folder.Path(std::string("blocks.") + f.extension);
    // Quality 100 makes WebP lossless.
    const int quality = f.tolerance != 0 || format == "webp" ? 100 : -1;
    ASSERT_TRUE(blocks.save(QString::fromStdString(name), format.constData(), quality)) << name;
    TPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPictureFile(name, picture, error)) << name << ": " << error;
    ASSERT_EQ(picture.image.width, 16) << name;
    ASSERT_EQ(picture.image.height, 16) << name;
    for (int y : {2, 12})
      for (int x : {3, 13})
        EXPECT_TRUE(Near(picture.image.Pixel(x, y), blocks.pixel(x, y), f.tolerance)) << name << " " << x << "," << y;
  }
}

TEST_F(QtPictureFiles, AGifARunLengthBitmapAndAMonochromePicture) {
  // A 1 x 1 GIF whose only pixel is red.
  folder.Write("red.gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00"
                                      "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                                      35));
  TPicture picture;
  std::string error;
  ASSERT_TRUE(ReadPictureFile(folder.Path("red.gif"), picture, error)) << error;
  EXPECT_EQ(picture.image.Pixel(0, 0), (std::array<std::uint8_t, 3>{0, 0, 255}));
  // 3 x 1 pixels, 8-bit run-length: a run of three of index 1, end of line, end of bitmap.
  std::string rle("BM\0\0\0\0\0\0\0\0\x3e\0\0\0" "\x28\0\0\0\x03\0\0\0\x01\0\0\0\x01\0\x08\0\x01\0\0\0\x06\0\0\0"
                  "\0\0\0\0\0\0\0\0\x02\0\0\0\0\0\0\0" "\0\0\0\0\0\xff\0\0" "\x03\x01\0\0\0\x01",
                  68);
  folder.Write("rle.bmp", rle);
  ASSERT_TRUE(ReadPictureFile(folder.Path("rle.bmp"), picture, error)) << error;
  EXPECT_EQ(picture.image.width, 3);
  EXPECT_EQ(picture.image.Pixel(2, 0), (std::array<std::uint8_t, 3>{0, 255, 0}));
  QImage mono(9, 2, QImage::Format_Mono);
  mono.fill(0);
  ASSERT_TRUE(mono.save(QString::fromStdString(folder.Path("mono.bmp")), "bmp"));
  ASSERT_TRUE(ReadPictureFile(folder.Path("mono.bmp"), picture, error)) << error;
  EXPECT_TRUE(picture.monochrome);
  // The headless reader takes no run-length bitmap; the message says why.
  InstallPictureReader(nullptr);
  EXPECT_FALSE(ReadPictureFile(folder.Path("rle.bmp"), picture, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(QtPictureFiles, DamagedAndOversizedPicturesAreRefused) {
  folder.Write("bad.png", "\x89PNG\r\n\x1a\n damaged");
  TPicture picture;
  std::string error;
  EXPECT_FALSE(ReadPictureFile(folder.Path("bad.png"), picture, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(picture.image.width, 0);
  // A PNG header claiming 60,000 x 60,000 pixels: refused before its pixels are taken.
  const QImage small(1, 1, QImage::Format_RGB32);
  ASSERT_TRUE(small.save(QString::fromStdString(folder.Path("huge.png")), "png"));
  std::string bytes = folder.Read("huge.png");
  for (int at : {16, 20}) {
    bytes[std::size_t(at)] = 0;
    bytes[std::size_t(at + 1)] = 0;
    bytes[std::size_t(at + 2)] = '\xEA';
    bytes[std::size_t(at + 3)] = '\x60';
  }
  folder.Write("huge.png", bytes);
  EXPECT_FALSE(ReadPictureFile(folder.Path("huge.png"), picture, error));
  EXPECT_FALSE(ReadPictureFile(folder.Path("missing.png"), picture, error));
}

}  // namespace
}  // namespace kv::platform
