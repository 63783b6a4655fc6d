#include "model3d/solids/solid_operations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "database/drawing/drawing_lengths.h"
#include "foundation/text/area_volume_format.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/access/basic_vectoriser.h"
#include "database/ports/display.h"
#include "foundation/testing/port_fake.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/invariants.h"
#include "platform/testing/source_dir.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "annotation/text/text_placement.h"
#include "commands2d/ports/annotation.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "model3d/solids/scratch_copies.h"
#include "model3d/testing/primitive_fixture.h"
#include "platform/testing/temp_folder.h"
#include "shell/console/crt_text.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace solid_operations_test {

using testing::F;

// The harness's screen shows 640 x 480 drawing units at one unit a pixel: the boxes fit in it.
constexpr float kFive = 400;
constexpr float kHalf = kFive / 2;


// Picking measures the distance to the drawn edges: a skew box's twelve in plan; everything else as
// the basic vectoriser draws it.
class TBoxEdges final : public testing::TPortFake<TVectoriserPort> {
 public:
  void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) override {
    context = TDisplayContext();
    context.kind = kind;
  }
  void ProbeEntity(const TDisplayContext&, const TEntityRecord& record, const TProbePointSink& point) override {
    BasicProbeEntity(record, point);
  }
  void VectoriseEntity(const TDisplayContext&, const TEntityRecord& r, const TSegmentSink& segment) override {
    if (r.type != TEntityType::skewbox) return BasicVectoriseEntity(r, segment);
    const TVec3 o = r.spnt1, u = SubVec(r.spnt2, o), v = SubVec(r.spnt3, o), w = SubVec(r.spnt4, o);
    const TMat4 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    auto edge = [&](const TVec3& from, const TVec3& along) { segment(from, AddVec(from, along), identity); };
    for (const TVec3 base : {o, AddVec(o, w)}) {
      edge(base, u);
      edge(base, v);
      edge(AddVec(base, u), v);
      edge(AddVec(base, v), u);
    }
    for (const TVec3 corner : {o, AddVec(o, u), AddVec(o, v), AddVec(AddVec(o, u), v)}) edge(corner, w);
  }
  void DrawEntityInContext(const TDisplayContext&, const TEntityRecord&) override {}
  void DrawEntityUntransformed(const TEntityRecord&, int) override {}
};

class SolidOperationsTest : public testing::TPrimitiveFixture {
 protected:
  SolidOperationsTest() { Prepare(); }

  void Prepare() {
    edges_.reset();
    edges_.emplace();
    RegisterSolidOperationsMode();
    // The texts the files need; the modeller's layer files carry the extension it knows.
    Hooks().messageText = [](int n) -> std::string {
      switch (n) {
        case 166: return "PUVVRSTVA";
        case 308: return ".LY6";
        case 2172: return "KAVREL - soubor hladiny V";
        case 2460: return "VUREVYS";
        case 2461: return "VURE.PAR";
        case 2501: return "VUREPRAC.VX6";
        case 2669: return "vure";
        default: return "{" + std::to_string(n) + "}";
      }
    };
    SetConfiguredPath(kPathSlotTemp, temp_.Path(""));
    SetSolidModellerProgram({});
  }
  ~SolidOperationsTest() override {
    SetSolidModellerProgram({});
    edges_.reset();
  }

  // A skew box with its corner at o and edges along the axes, turned about z by the angle.
  TEntityRecord Box(TVec3 o, float edge, float angle = 0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::skewbox);
    const float c = std::cos(angle), s = std::sin(angle);
    r.spnt1 = o;
    r.spnt2 = MakeVec(o.x + edge * c, o.y + edge * s, o.z);
    r.spnt3 = MakeVec(o.x - edge * s, o.y + edge * c, o.z);
    r.spnt4 = MakeVec(o.x, o.y, o.z + edge);
    return Add(r);
  }

  // The polygons of the layer (type 14), as they lie.
  std::vector<TEntityRecord> Polygons(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(layer)) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::polygon) out.push_back(r);
    }
    return out;
  }

  // Volume and centre of a closed set of polygons, by signed tetrahedra.
  static double Volume(const std::vector<TEntityRecord>& faces, TVec3* centre = nullptr) {
    double six = 0, m[3] = {};
    for (const TEntityRecord& f : faces)
      for (int i = 1; i + 1 < f.npnts; ++i) {
        const TVec3 a = f.poly[0], b = f.poly[i], c = f.poly[i + 1];
        const double v = double{a.x} * (double{b.y} * c.z - double{b.z} * c.y) -
                         double{a.y} * (double{b.x} * c.z - double{b.z} * c.x) +
                         double{a.z} * (double{b.x} * c.y - double{b.y} * c.x);
        six += v;
        m[0] += v * (double{a.x} + b.x + c.x);
        m[1] += v * (double{a.y} + b.y + c.y);
        m[2] += v * (double{a.z} + b.z + c.z);
      }
    if (centre && six != 0)
      *centre = MakeVec(static_cast<float>(m[0] / (4 * six)), static_cast<float>(m[1] / (4 * six)),
                        static_cast<float>(m[2] / (4 * six)));
    return std::fabs(six / 6);
  }

  bool InputLineHas(const std::string& text) {
    for (const std::string& line : h().InputLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // A stand-in modeller: a shell script in the test's folder.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = temp_.Path(name);
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }

  testing::TTempFolder temp_{"kv_solids"};
  std::optional<TBoxEdges> edges_;
};

TEST(SolidRefusal, AcceptsClosedSolidsOnly) {
  const double pi = std::numbers::pi;
  struct TCase {
    const char* name;
    TEntityType type;
    bool clos;
    double bang1, eang1, bang2, eang2;
    std::int16_t message;
  } cases[] = {
      {"open cylinder", TEntityType::cylin3d, false, 0, 0, 0, 0, 2467},
      {"closed cylinder", TEntityType::cylin3d, true, 0, 0, 0, 0, 0},
      {"open cone", TEntityType::cone3d, false, 0, 0, 0, 0, 2466},
      {"open truncated cone", TEntityType::trunc3d, false, 0, 0, 0, 0, 2468},
      {"dome 360 x 180", TEntityType::dome3d, false, 0, 2 * pi, pi / 2, -pi / 2, 0},
      {"dome 360 x 90", TEntityType::dome3d, false, 0, 2 * pi, pi / 2, 0, 2469},
      {"dome 180 x 180", TEntityType::dome3d, false, 0, pi, pi / 2, -pi / 2, 2469},
      {"full torus", TEntityType::torus3d, false, 0, 2 * pi, -pi, pi, 0},
      {"half torus", TEntityType::torus3d, false, 0, pi, -pi, pi, 2470},
      {"skew box", TEntityType::skewbox, false, 0, 0, 0, 0, 0},
      {"slab", TEntityType::slab3d, false, 0, 0, 0, 0, 0},
      {"a line", TEntityType::line, false, 0, 0, 0, 0, 2490},
  };
  for (const TCase& c : cases) {
    TEntityRecord r;
    r.type = c.type;
    r.clos = c.clos;
    r.bang1 = static_cast<float>(c.bang1);
    r.eang1 = static_cast<float>(c.eang1);
    r.bang2 = static_cast<float>(c.bang2);
    r.eang2 = static_cast<float>(c.eang2);
    EXPECT_EQ(SolidRefusal(r), c.message) << c.name;
  }
}

TEST(SolidParameters, EqualTheGoldenFile) {
  TSolidParameters p;
  p.drawingFile = "/home/u/.local/state/kavrel/PLAN.$$$";
  p.solidA = TEntityAddress{3, 96};
  p.solidB = TEntityAddress{-1, 4064};
  p.operation = 1;
  p.resultName = "/tmp/vure_ab12cd/VUREVYS.LY6";
  p.precision = 2;
  p.length = 100 / 0.79375f;
  p.workFile = "/tmp/vure_ab12cd/VUREPRAC.VX6";
  p.consoleOption = 1;
  p.epsilon = 5;
  p.smallestBox = 1234.5678;
  p.largestBox = 6299.2126;
  std::ifstream golden(testing::SourceDir() + "/model3d/solids/testdata/solid_parameters.golden", std::ios::binary);
  ASSERT_TRUE(golden) << "the golden file is missing from the sources";
  std::stringstream want;
  want << golden.rdbuf();
  EXPECT_EQ(FormatSolidParameters(p), want.str());
}

TEST(SolidExitMessages, FollowTheTable) {
  const std::pair<int, int> table[] = {{0, 0},     {1, 2478},  {2, 2479},  {3, 2479},  {4, 2479},
                                       {5, 2480},  {6, 2481},  {7, 2482},  {8, 2483},  {9, 2484},
                                       {11, 2484}, {12, 2491}, {13, 2492}, {14, 2493}, {15, 2494},
                                       {16, 2478}, {137, 2478}};
  for (const auto& [code, message] : table) EXPECT_EQ(ModellerExitMessage(code), message) << code;
}

// Two overlapping boxes, the second turned: A less B lands on A's layer as polygons marked for
// solids with A's style, the inputs in the scratch layer; the measures of the result give its volume
// and centre of gravity.
TEST_F(SolidOperationsTest, DifferenceOfTwoBoxesThenItsMeasures) {
  const TEntityRecord a = Box(MakeVec(0, 0, 0), kFive);
  Box(MakeVec(kHalf, kHalf, kHalf), kFive, 0.3f);
  const TEntityAddress layer = h().layers[0];
  h().Command(kSolidOperationsMode);
  h().Key(F(1));
  Points({MakeVec(0, kHalf, 0)});  // A's left edge
  // B's first edge, from its corner along the turned x axis.
  Points({MakeVec(kHalf + 0.5f * kFive * std::cos(0.3f), kHalf + 0.5f * kFive * std::sin(0.3f), 0)});
  h().Run();

  const std::vector<TEntityRecord> result = Polygons(layer);
  ASSERT_FALSE(result.empty()) << ::testing::PrintToString(h().InputLines()) << ::testing::PrintToString(h().InfoTexts());
  for (const TEntityRecord& f : result) {
    EXPECT_EQ(f.user0, kSolidPolygonMark);
    EXPECT_LE(f.npnts, kMaxPolygonVertices);
    EXPECT_EQ(f.color, a.color);
  }
  // The inputs went to the scratch layer.
  std::vector<TEntityType> scratch;
  for (TEntityAddress at : h().Chain(DrawingState().scratchLayer)) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, at));
    scratch.push_back(r.type);
  }
  EXPECT_EQ(scratch, (std::vector<TEntityType>{TEntityType::skewbox, TEntityType::skewbox}));
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
  // B's corner and a quarter turn of it lie in A's upper half: more than half of A is left.
  TVec3 centre{};
  const double volume = Volume(result, &centre);
  const double full = double{kFive} * kFive * kFive;
  EXPECT_LT(volume, full * 0.9);
  EXPECT_GT(volume, full / 2);

  // Operation 11 on the result: the values state, a pick on an edge of one of its polygons.
  h().Key(F(9));
  Points({MakeVec(0, kHalf / 2, 0)});
  h().Run();
  TShortString expected;
  FormatAreaOrVolume(expected, kVolumeKind, static_cast<float>(volume));
  EXPECT_TRUE(InputLineHas("{2495}" + std::string(expected.View()))) << ::testing::PrintToString(h().InputLines());
  // The centre of gravity as a point entity.
  h().Keys({F(6), F(2)});
  h().Run();
  std::vector<TEntityRecord> points;
  for (const TEntityRecord& r : Entities())
    if (r.type == TEntityType::pt) points.push_back(r);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0].mrkpnt.x, centre.x, 1e-3 * kFive);
  EXPECT_NEAR(points[0].mrkpnt.y, centre.y, 1e-3 * kFive);
  EXPECT_NEAR(points[0].mrkpnt.z, centre.z, 1e-3 * kFive);

  // The volume as a text: a height given first, then two points; back restores the view kind the
  // placing began in. A width factor of 0 is not taken.
  TTextPlacementPort* formerPlacement = InstallTextPlacementPort(nullptr);
  InstallTextPlacement();
  const float aspect = DrawingSettings().Real(settings_at::kTextAspect);
  const float height = DrawingSettings().Real(settings_at::kTextHeight);
  ViewState().SetViewKind(1);
  h().Keys({kBackKey, F(1), F(4), F(1)});
  h().Text("150");
  h().Keys({F(5)});
  h().Text("0");
  h().Run();
  ViewState().SetViewKind(0);
  Points({MakeVec(100, 600, 0), MakeVec(100, 800, 0)});
  h().Key(kBackKey);
  h().Run();
  std::vector<TEntityRecord> texts;
  for (const TEntityRecord& r : Entities())
    if (r.type == TEntityType::chars) texts.push_back(r);
  ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(h().InputLines());
  EXPECT_EQ(texts[0].txt.Str(), "{2495}" + std::string(expected.View()));
  EXPECT_NE(DrawingSettings().Real(settings_at::kTextHeight), height);
  EXPECT_FLOAT_EQ(texts[1].txtsiz, DrawingSettings().Real(settings_at::kTextHeight));
  EXPECT_NEAR(texts[1].start.y, 800, 1e-3);
  EXPECT_FLOAT_EQ(DrawingSettings().Real(settings_at::kTextAspect), aspect);
  EXPECT_EQ(ViewState().ViewKind(), 1);
  InstallTextPlacementPort(formerPlacement);

  // The boxes offset by half along every axis: the measures equal the cube less the overlap.
  FreshDrawing();
  Prepare();
  Box(MakeVec(0, 0, 0), kFive);
  Box(MakeVec(kHalf, kHalf, kHalf), kFive);
  h().Command(kSolidOperationsMode);
  Points({MakeVec(0, kHalf, 0), MakeVec(kHalf + kFive, kFive, 0)});
  h().Run();
  const std::vector<TEntityRecord> less = Polygons(h().layers[0]);
  EXPECT_NEAR(Volume(less), full - full / 8, 1e-3 * full);
}

TEST_F(SolidOperationsTest, PickingARefusedSolidOrAAgainAsB) {
  TEntityRecord cylinder;
  InitEntityRecord(cylinder, TEntityType::cylin3d);
  cylinder.rad = 500;
  cylinder.clos = false;
  Add(cylinder);
  const TEntityRecord a = Box(MakeVec(0, 0, 0), kFive);
  h().Command(kSolidOperationsMode);
  Points({MakeVec(0, kHalf, 0), MakeVec(kFive, kHalf, 0)});  // A, then A again by another edge
  h().Run();
  EXPECT_TRUE(h().Waiting());
  EXPECT_EQ(Polygons(h().layers[0]).size(), 0u);
  EXPECT_TRUE(IsSlotUsed(DrawingStore(), a.addr));
}

// The stand-in modeller ends with each code: the message and the code on the input line; only 0
// and 14 with a result go on, and a result file left by an earlier run is never merged.
TEST_F(SolidOperationsTest, EveryExitCodeIsShownAndOnlySuccessMerges) {
  for (int code : {2, 5, 6, 7, 8, 10, 12, 13, 15, 14}) {
    SCOPED_TRACE(code);
    FreshDrawing();
    Prepare();
    Box(MakeVec(0, 0, 0), kFive);
    Box(MakeVec(kHalf, kHalf, kHalf), kFive);
    // 14 without a result file: a success code alone merges nothing.
    SetSolidModellerProgram(Script("code" + std::to_string(code), "exit " + std::to_string(code)));
    const std::string before = testing::DumpDrawing();
    h().Command(kSolidOperationsMode);
    Points({MakeVec(0, kHalf, 0), MakeVec(kHalf + kFive, kFive, 0)});
    h().Run();
    EXPECT_TRUE(InputLineHas("{" + std::to_string(ModellerExitMessage(code)) + "} [" + std::to_string(code) + "]"))
        << ::testing::PrintToString(h().InputLines());
    EXPECT_EQ(Polygons(h().layers[0]).size(), 0u);
    EXPECT_TRUE(h().Waiting());
  }
  // Every run had a folder of its own, removed after it.
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp_.Path("")))
    left += entry.path().filename().string().rfind("vure_", 0) == 0;
  EXPECT_EQ(left, 0u);
}

// Esc while the modeller runs on: it is stopped, nothing is loaded, the drawing is as it was.
TEST_F(SolidOperationsTest, EscapeStopsAModellerThatDoesNotEnd) {
  Box(MakeVec(0, 0, 0), kFive);
  Box(MakeVec(kHalf, kHalf, kHalf), kFive);
  SetSolidModellerProgram(Script("endless", "trap '' TERM\nwhile :; do sleep 1; done"));
  h().Command(kSolidOperationsMode);
  Points({MakeVec(0, kHalf, 0)});
  h().Run();
  const std::string before = testing::DumpDrawing();
  Points({MakeVec(kHalf + kFive, kFive, 0)});
  h().Key(testing::kEscapeKey);
  h().Run();
  EXPECT_EQ(Shown(2497), 1);
  EXPECT_EQ(Polygons(h().layers[0]).size(), 0u);
  EXPECT_EQ(testing::DumpDrawing(), before);
}

// What the modeller writes shows on the text console for any console option but 1, line by line;
// with 1 the console is left alone.
TEST_F(SolidOperationsTest, TheModellersOutputGoesToTheConsoleUnlessTheOptionIsOne) {
  auto row = [](int y) {
    TShortString text;
    ReadCrtRow(1, y, text);
    std::string line(text.View());
    return line.substr(0, line.find_last_not_of(' ') + 1);
  };
  for (const std::int16_t option : {0, 1}) {
    SCOPED_TRACE(option);
    FreshDrawing();
    Prepare();
    ClearCrtScreen();
    WriteCrtText(1, 1, "before");
    Sys().solidConsole = option;
    Box(MakeVec(0, 0, 0), kFive);
    Box(MakeVec(kHalf, kHalf, kHalf), kFive);
    SetSolidModellerProgram(Script("talking", "echo 'VURE: reading'\nprintf 'VURE: no end of line'\nexit 13"));
    h().Command(kSolidOperationsMode);
    Points({MakeVec(0, kHalf, 0), MakeVec(kHalf + kFive, kFive, 0)});
    h().Run();
    EXPECT_TRUE(InputLineHas("{2492} [13]")) << ::testing::PrintToString(h().InputLines());
    EXPECT_EQ(row(1), option == 1 ? "before" : "VURE: reading");
    EXPECT_EQ(row(2), option == 1 ? "" : "VURE: no end of line");
  }
  Sys().solidConsole = 0;
}

TEST(ScratchGeometry, LineArcCrossingsAndNearestEnd) {
  TEntityRecord circle, line;
  circle.Center = MakeVec(0, 0, 0);
  circle.Radius = 10;
  line.pt1 = MakeVec(-20, 0, 0);
  line.pt2 = MakeVec(20, 0, 0);
  TVec3 p1{}, p2{};
  float a1 = 0, a2 = 0;
  ASSERT_EQ(LineArcCrossings(circle, line, p1, a1, a2, p2), 1);
  EXPECT_NEAR(std::hypot(p1.x - p2.x, p1.y - p2.y), 20, 1e-4);
  EXPECT_LT(a1, a2);
  EXPECT_NEAR(a2 - a1, std::numbers::pi, 1e-5);
  line.pt1 = MakeVec(-20, 10, 0);
  line.pt2 = MakeVec(20, 10, 0);
  EXPECT_EQ(LineArcCrossings(circle, line, p1, a1, a2, p2), 0);  // a tangent misses

  TEntityRecord arc;
  arc.Center = MakeVec(0, 0, 0);
  arc.Radius = 10;
  arc.Startang = 0;
  arc.Endang = static_cast<float>(std::numbers::pi / 2);
  EXPECT_EQ(NearestArcEndOrPoint(arc, MakeVec(50, 50, 0), MakeVec(0, 10.5f, 0), MakeVec(1, 9, 0)), 2);
  EXPECT_EQ(NearestArcEndOrPoint(arc, MakeVec(50, 50, 0), MakeVec(0, 10.5f, 0), MakeVec(49, 49, 0)), 3);
  EXPECT_EQ(NearestArcEndOrPoint(arc, MakeVec(50, 50, 0), MakeVec(0, 10.5f, 0), MakeVec(0, 11, 0)), 4);
}

}  // namespace solid_operations_test
}  // namespace
}  // namespace kv
