// The repaint of a small drawing of every basic type, drawn on the device directly and recorded in
// the display list: both give the same golden picture, a replay gives it again without walking the
// drawing, and a command's journalled delete and its undo change it and put it back.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/sub_contours.h"
#include "database/testing/path_builder.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/vectorise.h"
#include "display/testing/counted_lines.h"
#include "display/testing/display_harness.h"
#include "engine/core/mode_table.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// At zoom factor 1 with the origin at (0, 0) one unit is one pixel, so entity coordinates can be
// read off the golden picture: x is the column and y the row counted from the bottom. The line at
// y = 2 lands in row 47 - 2 = 45 from the top.
constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 48;

// Keeps the one record the undo test needs later, for its database address.
struct TDrawing {
  TEntityRecord line;
};

using testing::GeneratedLines;

// The fixed values go in after the current style is applied, so the golden picture does not hang
// on whatever colour, line type or width is current.
TEntityRecord Styled(TEntityType type, std::int16_t colour) {
  TEntityRecord r;
  InitEntityRecord(r, type);
  ApplyEntityStyle(CurrentEntityStyle(), r);
  r.color = colour;
  r.linetype = 1;
  r.width = 0;
  r.factor = 8;
  return r;
}

// AddEntity takes a style beside the record; deriving it from the same record keeps the two in
// agreement.
TEntityStyle StyleOf(const TEntityRecord& r) {
  TEntityStyle style;
  SaveEntityStyle(style, r);
  return style;
}

// The 3D arc and the cylinder take their position from a matrix, not from a centre point.
TMat4 Placed(float x, float y) { return MakeTranslation(x, y, 0); }

// Twelve entities, one or more of every basic type, laid out over 64 x 48 units.
TDrawing AddDrawing(testing::TDrawingFixture& d) {
  TDrawing out;
  std::vector<TEntityRecord> all;
  TEntityRecord line = Styled(TEntityType::line, 1);
  line.pt1 = {2, 2, 0};
  line.pt2 = {20, 2, 0};
  all.push_back(line);
  TEntityRecord line3 = Styled(TEntityType::line3, 2);
  line3.pt1 = {2, 5, 0};
  line3.pt2 = {20, 9, 5};
  all.push_back(line3);
  // The two points only give the direction: they are 10 units apart, yet the golden row 2 (47 -
  // 45) is filled across all 64 columns.
  TEntityRecord aux = Styled(TEntityType::auxline, 3);
  aux.pt1 = {0, 45, 0};
  aux.pt2 = {10, 45, 0};
  all.push_back(aux);
  TEntityRecord point = Styled(TEntityType::pt, 4);
  point.mrkpnt = {30, 4, 0};
  point.mrktyp = 2;
  all.push_back(point);
  TEntityRecord circle = Styled(TEntityType::circle, 5);
  circle.Center = {10, 18, 0};
  circle.Radius = 6;
  circle.Startang = 0;
  circle.Endang = 6.2831855f;
  all.push_back(circle);
  // Angles are in radians, counter-clockwise from the x axis, so 0 to pi is the upper half:
  // columns 22 to 34, with its top at y = 22.
  TEntityRecord arc = Styled(TEntityType::arc, 6);
  arc.Center = {28, 16, 0};
  arc.Radius = 6;
  arc.Startang = 0;
  arc.Endang = 3.1415927f;
  all.push_back(arc);
  TEntityRecord ellipse = Styled(TEntityType::ellipse, 7);
  ellipse.cent = {48, 18, 0};
  ellipse.rads = {10, 4, 0};
  ellipse.ang1 = 0;
  ellipse.ang2 = 6.2831855f;
  all.push_back(ellipse);
  // Three quarters of a turn from 0 leaves the lower right quarter open, which shows a wrong
  // start, end or direction in the picture.
  TEntityRecord arc3 = Styled(TEntityType::arc3d, 8);
  arc3.modmat = Placed(40, 6);
  arc3.rad = 4;
  arc3.bang = 0;
  arc3.eang = 4.712389f;
  arc3.division = 12;
  all.push_back(arc3);
  // The picture shows just a circle of radius 4 about (56, 6); the length of 5 leaves no trace in
  // it.
  TEntityRecord cylinder = Styled(TEntityType::cylin3d, 9);
  cylinder.modmat = Placed(56, 6);
  cylinder.rad = 4;
  cylinder.bang = 0;
  cylinder.eang = 6.2831855f;
  cylinder.cylLen = 5;
  cylinder.division = 12;
  all.push_back(cylinder);
  // Taken by reference because AddEntity completes the record with its address; the copy of the
  // line is therefore made after this loop.
  for (TEntityRecord& r : all) EXPECT_TRUE(AddEntity(r, StyleOf(r), d.layers[0]));
  out.line = all[0];

  // A closed polyline with a clockwise (negative bulge) edge and a void, and a room.
  TEntityRecord polyline = Styled(TEntityType::polyline, 10);
  // A bulge belongs to the edge that leaves its vertex, here the one from (24, 28) up to (24, 40).
  // Its arc stands off the chord by the bulge times half the chord, 0.4 x 6 = 2.4, and being
  // clockwise it bends into the contour: the golden side moves from column 24 to 22 at mid-height.
  testing::TPathChain path = testing::BuildPath({{2, 28}, {24, 28, -0.4f}, {24, 40}, {2, 40}});
  polyline.firstVertex = path.head;
  polyline.lastVertex = path.tail;
  polyline.pclos = true;
  EXPECT_TRUE(AddEntity(polyline, StyleOf(polyline), d.layers[1]));
  // The outer polyline has to be stored first, as the void is attached to it. AddSubContour fills
  // the new record, which then gets its own vertices and is written back.
  TEntityRecord hole;
  EXPECT_TRUE(AddSubContour(polyline, hole));
  path = testing::BuildPath({{6, 31}, {12, 31}, {12, 37}, {6, 37}});
  hole.firstVertex = path.head;
  hole.lastVertex = path.tail;
  hole.pclos = true;
  EXPECT_TRUE(WriteSubContour(hole));
  TEntityRecord room = Styled(TEntityType::polyline, 11);
  path = testing::BuildPath({{36, 28}, {60, 28}, {60, 40}, {36, 40}});
  room.firstVertex = path.head;
  room.lastVertex = path.tail;
  room.pclos = true;
  room.Typ = 1;
  EXPECT_TRUE(AddEntity(room, StyleOf(room), d.layers[1]));
  return out;
}

// The parameter says whether the harness draws through the display list. The line counter outlives
// a single test, so it is set to 0 here, and the view is fixed before any entity is added.
struct Repaint : ::testing::TestWithParam<bool> {
  testing::TDisplayHarness h{kPictureWidth, kPictureHeight, 2, GetParam()};
  TDrawing drawing;
  Repaint() {
    GeneratedLines() = 0;
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    drawing = AddDrawing(h);
  }
  // Reads the device back as one byte per pixel and turns it into text, top row first, so that a
  // mismatch prints as a picture. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  static std::string Picture() {
    std::vector<std::uint8_t> bits(kPictureWidth * kPictureHeight);
    EXPECT_TRUE(DeviceGetBits(0, kPictureHeight - 1, kPictureWidth - 1, 0, bits));
    std::string out;
    for (int row = 0; row < kPictureHeight; ++row) {
      for (int x = 0; x < kPictureWidth; ++x) {
        const int c = bits[static_cast<std::size_t>(row * kPictureWidth + x)];
        // Only the low four bits make the digit: colour 16 would show as "0", still distinct from
        // the "." of an empty pixel, but 26 would look like 10, "A". The drawing keeps to colours
        // 1 to 11.
        out += c == 0 ? '.' : "0123456789ABCDEF"[c & 15];
      }
      out += '\n';
    }
    return out;
  }
};

// Rows from the top: "." for colour 0, else the colour's hex digit. Line (1), 3D line (2),
// auxiliary line (3), point (4), circle (5), arc (6), ellipse (7), 3D arc (8), cylinder (9), a
// polyline with a void and a clockwise edge (A), a room (B).
constexpr const char* kGolden =
      "................................................................\n"
      "................................................................\n"
      "3333333333333333333333333333333333333333333333333333333333333333\n"
      "................................................................\n"
      "................................................................\n"
      "................................................................\n"
      "................................................................\n"
      "..AAAAAAAAAAAAAAAAAAAAAAA...........BBBBBBBBBBBBBBBBBBBBBBBBB...\n"
      "..A....................A............B.......................B...\n"
      "..A....................A............B.......................B...\n"
      "..A...AAAAAAA..........A............B.......................B...\n"
      "..A...A.....A..........A............B.......................B...\n"
      "..A...A.....A.........A.............B.......................B...\n"
      "..A...A.....A.........A.............B.......................B...\n"
      "..A...A.....A.........A.............B.......................B...\n"
      "..A...A.....A.........A.............B.......................B...\n"
      "..A...AAAAAAA..........A............B.......................B...\n"
      "..A....................A............B.......................B...\n"
      "..A.....................A...........B.......................B...\n"
      "..AAAAAAAAAAAAAAAAAAAAAAA...........BBBBBBBBBBBBBBBBBBBBBBBBB...\n"
      "................................................................\n"
      "................................................................\n"
      "................................................................\n"
      "..........55....................................................\n"
      "........55..55..................................................\n"
      "......55......5.............66.............777777777............\n"
      ".....5........5...........66..66.........77.........777.........\n"
      ".....5.........5........66......6......77..............77.......\n"
      "....5..........5.......6........6......7.................7......\n"
      "....5...........5......6.........6....7...................7.....\n"
      "....5...........5.....6..........6....7..................77.....\n"
      ".....5..........5.....6...........6....77..............77.......\n"
      ".....5.........5.........................7777......7777.........\n"
      "......5.......55.............................777777.............\n"
      "......555...55..................................................\n"
      ".........555....................................................\n"
      "................................................................\n"
      "........................................88..............99......\n"
      "..................222.................88..8...........99..9.....\n"
      "..............2222...................8.....8.........9.....9....\n"
      ".........22222.............4.....4..8......8........9......9....\n"
      ".....2222...................4...4...8.......8.......9.......9...\n"
      "..222........................4.4.....8...............9......9...\n"
      "..............................4......8...............9.....9....\n"
      ".............................4.4......8...............9..99.....\n"
      "..1111111111111111111.......4...4......88..............99.......\n"
      "...........................4.....4..............................\n"
      "................................................................\n";

TEST_P(Repaint, EveryBasicTypeDrawsTheGoldenPicture) {
  RepaintDrawing(1);
  EXPECT_EQ(Picture(), kGolden);
}

TEST_P(Repaint, ReplaysAndLayerSwitchesWalkTheDrawingOnlyWithoutTheList) {
  const bool listed = GetParam();
  // Must precede the first repaint, or the recording walk would go uncounted. Only the plain line
  // type is counted, so one full walk adds exactly 1.
  RegisterDrawGenerator(TEntityType::line, testing::CountedLine);
  RepaintDrawing(1);
  EXPECT_EQ(GeneratedLines(), 1);
  RedrawDrawingWindow();
  EXPECT_EQ(Picture(), kGolden);
  EXPECT_EQ(GeneratedLines(), listed ? 1 : 2);  // the list replays its recording

  // Switching the layer off must remove the line; "1" can stand for nothing else, as colour 11
  // prints as "B". No entity of this layer touches those of the other, so drawing it again
  // restores the golden picture exactly. Without the list the two calls generate the line twice, 2
  // + 2 = 4.
  LayerDisplayPort().DrawLayerEntities(h.layers[0], 0);
  EXPECT_EQ(Picture().find('1'), std::string::npos);
  LayerDisplayPort().DrawLayerEntities(h.layers[0], 1);
  EXPECT_EQ(Picture(), kGolden);
  EXPECT_EQ(GeneratedLines(), listed ? 1 : 4);

  // Zoomed in past one recorded unit per pixel, onto the line: the list cannot replay, the drawing
  // is walked (and the line, being in view, generated).
  ZoomTable().SetOrigin(10, 1.99f);
  // The view is now 64 / 1000 = 0.064 units wide and 0.048 high, from (10, 1.99). The line at y =
  // 2 passes 0.01 x 1000 = 10 pixels above its lower edge.
  ZoomTable().SetCurrentFactor(1000);
  RedrawDrawingWindow();
  EXPECT_EQ(GeneratedLines(), listed ? 2 : 5);
}

TEST_P(Repaint, ACommandsDeleteAndItsUndoEraseAndRedrawTheLine) {
  ASSERT_TRUE(InitUndoJournals());
  // Starts from empty journals, so the later Undo can only meet the step made by this command.
  ClearUndoJournals();
  RepaintDrawing(1);
  ASSERT_TRUE(RegisterMode(
      500,
      [this](TModeAct act, void*, void*) -> std::int16_t {
        // The deletion is done on entry alone, and every act answers with leave, so the command
        // ends by itself after one deletion.
        if (act == kModeEnter) {
          TEntityRecord line;
          EXPECT_TRUE(ReadEntity(line, drawing.line.addr));
          // The begin and end calls bracket the deletion into one step, which a single Undo takes
          // back.
          BeginUndoStep();
          DeleteEntityUndoable(line, true);
          EndUndoStep(Msg(98));
        }
        return kModeLeave;
      },
      8));
  h.Run(500);
  // Taken before any repaint: the deletion itself has to change the screen. The repaint below then
  // proves that it erased the line and nothing else.
  const std::string deleted = Picture();
  EXPECT_NE(deleted, kGolden);
  RepaintDrawing(1);
  EXPECT_EQ(Picture(), deleted);  // what a drawing without the line looks like
  // No repaint follows, so the undo must put the line back on the screen as well as in the
  // database.
  Undo();
  EXPECT_EQ(Picture(), kGolden);
  CloseUndoJournals();
}

// Bool() gives false and true, so each test runs once directly on the device and once through the
// list, against the same golden picture.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheDisplayList, Repaint, ::testing::Bool());

}  // namespace
}  // namespace kv
