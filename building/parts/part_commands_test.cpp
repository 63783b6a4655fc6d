// The ceilings (1138) and columns (1139) commands through the engine harness on four walls of zone
// "A": ceilings traced, offset, typed and given holes, columns of each shape and placement, their
// settings blobs, the catalogue's sizes and links, and one Undo for each thing made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "building/building_modes.h"
#include "building/parts/ceilings_mode.h"
#include "building/parts/columns_mode.h"
#include "building/parts/component_data.h"
#include "building/testing/zone_walls.h"
#include "commands2d/polylines/outline_input.h"
#include "commands2d/testing/selection_stand_in.h"
#include "database/access/measure.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/id_blobs.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/zone_layer_mode.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/testing/path_builder.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {
namespace part_commands_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// One drawing unit is 0.79375 mm, so a metre is about 1259.84 units, and the expected default
// thickness of 0.18f * kMetre is about 226.77 units.
constexpr float kMetre = 1000 / 0.79375f;

// Tests queue keys, points and text in the harness and let the engine work through them, then look
// at the drawing, the info texts and the stored settings. The members h, picking and selection
// exist before the constructor body registers the modes, and they are destroyed after the
// destructor body has closed the undo journals.
class PartCommandsTest : public ::testing::Test {
 protected:
  PartCommandsTest() {
    InitUndoJournals();
    // The journals are emptied before a test starts, so that its Undo() calls meet the steps it
    // made itself.
    ClearUndoJournals();
    // Message texts are replaced by their number in braces, so a check such as Shown("{5870}")
    // depends on which message appeared and not on its wording.
    Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
    RegisterLayerModes();
    RegisterBuildingModes();
    RegisterOutlineInputModes();
    testing::RegisterSelectionStandIn(selection);
    // Millimetres: a typed length of 0.79375 is one drawing unit.
    DrawingSettings().SetLengthUnitSystem(7);
  }
  ~PartCommandsTest() override { CloseUndoJournals(); }

  // The key is queued and the engine run at once. Tests that need several inputs handled in one
  // run call h.Key and h.Point themselves and finish with a single h.Run.
  void Press(std::int16_t key) {
    h.Key(key);
    h.Run();
  }
  void Click(float x, float y) {
    h.Point(x, y);
    h.Run();
  }
  // The length in drawing units typed in millimetres.
  void Type(float units) {
    char text[32];
    // Units are turned into the millimetres that the constructor's unit system expects: 100 units
    // are typed as "79.37500", and -20 units as "-15.87500".
    std::snprintf(text, sizeof text, "%.5f", units * 0.79375);
    h.Text(text);
    h.Run();
  }
  // Expected lengths go through FormatCurrentLength, so the checks on info texts hold no
  // assumption about decimals or unit signs.
  static std::string Len(float units) {
    TShortString text;
    FormatCurrentLength(text, units);
    return text.Str();
  }
  bool Shown(const std::string& text) const {
    const std::vector<std::string> infos = h.InfoTexts();
    // rfind with position 0 matches only at the start of a text, so whatever follows the expected
    // part is ignored, while anything in front of it makes the match fail.
    return std::any_of(infos.begin(), infos.end(), [&](const std::string& t) { return t.rfind(text, 0) == 0; });
  }
  static std::vector<TEntityRecord> Floors() {
    return testing::ZoneEntities(LayerKindFLO(), static_cast<int>(TEntityType::polyline));
  }
  static std::vector<TEntityRecord> Columns() {
    return testing::ZoneEntities(LayerKindCON(), static_cast<int>(TEntityType::polyline));
  }
  // The record is read again first, so a copy taken before holes were added still gives the
  // present area. The result is net of holes, which the hole test relies on, and fabs drops the
  // sign.
  static float Area(const TEntityRecord& r) {
    float area = 0;
    PolylineArea(testing::Fresh(r), area, true);
    return std::fabs(area);
  }
  static int Holes(const TEntityRecord& r) {
    int n = 0;
    const TEntityRecord fresh = testing::Fresh(r);
    // Follows the chain of sub-contours from firstVoid through next. The limit of 100 ends the
    // walk if the chain ever loops, and a sub-contour that cannot be read ends it without being
    // counted.
    for (TEntityAddress at = fresh.firstVoid; !IsNilAddress(at) && n < 100; ++n) {
      TEntityRecord sub;
      if (!ReadSubContour(sub, at, DrawingStore())) break;
      at = sub.next;
    }
    return n;
  }
  // The vertices come in path order with their bulges dropped, so this suits outlines with
  // straight sides.
  static std::vector<TVec3> Corners(const TEntityRecord& r) {
    std::vector<TVec3> out;
    for (const TPathCursor& c : testing::ReadPath(r.firstVertex)) out.push_back(c.pnt);
    return out;
  }
  // A closed polyline of the current layer.
  static TEntityRecord Square(float x, float y, float side) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    const testing::TPathChain path = testing::BuildPath({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = true;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    // The number is given to the record in memory after it was added, so UpdateEntity has to
    // follow to store it. The returned copy carries the address that Select later hands over as a
    // pick.
    EnsureEntityNumber(r);
    UpdateEntity(r);
    return r;
  }
  void Select(const std::vector<TEntityRecord>& picks) {
    // The picks are replaced before the click, because Click runs the engine at once and the
    // selection must be ready by then.
    selection.picks.clear();
    for (const TEntityRecord& r : picks) selection.picks.push_back(r.addr);
    Click(500, 500);
  }

  testing::TEngineHarness h;
  testing::TWallPicking picking{20};
  testing::TSelectionStandIn selection;
};

// ---- Ceilings -----------------------------------------------------------------------------------

TEST_F(PartCommandsTest, CeilingsWithoutAZoneAskForOneFirstAndWriteTheirSettingsOnLeaving) {
  h.Run(kCeilingsMode);
  const std::vector<std::int16_t> frames = h.Frames();
  ASSERT_GE(frames.size(), 3U);
  // With no zone in the drawing, the zone mode lies on top of the ceilings mode. Escape and then
  // Back leave just the root mode, and blob 13 can be read although no ceiling was made.
  EXPECT_EQ(frames[2], kZoneLayerMode);
  Press(testing::kEscapeKey);
  Press(kBackKey);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode}));
  TIdBlob<12> blob{};
  EXPECT_TRUE(ReadIdBlob13(blob));
}

TEST_F(PartCommandsTest, CeilingSettingsRoundTripThroughBlob13) {
  testing::AddZoneWithFourWalls();
  const TCeilingSettings fresh = ReadCeilingSettings();
  EXPECT_EQ(fresh.method, kCeilingByWalls);
  EXPECT_NEAR(fresh.thickness, 0.18f * kMetre, 1e-3);
  EXPECT_EQ(fresh.offsetOn, 0);
  // The values are in the order method, thickness, offset, offsetOn. Both lengths are exact in
  // binary, so the checks below can ask for equality.
  WriteCeilingSettings({kCeilingByContour, 55.5f, -12.25f, 1});
  const TCeilingSettings back = ReadCeilingSettings();
  EXPECT_EQ(back.method, kCeilingByContour);
  EXPECT_EQ(back.thickness, 55.5f);
  EXPECT_EQ(back.offset, -12.25f);
  EXPECT_EQ(back.offsetOn, 1);
  // The zero bytes stand under version 2. Had they been accepted, the thickness would read as 0;
  // getting the default of about 226.77 shows that they were passed over.
  ASSERT_TRUE(WriteIdBlob(13, 2, std::vector<std::uint8_t>(12, 0)));
  EXPECT_NEAR(ReadCeilingSettings().thickness, 0.18f * kMetre, 1e-3) << "another version reads as missing";
}

TEST_F(PartCommandsTest, ACeilingInsideTheWallsCoversTheInnerAreaAndGoesByOneUndo) {
  testing::AddZoneWithFourWalls();
  h.Run(kCeilingsMode);
  // The dump is taken with the mode already running, so the comparison after Undo covers just what
  // the click changed.
  const std::string before = testing::DumpDrawing();
  Click(200, 200);
  ASSERT_EQ(Floors().size(), 1U);
  const TEntityRecord ceiling = Floors()[0];
  EXPECT_EQ(ceiling.Typ, 2);
  EXPECT_TRUE(ceiling.Cover);
  EXPECT_TRUE(ceiling.pclos);
  EXPECT_EQ(ceiling.base, 3000);
  // hite is the height of the top and not a thickness: a base of 3000 plus about 226.77 gives
  // about 3226.77.
  EXPECT_NEAR(ceiling.hite, 3000 + 0.18f * kMetre, 1e-2);
  EXPECT_NEAR(Area(ceiling), 380 * 380, 1);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");

  // With the offset on, the found outline gives way to its offset.
  Press(F(4));
  Type(100);
  Click(200, 200);
  ASSERT_EQ(Floors().size(), 1U);
  // The inner outline is a square of 380, and an offset of 100 moves both opposite sides outward:
  // 380 + 2 * 100 = 580.
  EXPECT_NEAR(Area(Floors()[0]), 580 * 580, 1);
  EXPECT_EQ(Floors()[0].Typ, 2);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  Press(kBackKey);
  // The settings are read after Back has left the mode, which is when the typed offset and its
  // switch are expected in the blob.
  EXPECT_EQ(ReadCeilingSettings().offset, 100);
  EXPECT_EQ(ReadCeilingSettings().offsetOn, 1);
}

TEST_F(PartCommandsTest, TheContourMethodTracesDrawnLines) {
  testing::AddZoneWithFourWalls();
  // A rectangle of lines outside the walls, on the construction layer.
  const TVec3 c[4] = {{600, 0, 0}, {800, 0, 0}, {800, 100, 0}, {600, 100, 0}};
  for (int i = 0; i < 4; ++i) {
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line);
    line.pt1 = c[i];
    // The index wraps at the last line, which runs from (600, 100) back to (600, 0) and closes the
    // rectangle.
    line.pt2 = c[(i + 1) % 4];
    ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  }
  h.Run(kCeilingsMode);
  Press(F(6));
  const std::string before = testing::DumpDrawing();
  Click(700, 50);
  ASSERT_EQ(Floors().size(), 1U);
  EXPECT_EQ(Floors()[0].Typ, 2);
  EXPECT_NEAR(Area(Floors()[0]), 200 * 100, 1);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  Press(kBackKey);
  EXPECT_EQ(ReadCeilingSettings().method, kCeilingByContour);
}

TEST_F(PartCommandsTest, ANegativeThicknessHangsTheCeilingBelowItsBottom) {
  testing::AddZoneWithFourWalls();
  h.Run(kCeilingsMode);
  Press(F(2));
  Type(-20);
  EXPECT_TRUE(Shown("{5932}" + Len(2980))) << h.InfoTexts().back();
  Click(200, 200);
  ASSERT_EQ(Floors().size(), 1U);
  // A thickness of -20 lowers the bottom from 3000 to 2980 and leaves the top at 3000. The stored
  // thickness below is therefore the positive 20, the sign having gone into the base.
  EXPECT_EQ(Floors()[0].base, 2980);
  EXPECT_EQ(Floors()[0].hite, 3000);
  Press(kBackKey);
  EXPECT_EQ(ReadCeilingSettings().thickness, 20);
}

TEST_F(PartCommandsTest, ATypedPolygonIsNeverOffset) {
  testing::AddZoneWithFourWalls();
  h.Run(kCeilingsMode);
  Press(F(4));
  Type(100);
  Press(F(7));
  const std::string before = testing::DumpDrawing();
  // The three points and the Back key that ends the polygon are queued together and handled in one
  // run. The triangle measures 100 * 50 / 2 = 2500; the offset of 100 switched on above would make
  // it far larger.
  for (const TVec3& p : {MakeVec(0, 0, 0), MakeVec(100, 0, 0), MakeVec(100, 50, 0)}) h.Point(p.x, p.y);
  h.Key(kBackKey);
  h.Run();
  ASSERT_EQ(Floors().size(), 1U);
  EXPECT_NEAR(Area(Floors()[0]), 2500, 1e-2);
  EXPECT_EQ(Floors()[0].Typ, 2);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(PartCommandsTest, PolylinesBecomeHolesOfTheCeilingAndComeOffAgain) {
  testing::AddZoneWithFourWalls();
  h.Run(kCeilingsMode);
  Click(200, 200);
  const TEntityRecord ceiling = Floors()[0];
  const TEntityRecord a = Square(50, 50, 40), b = Square(200, 200, 40);
  TEntityRecord holed = Square(100, 250, 60);
  TEntityRecord sub;
  ASSERT_TRUE(AddSubContour(holed, sub));
  const testing::TPathChain inner = testing::BuildPath({{110, 260}, {120, 260}, {120, 270}});
  sub.firstVertex = inner.head;
  sub.lastVertex = inner.tail;
  ASSERT_TRUE(WriteSubContour(sub));
  // Adding the sub-contour changes the stored parent, so the record is read again to have its link
  // to the hole.
  holed = testing::Fresh(holed);
  const float full = Area(ceiling);

  Press(F(9));
  Click(200, 11);  // the ceiling's edge
  const std::string before = testing::DumpDrawing();
  // Four picks give two holes: a and b are taken, while the ceiling itself and the polyline with
  // its own hole are not. Floors then drops from four polylines to two, and the area by two
  // squares of 40 * 40 = 1600.
  Select({a, b, ceiling, holed});
  EXPECT_EQ(Holes(ceiling), 2);
  EXPECT_TRUE(Shown("2{5862}"));
  EXPECT_TRUE(Shown("{5867}")) << "the polyline with a hole of its own";
  EXPECT_EQ(Floors().size(), 2U) << "the two went in whole, the holed one stayed";
  EXPECT_NEAR(Area(ceiling), full - 2 * 1600, 1);

  Press(F(8));
  // No hole edge runs through (300, 300), so this click gives a message and takes nothing off. The
  // next one, at (50, 70), lies on the left side of square a.
  Click(300, 300);
  EXPECT_TRUE(Shown("{5870}"));
  const std::string holes = testing::DumpDrawing();
  Click(50, 70);
  EXPECT_TRUE(Shown("{5864}"));
  EXPECT_EQ(Holes(ceiling), 1);
  // Two steps are undone in reverse order: the first Undo puts the removed hole back, the second
  // turns both holes into separate polylines again.
  Undo();
  EXPECT_EQ(testing::DumpDifferences(holes, testing::DumpDrawing()), "");
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  ClearSelectionSet(9);
  Click(50, 70);
  EXPECT_TRUE(Shown("{1602}"));
}

TEST_F(PartCommandsTest, TheCatalogueItemsThicknessReplacesATypedOneAndItsLinkIsAttached) {
  testing::AddZoneWithFourWalls();
  testing::FakeCatalogue catalogue;
  const std::string kind = ComponentKindCode(kCeilingKindMessage);
  catalogue.drawingText = "strop {5908}";
  catalogue.lengths[kind + "/{5958}"] = 300;
  TDbLink link;
  link.table = TShortString("STROPY");
  link.key = TShortString("S-01");
  // The link is stored under the ceiling's kind code before the mode starts, and is looked up on
  // the finished ceiling under the same code.
  ASSERT_TRUE(WriteDrawingDbLink(kind, link, false));
  h.Run(kCeilingsMode);
  Press(F(2));
  Type(50);
  Click(200, 200);
  ASSERT_EQ(Floors().size(), 1U);
  // The catalogue's 300 wins over the 50 typed just before the click.
  EXPECT_EQ(Floors()[0].hite - Floors()[0].base, 300);
  TDbLink attached;
  ASSERT_TRUE(ReadEntityDbLink(Floors()[0], attached, kind));
  EXPECT_EQ(attached.key.View(), "S-01");
  // A free item keeps the typed thickness.
  catalogue.drawingText = "strop {5908} {5957}";
  Press(F(2));
  Type(50);
  EXPECT_TRUE(Shown("{5932}" + Len(3000) + "   {5933}" + Len(3050) + "   {5934}" + Len(50))) << h.InfoTexts().back();
}

// ---- Columns ------------------------------------------------------------------------------------

TEST_F(PartCommandsTest, ColumnSettingsOfANewDrawingAndTheirRoundTrip) {
  testing::AddZoneWithFourWalls();
  // The flag starts as true, so the check that follows proves that the read itself set it to
  // false.
  bool found = true;
  const TColumnSettings fresh = ReadColumnSettings(found);
  EXPECT_FALSE(found);
  EXPECT_EQ(fresh.shape, kColumnRound);
  // The defaults are 0.2 m and 0.3 m in drawing units: 0.2 * 1259.84 = 251.97 and 0.3 * 1259.84 =
  // 377.95.
  EXPECT_NEAR(fresh.diameter, 251.97, 1e-2);
  EXPECT_NEAR(fresh.width, 377.95, 1e-2);
  EXPECT_NEAR(fresh.depth, 377.95, 1e-2);
  EXPECT_EQ(fresh.angle, 0);
  EXPECT_EQ(fresh.centred, 255);
  EXPECT_EQ(fresh.height, DrawingSettings().DefaultHeight() - DrawingSettings().DefaultBase());
  // The order is shape, twoPoints, diameter, width, depth, angle, height, centred. The numbers
  // differ from one another, so two fields swapped in the blob would show; the flags use 255 for
  // on.
  const TColumnSettings set{kColumnRectangular, 255, 10, 20, 30, 0.5f, 2500, 0};
  WriteColumnSettings(set);
  const TColumnSettings back = ReadColumnSettings(found);
  EXPECT_TRUE(found);
  EXPECT_EQ(back.shape, set.shape);
  EXPECT_EQ(back.twoPoints, set.twoPoints);
  EXPECT_EQ(back.diameter, set.diameter);
  EXPECT_EQ(back.width, set.width);
  EXPECT_EQ(back.depth, set.depth);
  EXPECT_EQ(back.angle, set.angle);
  EXPECT_EQ(back.height, set.height);
  EXPECT_EQ(back.centred, set.centred);
}

TEST_F(PartCommandsTest, ARectangularColumnByItsCornerTurnsAboutIt) {
  testing::AddZoneWithFourWalls();
  WriteColumnSettings({kColumnRectangular, 0, 100, 400, 200, static_cast<float>(std::numbers::pi / 2), 2000, 0});
  h.Run(kColumnsMode);
  const std::string before = testing::DumpDrawing();
  // The zone already has polylines on the layer that Columns() reads, so the column tests compare
  // with this count instead of with zero.
  const std::size_t walls = Columns().size();
  Click(0, 0);
  ASSERT_EQ(Columns().size(), walls + 1);
  const TEntityRecord column = Columns().back();
  EXPECT_EQ(column.Typ, 3);
  EXPECT_TRUE(column.Cover);
  EXPECT_EQ(column.base, 0);
  EXPECT_EQ(column.hite, 2000);
  const std::vector<TVec3> corners = Corners(column);
  // The clicked corner stays at the origin and the rest makes a quarter turn, (x, y) becoming (-y,
  // x): the width end (400, 0) goes to (0, 400), and the far corner (400, 200) to (-200, 400).
  const TVec3 expected[4] = {{0, 0, 0}, {0, 400, 0}, {-200, 400, 0}, {-200, 0, 0}};
  ASSERT_EQ(corners.size(), 4U);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(corners[k].x, expected[k].x, 1e-3) << k;
    EXPECT_NEAR(corners[k].y, expected[k].y, 1e-3) << k;
  }
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");

  // A flat outline is taken; nothing at all is refused.
  WriteColumnSettings({kColumnRectangular, 0, 100, 300, 0, 0, 2000, 255});
  Press(kBackKey);
  h.Run(kColumnsMode);
  Click(100, 100);
  EXPECT_EQ(Columns().size(), walls + 1);
}

TEST_F(PartCommandsTest, ARoundColumnByItsLeftmostPointIsCentredAlongTheAngle) {
  testing::AddZoneWithFourWalls();
  const float a = 0.6f, r = 50;
  WriteColumnSettings({kColumnRound, 0, 2 * r, 0, 0, a, 2000, 0});
  h.Run(kColumnsMode);
  const std::size_t walls = Columns().size();
  Click(100, 100);
  ASSERT_EQ(Columns().size(), walls + 1);
  const std::vector<TPathCursor> v = testing::ReadPath(Columns().back().firstVertex);
  ASSERT_EQ(v.size(), 2U);
  EXPECT_EQ(v[0].kind, kSegmentArc);
  // The circle is a path of two vertices opposite each other, so their midpoint is its centre.
  // With a radius of 50 and an angle of 0.6 it lies near (141.27, 128.23), one radius from the
  // click along the angle.
  const TVec3 centre{(v[0].pnt.x + v[1].pnt.x) / 2, (v[0].pnt.y + v[1].pnt.y) / 2, 0};
  EXPECT_NEAR(centre.x, 100 + r * std::cos(a), 1e-3);
  EXPECT_NEAR(centre.y, 100 + r * std::sin(a), 1e-3);

  // A diameter of 0 is refused.
  Press(F(6));
  Type(0);
  Click(200, 200);
  EXPECT_TRUE(Shown("{6510}"));
  EXPECT_EQ(Columns().size(), walls + 1);
}

TEST_F(PartCommandsTest, TwoPointsTurnOneColumnAndKeepTheStoredAngle) {
  testing::AddZoneWithFourWalls();
  WriteColumnSettings({kColumnRectangular, 255, 100, 100, 50, 0.25f, 2000, 0});
  h.Run(kColumnsMode);
  // With two-point placement stored as on, a third mode is already on the stack before the first
  // click.
  EXPECT_EQ(h.Frames().size(), 3U);
  const std::size_t walls = Columns().size();
  Click(0, 0);
  Click(0, 10);  // straight up: a quarter turn
  ASSERT_EQ(Columns().size(), walls + 1);
  const std::vector<TVec3> corners = Corners(Columns().back());
  ASSERT_EQ(corners.size(), 4U);
  // Only the direction of the second point counts: it is 10 units away, yet the first side is the
  // full width of 100 long and runs straight up.
  EXPECT_NEAR(corners[1].x, 0, 1e-3);
  EXPECT_NEAR(corners[1].y, 100, 1e-3);
  Press(kBackKey);
  bool found = false;
  // The quarter turn taken from the two points served that one column; the stored 0.25 comes back
  // unchanged after leaving the mode.
  EXPECT_EQ(ReadColumnSettings(found).angle, 0.25f);
}

TEST_F(PartCommandsTest, AFreeColumnIsOneUndoStep) {
  testing::AddZoneWithFourWalls();
  h.Run(kColumnsMode);
  Press(F(10));
  const std::string before = testing::DumpDrawing();
  const std::size_t walls = Columns().size();
  for (const TVec3& p : {MakeVec(0, 0, 0), MakeVec(60, 0, 0), MakeVec(30, 40, 0)}) h.Point(p.x, p.y);
  h.Key(kBackKey);
  h.Run();
  ASSERT_EQ(Columns().size(), walls + 1);
  EXPECT_EQ(Columns().back().Typ, 3);
  // Three points and the closing key went in, but a single Undo has to restore the whole drawing,
  // so the outline may not leave steps of its own in the journal.
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace part_commands_test
}  // namespace
}  // namespace kv
