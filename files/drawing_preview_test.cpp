#include "files/drawing_preview.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// The picture saved beside a drawing wins in the order ".BMP", ".POF", whatever the case of its
// name; a dot in a folder name is not the drawing's extension.
TEST(DrawingPreview, FindsThePictureBesideTheDrawing) {
  testing::FreshContext fresh;
  struct TCase {
    std::vector<const char*> present;
    TPreviewSource source;
    const char* picture;
  };
  const TCase cases[] = {
      {{}, TPreviewSource::none, ""},
      {{"d.x/plan.POF"}, TPreviewSource::pof, "d.x/plan.POF"},
      {{"d.x/plan.pof", "d.x/plan.bmp"}, TPreviewSource::bitmap, "d.x/plan.BMP"},
      {{"d.x/plan.VX6.BMP"}, TPreviewSource::none, ""},
  };
  for (const TCase& c : cases) {
    testing::TTempFolder folder;
    std::filesystem::create_directories(folder.Path("d.x"));
    for (const char* name : c.present) folder.Write(name, "picture");
    std::string picture;
    EXPECT_EQ(FindPreviewSource(folder.Path("d.x/plan.VX6"), picture), c.source);
    EXPECT_EQ(picture, *c.picture ? folder.Path(c.picture) : "");
  }
  std::string picture;
  EXPECT_EQ(FindPreviewSource("", picture), TPreviewSource::none);
}

TEST(DrawingPreview, APofPictureComesFromThePortWhoseDefaultReadsNothing) {
  testing::FreshContext fresh;
  TPreviewPicture picture;
  EXPECT_FALSE(PofPreviewPort().ReadPofPicture("any.POF", picture));
  EXPECT_TRUE(picture.Empty());
}

}  // namespace
}  // namespace kv
