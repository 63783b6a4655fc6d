// The 3D generation through the built solid kernel: a wall's faces as polygons that close its
// box, the axis polygons of straight and curved walls cut by roof cuts, the facade of a building's
// outer walls, the target names, the all-zones walk, and one undo step per run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/access/entity_filter.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/testing/symbol_fixture.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "walls/menus/building_requests.h"
#include "display/pipeline/vectorise.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"
#include "geometry/wall_axis.h"
#include "database/records/wall_items.h"
#include "annotation/testing/shipped_messages.h"
#include "model3d/kern_dll.h"
#include "walls/core/wall_joins.h"
#include "walls/generate/generate_3d.h"
#include "walls/generate/generation_targets.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace {
namespace generation_3d_test {

// Generates 3D layers from small zones of walls and checks what lands on them: faces, symbol
// inserts, axis polygons and facades. The first fixture calls RunGenerate3D and its helpers
// directly, with walls on the construction layer of zone "EG"; the second sends keys to the mode
// that wraps the same run. Both need the message hook, the solid kernel and the wall services in
// place before a run, and take the hook and the services port away again. Results are read back
// from the target layers, and undo is judged by comparing dumps of the drawing.
constexpr float kTop = 2500;

// Cuts each polygon into a fan of triangles from its first corner and adds the signed volume each
// triangle spans with the origin, a sixth of a determinant. For faces that close a body and all
// turn the same way the sum is its volume, whatever the position of the origin. A missing or
// reversed face changes it. The sign follows the direction of turning, so callers take the
// absolute value.
double Volume(const std::vector<TEntityRecord>& polygons) {
  double v = 0;
  for (const TEntityRecord& f : polygons) {
    for (int i = 1; i + 1 < f.npnts; ++i) {
      const TVec3& a = f.poly[0];
      const TVec3& b = f.poly[i];
      const TVec3& c = f.poly[i + 1];
      // Worked in double because the products reach thousands of millions, beyond what a float
      // holds exactly.
      v += (double{a.x} * (double{b.y} * c.z - double{b.z} * c.y) -
            double{a.y} * (double{b.x} * c.z - double{b.z} * c.x) + double{a.z} * (double{b.x} * c.y - double{b.y} * c.x)) /
           6;
    }
  }
  return v;
}

// The shoelace formula over x and y; z is ignored. The index wraps so that the last point joins
// the first, and an empty outline gives 0. A rectangle of 4000 by 2500 sums to 20,000,000 and
// halves to 10,000,000, in either direction of turning.
double Area(const std::vector<TVec3>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const TVec3& u = p[i];
    const TVec3& w = p[(i + 1) % p.size()];
    a += double{u.x} * w.y - double{w.x} * u.y;
  }
  return std::fabs(a) / 2;
}

std::string Generation3DText(int n) {
  // The texts are loaded once, at the first call. An unknown number gives an empty string.
  static const auto texts = testing::ShippedMessageTexts();
  const auto it = texts.find(n);
  return it != texts.end() ? it->second : std::string();
}

class Generation3D : public ::testing::Test, public testing::TWallFixture {
 protected:
  Generation3D() {
    Hooks().messageText = Generation3DText;
    InstallSolidKernel();
    InstallWallServices();
    Sys().renderFlag = 0;
    // The zone runs from 0 to kTop, exactly as high as the walls that Wall makes. The facade test
    // relies on this when it expects no wall to fall short of the working range.
    EXPECT_TRUE(CreateZoneLayer("EG", "CON", 0, kTop));
    EXPECT_TRUE(ActivateZoneConstructionLayer("EG"));
    // Must follow the activation, which is what makes the construction layer the current one.
    con = DrawingSettings().CurrentLayer();
    SetCommandsOnAllLayers(false);
  }
  ~Generation3D() override {
    // The port and the message hook outlive the fixture, so both are emptied here.
    InstallWallServicesPort(nullptr);
    Hooks().messageText = nullptr;
  }

  // The z of the end point is overwritten with kTop: from.z is the foot of the wall and to.z its
  // top, so callers may pass 0. A nil layer stands for con.
  TEntityRecord Wall(TVec3 from, TVec3 to, float width, TEntityAddress layer = {}) {
    TWallAxis axis = InitAxis();
    to.z = kTop;
    MakeLineAxis(axis, from, to);
    axis.width = width;
    return AddWall(axis, IsNilAddress(layer) ? con : layer);
  }
  static std::vector<TEntityRecord> Entities(std::string_view zone, std::string_view kind) {
    std::vector<TEntityRecord> out;
    TLayerRecord l;
    // The layer is looked up without being made. A missing layer therefore gives the same empty
    // list as an empty one; a test that must tell them apart calls FindZoneLayer itself.
    if (!FindZoneLayer(l, zone, kind, false)) return out;
    for (TEntityAddress at = l.first; !IsNilAddress(at);) {
      TEntityRecord r;
      // A record that cannot be read ends the walk, since its link to the next one is unknown.
      if (!ReadEntity(r, at)) break;
      out.push_back(r);
      at = r.next;
    }
    return out;
  }

  TEntityAddress con;
  // The facade's start point lies beside the building's extents, which the walls' outlines give.
  testing::TWallPicking picking;
};

TEST_F(Generation3D, APlainWallsFacesCloseItsBoxAndOtherEntitiesAreCopiedAsTheyAre) {
  Wall({0, 0, 0}, {4000, 0, 0}, 300);
  TEntityRecord line;
  line.type = TEntityType::line;
  // The two ends differ in height, so a copy flattened or moved to the height of the zone would be
  // noticed.
  line.pt1 = {0, -1000, 700};
  line.pt2 = {500, -1000, 900};
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), con));
  RunGenerate3D({});
  const std::vector<TEntityRecord> faces = Entities("EG", "PL3");
  // A box needs at least six faces; the kernel may divide them further, so no exact number is
  // asked for.
  ASSERT_GE(faces.size(), 6U);
  for (const TEntityRecord& f : faces) EXPECT_EQ(f.type, TEntityType::polygon);
  // The box holds 4000 x 300 x 2500 = 3,000,000,000 cubic units, and a thousandth of that is
  // allowed as error. A gap in the faces would show here.
  EXPECT_NEAR(std::fabs(Volume(faces)), 4000.0 * 300 * kTop, 4000.0 * 300 * kTop * 1e-3);
  const std::vector<TEntityRecord> symbols = Entities("EG", "SM3");
  ASSERT_EQ(symbols.size(), 1U);
  EXPECT_FLOAT_EQ(symbols[0].pt1.z, 700) << "a copy keeps its heights";
  TLayerRecord pl3;
  ASSERT_TRUE(FindZoneLayer(pl3, "EG", "PL3", false));
  EXPECT_FALSE(pl3.Visible) << "a new target starts off";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// The faces leave the openings' 3D symbols out (bit 5 of the face context); they come as inserts
// of the elevation symbol on "SM3", at a line-type factor of 1.0 whatever the current style's.
TEST_F(Generation3D, OpeningsBecomeInsertsOfTheirElevationSymbolAtFactorOne) {
  testing::FakeCatalogue catalogue;
  // The lookup goes in steps: the text of message 2738 names the number 11, and symbol 11 names
  // its elevation symbol, which must be defined in the drawing under the same name.
  catalogue.namedInts[Generation3DText(2738)] = 11;
  catalogue.symbols[11].elevation = "SYM\\DOOR3D";
  const TEntityAddress def = testing::TSymbolFixture::Define("SYM\\DOOR3D");
  TEntityRecord member;
  member.type = TEntityType::line;
  member.pt2 = {900, 2000, 0};
  ASSERT_FALSE(IsNilAddress(testing::TSymbolFixture::AddMember(def, member)));
  TSymbolDefRecord record = testing::TSymbolFixture::Def(def);
  // The extents are set by hand to those of the member line, 900 by 2000, which is also the size
  // of the door.
  record.max = {900, 2000, 0};
  WriteSymbolDef(record);
  TEntityRecord wall = Wall({0, 0, 0}, {4000, 0, 0}, 300);
  TEntityRecord door = Opening(wall, 1, 1000, 900);
  door.Bound.hite = 2000;
  AddItem(wall, door);
  // With a current style of 1.0 the check on the factor could pass without the generation setting
  // it.
  ASSERT_NE(CurrentEntityStyle().factor, 1.0f) << "the fixture's style must differ";
  RunGenerate3D({});
  const std::vector<TEntityRecord> symbols = Entities("EG", "SM3");
  ASSERT_EQ(symbols.size(), 1U);
  EXPECT_EQ(symbols[0].type, TEntityType::symbol);
  EXPECT_EQ(symbols[0].symname.View(), "SYM\\DOOR3D");
  EXPECT_FLOAT_EQ(symbols[0].factor, 1.0f);
  EXPECT_FALSE(Entities("EG", "PL3").empty());
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// The macro row's step for one wall: its faces and its openings' inserts into the layers given, the
// wall itself untouched; anything but a wall is refused.
TEST_F(Generation3D, OneWallsFacesAndSymbolsGoWhereTheMacroSays) {
  testing::FakeCatalogue catalogue;
  catalogue.namedInts[Generation3DText(2737)] = 12;
  catalogue.symbols[12].elevation = "SYM\\WIN3D";
  const TEntityAddress def = testing::TSymbolFixture::Define("SYM\\WIN3D");
  TEntityRecord member;
  member.type = TEntityType::line;
  member.pt2 = {1200, 1200, 0};
  ASSERT_FALSE(IsNilAddress(testing::TSymbolFixture::AddMember(def, member)));
  TEntityRecord wall = Wall({0, 0, 0}, {4000, 0, 0}, 300);
  TEntityRecord window = Opening(wall, 3, 1500, 1200);
  AddItem(wall, window);
  // Read again after the window was linked in, so that the record handed over is the one in the
  // store.
  wall = testing::Fresh(wall);
  for (const bool withSymbols : {false, true}) {
    TLayerRecord faces, symbols;
    // New layers for each pass, so that the counts belong to that pass alone.
    ASSERT_EQ(CreateLayer(faces), 0);
    ASSERT_EQ(CreateLayer(symbols), 0);
    ASSERT_TRUE(GenerateWallFaces3D(wall, withSymbols, faces.addr, symbols.addr));
    // The local records date from the creation of the layers; only a second read shows the
    // entities added since.
    ASSERT_TRUE(ReadLayer(faces.addr, faces));
    ASSERT_TRUE(ReadLayer(symbols.addr, symbols));
    EXPECT_GE(faces.cnt, 6) << withSymbols;
    EXPECT_EQ(symbols.cnt, withSymbols ? 1 : 0);
  }
  TEntityRecord line;
  line.type = TEntityType::line;
  EXPECT_FALSE(GenerateWallFaces3D(line, true, con, con));
  EXPECT_EQ(testing::Fresh(wall).Bound.hite, wall.Bound.hite);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Four slices a metre, held between the two limits: 2 m would give 8 and is raised to 12, 300 m
// would give 1200 and is lowered to 1000, and 10 m gives 40.
TEST_F(Generation3D, CurvedWallsAreSlicedFourTimesAMetreBetween12And1000) {
  for (const auto& [length, slices] : std::vector<std::pair<double, int>>{{2, 12}, {300, 1000}, {10, 40}}) {
    TEntityRecord wall;
    wall.type = TEntityType::wall;
    const double radius = 10000;
    // The end angle is length over radius, so the arc has the wanted length; back and front below
    // cover the same stretch.
    wall.Bound = Arc(static_cast<float>(radius), 0, static_cast<float>(length * UnitsPerMetre / radius), 200);
    wall.Bound.back = 0;
    wall.Bound.front = static_cast<float>(length * UnitsPerMetre);
    EXPECT_EQ(AxisSliceCount(wall), slices) << length;
  }
  // A straight wall is one slice however long it is.
  const TEntityRecord straight = Wall({0, 0, 0}, {100000, 0, 0}, 300);
  EXPECT_EQ(AxisSliceCount(straight), 1);
}

TEST_F(Generation3D, RoofCutsTakeTheirAreaOffTheAxisPolygonAndAVerticalPlaneIsIgnored) {
  // Along 0 .. 4000, 0 .. 2500 high: the cut planes fall along the wall.
  TEntityRecord wall = Wall({0, 0, 0}, {4000, 0, 0}, 300);
  const double full = 4000.0 * kTop;
  const auto cut = [&](float back, float front, float zAtBack, float zAtFront) {
    // A plane through the wall's axis line: z = zAtBack + (x - back) * slope.
    TEntityRecord r = LevelRoofCut(wall, back, front, 0);
    // Needs front and back to differ, as it divides by the distance between them.
    const float slope = (zAtFront - zAtBack) / (front - back);
    // The plane is plane1 x + plane2 y + plane3 z + plane4 = 0. For a cut from 2000 down to 1500
    // over 4000 the slope is -0.125, so plane1 is 0.125 and plane4 is -2000; at x = 4000 that
    // gives 500 + z - 2000 = 0, hence z = 1500.
    r.plane1 = -slope;
    r.plane2 = 0;
    r.plane3 = 1;
    r.plane4 = -(zAtBack - slope * back);
    return r;
  };
  struct TCase {
    const char* what;
    TEntityRecord item;
    double area;
  };
  // The full area is 10,000,000. The quadrilateral loses 500 at one end and 1000 at the other, on
  // average 750 over 4000, and keeps 7,000,000. Both triangles cross the top, 2500, at the middle
  // of the wall and lose half of 2000 x 1000, keeping 9,000,000. The plane above the top takes
  // nothing.
  const std::vector<TCase> cases = {
      {"quadrilateral", cut(0, 4000, 2000, 1500), full - 4000.0 * (500 + 1000) / 2},
      {"triangle, high at the start", cut(0, 4000, 3500, 1500),
       full - 0.5 * (4000.0 * 1000 / 2000) * 1000},
      {"triangle, high at the end", cut(0, 4000, 1500, 3500), full - 0.5 * 2000.0 * 1000},
      {"above the top", cut(0, 4000, 2600, 2700), full},
  };
  for (const TCase& c : cases) {
    TEntityRecord w = testing::Fresh(wall);
    AddItem(w, c.item);
    const std::vector<TVec3> outline = WallSliceOutline(testing::Fresh(wall), 1, 1);
    EXPECT_NEAR(Area(outline), c.area, full * 1e-4) << c.what;
    w = testing::Fresh(wall);
    // Takes the cut off again, or the next case would be measured with this one still in place.
    // Each item is read afresh because the list was gathered before any unlinking, and the update
    // afterwards stores the wall.
    for (TEntityRecord item : WallItemsOf(w, TEntityType::wallRoof)) {
      TEntityRecord fresh;
      if (ReadEntity(fresh, item.addr)) UnlinkWallItem(fresh, w);
    }
    UpdateEntity(w);
  }
  TEntityRecord vertical = LevelRoofCut(wall, 0, 4000, 0);
  // This makes the plane x = 2000. With plane3 at 0 it gives no height for any point along the
  // wall, so the outline must stay whole.
  vertical.plane1 = 1;
  vertical.plane3 = 0;
  vertical.plane4 = -2000;
  TEntityRecord w = testing::Fresh(wall);
  AddItem(w, vertical);
  EXPECT_NEAR(Area(WallSliceOutline(testing::Fresh(wall), 1, 1)), full, 1);
}

TEST_F(Generation3D, AnOutlineOfFortyPointsBecomesPiecesOfAtMost36WithItsAreaKept) {
  // A comb: concave, so that no fan from one point covers it.
  std::vector<TVec3> outline;
  // Twenty points run along the bottom and twenty back along the top, where every second tooth
  // dips to 500. The outline is 950 wide and 1000 high and loses five notches of 25,000 each,
  // which leaves 825,000.
  for (int i = 0; i < 10; ++i) {
    const float x = static_cast<float>(i * 100);
    outline.push_back({x, 0, 0});
    outline.push_back({x + 50, 0, 0});
  }
  for (int i = 9; i >= 0; --i) {
    const float x = static_cast<float>(i * 100);
    outline.push_back({x + 50, 1000, 0});
    outline.push_back({x, i % 2 == 0 ? 1000.0f : 500.0f, 0});
  }
  ASSERT_EQ(outline.size(), 40U);
  const std::vector<std::vector<TVec3>> pieces = SplitOutline(outline);
  // Forty points are more than the 36 a piece may have, so at least two pieces must come out.
  ASSERT_GT(pieces.size(), 1U);
  double area = 0;
  for (const auto& p : pieces) {
    EXPECT_LE(p.size(), 36U);
    area += Area(p);
  }
  // A part left out or covered twice would change the sum.
  EXPECT_NEAR(area, Area(outline), Area(outline) * 1e-4);
}

TEST_F(Generation3D, AxisPolygonsAreOneGroupPerWallInTheWallsColour) {
  TEntityRecord wall = Wall({0, 0, 0}, {4000, 0, 0}, 300);
  wall.color = 5;
  // Written back because the run reads the walls from the store, not from this copy.
  UpdateEntity(wall);
  TGenerate3DChoice choice;
  choice.axisPolygons = true;
  RunGenerate3D(choice);
  const std::vector<TEntityRecord> polygons = Entities("EG", "PG3");
  ASSERT_EQ(polygons.size(), 1U);
  // A straight wall without cuts is a single slice, so its axis polygon is a plain rectangle.
  EXPECT_EQ(polygons[0].npnts, 4);
  EXPECT_EQ(polygons[0].color, 5);
  EXPECT_TRUE(polygons[0].last);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(polygons[0].isln[i]);
}

// The face output of walls recorded: which wall with which flags.
std::vector<std::pair<TEntityAddress, std::uint16_t>>& FacadeCalls() {
  // The generator is a plain function and has nowhere else to leave its record. The list lasts as
  // long as the program, so it has to be cleared before each run.
  static std::vector<std::pair<TEntityAddress, std::uint16_t>> calls;
  return calls;
}
// Stands in for the real face output: it notes the address and the flags in force at the call and
// makes no faces.
void RecordFacadeWall(TDisplayContext& ctx, const TEntityRecord& wall, const TMat4&, bool, TFaceCallback) {
  FacadeCalls().push_back({wall.addr, ctx.wallFlags});
}

TEST_F(Generation3D, TheFacadeTakesTheOuterWallsWithTheSideTheContourLeavesFree) {
  // A rectangle of 10,000 x 6,000 joined at its corners, and a wall across its inside.
  TEntityRecord w[4] = {Wall({0, 0, 0}, {10000, 0, 0}, 300), Wall({10000, 0, 0}, {10000, 6000, 0}, 300),
                        Wall({10000, 6000, 0}, {0, 6000, 0}, 300), Wall({0, 6000, 0}, {0, 0, 0}, 300)};
  const TVec3 corners[4] = {{10000, 0, 0}, {10000, 6000, 0}, {0, 6000, 0}, {0, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    // Both walls are read again on each turn, because the join before has changed one of them.
    // Corner i is the end of wall i, and the index wraps so that the last wall meets the first.
    TEntityRecord a = testing::Fresh(w[i]), b = testing::Fresh(w[(i + 1) % 4]);
    ASSERT_TRUE(JoinWallsAtCorner(a, b, corners[i], false, false)) << i;
  }
  const TEntityRecord inner = Wall({5000, 500, 0}, {5000, 5500, 0}, 200);
  RegisterFaceGenerator(TEntityType::wall, TFaceVariant::plain, RecordFacadeWall);
  FacadeCalls().clear();
  TGenerate3DChoice choice;
  choice.facade = true;
  RunGenerate3D(choice);
  // A wall is taken when a vertex of the contour lies within its range (10 beyond either end): the
  // corner joins carry each wall's range out to the outer corners, so all four are taken, each with
  // the outer side alone; the wall inside meets no vertex.
  ASSERT_EQ(FacadeCalls().size(), 4U);
  for (const auto& [where, flags] : FacadeCalls()) {
    EXPECT_FALSE(SameAddress(where, inner.addr));
    EXPECT_EQ(flags & 32, 32);
    // Together with the next check this means that exactly one of the bits 256 and 512 is set.
    EXPECT_NE(flags & (256 | 512), 256 | 512) << "one side is on the contour";
    EXPECT_NE(flags & (256 | 512), 0) << "the other is not";
    EXPECT_EQ(flags & (64 | 128), 0) << "the only zone spans the range";
  }
  // A storey above: the walls' tops lie below the highest working height, their bases on the lowest.
  ASSERT_TRUE(CreateZoneLayer("OG", "CON", kTop, 2 * kTop));
  FacadeCalls().clear();
  RunGenerate3D(choice);
  ASSERT_EQ(FacadeCalls().size(), 4U);
  // The working range is now 0 to 5000 while the walls still end at 2500: bit 64 is set for the
  // top that falls short, and bit 128 stays clear because the foot is on the lowest height.
  for (const auto& [where, flags] : FacadeCalls()) EXPECT_EQ(flags & (64 | 128), 64);
}

TEST_F(Generation3D, WithoutAnOuterContourTheFacadeLayerKeepsWhatItHas) {
  TLayerRecord fac;
  // Here the layer is made when it is missing, so that it can hold an entity before the run.
  ASSERT_TRUE(FindZoneLayer(fac, "EG", "FAC", true));
  TEntityRecord old;
  old.type = TEntityType::line;
  ASSERT_TRUE(AddEntity(old, CurrentEntityStyle(), fac.addr));
  // Nothing on the construction layer that a contour could follow.
  TEntityRecord line;
  line.type = TEntityType::line;
  line.pt2 = {4000, 0, 0};
  // A single line encloses nothing, so no outer contour can be found.
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), con));
  ClearUndoJournals();
  TGenerate3DChoice choice;
  choice.facade = true;
  RunGenerate3D(choice);
  const std::vector<TEntityRecord> kept = Entities("EG", "FAC");
  ASSERT_EQ(kept.size(), 1U);
  // The same address shows that the old entity was left in place and not deleted and made again.
  EXPECT_TRUE(SameAddress(kept[0].addr, old.addr));
}

TEST_F(Generation3D, NamesFitEightCharactersWithTheirSuffix) {
  // Zone, name and a suffix of two characters: "ZONA" and "P3" leave room for two, so "ABCDE" is
  // cut to "AB". The suffix is the first and last character of "PL3", "SM3" and "PG3", but "FA"
  // for "FAC".
  EXPECT_EQ(TargetName3D("ABCDE", true, "PL3", "ZONA"), "ZONAABP3");
  EXPECT_EQ(TargetName3D("ABCDE", false, "SM3", "ZONA"), "ZONAABS3");
  EXPECT_EQ(TargetName3D("", false, "PG3", "EG"), "EGG3") << "layer files without a name";
  EXPECT_EQ(TargetName3D("X", true, "FAC", "EG"), "EGXFA");
  TLayerRecord probe;
  EXPECT_FALSE(FindZoneLayer(probe, "EG", "PL3", false));
  // Without a name of its own the target is the layer of the zone, which does not exist yet at
  // this point.
  const std::string zoneName = TargetName3D("", true, "PL3", "EG");
  EXPECT_FALSE(zoneName.empty());
  EXPECT_FALSE(FindZoneLayer(probe, "EG", "PL3", false)) << "learning the name leaves no layer behind";
}

TEST_F(Generation3D, TheAllZonesWalkSkipsASwitchedOffConstructionLayer) {
  ASSERT_TRUE(CreateZoneLayer("OG", "CON", kTop, 2 * kTop));
  ASSERT_TRUE(CreateZoneLayer("DG", "CON", 2 * kTop, 3 * kTop));
  TLayerRecord og, dg;
  ASSERT_TRUE(FindZoneLayer(og, "OG", "CON", false));
  ASSERT_TRUE(FindZoneLayer(dg, "DG", "CON", false));
  Wall({0, 0, 0}, {4000, 0, 0}, 300);
  Wall({0, 0, 0}, {4000, 0, 0}, 300, og.addr);
  Wall({0, 0, 0}, {4000, 0, 0}, 300, dg.addr);
  dg.Visible = false;
  WriteLayer(dg);
  SetCommandsOnAllLayers(true);
  RunGenerate3D({});
  EXPECT_FALSE(Entities("EG", "PL3").empty());
  EXPECT_FALSE(Entities("OG", "PL3").empty());
  TLayerRecord none;
  // Asks for the layer itself, since Entities would give an empty list for an empty layer as well.
  EXPECT_FALSE(FindZoneLayer(none, "DG", "PL3", false));
  // The switch is put back to the state the fixture sets.
  SetCommandsOnAllLayers(false);
}

TEST_F(Generation3D, ARunIsOneUndoStepAndANonConstructionLayerIsRefused) {
  Wall({0, 0, 0}, {4000, 0, 0}, 300);
  Wall({4000, 0, 0}, {4000, 3000, 0}, 300);
  RunGenerate3D({});  // the zone layers exist from here on
  for (const bool facade : {false, true}) {
    TGenerate3DChoice choice;
    choice.facade = facade;
    // One kind of output in each pass, so that each is undone on its own.
    choice.axisPolygons = !facade;
    const std::string before = testing::DumpDrawing();
    RunGenerate3D(choice);
    // Without this check a run that made nothing would pass the comparison after Undo.
    EXPECT_FALSE(Entities("EG", facade ? "FAC" : "PG3").empty()) << "the run made something to take back";
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "") << facade;
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
  ASSERT_TRUE(MakeLayerCurrent(layers[0], false));
  const std::string before = testing::DumpDrawing();
  RunGenerate3D({});
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace generation_3d_test
}  // namespace
}  // namespace kv

namespace kv {
namespace {
namespace generate_3d_mode_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// Keys with Shift follow the ten plain ones: Shift+F9 is function key 19.
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }

// Mode 1141 driven by keys on a zone of two walls.
class Generate3DModeTest : public ::testing::Test {
 protected:
  Generate3DModeTest() {
    Hooks().messageText = generation_3d_test::Generation3DText;
    InitUndoJournals();
    ClearUndoJournals();
    InstallSolidKernel();
    InstallWallServices();
    // The mode must be registered before a test can start it through the harness.
    RegisterWallModes();
    EXPECT_TRUE(CreateZoneLayer("EG", "CON", 0, 2500));
    EXPECT_TRUE(ActivateZoneConstructionLayer("EG"));
    // Two parallel walls, 3000 apart and not joined, so each gives a complete box of its own.
    for (const float y : {0.0f, 3000.0f}) {
      TEntityRecord wall;
      wall.type = TEntityType::wall;
      wall.Bound = InitAxis();
      MakeLineAxis(wall.Bound, {0, y, 0}, {4000, y, 2500});
      wall.Bound.width = 300;
      // Nil links at both ends mean that the wall has no openings or cuts.
      SetNilAddress(wall.firstItem);
      SetNilAddress(wall.lastItem);
      EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    }
  }
  ~Generate3DModeTest() override {
    Hooks().messageText = nullptr;
    InstallWallServicesPort(nullptr);
    CloseUndoJournals();
  }
  // Gives the number of entities on the named layer, or -1 when there is none. The tests use the
  // difference: 0 is a layer that was made but stayed empty, -1 one that was never made or was
  // undone.
  static int Count(std::string_view name) {
    TEntityAddress at;
    TLayerRecord l;
    return FindLayerByName(name, at) && ReadLayer(at, l) ? l.cnt : -1;
  }

  testing::TEngineHarness h;
};

// The toggles with their messages, a key the mode does not use handed to the global commands, a
// typed target name, and Shift+F9 making the named face, symbol and axis-polygon layers as one
// undo step; Shift+F10 leaves and the all-layers switch stays as it was set.
TEST_F(Generate3DModeTest, KeysToggleNameTheTargetsRunAndLeave) {
  h.Run(kGenerate3DMode);
  ASSERT_EQ(h.Frames().front(), 0);
  // Drops what the start of the mode has shown, so that the texts checked later come from the
  // keys.
  h.ClearShown();
  // F8 and F6 are pressed twice and so end as they began, while F9 is pressed once and stays
  // switched. F4 has to come last, because the text that follows is the target name.
  h.Keys({F(8), F(8), F(9), F(6), F(6), F(7), F(4)});
  h.Text("AB");
  h.Keys({ShiftF(9), ShiftF(10)});
  h.Run();
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0}) << "the mode has left";
  const std::vector<std::string> infos = h.InfoTexts();
  for (const int shown : {6465, 6466, 6586, 542, 543}) {
    EXPECT_NE(std::find(infos.begin(), infos.end(), generation_3d_test::Generation3DText(shown)), infos.end()) << shown;
  }
  EXPECT_FALSE(CommandsOnAllLayers());
  EXPECT_EQ(h.GlobalCommands(), std::vector<std::int16_t>{F(7)});
  // Zone "EG", name "AB" and suffix "P3" make the layer name; two walls with at least six faces
  // each give twelve or more.
  EXPECT_GE(Count("EGABP3"), 2 * 6) << "faces of both walls";
  EXPECT_EQ(Count("EGABS3"), 0) << "nothing to copy or insert: linked in empty";
  EXPECT_EQ(Count("EGABG3"), 2) << "one axis polygon a wall";
  TLayerRecord pl3;
  EXPECT_FALSE(FindZoneLayer(pl3, "EG", "PL3", false)) << "a named run leaves the zone layers alone";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  // A single Undo must take away all three layers, so each count falls to -1 and not to 0.
  Undo();
  EXPECT_EQ(Count("EGABP3"), -1);
  EXPECT_EQ(Count("EGABS3"), -1);
  EXPECT_EQ(Count("EGABG3"), -1);
}

// Shift+F9 on a layer that is no construction layer: message 6471 and nothing made.
TEST_F(Generate3DModeTest, ARunOffTheConstructionLayerOnlyTellsSo) {
  // Leaves zone "EG" in the drawing and only changes the current layer, so the refusal comes from
  // the layer and not from a missing zone.
  ASSERT_TRUE(MakeLayerCurrent(h.layers[0], false));
  h.Run(kGenerate3DMode);
  h.ClearShown();
  h.Keys({ShiftF(9), ShiftF(10)});
  h.Run();
  const std::vector<std::string> infos = h.InfoTexts();
  EXPECT_NE(std::find(infos.begin(), infos.end(), generation_3d_test::Generation3DText(6471)), infos.end());
  TLayerRecord pl3;
  // The target layer must not have been made either, not even empty.
  EXPECT_FALSE(FindZoneLayer(pl3, "EG", "PL3", false));
}

}  // namespace generate_3d_mode_test
}  // namespace
}  // namespace kv
