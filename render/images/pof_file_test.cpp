// The POF format read and written, and pictures loaded by their extension.
#include <gtest/gtest.h>

#include <string>

#include "platform/pictures/bmp_file.h"
#include "platform/pictures/picture_files.h"
#include "platform/testing/temp_folder.h"
#include "render/images/pof_file.h"

namespace kv {
namespace {

// Both sizes are stored low byte first, so a width of 300 becomes the bytes 0x2C 0x01. The masks
// and shifts leave room for 65535 at most, which the case with too many pixels uses.
std::string PofBytes(int width, int height, const std::string& rest) {
  std::string bytes;
  bytes += static_cast<char>(width & 0xFF);
  bytes += static_cast<char>(width >> 8);
  bytes += static_cast<char>(height & 0xFF);
  bytes += static_cast<char>(height >> 8);
  return bytes + rest;
}

// Entry i is (i, 255 - i, i / 2), so the three channels differ and a swapped channel order shows
// up. Entry 4, for instance, is (4, 251, 2).
std::string Palette() {
  std::string palette(768, '\0');
  for (int i = 0; i < 256; ++i) {
    palette[std::size_t(3 * i)] = static_cast<char>(i);
    palette[std::size_t(3 * i + 1)] = static_cast<char>(255 - i);
    palette[std::size_t(3 * i + 2)] = static_cast<char>(i / 2);
  }
  return palette;
}

// For a case that must fail, only the name, the bytes and decodes count; the loop never looks at
// its other fields.
struct TPofCase {
  const char* name;
  std::string bytes;
  bool decodes;
  bool monochrome;
  std::vector<std::uint8_t> pixels;
};

TEST(PofFileTest, HeadersAndRowsAsTheFormatHasThem) {
  // The strings carry an explicit length because their bytes are data, not text. In the monochrome
  // case a row of 10 pixels takes 2 bytes: A0 40 is 10100000 01000000, which sets columns 0, 2 and
  // 9, and the last 6 bits are padding.
  const TPofCase cases[] = {
      {"3 x 2, top row first", PofBytes(3, 2, Palette() + std::string("\1\2\3\4\5\6", 6)), true, false,
       {1, 2, 3, 4, 5, 6}},
      // 4 + 2 x ((10 + 7) div 8) bytes: too short for the 8-bit variant.
      {"monochrome by size", PofBytes(10, 2, std::string("\xA0\x40\x01\x80", 4)), true, true,
       {1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}},
      {"width 0", PofBytes(0, 2, Palette()), false, false, {}},
      {"height 0", PofBytes(3, 0, Palette()), false, false, {}},
      {"no header", std::string("\3", 1), false, false, {}},
      {"more pixels than allowed", PofBytes(65535, 65535, Palette()), false, false, {}},
      // The file ends in the second row: what it leaves out reads as index 0.
      {"short file", PofBytes(12, 2, std::string("\xFF\xF0\x80", 3)), true, true,
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const TPofCase& c : cases) {
    // A fresh image and message for each case keep the checks for an empty image and a filled
    // message from seeing what an earlier case left.
    TPofImage image;
    std::string error;
    EXPECT_EQ(DecodePof(c.bytes, image, error), c.decodes) << c.name;
    if (!c.decodes) {
      EXPECT_FALSE(error.empty()) << c.name;
      EXPECT_TRUE(image.pixels.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(image.monochrome, c.monochrome) << c.name;
    EXPECT_EQ(image.pixels, c.pixels) << c.name;
  }
}

TEST(PofFileTest, BothVariantsWrittenReadBackAlike) {
  // With 13 columns a packed row takes 2 bytes and leaves 3 bits unused, so the round trip also
  // covers row padding.
  for (bool mono : {false, true}) {
    TPofImage image;
    image.width = 13;
    image.height = 5;
    image.monochrome = mono;
    for (int i = 0; i < 256; ++i) image.palette[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i ^ 0x55), 7};
    // The 65 values are 13 x 5 pixels. The monochrome picture gets a 1 at each third pixel; the
    // other runs from 0 to 192 and so stays within a byte.
    for (int i = 0; i < 65; ++i) image.pixels.push_back(static_cast<std::uint8_t>(mono ? (i * 7) % 3 == 0 : i * 3));
    const std::string bytes = EncodePof(image);
    ASSERT_FALSE(bytes.empty());
    // The variant is told from the file length and the two sizes alone, so the encoder has to
    // write a length that leads back to the same variant.
    EXPECT_EQ(PofIsMonochrome(std::int64_t(bytes.size()), 13, 5), mono);
    TPofImage back;
    std::string error;
    ASSERT_TRUE(DecodePof(bytes, back, error)) << error;
    EXPECT_EQ(back.pixels, image.pixels);
    EXPECT_EQ(back.monochrome, mono);
    // The palette is compared only for the 8-bit variant, as monochrome pixel data follows the
    // four size bytes directly.
    if (!mono) EXPECT_EQ(back.palette, image.palette);
  }
}

TEST(PofFileTest, PicturesLoadByExtensionAndAMissingOneIsACross) {
  testing::TTempFolder folder;
  RegisterPofFormat();
  platform::TPicture picture;
  std::string error;
  // A missing file still counts as a success: the loader answers with a 32 x 32 picture of a red
  // cross on white.
  ASSERT_TRUE(LoadImageFile(folder.Path("none.bmp"), picture, error));
  ASSERT_EQ(picture.image.width, 32);
  ASSERT_EQ(picture.image.height, 32);
  // Pixels come back blue first, so red is {0, 0, 255}.
  const std::array<std::uint8_t, 3> red{0, 0, 255}, white{255, 255, 255};
  EXPECT_EQ(picture.image.Pixel(2, 2), red);
  EXPECT_EQ(picture.image.Pixel(16, 16), red);
  // Column 29 of row 2 lies on the rising diagonal, since 29 + 2 = 31; column 16 of the same row
  // lies on neither diagonal.
  EXPECT_EQ(picture.image.Pixel(29, 2), red);
  EXPECT_EQ(picture.image.Pixel(16, 2), white);

  platform::TBmpImage bmp;
  bmp.width = 2;
  bmp.height = 1;
  bmp.bitsPerPixel = 24;
  bmp.pixels = {10, 20, 30, 40, 50, 60};
  ASSERT_TRUE(platform::WriteBmpFile(folder.Path("a.bmp"), bmp));
  for (const char* name : {"a.bmp", "A.BMP"}) {
    // The upper-case copy is made on the second pass only, to show that the case of the extension
    // does not matter.
    if (std::string(name) == "A.BMP") std::filesystem::copy_file(folder.Path("a.bmp"), folder.Path("A.BMP"));
    ASSERT_TRUE(LoadImageFile(folder.Path(name), picture, error)) << error;
    EXPECT_EQ(picture.image.Pixel(1, 0), (std::array<std::uint8_t, 3>{60, 50, 40})) << name;
  }
  // POF pictures are streamed, not loaded; through the registry every other reader takes them.
  folder.Write("p.pof", PofBytes(3, 2, Palette() + std::string("\1\2\3\4\5\6", 6)));
  ASSERT_TRUE(LoadImageFile(folder.Path("p.pof"), picture, error));
  // Success with a width of 0 means the picture was left empty, so a caller has to look at the
  // size as well as at the answer.
  EXPECT_EQ(picture.image.width, 0);
  ASSERT_TRUE(platform::ReadPictureFile(folder.Path("p.pof"), picture, error)) << error;
  EXPECT_EQ(picture.image.width, 3);
  // Column 0 of row 1 holds index 4, whose palette entry (4, 251, 2) is returned blue first.
  EXPECT_EQ(picture.image.Pixel(0, 1), (std::array<std::uint8_t, 3>{2, 251, 4}));
  EXPECT_EQ(platform::PictureFormatDescription("POF"), "Pixel Oriented Format");
  // A damaged bitmap is the loader's failure, reported with a message.
  folder.Write("bad.bmp", "BM not a bitmap");
  EXPECT_FALSE(LoadImageFile(folder.Path("bad.bmp"), picture, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kv
