// The polygon cut of POF pictures: erase-inside and cut-out files against golden files whose spans
// were worked out by hand from the row sweep's rules, what the files are left as when a write, a
// flush, a rename, the disk or the user stops the cut, and the slot under a polygon.
#include "render/images/polygon_cut.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "database/testing/drawing_fixture.h"
#include "foundation/files/file_helpers.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/tolerance.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"
#include "render/images/image_slots.h"
#include "render/images/pof_file.h"

namespace kv {
namespace {

constexpr int kW = 12, kH = 8;

struct TCutSpan {
  int row, a, b;
};

// The source pictures: 8-bit pixel (r, c) is 10 r + c, a palette of grey steps; monochrome rows
// of two bytes with a pattern that differs from row to row (the padding bits included).
std::string SourcePof(bool mono) {
  std::string bytes = {char(kW), 0, char(kH), 0};
  if (mono) {
    for (int r = 1; r <= kH; ++r) {
      bytes += static_cast<char>(0xA5 ^ (r * 0x11));
      bytes += static_cast<char>(0x3C ^ r);
    }
    return bytes;
  }
  for (int i = 0; i < 768; ++i) bytes += static_cast<char>(i / 3);
  for (int r = 1; r <= kH; ++r)
    for (int c = 1; c <= kW; ++c) bytes += static_cast<char>(10 * r + c);
  return bytes;
}

int Pixel(const std::string& file, bool mono, int width, int r, int c) {
  if (!mono) return static_cast<std::uint8_t>(file[std::size_t(772 + (r - 1) * width + (c - 1))]);
  const std::size_t at = std::size_t(4 + (r - 1) * ((width + 7) / 8) + (c - 1) / 8);
  return (static_cast<std::uint8_t>(file[at]) >> (7 - (c - 1) % 8)) & 1;
}

void SetPixelIn(std::string& file, bool mono, int width, int r, int c, int value) {
  if (!mono) {
    file[std::size_t(772 + (r - 1) * width + (c - 1))] = static_cast<char>(value);
    return;
  }
  const std::size_t at = std::size_t(4 + (r - 1) * ((width + 7) / 8) + (c - 1) / 8);
  const int bit = 0x80 >> ((c - 1) % 8);
  file[at] = static_cast<char>(value ? (file[at] | bit) : (file[at] & ~bit));
}

// The golden erase-inside file: the source with the spans' pixels set to the fill.
std::string ErasedGolden(bool mono, int fill, const std::vector<TCutSpan>& spans) {
  std::string file = SourcePof(mono);
  for (const TCutSpan& s : spans)
    for (int c = s.a; c <= s.b; ++c) SetPixelIn(file, mono, kW, s.row, c, fill);
  return file;
}

// The golden cut-out file: xmin..xmax by r1..r2 of fill (whole bytes, padding too), the spans'
// pixels copied from the source.
std::string CutGolden(bool mono, int fill, int xmin, int xmax, int r1, int r2, const std::vector<TCutSpan>& spans) {
  const int w = xmax - xmin + 1, h = r2 - r1 + 1;
  const std::string source = SourcePof(mono);
  std::string file = {char(w & 0xFF), char(w >> 8), char(h & 0xFF), char(h >> 8)};
  if (!mono) file += source.substr(4, 768);
  const int rowBytes = mono ? (w + 7) / 8 : w;
  file += std::string(std::size_t(rowBytes * h), mono ? char(fill ? 0xFF : 0) : char(fill));
  for (const TCutSpan& s : spans)
    for (int c = s.a; c <= s.b; ++c)
      SetPixelIn(file, mono, w, s.row - r1 + 1, c - xmin + 1, Pixel(source, mono, kW, s.row, c));
  return file;
}

struct TShape {
  const char* name;
  std::vector<TVec3> vertices;  // picture pixels
  int xmin, xmax, r1, r2;
  std::vector<TCutSpan> spans;
};

// Worked out by hand. The triangle's first row has its span end before its start (nothing
// written) and its rows 5 and 6 narrow as the edges advance; the square's top and bottom edges are
// horizontal and add no edge, its left edge at x = 3 starting the spans at round(4.5) = 4; the
// polygon reaches above, left of and right of the picture and below its last row.
const TShape kShapes[] = {
    {"triangle", {{2, 1, 0}, {10, 4, 0}, {3, 7, 0}}, 2, 10, 1, 7,
     {{2, 4, 6}, {3, 4, 9}, {4, 4, 9}, {5, 4, 6}, {6, 4, 4}}},
    {"square", {{3, 2, 0}, {9, 2, 0}, {9, 6, 0}, {3, 6, 0}}, 3, 9, 2, 6,
     {{2, 4, 9}, {3, 4, 9}, {4, 4, 9}, {5, 4, 9}}},
    {"outside", {{-3, 3, 0}, {6, -2, 0}, {15, 5, 0}, {8, 11, 0}}, 1, 12, 1, 8,
     {{1, 1, 10}, {2, 1, 12}, {3, 1, 12}, {4, 1, 12}, {5, 2, 12}, {6, 3, 12}, {7, 5, 12}, {8, 6, 11}}},
};

class PolygonCutTest : public ::testing::Test {
 protected:
  std::string Source(bool mono, const std::string& name = "pic.pof") {
    folder.Write(name, SourcePof(mono));
    return folder.Path(name);
  }
  // The folder's names, to see that no temporary file is left.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.Dir())) names.insert(e.path().filename().string());
    return names;
  }
  testing::TTempFolder folder{"kv_cut"};
  testing::FakeBreak breaks;
};

TEST_F(PolygonCutTest, ErasedAndCutFilesMatchTheHandWorkedSpans) {
  for (const TShape& shape : kShapes) {
    for (const bool mono : {false, true}) {
      for (const int fill : {0, 1}) {
        const std::string source = Source(mono);
        const std::string what = std::string(shape.name) + (mono ? " mono" : " 8-bit") + " fill " + std::to_string(fill);
        ASSERT_EQ(CutPicturePixels(source, folder.Path("erased.pof"), false, fill, int(shape.vertices.size()),
                                   shape.vertices.data()), 0) << what;
        EXPECT_EQ(folder.Read("erased.pof"), ErasedGolden(mono, fill, shape.spans)) << what;
        ASSERT_EQ(CutPicturePixels(source, folder.Path("cut.pof"), true, fill, int(shape.vertices.size()),
                                   shape.vertices.data()), 0) << what;
        EXPECT_EQ(folder.Read("cut.pof"), CutGolden(mono, fill, shape.xmin, shape.xmax, shape.r1, shape.r2, shape.spans))
            << what;
        EXPECT_EQ(folder.Read("pic.pof"), SourcePof(mono)) << what;
      }
    }
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"pic.pof", "erased.pof", "cut.pof"}));
}

TEST_F(PolygonCutTest, ACutOntoThePicturesOwnFileReplacesItWholeUnderAnySpelling) {
  const TShape& square = kShapes[1];
  for (const bool cutOut : {false, true}) {
    const std::string source = Source(false, "Own.pof");
    // Another case and a drive letter reach the same file.
    EXPECT_TRUE(SameFileName("C:" + folder.Path("OWN.POF"), source));
    ASSERT_EQ(CutPicturePixels(source, "C:" + folder.Path("own.POF"), cutOut, 1, 4, square.vertices.data()), 0);
    EXPECT_EQ(folder.Read("Own.pof"), cutOut ? CutGolden(false, 1, 3, 9, 2, 6, square.spans)
                                             : ErasedGolden(false, 1, square.spans));
    EXPECT_EQ(Names(), (std::set<std::string>{"Own.pof"}));
  }
  EXPECT_FALSE(SameFileName(folder.Path("Own.pof"), folder.Path("Other.pof")));
}

// Each failure, for a destination that is the picture itself and for another existing file: both
// stay byte for byte as they were, no temporary file stays, and the cut answers -1 (0 for a break).
TEST_F(PolygonCutTest, AFailingOrStoppedCutLeavesEveryFileAsItWas) {
  enum TFault { kWriteFails, kFlushFails, kRenameFails, kDiskFull, kStopped };
  const TShape& shape = kShapes[2];
  for (const TFault fault : {kWriteFails, kFlushFails, kRenameFails, kDiskFull, kStopped}) {
    for (const bool same : {true, false}) {
      for (const bool cutOut : {false, true}) {
        const std::string source = Source(false);
        folder.Write("old.pof", "what was there");
        const std::string destination = same ? source : folder.Path("old.pof");
        std::int16_t result = 0;
        {
          platform::TFileFaults faults;
          switch (fault) {
            case kWriteFails: faults.FailNth(platform::TFileCall::kWrite, 1, EIO); break;
            case kFlushFails: faults.FailNth(platform::TFileCall::kFsync, 1, EIO); break;
            case kRenameFails:
              faults.FailNth(platform::TFileCall::kRename, 1, EIO);
              faults.FailNth(platform::TFileCall::kRenameat2, 1, EIO);
              break;
            case kDiskFull: platform::SetWriteLimitForTests(100); break;
            case kStopped: breaks.breaks = {0, 0, 0, 1}; break;
          }
          result = CutPicturePixels(source, destination, cutOut, 0, 4, shape.vertices.data());
          platform::SetWriteLimitForTests(-1);
        }
        breaks.breaks.clear();
        const std::string what = std::to_string(fault) + (same ? " same" : " other") + (cutOut ? " cut" : " erase");
        EXPECT_EQ(result, fault == kStopped ? 0 : kCutFailed) << what;
        EXPECT_EQ(folder.Read("pic.pof"), SourcePof(false)) << what;
        EXPECT_EQ(folder.Read("old.pof"), "what was there") << what;
        EXPECT_EQ(Names(), (std::set<std::string>{"pic.pof", "old.pof"})) << what;
      }
    }
  }
}

TEST_F(PolygonCutTest, NoRoomOrNoPictureIsRefusedBeforeAnythingIsWritten) {
  const std::string source = Source(false);
  const TShape& square = kShapes[1];
  // No room known on the destination's file system, and a folder where no file can be made.
  {
    platform::TFileFaults faults;
    faults.FailNth(platform::TFileCall::kStatfs, 1, EIO);
    EXPECT_EQ(CutPicturePixels(source, folder.Path("cut.pof"), true, 0, 4, square.vertices.data()), kCutFailed);
  }
  EXPECT_EQ(CutPicturePixels(source, folder.Path("none/cut.pof"), true, 0, 4, square.vertices.data()), kCutFailed);
  // A polygon beside the picture has nothing to cut out.
  const std::vector<TVec3> beside = {{20, 1, 0}, {30, 1, 0}, {30, 5, 0}};
  EXPECT_EQ(CutPicturePixels(source, folder.Path("cut.pof"), true, 0, 3, beside.data()), kCutFailed);
  // A picture that is no POF file is never overwritten as one.
  folder.Write("pic.bmp", "BM");
  EXPECT_NE(CutPicturePixels(folder.Path("pic.bmp"), folder.Path("pic.bmp"), false, 0, 4, square.vertices.data()), 0);
  EXPECT_EQ(folder.Read("pic.bmp"), "BM");
  // The End key before the start: nothing is done.
  breaks.breaks = {1};
  EXPECT_EQ(CutPicturePixels(source, folder.Path("cut.pof"), true, 0, 4, square.vertices.data()), 0);
  EXPECT_EQ(Names(), (std::set<std::string>{"pic.pof", "pic.bmp"}));
}

class PolygonCutSlotTest : public ::testing::Test {
 protected:
  PolygonCutSlotTest() { AllocImageSlots(); }
  ~PolygonCutSlotTest() override {
    FreeImageSlots();
    AllocImageSlots();
  }
  void Place(int n, const std::string& name, TVec3 lowerLeft, TVec3 upperRight) {
    TImageSlot& s = *ImageSlots().Slot(n);
    s.used = true;
    s.fileName = name;
    s.lowerLeft = lowerLeft;
    s.upperRight = upperRight;
  }
  testing::TDrawingFixture drawing;
  testing::TTempFolder folder{"kv_cut"};
};

TEST_F(PolygonCutSlotTest, ThePictureUnderThePolygonIsFoundByVertexEdgeOrEnclosure) {
  Place(1, "one.pof", {0, 0, 0}, {10, 10, 0});
  Place(2, "two.pof", {100, 100, 0}, {110, 110, 0});
  std::string name;
  const std::vector<TVec3> vertexIn = {{50, 50, 0}, {105, 105, 0}, {50, 60, 0}};
  EXPECT_EQ(FindPictureUnderPolygon(3, vertexIn.data(), name), 2);
  EXPECT_EQ(name, "two.pof");
  const std::vector<TVec3> crossing = {{5, -5, 0}, {6, 20, 0}, {30, 20, 0}};
  EXPECT_EQ(FindPictureUnderPolygon(3, crossing.data(), name), 1);
  // Every vertex outside every slot, no edge crossing one, slot 2 inside: the third test.
  const std::vector<TVec3> around = {{90, 90, 0}, {120, 90, 0}, {120, 120, 0}, {90, 120, 0}};
  EXPECT_EQ(FindPictureUnderPolygon(4, around.data(), name), 2);
  EXPECT_EQ(name, "two.pof");
  const std::vector<TVec3> nowhere = {{50, 50, 0}, {60, 50, 0}, {60, 60, 0}};
  EXPECT_EQ(FindPictureUnderPolygon(3, nowhere.data(), name), 0);
  EXPECT_EQ(name, "");
}

TEST_F(PolygonCutSlotTest, SlotsShowingTheNewPictureTakeItsSize) {
  folder.Write("cut.pof", CutGolden(false, 0, 3, 9, 2, 6, kShapes[1].spans));
  Place(1, folder.Path("cut.pof"), {5, 5, 0}, {500, 500, 0});
  Place(3, folder.Path("other.pof"), {5, 5, 0}, {500, 500, 0});
  ResizeSlotsForFile(folder.Path("CUT.POF"));
  const double p = GeometryState().WorldPixelSize;
  EXPECT_FLOAT_EQ(ImageSlots().Slot(1)->upperRight.x, static_cast<float>(7 * p + 5));
  EXPECT_FLOAT_EQ(ImageSlots().Slot(1)->upperRight.y, static_cast<float>(5 * p + 5));
  EXPECT_FLOAT_EQ(ImageSlots().Slot(3)->upperRight.x, 500);
}

TEST(PolygonCutZoom, TheZoomStepIsTheInverseOfTheCollagesScaleIndex) {
  const struct {
    int t, z;
  } cases[] = {{0, 0}, {1, 9}, {9, 1}, {10, -2}, {18, -10}};
  for (const auto& c : cases) EXPECT_EQ(ZoomStepOfScaleIndex(c.t), c.z) << c.t;
}

}  // namespace
}  // namespace kv
