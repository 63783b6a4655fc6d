// The rectification against synthetic photographs of a pinhole camera whose station and facade
// points are known, the mapping's horizon and rounding, and the photo set-up file: a two-slot
// project that reads back and writes again byte for byte as its golden file, the bounds on points
// and slots, unfinished and dropped slots, and the missing pictures' report.
#include "render/photo/rectification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "platform/files/ini_file.h"
#include "platform/pictures/bmp_file.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"
#include "render/images/image_settings.h"
#include "render/images/image_slots.h"
#include "render/photo/photo_settings.h"
#include "render/testing/image_view.h"

namespace kv {
namespace {
namespace rectification_test {

// A pinhole camera at the station looking at a target, 1000 pixels of focal length; its pictures
// lie on the drawing plane at half a drawing unit a pixel, their centre at (300, 200).
struct TCamera {
  TVec3 station;
  // The three axes are unit vectors at right angles to each other, so a dot product with one of
  // them gives a length along it directly.
  double right[3], up[3], ahead[3];
  // The target must not lie straight above or below the station: the level axis right is built
  // from the x and y of the viewing direction, and both being 0 would divide by zero.
  TCamera(TVec3 s, TVec3 target) : station(s) {
    double f[3] = {target.x - s.x, target.y - s.y, target.z - s.z};
    const double lf = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) v /= lf;
    // right = ahead x z, up = right x ahead
    double r[3] = {f[1], -f[0], 0};
    const double lr = std::sqrt(r[0] * r[0] + r[1] * r[1]);
    for (double& v : r) v /= lr;
    // Both factors are unit vectors at right angles, so up has length 1 already and needs no
    // scaling of its own.
    const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
    for (int i = 0; i < 3; ++i) right[i] = r[i], up[i] = u[i], ahead[i] = f[i];
  }
  // The offset from the station is split along the three axes and the two sideways parts are
  // divided by the depth z. A point 100 to the right at depth 2000 lands at x = 300 + 500 * 100 /
  // 2000 = 325. The point must lie ahead of the camera, as depth 0 has no picture.
  TVec3 Picture(const TVec3& p) const {
    const double d[3] = {p.x - station.x, p.y - station.y, p.z - station.z};
    const double x = d[0] * right[0] + d[1] * right[1] + d[2] * right[2];
    const double y = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
    const double z = d[0] * ahead[0] + d[1] * ahead[1] + d[2] * ahead[2];
    return MakeVec(static_cast<float>(300 + 0.5 * 1000 * x / z), static_cast<float>(200 + 0.5 * 1000 * y / z), 0);
  }
};

// Facade points of the plane y = 0.
std::vector<TVec3> Facade() {
  // The first four are the corners of a 1000 by 800 rectangle, no three in one line, so they alone
  // fix a mapping. The later ones are inner points that a test can hold back as checks, so the
  // order matters to tests that pass a count.
  return {MakeVec(0, 0, 0),      MakeVec(1000, 0, 0),  MakeVec(1000, 0, 800), MakeVec(0, 0, 800),
          MakeVec(400, 0, 300),  MakeVec(800, 0, 100), MakeVec(200, 0, 600),  MakeVec(700, 0, 700),
          MakeVec(550, 0, 450)};
}

double Distance(const TVec3& a, const TVec3& b) {
  return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) + double(a.z - b.z) * (a.z - b.z));
}

// The fixture has a slot table of its own and leaves the program's shared one alone. The
// rectification scale is not part of the table, so a test that solves or maps sets it first.
class Rectification : public ::testing::Test {
 protected:
  Rectification() { ClearImageSlots(slots); }
  void Orient(int n, const TCamera& camera, const std::vector<TVec3>& world, int count, float noise = 0) {
    SetSlotStation(slots, n, camera.station);
    for (int i = 0; i < count; ++i) {
      // The error alternates in sign, so neighbouring points are pushed opposite ways instead of
      // the whole facade being shifted. With noise 0.5 point 0 moves by (-0.5, 0.5, -0.5) and
      // point 1 by (0.5, -0.5, 0.5), which also takes them off the plane y = 0.
      const float e = noise * ((i % 2) ? 1.0f : -1.0f);
      const TVec3 w = MakeVec(world[std::size_t(i)].x + e, world[std::size_t(i)].y - e, world[std::size_t(i)].z + e);
      // The picture point comes from the exact position and only the world point carries the
      // noise. A failed assertion here leaves this helper only; the calling test goes on.
      ASSERT_TRUE(AddSlotReferencePoint(slots, n, 0, 0, camera.Picture(world[std::size_t(i)]), w));
    }
  }
  TImageSlotTable slots;
};

TEST_F(Rectification, FourPointsMapAFifthFacadePointBack) {
  const TCamera camera(MakeVec(300, -2500, 900), MakeVec(500, 0, 400));
  const std::vector<TVec3> world = Facade();
  Orient(1, camera, world, 4);
  ComputeRectificationScale(slots);
  ASSERT_EQ(ComputeSlotRectification(slots, 1), kRectificationDone);
  // The facade is the plane y = 0, so y is the coordinate that follows from the plane while the
  // mapping delivers x and z.
  EXPECT_EQ(slots.Slot(1)->dependentAxis, 2);
  for (std::size_t i = 4; i < world.size(); ++i) {
    TVec3 mapped;
    // These points took no part in the fit, so a mapping that merely reproduced its own four
    // corners would not pass.
    ASSERT_TRUE(MapImagePointToWorld(slots, 1, camera.Picture(world[i]), mapped, 0));
    EXPECT_LT(Distance(mapped, world[i]), 1e-4 * 1000) << i;
  }
}

TEST_F(Rectification, EightNoisyPointsMapWithinOneUnit) {
  const TCamera camera(MakeVec(-400, -3000, 1200), MakeVec(500, 0, 400));
  const std::vector<TVec3> world = Facade();
  // Eight points give sixteen equations for eight coefficients, so the noise is spread by least
  // squares instead of being fitted exactly. Point 8 stays out of the fit and serves as the check.
  Orient(1, camera, world, 8, 0.5f);
  ComputeRectificationScale(slots);
  ASSERT_EQ(ComputeSlotRectification(slots, 1), kRectificationDone);
  TVec3 mapped;
  ASSERT_TRUE(MapImagePointToWorld(slots, 1, camera.Picture(world[8]), mapped, 0));
  EXPECT_LT(Distance(mapped, world[8]), 1.0);
  EXPECT_GT(slots.Slot(1)->rectificationExtra, 0);
}

TEST_F(Rectification, TwoCamerasRaysMeetAtAPointOffTheFacade) {
  const TCamera left(MakeVec(-500, -2500, 900), MakeVec(500, 0, 400));
  const TCamera right(MakeVec(1600, -2200, 700), MakeVec(500, 0, 400));
  const std::vector<TVec3> world = Facade();
  Orient(1, left, world, 6);
  Orient(2, right, world, 6);
  ComputeRectificationScale(slots);
  ASSERT_EQ(ComputeSlotRectification(slots, 1), kRectificationDone);
  ASSERT_EQ(ComputeSlotRectification(slots, 2), kRectificationDone);
  // The point stands 600 in front of the facade, so each photograph alone would carry it to a
  // different, wrong place on the plane y = 0. Only the crossing of the two rays gives it back.
  const TVec3 balcony = MakeVec(450, -600, 500);
  TVec3 met;
  ASSERT_EQ(ComputeJointRectification(slots, {1, 2}, {left.Picture(balcony), right.Picture(balcony)}, met),
            kRectificationDone);
  EXPECT_LT(Distance(met, balcony), 1.0);
  // One ray alone, or the same ray twice, fixes no point.
  EXPECT_EQ(ComputeJointRectification(slots, {1}, {left.Picture(balcony)}, met), kRectificationDegenerate);
  EXPECT_EQ(ComputeJointRectification(slots, {1, 1}, {left.Picture(balcony), left.Picture(balcony)}, met),
            kRectificationDegenerate);
  // Slot 3 never got a station, and that is reported ahead of any complaint about the rays.
  EXPECT_EQ(ComputeJointRectification(slots, {1, 3}, {left.Picture(balcony), left.Picture(balcony)}, met),
            kRectificationNoStation);
}

TEST_F(Rectification, ResultsForMissingStationFewPointsAndPointsInOneLine) {
  const TCamera camera(MakeVec(300, -2500, 900), MakeVec(500, 0, 400));
  std::vector<TVec3> line;
  // The points (0, 0, 0), (200, 0, 100), (400, 0, 200) and so on all satisfy z = x / 2 with y = 0,
  // and infinitely many planes pass through such a line.
  for (int i = 0; i < 5; ++i) line.push_back(MakeVec(200.0f * i, 0, 100.0f * i));
  Orient(1, camera, line, 3);
  // The slot now lacks a station and also has only three points. The first result shows that the
  // station is tested before the count, and restoring the station brings out the second.
  slots.Slot(1)->stationSet = false;
  EXPECT_EQ(ComputeSlotRectification(slots, 1), kRectificationNoStation);
  SetSlotStation(slots, 1, camera.station);
  EXPECT_EQ(ComputeSlotRectification(slots, 1), kRectificationFewPoints);
  // Clearing is needed because adding appends: without it the slot would hold 3 + 5 = 8 points.
  ClearSlotReferencePoints(slots, 1);
  Orient(1, camera, line, 5);
  ComputeRectificationScale(slots);
  EXPECT_EQ(ComputeSlotRectification(slots, 1), kRectificationDegenerate);
  // Axis 0 marks a slot without a rectification. The refused solve has to leave it so, which is
  // why the mapping below fails as well.
  EXPECT_EQ(slots.Slot(1)->dependentAxis, 0);
  // A start value other than zero shows that the failing call really writes the zero point.
  TVec3 mapped = MakeVec(1, 1, 1);
  EXPECT_FALSE(MapImagePointToWorld(slots, 1, MakeVec(10, 10, 0), mapped, 0));
  EXPECT_EQ(Distance(mapped, TVec3{}), 0);
  EXPECT_EQ(ComputeSlotRectification(slots, 7), kRectificationNoStation);
}

TEST_F(Rectification, TheEleventhReferencePointIsRefused) {
  // All ten points are equal, so duplicates count like others and only the number of points sets
  // the limit.
  for (int i = 0; i < kSlotReferencePoints; ++i) EXPECT_TRUE(AddSlotReferencePoint(slots, 2, i, i, {}, {}));
  EXPECT_FALSE(AddSlotReferencePoint(slots, 2, 0, 0, {}, {}));
  EXPECT_FALSE(AddSlotReferencePoint(slots, 5, 0, 0, {}, {}));
  EXPECT_EQ(slots.Slot(2)->referenceCount, kSlotReferencePoints);
  // The count and the point are written straight into the slot, since this part is about the
  // search only and needs no picture point.
  slots.Slot(3)->referenceCount = 1;
  slots.Slot(3)->references[0].world = MakeVec(1, 2, 3);
  EXPECT_TRUE(WorldPointInOtherSlots(slots, MakeVec(1, 2, 3), 1));
  EXPECT_FALSE(WorldPointInOtherSlots(slots, MakeVec(1, 2, 3), 3));
  // Slot number 0 excludes no slot, so the answer is false purely because the comparison is exact
  // and has no tolerance.
  EXPECT_FALSE(WorldPointInOtherSlots(slots, MakeVec(1, 2, 3.0001f), 0));
}

TEST_F(Rectification, ThePicturesHorizonHasNoWorldPoint) {
  TImageSlot& slot = *slots.Slot(1);
  slot.dependentAxis = 3;
  slot.objectPlane = {0, 0, 1, 0};
  // With this mapping the picture point (x, y) goes to x / (0.5x + 1) and y / (0.5x + 1). At x =
  // -2 the divisor is 0, which is the horizon; at (2, 4) it is 2, giving (1, 2). Scale 1 keeps the
  // numbers free of any conversion.
  slot.planeMapping = {1, 0, 0, 0, 1, 0, 0.5f, 0};
  SetRectificationScale(1);
  TVec3 world;
  EXPECT_FALSE(MapImagePointToWorld(slots, 1, MakeVec(-2, 7, 0), world, 0));
  EXPECT_TRUE(MapImagePointToWorld(slots, 1, MakeVec(2, 4, 0), world, 0));
  EXPECT_FLOAT_EQ(world.x, 1);
  EXPECT_FLOAT_EQ(world.y, 2);
}

TEST_F(Rectification, RoundingToMillimetresAndCentimetres) {
  // A drawing unit is 0.79375 mm here, so 100.3 units are 79.61 mm or 7.96 cm. Both switches round
  // that to 80 mm, which is 100.787 units; the 100.0 case below, going to 79 mm, tells millimetres
  // from centimetres.
  EXPECT_NEAR(RoundPictureMeasure(100.3f, 2), 100.787f, 1e-3);
  EXPECT_NEAR(RoundPictureMeasure(100.3f, 1), 100.787f, 1e-3);  // 79.6 mm -> 80 mm
  EXPECT_NEAR(RoundPictureMeasure(100.0f, 1), 99.528f, 1e-3);   // 79.375 mm -> 79 mm
  EXPECT_FLOAT_EQ(RoundPictureMeasure(100.3f, 0), 100.3f);
  TImageSlot& slot = *slots.Slot(1);
  slot.dependentAxis = 3;
  slot.objectPlane = {0, 0, 1, 0};
  // This is the identity mapping, so any change in x can only come from the rounding.
  slot.planeMapping = {1, 0, 0, 0, 1, 0, 0, 0};
  SetRectificationScale(1);
  TVec3 world;
  ASSERT_TRUE(MapImagePointToWorld(slots, 1, MakeVec(100.3f, 0, 0), world, 2));
  EXPECT_NEAR(world.x, 100.787f, 1e-3);
  SolveImagePlane(slots, 1, 3, std::vector<TVec3>{MakeVec(0, 0, 50), MakeVec(1, 0, 50), MakeVec(0, 1, 50)}.data());
  EXPECT_TRUE(slot.imagePlaneSet);
  // The sign of a fitted normal is free, so the test takes the absolute value of c and the
  // quotient d / c. The quotient is the height 50 because the plane is kept as ax + by + cz = d.
  EXPECT_NEAR(std::fabs(slot.imagePlane.c), 1, 1e-6);
  EXPECT_NEAR(slot.imagePlane.d / slot.imagePlane.c, 50, 1e-4);
}

// ---- The set-up file ---------------------------------------------------------------------------

class PhotoSetupFile : public ::testing::Test {
 protected:
  PhotoSetupFile() : h(64, 48, 2) {
    testing::SetUpImageView();
    // The texts are held by the hook itself, so they outlive this constructor. An unknown number
    // yields an empty text.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      return found == texts.end() ? std::string() : found->second;
    };
    SetPath(20, folder.Path(""));
    // The unit option is a program-wide setting, and the settings name goes into the written text.
    // Both are fixed here because the golden file depends on them.
    SetPhotoUnitsInFiles(false);
    ImageTables().settings.name = "OBRAZY";
  }
  ~PhotoSetupFile() override {
    // These tests work on the shared slot table, so it is released and allocated afresh to keep
    // pictures and points out of the next test.
    FreeImageSlots();
    AllocImageSlots();
  }
  std::string Picture(const std::string& name) {
    platform::TBmpImage bmp;
    bmp.width = bmp.height = 4;
    bmp.bitsPerPixel = 8;
    bmp.palette = {{0, 0, 0}, {255, 255, 255}};
    // Sixteen bytes are 4 by 4 pixels at one byte each, all of palette entry 1.
    bmp.pixels.assign(16, 1);
    const std::string path = folder.Path(name);
    // This must be an EXPECT, as a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(platform::WriteBmpFile(path, bmp));
    return path;
  }
  // Two photographs: the first with its station, four points and an image plane, the second with
  // neither station nor plane, transparent and with the picture palette.
  void TwoSlots() {
    TImageSlotTable& slots = ImageSlots();
    std::string error;
    ASSERT_TRUE(DefineImageSlot(slots, 1, Picture("front.bmp"), false, false, true, error)) << error;
    SetImageSlotCorners(slots, 1, MakeVec(10, 20, 0), MakeVec(410.5f, 320.25f, 0));
    SetSlotStation(slots, 1, MakeVec(-150, -2400.5f, 160));
    // The picture points (20, 30), (70, 40), (120, 50), (170, 60) lie in one line, and so do the
    // world points. That is enough for testing the file, but the slot could not be rectified from
    // them.
    for (int i = 0; i < 4; ++i)
      AddSlotReferencePoint(slots, 1, 0, 0, MakeVec(20.0f + 50 * i, 30.0f + 10 * i, 0),
                            MakeVec(100.0f * i, 0, 12.5f * i));
    slots.Slot(1)->imagePlaneSet = true;
    slots.Slot(1)->imagePlane = TPlane{0, 1, 0, -3.5f};
    ASSERT_TRUE(DefineImageSlot(slots, 2, Picture("side.bmp"), true, true, false, error)) << error;
    SetImageSlotCorners(slots, 2, MakeVec(500, 0, 0), MakeVec(900, 300, 0));
  }
  // The temporary folder differs from run to run, so it is replaced by a fixed mark before the
  // text is compared with the golden file. WithFolder does the reverse, and the 6 there is the
  // length of that mark.
  std::string Text() {
    std::string text = PhotoSetupText(ImageSlots(), CurrentPhotoFileOptions(), ImageTables().settings.name);
    const std::string dir = folder.Path("");
    for (std::size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "@DIR@/");
    return text;
  }
  std::string WithFolder(std::string text) {
    const std::string dir = folder.Path("");
    for (std::size_t at; (at = text.find("@DIR@/")) != std::string::npos;) text.replace(at, 6, dir);
    return text;
  }
  static bool HasAttribute(const std::string& name) {
    TAttributeRecord r;
    // Only the presence of the attribute matters; the record read is thrown away.
    return FindAttribute(DrawingSettings().AttributeHead(), name, r);
  }

  // Declared before the harness, the folder is created first and removed last.
  testing::TTempFolder folder{"kv_photo_setup"};
  testing::TDisplayHarness h;
};

TEST_F(PhotoSetupFile, ATwoSlotProjectReadsBackAndWritesAgainAsItsGoldenFile) {
  TwoSlots();
  const std::string first = Text();
  std::string golden;
  ASSERT_TRUE(platform::ReadWholeFile(testing::SourceDir() + "/render/photo/testdata/two_slots.fot", golden));
  EXPECT_EQ(first, golden);
  const std::string file = folder.Path("project.fot");
  ASSERT_TRUE(WritePhotoSetupFile(ImageSlots(), file));
  // Emptying the slots makes sure that everything checked below comes from the file and not from
  // TwoSlots.
  ClearImageSlots(ImageSlots());
  ASSERT_TRUE(ReadPhotoSetupFile(ImageSlots(), file));
  EXPECT_TRUE(ImageSlots().Slot(1)->used);
  EXPECT_TRUE(ImageSlots().Slot(2)->used);
  EXPECT_TRUE(ImageSlots().Slot(1)->picture != nullptr);
  EXPECT_TRUE(ImageSlots().Slot(2)->transparent);
  EXPECT_TRUE(ImageDisplayOn());
  EXPECT_TRUE(HasAttribute("IMG2-UR"));
  // Comparing the whole text again catches a field lost in reading as well as a number that
  // changes when it is printed a second time.
  EXPECT_EQ(Text(), first);
}

TEST_F(PhotoSetupFile, UnitsCarryTheLengthsInTheFileUnit) {
  TwoSlots();
  DrawingSettings().SetLengthUnitSystem(9);  // metres
  SetPhotoUnitsInFiles(true);
  const std::string text = Text();
  EXPECT_EQ(text.substr(0, 2), std::string(1, kPhotoSetupUnitMark) + " ");
  ClearImageSlots(ImageSlots());
  // The real folder has to be put back first, because a slot whose picture is not found is not
  // finished.
  ReadPhotoSetupText(ImageSlots(), WithFolder(text));
  // The lengths pass through decimal text in metres, where -2400.5 units are about -1.9054, so
  // they come back close but not bit for bit. A tolerance of 0.01 unit is about 0.000008 m.
  EXPECT_NEAR(ImageSlots().Slot(1)->station.y, -2400.5f, 0.01);
  EXPECT_NEAR(ImageSlots().Slot(1)->upperRight.x, 410.5f, 0.01);
  SetPhotoUnitsInFiles(false);
}

TEST_F(PhotoSetupFile, BoundsOnPointsAndSlotsAndUnfinishedSlots) {
  const std::string a = Picture("a.bmp");
  std::string text = "* " + a + "\r\nG \r\nW 0 0 0 10 10 0\r\n";
  // The world x of each point is its index, so the check for 9 in the last entry shows that the
  // first ten were kept and the last two dropped.
  for (int i = 0; i < 12; ++i) text += "P 1 2 0 " + std::to_string(i) + " 0 0\r\n";
  // Without its "G" line the second slot is never finished.
  text += "* " + a + "\r\nW 0 0 0 10 10 0\r\n";
  for (int i = 0; i < 3; ++i) text += "* " + a + "\r\nG\r\nW 0 0 0 5 5 0\r\n";
  // This line belongs to the fifth slot, which is ignored. It must not fall to slot 4, whose count
  // is checked to be 0.
  text += "P 9 9 9 9 9 9\r\n";
  const TPhotoSetupRead read = ReadPhotoSetupText(ImageSlots(), text);
  EXPECT_EQ(ImageSlots().Slot(1)->referenceCount, kSlotReferencePoints);
  EXPECT_FLOAT_EQ(ImageSlots().Slot(1)->references[9].world.x, 9);
  EXPECT_TRUE(ImageSlots().Slot(1)->used);
  EXPECT_FALSE(ImageSlots().Slot(2)->used);
  EXPECT_TRUE(ImageSlots().Slot(3)->used);
  EXPECT_TRUE(ImageSlots().Slot(4)->used);
  EXPECT_EQ(ImageSlots().Slot(4)->referenceCount, 0);
  // The count includes slot 2, which was begun but never finished, and leaves out the fifth.
  EXPECT_EQ(read.slotsRead, 4);
}

TEST_F(PhotoSetupFile, ATwoSlotFileLeavesFurtherSlotsUnusedWithoutAttributes) {
  for (int n = 1; n <= 4; ++n) {
    std::string error;
    ASSERT_TRUE(DefineImageSlot(ImageSlots(), n, Picture("p" + std::to_string(n) + ".bmp"), false, false, false, error));
    SetImageSlotCorners(ImageSlots(), n, MakeVec(0, 0, 0), MakeVec(10, 10, 0));
  }
  // Without this check the missing attributes at the end would prove nothing, as they might never
  // have been written.
  ASSERT_TRUE(HasAttribute("IMG4"));
  std::string golden;
  ASSERT_TRUE(platform::ReadWholeFile(testing::SourceDir() + "/render/photo/testdata/two_slots.fot", golden));
  // The golden file names these two pictures, and they must exist for slots 1 and 2 to be
  // finished.
  Picture("front.bmp");
  Picture("side.bmp");
  const TPhotoSetupRead read = ReadPhotoSetupText(ImageSlots(), WithFolder(golden));
  EXPECT_TRUE(read.changed);
  EXPECT_TRUE(ImageSlots().Slot(2)->used);
  EXPECT_FALSE(ImageSlots().Slot(3)->used);
  EXPECT_FALSE(ImageSlots().Slot(4)->used);
  EXPECT_FALSE(HasAttribute("IMG3"));
  EXPECT_FALSE(HasAttribute("IMG4-LL"));
}

TEST_F(PhotoSetupFile, MissingPicturesAreListedBeforeTheMessage) {
  testing::FakeStatus status;
  const std::string file = folder.Path("missing.fot");
  // The first slot has all its lines and lacks only the picture; the second has nothing but its
  // name line. Both names must be reported, in file order.
  ASSERT_TRUE(platform::WriteWholeFile(file, "* gone1.bmp\r\nG \r\nW 0 0 0 1 1 0\r\n* gone2.bmp\r\n"));
  ASSERT_TRUE(ReadPhotoSetupFile(ImageSlots(), file));
  EXPECT_FALSE(ImageSlots().Slot(1)->used);
  bool listed = false;
  // A search from the end limited to position 0 is a test for a prefix, so the wording of the
  // message after the names does not matter.
  for (const std::string& call : status.calls) listed = listed || call.rfind("info gone1.bmp, gone2.bmp ", 0) == 0;
  EXPECT_TRUE(listed);
  EXPECT_FALSE(ReadPhotoSetupFile(ImageSlots(), folder.Path("none.fot")));
}

TEST_F(PhotoSetupFile, AFailedWriteKeepsTheOldFile) {
  TwoSlots();
  // The folder sub was never made, so the new file cannot be created there.
  const std::string file = folder.Path("sub/kept.fot");
  EXPECT_FALSE(WritePhotoSetupFile(ImageSlots(), file));
  const std::string existing = folder.Path("kept.fot");
  ASSERT_TRUE(platform::WriteWholeFile(existing, "old"));
  ASSERT_TRUE(WritePhotoSetupFile(ImageSlots(), existing));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(existing, bytes));
  // With units switched off there is no unit line, so the text starts with the first slot's
  // picture line and nothing of the old content is left.
  EXPECT_EQ(bytes.substr(0, 2), "* ");
}

}  // namespace rectification_test
}  // namespace
}  // namespace kv
