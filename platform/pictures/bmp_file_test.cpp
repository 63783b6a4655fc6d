/*
 * Checks the bitmap coder against a stored golden file, against files altered by hand and against
 * a folder of fuzz seeds. The golden file ties down the 8-bit layout byte for byte, so that an
 * error made alike in writing and reading cannot cancel itself out. Pattern supplies the matching
 * picture, and its encoded bytes are also the sound base that other tests change one field at a
 * time. The 1-bit and 24-bit tests spell out the expected bytes themselves.
 */
#include "platform/pictures/bmp_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

// The pattern of the golden file: pixel (x, y) from the top is (7x + 3y) mod 256, palette entry i
// is (i, 255 - i, 3i mod 256). The file was made by a writer of its own, not by this one.
TBmpImage Pattern() {
  // The depth stays at its default of 8. A width of 37 is no multiple of 4, so each row carries 3
  // bytes of padding and the stride of 40 is put to the test.
  TBmpImage image;
  image.width = 37;
  image.height = 21;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) image.pixels.push_back(static_cast<std::uint8_t>((7 * x + 3 * y) % 256));
  }
  for (int i = 0; i < 256; ++i) {
    image.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(3 * i % 256)});
  }
  return image;
}

std::string Golden() {
  return testing::ReadFileBytes(testing::SourceDir() + "/platform/testdata/pattern_37x21.bmp");
}

// Leaves bitsPerPixel out, so the tests of the other depths compare it on their own.
void ExpectSame(const TBmpImage& a, const TBmpImage& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_EQ(a.palette, b.palette);
}

TEST(BmpFile, AnImageWithItsPaletteIsWrittenAsTheGoldenFileAndReadBackEqual) {
  const std::string golden = Golden();
  ASSERT_FALSE(golden.empty());
  const TBmpImage image = Pattern();
  EXPECT_EQ(EncodeBmp(image), golden);
  TBmpImage read;
  // Decodes the golden bytes rather than the encoder's output, so the reader is judged
  // independently of the writer.
  ASSERT_TRUE(DecodeBmp(golden, read));
  ExpectSame(read, image);

  testing::TTempFolder folder("kv_bmp");
  ASSERT_TRUE(WriteBmpFile(folder.Path("pattern"), image));
  EXPECT_EQ(testing::ReadFileBytes(folder.Path("pattern.bmp")), golden);
  ASSERT_TRUE(ReadBmpFile(folder.Path("pattern.bmp"), read));
  ExpectSame(read, image);
}

TEST(BmpFile, ANameWithoutOrWithAnotherExtensionIsWrittenAndReadAsBmp) {
  // Covers the last of several dots, dots in a folder name before either kind of slash, and a
  // leading dot that is not an extension.
  const struct {
    const char* given;
    const char* written;
  } cases[] = {{"A", "A.bmp"}, {"A.TMP", "A.bmp"}, {"A.b.c", "A.b.bmp"}, {"A.bmp", "A.bmp"},
               {"dir.x/A", "dir.x/A.bmp"}, {"dir.x\\A", "dir.x\\A.bmp"}, {".hidden", ".hidden.bmp"}};
  for (const auto& c : cases) EXPECT_EQ(BmpFileName(c.given), c.written) << c.given;

  testing::TTempFolder folder("kv_bmp");
  TBmpImage image;
  image.width = 3;
  image.height = 2;
  image.pixels = {1, 2, 3, 4, 5, 6};
  image.palette = {{1, 2, 3}};
  ASSERT_TRUE(WriteBmpFile(folder.Path("shot.tmp"), image));
  EXPECT_TRUE(std::filesystem::exists(folder.Path("shot.bmp")));
  EXPECT_FALSE(std::filesystem::exists(folder.Path("shot.tmp")));
  TBmpImage read;
  // The name asks for ".xyz" but is mapped to "shot.bmp", the same file the ".tmp" name was
  // written to.
  ASSERT_TRUE(ReadBmpFile(folder.Path("shot.xyz"), read));
  ExpectSame(read, image);
}

TEST(BmpFile, ATopDownFileAndALargerHeaderAreReadAsTheSamePicture) {
  const TBmpImage image = Pattern();
  std::string bytes = EncodeBmp(image);
  // Top-down: the height negated and the rows turned over.
  std::string topDown = bytes;
  // The pixels start at 14 + 40 + 256 * 4 = 1078, and 37 pixels are padded to 40 bytes.
  const std::size_t offset = 14 + 40 + 1024, stride = 40;
  for (int row = 0; row < image.height; ++row) {
    topDown.replace(offset + row * stride, stride, bytes.substr(offset + (image.height - 1 - row) * stride, stride));
  }
  // Height -21 becomes 0xFFFFFFEB as unsigned, stored lowest byte first at byte 22, where the
  // height field lies.
  const std::int32_t negative = -image.height;
  const auto field = static_cast<std::uint32_t>(negative);
  for (int i = 0; i < 4; ++i) topDown[22 + i] = static_cast<char>((field >> (8 * i)) & 0xFF);
  TBmpImage read;
  ASSERT_TRUE(DecodeBmp(topDown, read));
  ExpectSame(read, image);
  // A V4 header: 68 more bytes after the 40 before the colour table.
  std::string v4 = bytes;
  v4.insert(54, std::string(68, '\0'));
  // One byte is enough: the header size was 40, so the upper three bytes of the field are already
  // 0.
  v4[14] = static_cast<char>(108);
  // The offset must move with the inserted bytes, from 1078 to 1146. Left alone it would still
  // pass the reader's checks, but table and pixels would be taken from the wrong places.
  const std::uint32_t newOffset = offset + 68;
  for (int i = 0; i < 4; ++i) v4[10 + i] = static_cast<char>((newOffset >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) v4[2 + i] = static_cast<char>((v4.size() >> (8 * i)) & 0xFF);
  ASSERT_TRUE(DecodeBmp(v4, read));
  ExpectSame(read, image);
}

// What the reader must refuse whole: each case damages one field of a sound file or cuts it.
TEST(BmpFile, ADamagedCutOrForeignFileIsRefusedAndGivesNothing) {
  const std::string sound = EncodeBmp(Pattern());
  // Returns a copy of the sound file with one 32-bit field overwritten, lowest byte first; with16
  // does the same for two bytes. The positions used are those of the header fields, such as 10 for
  // the pixel offset, 18 for the width and 46 for the colour count.
  const auto with32 = [&](std::size_t at, std::uint32_t v) {
    std::string b = sound;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
  };
  const auto with16 = [&](std::size_t at, std::uint32_t v) {
    std::string b = sound;
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    return b;
  };
  // Some cases sit right at a limit. An offset equal to the file size passes the offset check and
  // fails only because no bytes are left for the rows; height 22 needs 880 bytes where 840 follow.
  // The cut files already fail on the stated size of 1918 bytes.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"only the file header", sound.substr(0, 14)},
      {"cut in the pixels", sound.substr(0, sound.size() - 1)},
      {"cut in the colour table", sound.substr(0, 100)},
      {"no signature", "XM" + sound.substr(2)},
      {"a stated size beyond the file", with32(2, static_cast<std::uint32_t>(sound.size() + 1))},
      {"pixels beyond the end", with32(10, static_cast<std::uint32_t>(sound.size()))},
      {"pixels before the headers", with32(10, 20)},
      {"an information header too small", with32(14, 12)},
      {"an information header beyond the file", with32(14, 0x7FFFFFFF)},
      {"width 0", with32(18, 0)},
      {"a negative width", with32(18, 0xFFFFFFF0u)},
      {"a huge width", with32(18, 0x40000000u)},
      {"height 0", with32(22, 0)},
      {"the most negative height", with32(22, 0x80000000u)},
      {"a height beyond the pixels", with32(22, 22)},
      {"two planes", with16(26, 2)},
      {"4 bits a pixel", with16(28, 4)},
      {"24 bits a pixel with the pixels of 8", with16(28, 24)},
      {"run-length compressed", with32(30, 1)},
      {"more than 256 colours", with32(46, 257)},
  };
  for (const auto& c : cases) {
    TBmpImage image;
    // Filled beforehand, so that the checks below show the reader clearing old contents and not
    // merely leaving an empty image alone.
    image.width = 5;
    image.pixels = {1};
    EXPECT_FALSE(DecodeBmp(c.bytes, image)) << c.what;
    EXPECT_EQ(image.width, 0) << c.what;
    EXPECT_TRUE(image.pixels.empty()) << c.what;
    EXPECT_TRUE(image.palette.empty()) << c.what;
  }
  testing::TTempFolder folder("kv_bmp");
  TBmpImage image;
  EXPECT_FALSE(ReadBmpFile(folder.Path("missing"), image));
}

// The fuzz target's seeds by their names: the damaged, cut and foreign ones load nothing, the sound
// ones load.
TEST(BmpFile, TheFuzzSeedsLoadByTheirNames) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testing::SourceDir() + "/fuzz/corpus/bmp_file")) {
    const std::string name = entry.path().filename().string();
    TBmpImage image;
    const bool read = DecodeBmp(testing::ReadFileBytes(entry.path().string()), image);
    // rfind with position 0 tests for the prefix: a seed must load exactly when its name begins
    // with "sound_".
    EXPECT_EQ(read, name.rfind("sound_", 0) == 0) << name;
    EXPECT_EQ(image.pixels.empty(), !read) << name;
    ++seen;
  }
  // Without this an empty folder would pass, as the loop would check nothing.
  EXPECT_GT(seen, 10);
}

// A 10 x 2 two-colour picture: each row packs into 2 bytes, padded to 4; the rows lie bottom up.
TEST(BmpFile, ATwoColourPictureIsPackedABitAPixelAndReadBack) {
  TBmpImage image;
  image.width = 10;
  image.height = 2;
  image.bitsPerPixel = 1;
  image.palette = {{0, 0, 0}, {255, 255, 255}};
  image.pixels = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1,   // top
                  0, 1, 1, 1, 1, 1, 1, 1, 1, 0};  // bottom
  const std::string bytes = EncodeBmp(image);
  ASSERT_EQ(bytes.size(), 14u + 40u + 8u + 8u);
  // Byte 28 is the low byte of the depth, byte 46 that of the colour count.
  EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 1u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[46]), 2u);
  EXPECT_EQ(bytes.substr(54, 8), std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));
  // The bottom row comes first: 0 and seven 1s give 0x7F, then 1, 0 give 0x80. The top row gives
  // 0x80 and 0xC0. The explicit length keeps the zero bytes inside the literal.
  EXPECT_EQ(bytes.substr(62), std::string("\x7F\x80\0\0\x80\xC0\0\0", 8));
  TBmpImage read;
  EXPECT_FALSE(DecodeBmp(bytes, read));  // not for readers of palette indices
  ASSERT_TRUE(DecodeBmp(bytes, read, true));
  EXPECT_EQ(read.bitsPerPixel, 1);
  ExpectSame(read, image);

  image.pixels[3] = 2;  // not an index of two colours
  EXPECT_TRUE(EncodeBmp(image).empty());
}

TEST(BmpFile, ATrueColourPictureIsStoredBlueGreenRedAndReadBack) {
  TBmpImage image;
  image.width = 3;
  image.height = 1;
  image.bitsPerPixel = 24;
  image.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::string bytes = EncodeBmp(image);
  // Three pixels take 9 bytes, padded to 12.
  ASSERT_EQ(bytes.size(), 14u + 40u + 12u);
  EXPECT_EQ(bytes.substr(54), std::string("\3\2\1\6\5\4\x09\x08\x07\0\0\0", 12));
  TBmpImage read;
  EXPECT_FALSE(DecodeBmp(bytes, read));
  ASSERT_TRUE(DecodeBmp(bytes, read, true));
  EXPECT_EQ(read.bitsPerPixel, 24);
  ExpectSame(read, image);

  image.palette = {{1, 1, 1}};  // a true-colour picture has no palette of its own
  EXPECT_TRUE(EncodeBmp(image).empty());
}

TEST(BmpFile, AnImageWhoseSidesDoNotAddUpIsNotWritten) {
  TBmpImage image;
  image.width = 2;
  image.height = 2;
  // Three pixels where 2 x 2 needs four.
  image.pixels = {1, 2, 3};
  EXPECT_TRUE(EncodeBmp(image).empty());
  testing::TTempFolder folder("kv_bmp");
  EXPECT_FALSE(WriteBmpFile(folder.Path("bad"), image));
  // The refusal comes before any write, so not even an empty file may appear.
  EXPECT_FALSE(std::filesystem::exists(folder.Path("bad.bmp")));
}

}  // namespace
}  // namespace kv::platform
