// The toolkit's picture reader: every format of libqt6gui6 read to equal images (JPEG within 2 a
// channel), TIFF and WebP where the image-format plugins are installed, damaged and oversized files
// refused with a message, a run-length bitmap read, which the headless reader refuses, and the two
// metafile kinds drawn at their own size.
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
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

// Little-endian words and double words of a metafile built in the test.
struct TLeBytes {
  std::string bytes;
  TLeBytes& W(std::initializer_list<int> words) {
    for (int w : words) bytes += {char(w & 0xFF), char((w >> 8) & 0xFF)};
    return *this;
  }
  TLeBytes& D(std::initializer_list<std::int64_t> dwords) {
    for (std::int64_t d : dwords)
      for (int i = 0; i < 4; ++i) bytes += char((d >> (8 * i)) & 0xFF);
    return *this;
  }
};

// A placeable Windows metafile of 40 x 30 units at 96 a inch with a red rectangle from (10, 10) to
// (30, 20), drawn without an outline.
std::string RedRectangleWmf() {
  TLeBytes head;
  head.D({0x9AC6CDD7}).W({0, 0, 0, 40, 30, 96}).D({0});
  int checksum = 0;
  for (std::size_t i = 0; i < head.bytes.size(); i += 2)
    checksum ^= std::uint8_t(head.bytes[i]) | std::uint8_t(head.bytes[i + 1]) << 8;
  head.W({checksum});
  TLeBytes body;
  body.W({1, 9, 0x0300}).D({9 + 5 + 5 + 7 + 4 + 8 + 4 + 7 + 3}).W({2}).D({8}).W({0});
  body.D({5}).W({0x020B, 0, 0});             // the window's origin
  body.D({5}).W({0x020C, 30, 40});           // its extent, y first
  body.D({7}).W({0x02FC, 0}).D({0x0000FF}).W({0});  // a solid red brush
  body.D({4}).W({0x012D, 0});
  body.D({8}).W({0x02FA, 5, 0, 0}).D({0});   // a null pen
  body.D({4}).W({0x012D, 1});
  body.D({7}).W({0x041B, 20, 30, 10, 10});   // bottom, right, top, left
  body.D({3}).W({0});
  return head.bytes + body.bytes;
}

// An enhanced metafile of 40 x 30 pixels of a 96-dot-an-inch device with the same red rectangle.
std::string RedRectangleEmf() {
  TLeBytes records;
  records.D({39, 24, 1, 0, 0x0000FF, 0});  // a solid red brush as object 1
  records.D({37, 12, 1});
  records.D({37, 12, 0x80000008});  // the stock null pen
  records.D({43, 24, 10, 10, 30, 20});
  records.D({14, 20, 0, 16, 20});
  TLeBytes header;
  header.D({1, 108, 0, 0, 39, 29, 0, 0, 1058, 794, 0x464D4520, 0x10000, 108 + std::int64_t(records.bytes.size()), 6});
  header.W({2, 0}).D({0, 0, 0, 1024, 768, 270, 203, 0, 0, 0, 270000, 203000});
  return header.bytes + records.bytes;
}

// Both metafile kinds are drawn on white at their own size, also under a name whose extension lies;
// a damaged one is refused with a message.
TEST_F(QtPictureFiles, MetafilesAreDrawnAtTheirOwnSize) {
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"rect.wmf", RedRectangleWmf()}, {"rect.emf", RedRectangleEmf()}, {"wmf_named.bmp", RedRectangleWmf()}};
  for (const auto& f : files) {
    folder.Write(f.name, f.bytes);
    TPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPictureFile(folder.Path(f.name), picture, error)) << f.name << ": " << error;
    const int w = picture.image.width, h = picture.image.height;
    EXPECT_NEAR(w, 40, 2) << f.name;
    EXPECT_NEAR(h, 30, 2) << f.name;
    if (w < 8 || h < 8) continue;
    EXPECT_TRUE(Near(picture.image.Pixel(w / 2, h / 2), qRgb(255, 0, 0), 8)) << f.name;
    EXPECT_TRUE(Near(picture.image.Pixel(w / 10, h / 10), qRgb(255, 255, 255), 8)) << f.name;
    EXPECT_TRUE(Near(picture.image.Pixel(w * 9 / 10, h * 9 / 10), qRgb(255, 255, 255), 8)) << f.name;
    EXPECT_FALSE(picture.monochrome);
  }
  for (const std::string& damaged : {RedRectangleWmf().substr(0, 30), RedRectangleEmf().substr(0, 60), std::string("x")}) {
    folder.Write("bad.wmf", damaged);
    TPicture picture;
    std::string error;
    EXPECT_FALSE(ReadPictureFile(folder.Path("bad.wmf"), picture, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(picture.image.width, 0);
  }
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
