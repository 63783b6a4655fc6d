/*
 * Drives the exchange through its two entry points: a small two-floor drawing is built, ExportHli
 * writes it, and ImportHli reads it into a fresh drawing, where walls, openings, columns and roofs
 * are compared or counted. Other tests hand-write or rescale the JSON file between the two steps,
 * so that units, refused counts and damaged input reach the reader. The fixture owns a temporary
 * directory for these files and resets the module names when it goes. The shipped message texts
 * must be loaded before any export or import, because zone and attribute names come from them.
 */
#include "links/hli/hli_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/message_attributes.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_items.h"
#include "database/testing/path_builder.h"
#include "foundation/core/system_variables.h"
#include "platform/text/message_file_gen.h"
#include "foundation/text/message_file.h"
#include "display/views/zoom_pan.h"
#include "files/file_menu.h"
#include "foundation/modes/function_keys.h"
#include "geometry/wall_axis.h"
#include "platform/dialogs/file_dialog.h"

namespace kv {
namespace {
namespace hli_link_test {

using nlohmann::json;
namespace fs = std::filesystem;

// The shipped texts: zone names, attribute names and the swing values are data of the exchange.
void UseShippedMessages() {
  // The ASSERTs here leave only this helper, not the calling test. A test whose message list
  // failed to load therefore runs on, and its later failures follow from this one.
  std::string messages;
  platform::TMessageSourceError error;
  ASSERT_TRUE(platform::BuildMessageFile(testing::ReadFileBytes(testing::SourceDir() + "/data/messages.txt"), messages,
                                         error));
  // The process id keeps test programs running at the same time from writing over each other's
  // message file.
  const fs::path file = fs::temp_directory_path() / ("kv_hli_messages_" + std::to_string(::getpid()) + ".msg");
  std::ofstream(file, std::ios::binary) << messages;
  ASSERT_TRUE(LoadMessageList(file.string()));
  fs::remove(file);
}

// The factors hang together: code 1 is millimetres at 0.79375 per drawing unit, code 2 is ten
// times that, code 3 a hundred times, and code 4 is inches, 0.79375 / 25.4 = 0.03125. Codes
// outside 1 to 4, here 0 and 9, leave lengths unscaled. Angle codes 1, 2 and 3 are degrees, gons
// (100 to the right angle) and radians.
TEST(HliUnitsTest, LengthAndAngleCodes) {
  const std::map<int, double> factors = {{1, 0.79375}, {2, 7.9375}, {3, 79.375}, {4, 0.03125}, {0, 1}, {9, 1}};
  for (const auto& [code, factor] : factors) EXPECT_DOUBLE_EQ(HliLengthFactor(code), factor) << code;
  EXPECT_NEAR(HliAngleToRadians(1, 90), M_PI / 2, 1e-12);
  EXPECT_NEAR(HliAngleToRadians(2, 100), M_PI / 2, 1e-12);
  EXPECT_DOUBLE_EQ(HliAngleToRadians(3, 0.5), 0.5);
}

// The round trip alone would pass for any one-to-one mapping, so two fixed values pin the mapping
// down: the same swing 1 is side code 3 for opening kind 1 but 2 for kind 3.
TEST(HliUnitsTest, SwingValuesAndSideCodesAreInverse) {
  for (std::int16_t kind : {1, 3})
    for (std::int32_t v = 0; v <= 3; ++v) EXPECT_EQ(HliSwingOfSide(kind, HliSwingSideCode(kind, v)), v);
  EXPECT_EQ(HliSwingSideCode(1, 1), 3);
  EXPECT_EQ(HliSwingSideCode(3, 1), 2);
}

// What is compared of a wall: plain world coordinates and sizes without addresses, so that walls
// of two different drawings can be set side by side.
struct TWallSeen {
  TVec3 start, end;
  float width, base, hite;
  std::vector<std::pair<std::int16_t, std::uint16_t>> openings;  // kind, side code
};

// Gives each test a fresh drawing and a directory of its own process. The destructor puts the
// default module names back, since they are set for the whole program and a test that stopped
// early would otherwise leave missing modules to the next one.
class HliLinkTest : public testing::TConstructionFixture {
 protected:
  HliLinkTest() {
    New();
    dir_ = fs::temp_directory_path() / ("kv_hli_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  ~HliLinkTest() override {
    SetHliModuleNames("", "");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Tests call this between export and import, so that what they find afterwards comes from the
  // file and not from the drawing that was exported.
  void New() {
    Fresh();
    UseShippedMessages();
    ResetEntityStyle();  // colour 1, as a drawing starts
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  TEntityAddress ZoneLayer(const std::string& zone, std::string_view kind) {
    TLayerRecord layer;
    EXPECT_TRUE(FindZoneLayer(layer, zone, kind, true));
    return layer.addr;
  }
  TEntityRecord Wall(TEntityAddress layer, TVec3 a, TVec3 b, float width) {
    TEntityRecord wall;
    wall.type = TEntityType::wall;
    wall.Bound = InitAxis();
    MakeLineAxis(wall.Bound, a, b);
    wall.Bound.width = width;
    // The wall starts with an empty item list; Opening hangs its items on it later.
    SetNilAddress(wall.firstItem);
    SetNilAddress(wall.lastItem);
    EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), layer));
    return wall;
  }
  // Places an opening by its distance from the wall's back end: back 100 and length 120 on a wall
  // starting at 0 give 100 to 220 along the axis. Its height is fixed at 100 to 250 above the
  // wall's base. The wall must already be stored, as it is read again by its address.
  void Opening(TEntityRecord& wall, std::int16_t kind, float back, float length, std::uint16_t side) {
    ASSERT_TRUE(ReadEntity(wall, wall.addr));  // its links as stored now
    TEntityRecord o;
    o.type = TEntityType::wallOpen;
    o.Kind = kind;
    o.Bound = wall.Bound;
    o.Bound.back = wall.Bound.back + back;
    o.Bound.front = o.Bound.back + length;
    o.Bound.base = wall.Bound.base + 100;
    o.Bound.hite = wall.Bound.base + 250;
    o.Bound.hinge = side;
    o.Depth = 30;
    o.color = wall.color;
    ASSERT_TRUE(AddWallItem(o, wall));
    // The wall is stored after the item is added, because the next call starts by reading it back
    // and must find the new item in the chain.
    ASSERT_TRUE(UpdateEntity(wall));
  }
  // Stores a closed outline with its holes as sub-contours. The outline is added first, the
  // sub-contours are then attached to it, and it is stored again at the end.
  TEntityRecord Polyline(TEntityAddress layer, const std::vector<testing::TPathPoint>& points, std::int16_t kind,
                         float base, float top, const std::vector<std::vector<testing::TPathPoint>>& holes = {}) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    const testing::TPathChain path = testing::BuildPath(points);
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = true;
    r.Typ = kind;
    r.base = base;
    r.hite = top;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
    for (const auto& hole : holes) {
      TEntityRecord sub;
      EXPECT_TRUE(AddSubContour(r, sub));
      const testing::TPathChain chain = testing::BuildPath(hole);
      // AddSubContour hands back a record without this hole's path; the vertex chain is put in
      // here and has to be written back separately.
      sub.firstVertex = chain.head;
      sub.lastVertex = chain.tail;
      EXPECT_TRUE(WriteSubContour(sub));
    }
    UpdateEntity(r);
    return r;
  }
  // A regular polygon of n straight sides around (cx, cy). The last point is not a repeat of the
  // first, since Polyline closes the outline itself.
  static std::vector<testing::TPathPoint> Ring(int n, float cx, float cy, float r) {
    std::vector<testing::TPathPoint> out;
    for (int i = 0; i < n; ++i)
      out.push_back({cx + r * std::cos(2 * float(M_PI) * i / n), cy + r * std::sin(2 * float(M_PI) * i / n)});
    return out;
  }

  // Two floors: on the first an L of two walls of one width with a window (both swing sides) and a
  // door, a circular, a 120-vertex and a 10-vertex column, and a roof outline with an opening; on
  // the second one wall.
  void BuildTwoFloors() {
    const TEntityAddress con1 = ZoneLayer(MakeFloorZoneName(1, 1), "CON");
    const TEntityAddress con2 = ZoneLayer(MakeFloorZoneName(2, 1), "CON");
    const TEntityAddress flo1 = ZoneLayer(MakeFloorZoneName(1, 1), "FLO");
    // This wall is kept because the openings go on it, and it is added first so that it comes out
    // as wall 0 of the floor. The next wall starts at its end (1000, 0) with the same width 30,
    // which makes the corner that the join test looks for.
    TEntityRecord a = Wall(con1, {0, 0, 0}, {1000, 0, 300}, 30);
    Wall(con1, {1000, 0, 0}, {1000, 800, 300}, 30);
    Wall(con2, {0, 0, 300}, {0, 600, 600}, 20);
    // The three openings take 100 to 220, 400 to 520 and 700 to 790 of the 1000 long wall, so they
    // do not overlap.
    Opening(a, 1, 100, 120, 1);
    Opening(a, 1, 400, 120, 2);
    Opening(a, 3, 700, 90, 3);
    // Two vertices 40 apart, each with 1 as third value, make two half circles: a full circle of
    // radius 20, which the export recognises and writes as a circle of radius 15.875 mm.
    Polyline(con1, {{200, 200, 1}, {240, 200, 1}}, kColumnPolylineKind, 0, 300);
    Polyline(con1, Ring(120, 500, 400, 30), kColumnPolylineKind, 0, 300);
    Polyline(con1, Ring(10, 700, 400, 30), kColumnPolylineKind, 0, 300);
    Polyline(flo1, {{0, 0}, {1000, 0}, {1000, 800}, {0, 800}}, kRoofPolylineKind, 300, 320,
             {{{100, 100}, {200, 100}, {200, 200}, {100, 200}}});
  }

  // Walls per zone of their layer, in layer order.
  std::map<std::string, std::vector<TWallSeen>> Walls() {
    // The key is zone and layer kind, such as a floor's zone followed by "/CON". A wall that lands
    // on the wrong layer thus shows up as a missing or extra key.
    std::map<std::string, std::vector<TWallSeen>> out;
    ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
      TShortString zone, kind, suffix;
      GetLayerZone(layer, zone, 8, kind, 8, suffix, 80);
      TEntityFilter filter;
      InitEntityFilter(filter);
      SetFilterLayer(filter, at);
      FilterAllowType(filter, static_cast<int>(TEntityType::wall));
      TEntityRecord r;
      // ReadEntity ends the loop: it fails on the address returned once the filter finds no
      // further entity.
      for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
        const TWallAxis& b = r.Bound;
        // Both ends are taken at the wall's base, so their z is the base height twice; the top is
        // compared separately through hite.
        TWallSeen w{AxisLocalToWorld(b, {b.dis, b.back, b.base}), AxisLocalToWorld(b, {b.dis, b.front, b.base}),
                    b.width, b.base, b.hite, {}};
        // Only the two low bits of hinge hold the side code (0 to 3), so the rest is masked off
        // before comparing.
        for (const TEntityRecord& o : WallItemsOf(r, TEntityType::wallOpen))
          w.openings.emplace_back(o.Kind, static_cast<std::uint16_t>(o.Bound.hinge & 3));
        out[zone.Str() + "/" + kind.Str()].push_back(w);
      }
      return true;
    });
    return out;
  }

  // Returns copies of the records over the listed layers, in layer order. The addresses in them
  // stay usable for item and attribute lookups as long as the drawing is not replaced.
  std::vector<TEntityRecord> OfType(TEntityType type) {
    std::vector<TEntityRecord> out;
    ForEachListLayer([&](TEntityAddress at, const TLayerRecord&) {
      TEntityFilter filter;
      InitEntityFilter(filter);
      SetFilterLayer(filter, at);
      FilterAllowType(filter, static_cast<int>(type));
      TEntityRecord r;
      for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter))
        out.push_back(r);
      return true;
    });
    return out;
  }

  // Walls are matched by their position in the zone, so both drawings must hold them in the same
  // order. Openings are compared exactly but only by kind and side code, not by position or size.
  // A tolerance of 0 demands unchanged coordinates.
  static void ExpectSameWalls(const std::map<std::string, std::vector<TWallSeen>>& a,
                              const std::map<std::string, std::vector<TWallSeen>>& b, float tolerance) {
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [zone, walls] : a) {
      ASSERT_TRUE(b.count(zone)) << zone;
      const auto& other = b.at(zone);
      ASSERT_EQ(walls.size(), other.size()) << zone;
      for (std::size_t i = 0; i < walls.size(); ++i) {
        for (auto [p, q] : {std::pair{walls[i].start, other[i].start}, std::pair{walls[i].end, other[i].end}}) {
          EXPECT_NEAR(p.x, q.x, tolerance);
          EXPECT_NEAR(p.y, q.y, tolerance);
          EXPECT_NEAR(p.z, q.z, tolerance);
        }
        EXPECT_NEAR(walls[i].width, other[i].width, tolerance);
        EXPECT_NEAR(walls[i].hite, other[i].hite, tolerance);
        EXPECT_EQ(walls[i].openings, other[i].openings) << zone << " wall " << i;
      }
    }
  }

  // Looks for the message as a part of each shown text, so text around it does not matter. Tests
  // call ClearShown first to count only what their own step shows.
  int InfoCount(std::int16_t message) {
    int n = 0;
    const std::string text = FetchMessage(message, false);
    for (const std::string& t : h().InfoTexts()) n += t.find(text) != std::string::npos;
    return n;
  }

  fs::path dir_;
};

// Floor 5 and second number 12 give the template's first character followed by "512". Second
// numbers 0 and 1 give the same name. A two-digit floor such as 10 needs the first place too, so
// there the name begins with "10".
TEST_F(HliLinkTest, FloorZoneNamesKeepTheTemplatesFirstCharacter) {
  const std::string zone = MakeFloorZoneName(5, 12);
  ASSERT_EQ(zone.size(), 4u);
  EXPECT_EQ(zone[0], FetchMessage(kHliZoneTemplateMessage, false)[0]);
  EXPECT_EQ(zone.substr(1), "512");
  EXPECT_EQ(MakeFloorZoneName(1, 0), MakeFloorZoneName(1, 1)) << "a floor and its walls share one zone";
  EXPECT_EQ(MakeFloorZoneName(10, 3).substr(0, 2), "10");
}

// 0.01 mm in drawing units.
constexpr float kHundredthMm = 0.01f / 0.79375f;

// Lengths in the file are drawing units times 0.79375: the wall end at 1000 becomes 793.75 and the
// width 30 becomes 23.8125. The door, added third, comes out as element type 100. Leaving out the
// 120-vertex column does not fail the export; it sets columnLeftOut and shows its message once.
TEST_F(HliLinkTest, ExportWritesMillimetresAndLeavesTheLargeColumnOut) {
  BuildTwoFloors();
  h().ClearShown();
  const THliExportResult result = ExportHli(File("two.hli"));
  ASSERT_TRUE(result.written);
  ASSERT_EQ(result.floors, 2);
  EXPECT_TRUE(result.columnLeftOut);
  EXPECT_EQ(InfoCount(kHliColumnLeftOutMessage), 1);
  std::ifstream in(File("two.hli"));
  const json doc = json::parse(in);
  EXPECT_EQ(doc["header"]["unit"], 1);
  const json& floor1 = doc["floors"][0];
  ASSERT_EQ(floor1["walls"].size(), 2u);
  EXPECT_NEAR(floor1["walls"][0]["end"][0].get<double>(), 1000 * 0.79375, 1e-3);
  EXPECT_NEAR(floor1["walls"][0]["width"].get<double>(), 30 * 0.79375, 1e-4);
  ASSERT_EQ(floor1["walls"][0]["elements"].size(), 3u);
  EXPECT_EQ(floor1["walls"][0]["elements"][2]["type"], 100);
  ASSERT_EQ(floor1["columns"].size(), 2u) << "the 120-vertex column is left out";
  EXPECT_EQ(floor1["columns"][0]["kind"], "circle");
  EXPECT_NEAR(floor1["columns"][0]["radius"].get<double>(), 20 * 0.79375, 1e-4);
  EXPECT_EQ(floor1["columns"][1]["points"].size(), 10u);
  ASSERT_EQ(floor1["roofs"].size(), 1u);
  EXPECT_EQ(floor1["roofs"][0]["surfaces"][0]["edges"].size(), 4u);
  EXPECT_EQ(floor1["roofs"][0]["surfaces"][0]["openings"][0]["edges"].size(), 4u);
  EXPECT_EQ(doc["floors"][1]["walls"].size(), 1u);

  // The schema is the outside reader's.
  const std::string schema = testing::SourceDir() + "/tests/testdata/hli.schema.json";
  // The schema check needs a Python package, so its presence is tried first. Without it the test
  // is marked as skipped, but only after the checks above have run.
  if (std::system("python3 -c 'import jsonschema' 2>/dev/null") == 0) {
    const std::string check = "python3 -c 'import json,sys,jsonschema; jsonschema.validate(json.load(open(sys.argv[1])), "
                              "json.load(open(sys.argv[2])))' '" + File("two.hli") + "' '" + schema + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
  } else {
    GTEST_SKIP() << "python3-jsonschema is not installed";
  }
}

TEST_F(HliLinkTest, ReimportGivesTheSameWallsOpeningsLayersAndRoof) {
  BuildTwoFloors();
  const auto before = Walls();
  ASSERT_TRUE(ExportHli(File("two.hli")).written);
  New();
  ASSERT_TRUE(ImportHli(File("two.hli"), 255, false));
  ExpectSameWalls(before, Walls(), kHundredthMm);
  for (const TEntityRecord& wall : OfType(TEntityType::wall)) {
    std::int32_t x, y, z;
    EXPECT_FALSE(GetEntityPointAttribute(wall, kHliWallKeyMessage, x, y, z)) << "the file's keys are not kept";
    EXPECT_TRUE(GetEntityPointAttribute(wall, kHliJoinGroupMessage, x, y, z));
    // The junction group comes from the width in whole millimetres: width 30 is 23.8125, rounded
    // to 24, giving group 1976, and width 20 is 15.875, rounded to 16, giving 1984. Walls of equal
    // width therefore share a group, and wider walls get lower numbers.
    EXPECT_EQ(x, 2000 - std::lround(wall.Bound.width * 0.79375));
  }
  // Columns: the circle and the 10-gon; the roof outline with its opening on the floor layer.
  int columns = 0, roofs = 0;
  for (const TEntityRecord& p : OfType(TEntityType::polyline)) {
    columns += p.Typ == kColumnPolylineKind;
    if (p.Typ == kRoofPolylineKind) {
      ++roofs;
      EXPECT_FALSE(IsNilAddress(p.firstVoid)) << "the roof's opening is a sub-contour";
      // The outline was built from 300 to 320, so its thickness of 20 must survive even though the
      // file holds it in millimetres.
      EXPECT_NEAR(p.hite - p.base, 20, 1e-3);
    }
  }
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(roofs, 1);
  // Marked layers are on.
  int marked = 0;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    TShortString mark;
    if (GetLayerTextAttribute(kHliMarkMessage, at, mark, 80)) {
      ++marked;
      EXPECT_TRUE(layer.Visible);
    }
    return true;
  });
  // The walls lie in two zones, so at least two layers carry the import mark; roof and column
  // layers may add more.
  EXPECT_GE(marked, 2);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// Both first-floor walls have width 30 and so the same group, and they share the corner (1000, 0).
// The second-floor wall of width 20 is alone in its group and has nothing to join.
TEST_F(HliLinkTest, WithTheJoinFlagWallsOfOneGroupMeet) {
  BuildTwoFloors();
  ASSERT_TRUE(ExportHli(File("two.hli")).written);
  New();
  ASSERT_TRUE(ImportHli(File("two.hli"), 255, true));
  int withJunction = 0;
  for (const TEntityRecord& wall : OfType(TEntityType::wall))
    withJunction += !WallItemsOf(wall, TEntityType::walljunc).empty();
  EXPECT_EQ(withJunction, 2) << "the corner of the first floor; the lone wall above stays free";
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// The same model in other units gives the same drawing.
TEST_F(HliLinkTest, InchesAndTenthsOfMillimetresGiveTheSameDrawing) {
  BuildTwoFloors();
  ASSERT_TRUE(ExportHli(File("mm.hli")).written);
  New();
  ASSERT_TRUE(ImportHli(File("mm.hli"), 255, false));
  // The reference is the imported millimetre file, not the drawing first built, so the comparison
  // shows differences from the unit code alone.
  const auto reference = Walls();
  std::ifstream in(File("mm.hli"));
  const json mm = json::parse(in);
  // The scales turn the exported millimetres into the unit named by the code: a wall end at 793.75
  // becomes 31.25 inches for code 4 and 7937.5 tenths for code 2.
  for (const auto& [unit, scale] : std::vector<std::pair<int, double>>{{4, 1 / 25.4}, {2, 10.0}}) {
    json doc = mm;
    doc["header"]["unit"] = unit;
    // Every length scaled: the walk covers numbers under the length keys only.
    std::function<void(json&, bool)> walk = [&](json& j, bool length) {
      // Only floating-point numbers are scaled, so whole numbers such as floor and type codes stay
      // as they are.
      if (j.is_number_float() && length) j = j.get<double>() * scale;
      if (j.is_array())
        for (json& v : j) walk(v, length);
      if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) {
          static const std::set<std::string> lengths = {"start", "end", "width", "height", "axisOffset", "sill",
                                                        "depth", "point", "top", "radius", "points", "thickness"};
          // The key decides afresh for everything below it, and arrays pass the flag on. The
          // coordinates inside "start" or "points" are thus scaled, while a number under a key not
          // in the set is not.
          walk(it.value(), lengths.count(it.key()) > 0);
        }
    };
    walk(doc, false);
    std::ofstream(File("other.hli")) << doc.dump();
    New();
    ASSERT_TRUE(ImportHli(File("other.hli"), 255, false));
    ExpectSameWalls(reference, Walls(), 1e-2f);
  }
}

TEST_F(HliLinkTest, SlabsWithHolesAndRefusedCounts) {
  const auto edges = [](std::vector<std::pair<double, double>> pts) {
    json e = json::array();
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const auto& [x, y] = pts[i];
      // The modulo joins the last point back to the first, so n points give n edges and a closed
      // outline.
      const auto& [u, v] = pts[(i + 1) % pts.size()];
      e.push_back({{"start", {x, y, 0}}, {"end", {u, v, 0}}});
    }
    return e;
  };
  std::vector<std::pair<double, double>> many;
  // Steps of 0.157 radians are about a fortieth of a full turn, so these 40 points go once around
  // the circle.
  for (int i = 0; i < 40; ++i) many.emplace_back(100 * std::cos(i * 0.157), 100 * std::sin(i * 0.157));
  json points = json::array();
  for (int i = 0; i < 101; ++i) points.push_back({i, i % 2});
  // Each group pairs something the import takes with something it must drop: a 4-edge slab with a
  // triangular opening against one of 40 edges, a circle column against a polygon of 101 points,
  // and a valid wall against two elements, one naming wall 7, which is not in the file, and one of
  // the unknown type 999.
  const json doc = {
      {"format", "HLI"},
      {"header", {{"program", "test"}, {"unit", 1}, {"angle", 1}, {"third", 0}}},
      {"floors",
       {{{"number", 1},
         {"second", 1},
         {"name", "E"},
         {"roofs",
          {{{"floor", 1},
            {"second", 1},
            {"surfaces",
             {{{"kind", 2},
               {"thickness", 200.0},
               {"direction", 1.0},
               {"edges", edges({{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}})},
               {"openings", {{{"edges", edges({{1000, 1000}, {2000, 1000}, {2000, 2000}})}}}}},
              {{"kind", 2}, {"thickness", 200.0}, {"edges", edges(many)}}}}}}},
         {"columns",
          {{{"kind", "polygon"}, {"floor", 1}, {"second", 1}, {"points", points}, {"top", 3000.0}},
           {{"kind", "circle"}, {"floor", 1}, {"second", 1}, {"point", {0, 0, 0}}, {"radius", 150.0}, {"top", 2500.0}}}},
         {"walls",
          {{{"floor", 1},
            {"second", 1},
            {"number", 1},
            {"start", {0, 0, 0}},
            {"end", {3000, 0, 0}},
            {"width", 300.0},
            {"height", 2500.0},
            {"elements",
             {{{"floor", 1}, {"second", 1}, {"wall", 7}, {"type", 200}},
              {{"floor", 1}, {"second", 1}, {"wall", 1}, {"type", 999}}}}}}}}}}};
  std::ofstream(File("slab.hli")) << doc.dump();
  ASSERT_TRUE(ImportHli(File("slab.hli"), 255, false));
  const auto slabs = OfType(TEntityType::slab3d);
  ASSERT_EQ(slabs.size(), 1u) << "the slab of 40 vertices is refused";
  EXPECT_EQ(slabs[0].npnts, 4);
  // The file's 200 mm become 200 / 0.79375, about 251.97 drawing units.
  EXPECT_NEAR(slabs[0].thick.z, 200 / 0.79375, 1e-2);
  EXPECT_EQ(CountHoles(slabs[0]), 1);
  int columns = 0;
  for (const TEntityRecord& p : OfType(TEntityType::polyline)) columns += p.Typ == kColumnPolylineKind;
  EXPECT_EQ(columns, 1) << "the column of 101 points does not fit its record";
  const auto walls = OfType(TEntityType::wall);
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_TRUE(WallItemsOf(walls[0], TEntityType::wallOpen).empty()) << "unknown wall and type are dropped";
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// First neither module can be found: the import reports it once and the export creates no file.
// Then the real reader gets an empty file, cut-off JSON, a wrong top-level type, a number in place
// of the floor list, and bad wall entries. The import's return value is not checked there; what
// counts is that the existing walls stay exactly the same.
TEST_F(HliLinkTest, MissingModulesAndDamagedFilesLeaveTheDrawingAlone) {
  BuildTwoFloors();
  const auto before = Walls();
  h().ClearShown();
  SetHliModuleNames("nosuchreader.dll", "nosuchwriter.dll");
  EXPECT_FALSE(ImportHli(File("any.hli"), 255, true));
  EXPECT_EQ(InfoCount(kHliNoReaderMessage), 1);
  EXPECT_FALSE(ExportHli(File("none.hli")).written);
  EXPECT_FALSE(fs::exists(File("none.hli")));
  // The default names must be back before the loop, or the damaged texts would never reach a
  // reader.
  SetHliModuleNames("", "");
  for (const char* text : {"", "{", "[1,2]", "{\"format\":\"HLI\",\"floors\":7}", "{\"format\":\"HLI\",\"floors\":[{\"walls\":[1,{\"width\":\"x\"}]}]}"}) {
    std::ofstream(File("bad.hli")) << text;
    ImportHli(File("bad.hli"), 255, true);
    ExpectSameWalls(before, Walls(), 0);
  }
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// Stands in for the file dialog: it answers at once with the preset name, where an empty name
// means cancelled, and keeps each request so that a test can check whether an open or a save was
// asked for.
class TScriptedFileDialog final : public platform::TFileDialog {
 public:
  platform::TFileDialogAnswer RunFileDialog(const platform::TFileDialogRequest& request) override {
    requests.push_back(request);
    platform::TFileDialogAnswer a;
    a.accepted = !answer.empty();
    a.fileName = answer;
    return a;
  }
  std::string answer;
  std::vector<platform::TFileDialogRequest> requests;
};

TEST_F(HliLinkTest, TheModesExportAndImportByTheirKeys) {
  BuildTwoFloors();
  TScriptedFileDialog dialog;
  // The dialog lives on this test's stack, so the one installed before is kept and put back after
  // the last Run.
  platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
  RegisterHliModes();
  dialog.answer = File("keys.hli");
  // The keys are queued before Run, which then takes them in order; the back key comes last to
  // leave the mode.
  h().Keys({FunctionKeyCode(13), kBackKey});
  h().Run(kHliExportMode);
  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_EQ(dialog.requests[0].kind, platform::TFileDialogKind::save);
  EXPECT_TRUE(fs::exists(File("keys.hli")));

  New();
  RegisterHliModes();
  RegisterZoomModes();
  // F1 turns the join off before Shift+F2 imports.
  h().Keys({FunctionKeyCode(1), FunctionKeyCode(12), kBackKey});
  h().Run(kHliImportMode);
  platform::InstallFileDialog(before);
  EXPECT_EQ(dialog.requests.back().kind, platform::TFileDialogKind::open);
  const auto walls = OfType(TEntityType::wall);
  // Two walls from the first floor and one from the second. The corner pair would carry junctions
  // if the join were still on, as the join test shows, so their absence proves that F1 took
  // effect.
  EXPECT_EQ(walls.size(), 3u);
  for (const TEntityRecord& wall : walls) EXPECT_TRUE(WallItemsOf(wall, TEntityType::walljunc).empty());
  EXPECT_EQ(CheckDrawingStore(), 0);
}

}  // namespace hli_link_test
}  // namespace
}  // namespace kv
