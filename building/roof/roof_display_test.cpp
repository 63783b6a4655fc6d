// Roofs in plan and on disk: a rectangle's and an L's roofs repaint to a golden picture (eaves,
// hips, valleys and ridges over the faces' edges), and a saved drawing reopens with every face and
// line of them as it was written.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "building/testing/roof_outline.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/objects/integrity_check.h"
#include "database/testing/drawing_dump.h"
#include "display/pipeline/redraw.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"

namespace kv {
namespace {

// The picture is one character per pixel, so these sizes must match the rows and columns of
// kGolden. The outlines reach from 4 to 60 across and from 4 to 42 up, which leaves an empty
// margin all round.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Each test gets a fresh fixture, and with it a new harness and an empty set of three layers to
// draw on.
struct RoofDisplay : ::testing::Test {
  // Layer 0 holds the outlines, 1 the faces, 2 the roof lines.
  testing::TDisplayHarness h{kWidth, kHeight, 3};

  RoofDisplay() {
    // With the origin at 0 and factor 1, one drawing unit is one pixel. Since y runs upwards and
    // the rows are printed from the top, a point at height y appears in row 47 - y: the
    // rectangle's upper eave at 24 is in row 23, counted from 0.
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
  }

  // The slopes must be attached before the roof is generated, because the generator reads them
  // from the outline's attributes. The assertions are fatal for this helper alone: after a failure
  // it returns, and the calling test goes on to its own checks.
  void Roof(const std::vector<testing::TPathPoint>& points) {
    TEntityRecord outline;
    ASSERT_TRUE(testing::AddRoofOutline(outline, points, h.layers[0]));
    ASSERT_TRUE(testing::AddRoofSlopes(outline, static_cast<int>(points.size()), std::numbers::pi_v<float> / 4));
    ASSERT_EQ(GenerateRoof(outline, h.layers[1], h.layers[2], false), kRoofDone);
  }

  void RectangleAndL() {
    // The rectangle is 24 by 16, so with equal slopes the ridge lies at half the depth, y = 16,
    // and the hips reach it 8 units in from each end: it runs from x = 12 to x = 20.
    Roof({{4, 8}, {28, 8}, {28, 24}, {4, 24}});
    // Both arms of the L are 12 wide, which puts their ridges 6 units inside the eaves, at x = 40
    // and y = 10. The valley from the reflex corner (46, 16) ends where they meet, at (40, 10).
    Roof({{34, 4}, {60, 4}, {60, 16}, {46, 16}, {46, 42}, {34, 42}});
  }
};

// Rows from the top: the L at the right (its valley runs in from the reflex corner to where the two
// ridges meet), the rectangle at the left with four hips and its ridge. A changed picture is printed
// by the failing test, row by row, to be checked and pasted here.
constexpr const char* kGolden =
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "..................................1111111111111.................\n"
    "..................................11.........11.................\n"
    "..................................1.1.......1.1.................\n"
    "..................................1..1.....1..1.................\n"
    "..................................1...1...1...1.................\n"
    "..................................1....1.1....1.................\n"
    "..................................1.....1.....1.................\n"
    "..................................1.....1.....1.................\n"
    "..................................1.....1.....1.................\n"
    "..................................1.....1.....1.................\n"
    "..................................1.....1.....1.................\n"
    "..................................1.....1.....1.................\n"
    "..................................1.....1.....1.................\n"
    "..................................1.....1.....1.................\n"
    "..................................1.....1.....1.................\n"
    "..................................1.....1.....1.................\n"
    "..................................1.....1.....1.................\n"
    "..................................1.....1.....1.................\n"
    "....1111111111111111111111111.....1.....1.....1.................\n"
    "....11.....................11.....1.....1.....1.................\n"
    "....1.1...................1.1.....1.....1.....1.................\n"
    "....1..1.................1..1.....1.....1.....1.................\n"
    "....1...1...............1...1.....1.....1.....1.................\n"
    "....1....1.............1....1.....1.....1.....1.................\n"
    "....1.....1...........1.....1.....1.....1.....1.................\n"
    "....1......1.........1......1.....1.....1.....1.................\n"
    "....1.......111111111.......1.....1.....1.....111111111111111...\n"
    "....1......1.........1......1.....1.....1....1.............11...\n"
    "....1.....1...........1.....1.....1.....1...1.............1.1...\n"
    "....1....1.............1....1.....1.....1..1.............1..1...\n"
    "....1...1...............1...1.....1.....1.1.............1...1...\n"
    "....1..1.................1..1.....1.....11.............1....1...\n"
    "....1.1...................1.1.....1.....111111111111111.....1...\n"
    "....11.....................11.....1....1...............1....1...\n"
    "....1111111111111111111111111.....1...1.................1...1...\n"
    "..................................1..1...................1..1...\n"
    "..................................1.1.....................1.1...\n"
    "..................................11.......................11...\n"
    "..................................111111111111111111111111111...\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n";

TEST_F(RoofDisplay, RectangleAndLRoofsRepaintToTheGoldenPicture) {
  RectangleAndL();
  // Generating a roof may already draw its faces and lines, so the repaint makes the picture come
  // from the stored entities.
  RepaintDrawing(1);
  const std::string picture = testing::DevicePicture(kWidth, kHeight);
  EXPECT_EQ(picture, kGolden) << picture;
}

TEST_F(RoofDisplay, ASavedDrawingReopensWithTheSameRoofs) {
  RectangleAndL();
  // Taken before the store is reopened, as the text to compare the reread drawing with.
  const std::string before = testing::DumpDrawing();
  ASSERT_TRUE(WriteDrawingHeader());
  ASSERT_EQ(h.Reopen(), 0);
  // Wipes the state kept in memory, so that what the comparison sees must come from the header
  // just read and not from values left over from before the reopening.
  DrawingState() = TDrawingState();
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  // Checked before the dumps are compared, so a damaged store shows up as such and not just as a
  // difference in text.
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace
}  // namespace kv
