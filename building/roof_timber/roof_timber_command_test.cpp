// The roof timber construction against the recording roof modules (librooftest.so: both modules
// in one, each call a trace line) and against our own modules on a hip roof from the roof
// generator.
#include "building/roof_timber/roof_timber_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "building/roof_timber/roof_timber_settings.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/holes.h"
#include "database/records/sub_contours.h"
#include "database/testing/path_builder.h"
#include "database/testing/undo_fixture.h"
#include "database/undo/undo_journal.h"
#include "foundation/files/paths.h"
#include "foundation/text/length_format.h"
#include "geometry/tolerance.h"
#include "platform/text/codepages.h"
#include "platform/system/dynamic_library.h"
#include "platform/files/ini_file.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace timber_test {

using testing::TPathPoint;

constexpr double kUnitsPerMetre = 1000 / 0.79375;
constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
constexpr float kQuarterPi = std::numbers::pi_v<float> / 4;

// The recording module's controls.
struct TRecorder {
  TRecorder() {
    std::int32_t error = 0;
    module = platform::LoadModule("rooftest", error);
    if (!module) return;
    reset = reinterpret_cast<decltype(reset)>(platform::ModuleEntry(module, "RoofTestReset"));
    trace = reinterpret_cast<decltype(trace)>(platform::ModuleEntry(module, "RoofTestTrace"));
    seen = reinterpret_cast<decltype(seen)>(platform::ModuleEntry(module, "RoofTestSeen"));
  }
  ~TRecorder() { platform::FreeModule(module); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    std::istringstream in(trace());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  platform::TModuleHandle module = nullptr;
  void (*reset)(int, int, int, int, double) = nullptr;
  const char* (*trace)() = nullptr;
  void (*seen)(double*, std::int32_t*, std::int16_t*) = nullptr;
};

class RoofTimber : public ::testing::Test {
 protected:
  RoofTimber() : u(2) {
    GeometryState().WorldPixelSize = 0.01f;
    InitConfigFileNames();
    std::filesystem::create_directories(HomeDirectory());
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
  }
  ~RoofTimber() override {
    GeometryState().WorldPixelSize = 1;
    InitConfigFileNames();
  }

  // A roof over a rectangle of w x d metres, every edge at the slope, on the zone's roof layer.
  TEntityAddress Roof(float w = 10, float d = 8, float slope = kQuarterPi) {
    TLayerRecord roof;
    EXPECT_TRUE(FindZoneLayer(roof, "PR", LayerKindROF(), true));
    TEntityRecord outline;
    const float x = static_cast<float>(w * kUnitsPerMetre), y = static_cast<float>(d * kUnitsPerMetre);
    EXPECT_TRUE(testing::AddRoofOutline(outline, {{0, 0}, {x, 0}, {x, y}, {0, y}}, u.layers[0]));
    EXPECT_TRUE(testing::AddRoofSlopes(outline, 4, slope));
    BeginUndoStep();
    EXPECT_EQ(GenerateRoof(outline, roof.addr, roof.addr, false), kRoofDone);
    EndUndoStep(Msg(3279));
    return roof.addr;
  }
  // "D-DEF" with a polyline whose sub-contour is the rectangle, its edges at the angles.
  void Definition(float w, float d, const std::vector<float>& angles) {
    TLayerRecord layer;
    ASSERT_EQ(CreateLayer(layer), kCreateLayerOk);
    std::memset(layer.name, ' ', kLayerNameSize);
    std::memcpy(layer.name, "D-DEF", 5);
    ASSERT_TRUE(WriteLayer(layer));
    const float x = static_cast<float>(w * kUnitsPerMetre), y = static_cast<float>(d * kUnitsPerMetre);
    TEntityRecord owner;
    ASSERT_TRUE(testing::AddRoofOutline(owner, {{0, 0}, {x, 0}, {x, y}, {0, y}}, layer.addr));
    TEntityRecord sub;
    ASSERT_TRUE(AddSubContour(owner, sub));
    const testing::TPathChain path = testing::BuildPath({{0, 0}, {x, 0}, {x, y}, {0, y}});
    sub.firstVertex = path.head;
    sub.lastVertex = path.tail;
    for (std::size_t e = 0; e < angles.size(); ++e) {
      TAttributeRecord a;
      InitAttribute(a, kAttrString);
      a.name = TShortString(testing::RoofEdgeName(static_cast<int>(e) + 1));
      a.str = TShortString(testing::RoofSingleSlope(angles[e], 0).s);
      ASSERT_TRUE(AddAttribute(a, sub.attrHead, sub.attrTail));
    }
    ASSERT_TRUE(WriteSubContour(sub));
  }
  std::vector<TEntityRecord> OnLayer(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    TLayerRecord l;
    if (!ReadLayer(layer, l)) return out;
    for (TEntityAddress at = l.first; !IsNilAddress(at) && out.size() < 100000;) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      out.push_back(r);
      at = r.next;
    }
    return out;
  }
  std::vector<TEntityRecord> Timbers() {
    TEntityAddress spr;
    return FindLayerByName("D-SPR", spr) ? OnLayer(spr) : std::vector<TEntityRecord>{};
  }
  int Run(const std::string& module = "rooftest") {
    TRoofTimberRun run;
    run.roofModule = run.planModule = module;
    run.pushChar = [this](std::uint8_t key) { keys.push_back(key); };
    run.unattended = true;
    return RoofConstructionCommand(run);
  }
  // The trace lines that start with one of the prefixes.
  std::vector<std::string> Calls(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(l.substr(0, l.find(' ')));
    return out;
  }

  testing::TTempFolder temp{"kv_roof_timber"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  testing::TUndoFixture u;
  TRecorder rec;
  std::vector<std::uint8_t> keys;
};

// The whole call order of one run with a roof, a definition outline and one timber.
TEST_F(RoofTimber, TheModulesAreCalledInTheirOrderAndTheFacesGoInMetresLoweredByAMillimetre) {
  ASSERT_NE(rec.module, nullptr);
  rec.reset(0, 1, 1, 0, 0);
  Roof();
  Definition(10, 8, {kQuarterPi, kHalfPi, kQuarterPi, kHalfPi});
  ASSERT_EQ(Run(), kTimberDone);
  const std::vector<std::string> lines = rec.Lines();
  std::vector<std::string> calls = Calls(lines);
  // The faces' points collapsed to one entry per face.
  calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
  const std::vector<std::string> golden = {
      "Neu", "HoleDatenAllg", "HoleDatenDetails", "HoleDatenHlzKonst", "HoleDatenHlzAbmes", "KVINITSPARRENPLAN",
      "KVSPARRENPLAN", "SetzeDatenAllg", "SetzeDatenDetails", "SetzeDatenHlzKonst", "SetzeDatenHlzAbmes",
      "NeueFlaeche", "SetzePunkt", "NeueFlaeche", "SetzePunkt", "NeueFlaeche", "SetzePunkt", "NeueFlaeche",
      "SetzePunkt", "Berechne", "Error", "SetFussPfette", "Schliessen", "Oeffnen", "Error", "GetAnzahlBalken",
      "Error", "GetBalken", "FreeSlaps", "Schliessen", "DeleteHandle"};
  EXPECT_EQ(calls, golden);
  EXPECT_EQ(lines.front(), "Neu 0");
  EXPECT_EQ(lines.back(), "DeleteHandle 2");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SetzeDatenDetails 1"), lines.end()) << "the eaves detail kind 1";
  // Two gables: only the two sloped eaves get foot purlins, the first along y = 0.
  // The segment from vertex k takes attribute k - 1, the first segment the last attribute.
  const std::vector<std::string> all = Calls(lines);
  EXPECT_EQ(std::count(all.begin(), all.end(), "SetFussPfette"), 2) << rec.trace();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SetFussPfette 10.0000 0.0000 10.0000 8.0000 0.100 0.150"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SetFussPfette 0.0000 8.0000 0.0000 0.0000 0.100 0.150"),
            lines.end());
  // Every face point in metres, z 0.001 below the face.
  double lowest = 1e9;
  for (const std::string& l : lines)
    if (l.rfind("SetzePunkt", 0) == 0) {
      double x, y, z;
      ASSERT_EQ(std::sscanf(l.c_str(), "SetzePunkt %lf %lf %lf", &x, &y, &z), 3);
      EXPECT_GE(x, -1e-3);
      EXPECT_LE(x, 10.001);
      lowest = std::min(lowest, z);
    }
  EXPECT_NEAR(lowest, -0.001, 1e-4);
  EXPECT_EQ(keys, std::vector<std::uint8_t>{27}) << "Esc redraws; \"u\" would be taken as Undo";
  // One timber of one piece: 2 + 4 polygons, one group.
  const std::vector<TEntityRecord> timbers = Timbers();
  ASSERT_EQ(timbers.size(), 6u);
  for (const TEntityRecord& t : timbers) {
    EXPECT_EQ(t.type, TEntityType::polygon);
    EXPECT_EQ(t.color, 7);
  }
  EXPECT_NEAR(timbers[0].poly[0].x, kUnitsPerMetre, 0.01);  // the second list, at x = 1 m
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(RoofTimber, HolesGoAsKindTenAfterTheirFace) {
  ASSERT_NE(rec.module, nullptr);
  rec.reset(0, 1, 1, 0, 0);
  const TEntityAddress roof = Roof();
  TEntityRecord face;
  for (TEntityRecord& r : OnLayer(roof))
    if (r.type == TEntityType::slab3d && r.npnts == 4) face = r;
  ASSERT_EQ(face.npnts, 4);
  TEntityRecord hole;
  InitEntityRecord(hole, TEntityType::hole3d);
  hole.npnts = 3;
  hole.poly[0] = face.poly[0];
  hole.poly[1] = face.poly[1];
  hole.poly[2] = face.poly[2];
  ASSERT_TRUE(AddHoleRecord(face, hole));
  ASSERT_TRUE(UpdateEntity(face));
  ASSERT_EQ(Run(), kTimberDone);
  const std::vector<std::string> lines = rec.Lines();
  const auto at = std::find(lines.begin(), lines.end(), "NeueFlaeche 10");
  ASSERT_NE(at, lines.end());
  ASSERT_GE(lines.end() - at, 4);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(at[k].rfind("SetzePunkt", 0), 0u) << at[k];
  EXPECT_EQ(at[-1].rfind("SetzePunkt", 0), 0u) << "after its face's points";
  EXPECT_EQ(std::count_if(at + 1, lines.end(), [](const std::string& l) { return l == "NeueFlaeche 10"; }), 0);
}

// An edge without a slope attribute is a gable, not a purlin at 90 radians, and ends the walk.
TEST_F(RoofTimber, AMissingSlopeAttributeIsAGableAndEndsTheWalk) {
  ASSERT_NE(rec.module, nullptr);
  rec.reset(0, 1, 1, 0, 0);
  Roof();
  Definition(10, 8, {kQuarterPi, kQuarterPi});  // edges 3 and 4 without attributes
  ASSERT_EQ(Run(), kTimberDone);
  const std::vector<std::string> calls = Calls(rec.Lines());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetFussPfette"), 0);
}

// No roof layer, or one whose slabs lack the roof stamp: 6654, nothing computed, nothing imported.
TEST_F(RoofTimber, WithoutARoofMessage6654AndNothingComputed) {
  ASSERT_NE(rec.module, nullptr);
  for (const bool unstamped : {false, true}) {
    rec.reset(0, 1, 1, 0, 0);
    if (unstamped) {
      TLayerRecord roof;
      ASSERT_TRUE(FindZoneLayer(roof, "PR", LayerKindROF(), true));
      TEntityRecord slab;
      InitEntityRecord(slab, TEntityType::slab3d);
      slab.npnts = 3;
      slab.poly[1] = {1000, 0, 0};
      slab.poly[2] = {0, 1000, 500};
      slab.user0 = 5136;
      ASSERT_TRUE(AddEntity(slab, CurrentEntityStyle(), roof.addr));
    }
    EXPECT_EQ(Run(), unstamped ? kTimberNoRoofFace : kTimberNoRoofLayer);
    const std::vector<std::string> calls = Calls(rec.Lines());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Berechne"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Oeffnen"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DeleteHandle"), 1);
    EXPECT_TRUE(u.Shown("{6654}"));
    EXPECT_TRUE(Timbers().empty());
  }
}

// A fresh home: the module's defaults, a wall distance of 0.1 and the rafter thickness less 0.03;
// confirming writes them. Storno then answers -2 and leaves the file as it was.
TEST_F(RoofTimber, AFreshHomeTakesTheDefaultsConfirmingWritesThemAndStornoLeavesTheFile) {
  ASSERT_NE(rec.module, nullptr);
  Roof();
  rec.reset(0, 1, 1, 0, 1.25);
  ASSERT_FALSE(std::filesystem::exists(SparrenIniPath()));
  ASSERT_EQ(Run(), kTimberDone);
  double seen[4];
  std::int32_t trauf = 0;
  std::int16_t units = 0;
  rec.seen(seen, &trauf, &units);
  EXPECT_DOUBLE_EQ(seen[0], 0.9);
  EXPECT_DOUBLE_EQ(seen[1], 0.1);
  EXPECT_NEAR(seen[2], 0.15, 1e-12);
  EXPECT_EQ(trauf, 1);
  EXPECT_EQ(units, kUnitsMetres);
  platform::TIniFile ini;
  ASSERT_TRUE(ini.Load(SparrenIniPath()));
  EXPECT_EQ(ini.ReadString("HolzKonstruktion", "MaxSparrenAbstand", ""), "1.25");
  EXPECT_EQ(ini.ReadString("Fusspfette", "WandAbstand", ""), "0.1");
  EXPECT_EQ(ini.ReadString(platform::Utf8ToAnsi("Obecně"), "DickeEindeckung", ""), "0.05");
  const std::string before = ini.Bytes();

  rec.reset(0, 1, 0, 0, 2.5);
  EXPECT_EQ(Run(), kTimberCancelled);
  rec.seen(seen, &trauf, &units);
  EXPECT_DOUBLE_EQ(seen[0], 1.25) << "the file's value";
  platform::TIniFile after;
  ASSERT_TRUE(after.Load(SparrenIniPath()));
  EXPECT_EQ(after.Bytes(), before);
  const std::vector<std::string> calls = Calls(rec.Lines());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetzeDatenAllg"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "NeueFlaeche"), 0);
}

// A module error after the computation: no foot purlins, no import. An empty list leaves "D-SPR".
TEST_F(RoofTimber, AModuleErrorStopsBeforePurlinsAndAnEmptyListLeavesTheTimbers) {
  ASSERT_NE(rec.module, nullptr);
  Roof();
  Definition(10, 8, {kQuarterPi, kQuarterPi, kQuarterPi, kQuarterPi});
  rec.reset(0, 2, 1, 0, 0);
  ASSERT_EQ(Run(), kTimberDone);
  ASSERT_EQ(Timbers().size(), 12u);

  rec.reset(1, 2, 1, 0, 0);
  EXPECT_EQ(Run(), kTimberModuleError);
  std::vector<std::string> calls = Calls(rec.Lines());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetFussPfette"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Oeffnen"), 0);
  EXPECT_EQ(calls.back(), "DeleteHandle");

  rec.reset(0, 0, 1, 0, 0);
  EXPECT_EQ(Run(), kTimberModuleError);
  calls = Calls(rec.Lines());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetBalken"), 0);
  EXPECT_EQ(Timbers().size(), 12u);
}

// A missing module: the binding's box and nothing else, not even a trace.
TEST_F(RoofTimber, AMissingModuleDoesNothing) {
  ASSERT_NE(rec.module, nullptr);
  rec.reset(0, 1, 1, 0, 0);
  Roof();
  EXPECT_EQ(Run("no_such_roof_module"), kTimberNotLoaded);
  EXPECT_TRUE(rec.Lines().empty());
  EXPECT_TRUE(Timbers().empty());
  EXPECT_FALSE(std::filesystem::exists(SparrenIniPath()));
}

// A damaged piece (too many vertices, too few, a list past the block, a NaN in the matrix) is
// skipped and counted in one message; the sound piece of the next timber comes in.
TEST_F(RoofTimber, ADamagedPieceIsSkippedAndCounted) {
  ASSERT_NE(rec.module, nullptr);
  Roof();
  for (int bad = 1; bad <= 4; ++bad) {
    rec.reset(0, 2, 1, bad, 0);
    ASSERT_EQ(Run(), kTimberDone);
    EXPECT_EQ(Timbers().size(), 6u) << bad;
    EXPECT_EQ(u.LastInfo(), "1 {6666}") << bad;
  }
}

// The import is one undo step: Undo brings the former timbers back and takes the new ones away;
// a second run replaces the first.
TEST_F(RoofTimber, OneUndoRestoresTheFormerTimbers) {
  ASSERT_NE(rec.module, nullptr);
  Roof();
  rec.reset(0, 1, 1, 0, 0);
  ASSERT_EQ(Run(), kTimberDone);
  ASSERT_EQ(Timbers().size(), 6u);
  rec.reset(0, 3, 1, 0, 0);
  ASSERT_EQ(Run(), kTimberDone);
  ASSERT_EQ(Timbers().size(), 18u);
  Undo();
  EXPECT_EQ(Timbers().size(), 6u);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  Undo();
  EXPECT_TRUE(Timbers().empty());
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Our modules on a 10 x 8 m hip roof at 45 degrees, their defaults.
TEST_F(RoofTimber, OurModulesFrameAHipRoof) {
  const TEntityAddress roof = Roof();
  Definition(10, 8, {kQuarterPi, kQuarterPi, kQuarterPi, kQuarterPi});
  // The recording plan module confirms the defaults: ours is a Qt dialog, tested with Qt.
  ASSERT_NE(rec.module, nullptr);
  rec.reset(0, 1, 1, 0, 0);
  TRoofTimberRun run;
  run.planModule = "rooftest";
  run.unattended = true;
  ASSERT_EQ(RoofConstructionCommand(run), kTimberDone);
  std::vector<TEntityRecord> faces;
  for (const TEntityRecord& r : OnLayer(roof))
    if (r.type == TEntityType::slab3d) faces.push_back(r);
  ASSERT_EQ(faces.size(), 4u);
  const std::vector<TEntityRecord> timbers = Timbers();
  ASSERT_FALSE(timbers.empty());
  ASSERT_EQ(timbers.size() % 6, 0u);
  // One group: only the last is a group end.
  for (std::size_t i = 0; i < timbers.size(); ++i)
    EXPECT_EQ(IsStoredGroupEnd(DrawingStore(), timbers[i].addr), i + 1 == timbers.size()) << i;
  // Each piece: its top side (the first side quadrilateral of our module's rectangle) and its axis.
  int rafters = 0, horizontal = 0, hips = 0;
  for (std::size_t k = 0; k < timbers.size(); k += 6) {
    const TVec3 a = timbers[k + 1].poly[0], b = timbers[k].poly[0];  // first and second list, corner 0
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double run = std::hypot(dx, dy);
    if (std::fabs(dz) < 1) {
      ++horizontal;
      continue;
    }
    const double slope = std::atan2(std::fabs(dz), run);
    if (std::fabs(slope - std::numbers::pi / 4) < 0.01) {
      ++rafters;
      // Parallel to some face's fall line, inside it in plan, its top the cover under the face.
      bool matched = false;
      for (const TEntityRecord& f : faces) {
        const TVec3 p = f.poly[0], q = f.poly[1], r = f.poly[2];
        double nx = (q.y - p.y) * (r.z - p.z) - (q.z - p.z) * (r.y - p.y);
        double ny = (q.z - p.z) * (r.x - p.x) - (q.x - p.x) * (r.z - p.z);
        double nz = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        nx /= len, ny /= len, nz /= len;
        if (nz < 0) nx = -nx, ny = -ny, nz = -nz;
        const double cross = (dx * ny - dy * nx) / run;
        if (std::fabs(cross) > 1e-3) continue;
        // Top corners: 0 and 1 of the rectangle at both ends.
        bool all = true;
        for (const TVec3& c : {timbers[k + 1].poly[0], timbers[k + 1].poly[1], timbers[k].poly[0], timbers[k].poly[1]}) {
          const double dist = ((c.x - p.x) * nx + (c.y - p.y) * ny + (c.z - p.z) * nz) / kUnitsPerMetre;
          all = all && std::fabs(dist + 0.06) < 1.5e-3;
        }
        matched = matched || all;
      }
      EXPECT_TRUE(matched) << "rafter " << k / 6;
    } else {
      ++hips;
    }
  }
  EXPECT_EQ(hips, 4);
  EXPECT_GE(rafters, 2 * static_cast<int>(std::ceil((10 - 0.2) / 0.9)));
  // One ridge purlin, four foot purlins, and collar beams and middle purlins besides.
  EXPECT_GE(horizontal, 5);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  // A second run replaces the timbers; one Undo takes back to the first.
  const std::size_t first = timbers.size();
  ASSERT_EQ(RoofConstructionCommand(run), kTimberDone);
  EXPECT_EQ(Timbers().size(), first);
  Undo();
  EXPECT_EQ(Timbers().size(), first);
  Undo();
  EXPECT_TRUE(Timbers().empty());
}

}  // namespace timber_test
}  // namespace
}  // namespace kv
