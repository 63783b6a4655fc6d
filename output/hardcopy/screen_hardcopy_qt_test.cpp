// The two-colour hard copy as other programs read it: the golden file loads as a 1-bit picture in
// black and white, the white box of the fixture black on white, inverted.
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include "foundation/testing/source_dir.h"

namespace kv {
namespace {

TEST(ScreenHardcopyQt, TheMonochromeInvertedCopyReadsBackAsItsPicture) {
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(testing::SourceDir() + "/output/testdata/hardcopy_mono_inverted.bmp"),
                         "BMP"));
  EXPECT_EQ(image.size(), QSize(32, 24));
  EXPECT_EQ(image.depth(), 1);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int deviceY = 23 - y;  // the screen counts y upward
      const bool box = x >= 4 && x <= 11 && deviceY >= 4 && deviceY <= 9;
      ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, box ? 0u : 0xFFFFFFu) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace kv
