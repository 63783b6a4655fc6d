// The SVG of a copy as another program sees it: librsvg's rsvg-convert renders it, and the pixels
// match a golden image within a tolerance (anti-aliasing may differ between versions); a white line
// arrives black, a red one red.
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "output/testing/three_clipboard_lines.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace clipboard_svg_qt_test {

std::string SourceFile(const std::string& relative) {
  const char* root = std::getenv("KV_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

TEST(ClipboardSvg, RsvgRendersTheThreeLinesAsTheGoldenImage) {
  if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert is missing";
  const TKvClipboard c = testing::ThreeClipboardLines();
  ASSERT_EQ(c.divisor, 4);
  testing::TTempFolder folder;
  std::ofstream(folder.Path("copy.svg"), std::ios::binary) << c.Picture().svg;
  const std::string png = folder.Path("copy.png");
  ASSERT_EQ(std::system(("rsvg-convert -b white -o '" + png + "' '" + folder.Path("copy.svg") + "'").c_str()), 0);
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  image = image.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(25001, 151));
  EXPECT_EQ(image.pixel(100, 5) & 0xFFFFFF, 0x000000u) << "white arrives black";
  EXPECT_EQ(image.pixel(125, 75) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(20000, 149) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(20000, 50) & 0xFFFFFF, 0xFFFFFFu);

  const QString golden = QString::fromStdString(SourceFile("output/testdata/clipboard_three_lines.png"));
  if (std::getenv("KV_WRITE_GOLDEN")) image.save(golden);
  QImage expected(golden);
  ASSERT_EQ(expected.size(), image.size());
  expected = expected.convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb a = image.pixel(x, y), b = expected.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 96)
        ++differing;
    }
  EXPECT_LT(differing, image.width() * image.height() / 1000);
}

}  // namespace clipboard_svg_qt_test
}  // namespace
}  // namespace kv
