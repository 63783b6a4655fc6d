// The clipboard picture's extents, divisor and both encodings: the metafile pinned by a golden file
// and read back by libwmf's wmf2svg, white lines turned black in both types.
#include "output/clipboard/kv_clipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "output/testing/three_clipboard_lines.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace kv_clipboard_test {

// Without KV_SOURCE_DIR the path is taken from the working directory.
std::string SourceFile(const std::string& relative) {
  const char* root = std::getenv("KV_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so the comparison fails instead of the reading.
std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(KvClipboard, ExtentsStartEmptyAndTheDivisorKeepsCoordinatesIn16Bits) {
  TKvClipboard c;
  EXPECT_TRUE(c.ExtentsEmpty());
  EXPECT_EQ(c.minX, 2147483647);
  EXPECT_EQ(c.maxY, -2147483647);
  c.AddExtents(5, 5, 5, 5);
  EXPECT_FALSE(c.ExtentsEmpty());
  c.ResetExtents();
  EXPECT_TRUE(c.ExtentsEmpty());

  struct TCase {
    std::int32_t spanX, spanY, divisor, width, height;
  };
  // The second and third cases sit on either side of the limit: an extent of 32766 spans 32,767
  // pixels and still fits, one more needs divisor 2 and gives 16,385. In the last case the height
  // decides, 70,001 / 3 = 23,333, and the small width shrinks with it to 11 / 3 + 1 = 4.
  const TCase cases[] = {
      {100000, 10, 4, 100001 / 4 + 1, 11 / 4 + 1},  // 100,001 / 3 > 32,767 >= 100,001 / 4
      {32766, 0, 1, 32768, 2},
      {32767, 0, 2, 32768 / 2 + 1, 1},
      {10, 70000, 3, 11 / 3 + 1, 70001 / 3 + 1},
  };
  for (const TCase& k : cases) {
    TKvClipboard clip;
    clip.AddExtents(0, 0, k.spanX, k.spanY);
    clip.BeginClipboardMetafile();
    EXPECT_EQ(clip.divisor, k.divisor) << k.spanX << " x " << k.spanY;
    EXPECT_EQ(clip.width, k.width);
    EXPECT_EQ(clip.height, k.height);
  }
}

TEST(KvClipboard, WhiteArrivesBlackAndOtherColoursStay) {
  const platform::TClipboardPicture p = testing::ThreeClipboardLines().Picture();
  EXPECT_EQ(p.width, 25001);
  // The end of the first line is matched after scaling, and its colour after white was replaced.
  EXPECT_NE(p.svg.find("stroke=\"#000000\" stroke-width=\"1\" d=\"M0 5L250 5"), std::string::npos) << p.svg;
  EXPECT_NE(p.svg.find("stroke=\"#ff0000\""), std::string::npos);
  // Width 3 stands beside divided coordinates because ClipboardLine passes the width on unscaled.
  EXPECT_NE(p.svg.find("stroke=\"#0000ff\" stroke-width=\"3\" d=\"M0 150L25000 150"), std::string::npos);
  EXPECT_EQ(p.svg.find("#ffffff"), std::string::npos);
}

TEST(KvClipboard, TheMetafileEqualsItsGoldenFileAndLibwmfReadsIt) {
  const platform::TClipboardPicture p = testing::ThreeClipboardLines().Picture();
  const std::string golden = SourceFile("output/testdata/clipboard_three_lines.wmf");
  // When the golden file is rewritten, the temporary stream closes at the end of this statement,
  // so the next line reads the finished file and compares the metafile with itself.
  if (std::getenv("KV_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << p.wmf;
  EXPECT_EQ(p.wmf, ReadAll(golden));
  // Placeable key, then the header's size in words agrees with the bytes.
  ASSERT_GE(p.wmf.size(), 40u);
  // The key's low byte comes first. The 40 bytes required above are the placeable header of 22 and
  // the metafile header of 18.
  EXPECT_EQ(static_cast<unsigned char>(p.wmf[0]), 0xD7);
  const auto word = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(p.wmf[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(p.wmf[at + 1])) << 8;
  };
  // The total size is a 32-bit value 6 bytes into the metafile header, after type, header size and
  // version. The shift binds tighter than the bitwise or, so the second word becomes the upper
  // half; the placeable header is not counted.
  EXPECT_EQ(word(22 + 6) | word(22 + 8) << 16, (p.wmf.size() - 22) / 2);

  // The checks on the bytes have already run here, so a missing tool skips only the reading back.
  if (std::system("command -v wmf2svg > /dev/null 2>&1") != 0) GTEST_SKIP() << "wmf2svg (libwmf-bin) is missing";
  testing::TTempFolder folder;
  const std::string wmf = folder.Path("three.wmf");
  const std::string svg = folder.Path("three.svg");
  std::ofstream(wmf, std::ios::binary) << p.wmf;
  ASSERT_EQ(std::system(("wmf2svg -o '" + svg + "' '" + wmf + "' > /dev/null 2>&1").c_str()), 0);
  const std::string read = ReadAll(svg);
  EXPECT_NE(read.find("<svg"), std::string::npos);
  // The three lines come back, the long one across the whole picture.
  std::size_t lines = 0;
  // Each search resumes one character past the last hit, so every tag is counted once.
  for (std::size_t at = read.find("<line"); at != std::string::npos; at = read.find("<line", at + 1)) ++lines;
  EXPECT_EQ(lines, 3u) << read;
}

}  // namespace kv_clipboard_test
}  // namespace
}  // namespace kv
