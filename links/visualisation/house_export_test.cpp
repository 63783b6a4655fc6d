// A house drawn through the engine as a user draws it (four walls round a rectangle, a door and two
// windows put into them, a sloped roof slab over them), its faces from the solid kernel, exported
// by our modules to an O2C file that assimp reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/layers/zone_layers.h"
#include "database/records/wall_items.h"
#include "database/testing/fake_ports.h"
#include "display/devices/gdt_device.h"
#include "display/testing/headless_display.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/sub_mode_requests.h"
#include "links/visualisation/ov_visu.h"
#include "model3d/kern_dll.h"
#include "model3d/primitives/primitive_modes.h"
#include "platform/dialogs/file_dialog.h"
#include "walls/openings/opening_parameters.h"
#include "walls/openings/openings_mode.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace house_export_test {

constexpr std::int16_t kWallsMode = 1105;
constexpr double kMetresPerUnit = 0.79375 / 1000;
// The house in drawing units: walls 378 wide (30 cm) on the rectangle's lines, 3000 high.
constexpr float kLength = 8000, kDepth = 5000, kWidth = 378, kHalf = kWidth / 2, kWallTop = 3000;
// The roof slab reaches 500 beyond the walls' lines, rises from the walls' top to 4000 and is 200
// thick.
constexpr float kEaves = 500, kRidge = 4000, kRoofThickness = 200;
constexpr std::int16_t kWallColour = 1, kRoofColour = 3;

class TAnsweringFileDialog final : public platform::TFileDialog {
 public:
  explicit TAnsweringFileDialog(std::string file) : file_(std::move(file)) {}
  platform::TFileDialogAnswer RunFileDialog(const platform::TFileDialogRequest&) override {
    platform::TFileDialogAnswer a;
    a.accepted = true;
    a.fileName = file_;
    return a;
  }

 private:
  std::string file_;
};

class HouseExportTest : public testing::TConstructionFixture {
 protected:
  HouseExportTest() {
    Fresh();
    fakes_.emplace();
    RegisterPrimitiveModes();
    InstallWallServices();
    InstallSolidKernel();
    RegisterWallModes();
    SetVisualisationModuleNames("", "");
    // A new drawing's settings, so that doors and windows get their usual heights.
    TDrawingSettings& d = DrawingSettings();
    DefaultDrawingSettings(d);
    d.SetDoubleLineSpacing(kWidth);
    d.SetDoubleLineMode(1);
    d.SetAutoJoinWalls(1);
    ViewState().SetWallAxisFactor(0);
    EXPECT_TRUE(CreateZoneLayer("EG", "CON", 0, kWallTop));
    EXPECT_TRUE(ActivateZoneConstructionLayer("EG"));
  }
  ~HouseExportTest() override {
    picking_.reset();
    InstallWallServicesPort(nullptr);
    display_.reset();
    fakes_.reset();
  }

  std::vector<TEntityRecord> Stored(TEntityType type) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(DrawingSettings().CurrentLayer())) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == type) out.push_back(r);
    }
    return out;
  }

  // The walls round the rectangle, chained and closed with mitre junctions.
  void DrawWalls() {
    CurrentEntityStyle().color = kWallColour;
    TMode1105Request block{{0, 0, 0}, 0};
    h().Run(kWallsMode, &block);
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {kLength, 0.0f}, {kLength, kDepth}, {0.0f, kDepth}, {0.0f, 0.0f}})
      h().Point(x, y);
    h().Key(kBackKey);
    h().Key(kBackKey);
    h().Run();
  }

  // An opening between two points on a wall's face, its side given by a point beyond it; the door
  // (F1) or the window (F2) as the key chooses.
  void DrawOpening(std::int16_t kindKey, TVec3 first, TVec3 second, TVec3 side) {
    if (!picking_) picking_.emplace();
    h().Run(kWallOpeningsMode);
    h().Key(FunctionKeyCode(kindKey));
    h().Point(first.x, first.y);
    h().Point(second.x, second.y);
    h().Point(side.x, side.y);
    h().Key(kBackKey);
    h().Run();
  }

  // The slab as a parallelogram from its two eaves corners at the walls' top and a far corner at
  // the ridge, 200 thick upwards.
  void DrawRoof() {
    picking_.reset();
    CurrentEntityStyle().color = kRoofColour;
    DrawingSettings().SetDefaultBase(kWallTop);
    DrawingSettings().SetDefaultHeight(kRidge);
    ViewState().SetPlaneKind(2);
    ViewState().SetSolidThickness(kRoofThickness);
    h().Command(kSlabMode);
    h().Key(FunctionKeyCode(1));
    h().Point(-kEaves, -kEaves);
    h().Point(kLength + kEaves, -kEaves);
    h().Point(-kEaves, kDepth + kEaves);
    h().Key(kBackKey);
    h().Key(kBackKey);
    h().Run();
  }

  // Exports every layer to an O2C file through the save dialog's answer and gives assimp's report of
  // it; `instances` objects are expected to reach the module.
  std::string Export(int instances) {
    const std::string file = ::testing::TempDir() + "/house_walls.O2C", glb = file + ".glb",
                      out = ::testing::TempDir() + "/house_walls_info.txt";
    std::filesystem::remove(file);
    TAnsweringFileDialog dialog(file);
    platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
    const TVisualisationRun run = TViewOvrin().ExportO2C();
    platform::InstallFileDialog(before);
    EXPECT_TRUE(run.modulesLoaded);
    EXPECT_EQ(run.instances, instances);
    if (!std::filesystem::exists(file)) return "no file written";
    // assimp knows the format by the file's extension.
    std::filesystem::copy_file(file, glb, std::filesystem::copy_options::overwrite_existing);
    const int status = std::system(("assimp info '" + glb + "' > '" + out + "' 2>&1").c_str());
    std::ifstream in(out);
    std::string info((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& f : {file, glb, out}) std::filesystem::remove(f);
    return status == 0 ? info : "assimp failed: " + info;
  }

 protected:
  std::optional<testing::THeadlessDisplay> display_;

 private:
  struct TFakes {
    testing::FakeLayerDisplay layerDisplay;
    testing::FakeLayerShell layerShell;
    testing::FakeCatalogue catalogue;
    testing::FakeUndoShell undo;
    testing::FakeEditDisplay edit;
  };
  std::optional<TFakes> fakes_;
  std::optional<testing::TWallPicking> picking_;
};

// The numbers of a line "<label> (x y z)" of assimp's report.
std::vector<double> Triple(const std::string& info, const std::string& label) {
  const std::size_t at = info.find(label);
  if (at == std::string::npos) return {};
  const std::size_t open = info.find('(', at);
  double x = 0, y = 0, z = 0;
  if (open == std::string::npos || std::sscanf(info.c_str() + open, "(%lf %lf %lf)", &x, &y, &z) != 3) return {};
  return {x, y, z};
}

// The faces of each mesh in assimp's report, fewest first.
std::vector<int> MeshFaces(const std::string& info) {
  std::vector<int> faces;
  for (std::size_t at = info.find("(meshes[0]"); at != std::string::npos; at = info.find("(meshes[0]", at + 1)) {
    int vertices = 0, bones = 0, count = 0;
    const std::size_t numbers = info.find("): [", at);
    if (numbers != std::string::npos &&
        std::sscanf(info.c_str() + numbers, "): [%d / %d / %d", &vertices, &bones, &count) == 3)
      faces.push_back(count);
  }
  std::sort(faces.begin(), faces.end());
  return faces;
}

TEST_F(HouseExportTest, ExportsAGlbThatAssimpReadsWithTheHousesMeshesAndBox) {
  if (std::system("command -v assimp > /dev/null 2>&1") != 0) GTEST_SKIP() << "assimp-utils is not installed";
  DrawWalls();
  ASSERT_EQ(Stored(TEntityType::wall).size(), 4u);
  const std::string bare = Export(4);
  // The door in the front wall, a window each in the right and the back wall.
  DrawOpening(1, {1000, kHalf, 0}, {1900, kHalf, 0}, {1450, 800, 0});
  DrawOpening(2, {kLength + kHalf, 1500, 0}, {kLength + kHalf, 2700, 0}, {kLength + 800, 2100, 0});
  DrawOpening(2, {3000, kDepth + kHalf, 0}, {4400, kDepth + kHalf, 0}, {3700, kDepth + 800, 0});
  int doors = 0, windows = 0;
  for (const TEntityRecord& w : Stored(TEntityType::wall))
    for (const TEntityRecord& o : WallItemsOf(w, TEntityType::wallOpen)) (o.Kind == kOpeningDoor ? doors : windows)++;
  EXPECT_EQ(doors, 1);
  EXPECT_EQ(windows, 2);
  DrawRoof();
  const std::vector<TEntityRecord> slabs = Stored(TEntityType::slab3d);
  ASSERT_EQ(slabs.size(), 1u);
  EXPECT_EQ(slabs[0].npnts, 4);

  // The palette the export reads the colours from, as the program's display gives it; the display
  // reads points as pixels of its own, so the drawing commands ran without it.
  display_.emplace(64, 64, false);
  DeviceSetPaletteRGB(kWallColour, 200, 190, 170);
  DeviceSetPaletteRGB(kRoofColour, 160, 40, 30);
  const std::string info = Export(5);
  // One mesh and one material per colour: the walls' and the roof's.
  EXPECT_NE(info.find("Meshes:             2"), std::string::npos) << info;
  EXPECT_NE(info.find("Materials:          2"), std::string::npos) << info;
  // y up: the plan's x stays, its y turns into -z; the roof's far edge carries the highest point.
  const double lo[3] = {-kEaves * kMetresPerUnit, 0, -(kDepth + kEaves) * kMetresPerUnit};
  const double hi[3] = {(kLength + kEaves) * kMetresPerUnit, (kRidge + kRoofThickness) * kMetresPerUnit,
                        kEaves * kMetresPerUnit};
  const std::vector<double> min = Triple(info, "Minimum point"), max = Triple(info, "Maximum point");
  ASSERT_EQ(min.size(), 3u) << info;
  ASSERT_EQ(max.size(), 3u) << info;
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(min[static_cast<std::size_t>(k)], lo[k], 0.001) << "axis " << k << "\n" << info;
    EXPECT_NEAR(max[static_cast<std::size_t>(k)], hi[k], 0.001) << "axis " << k << "\n" << info;
  }
  // The roof is one closed slab of 12 triangles; the walls have more than they had without their
  // openings: the faces round the openings and the openings' reveals add theirs.
  const std::vector<int> faces = MeshFaces(info), bareFaces = MeshFaces(bare);
  ASSERT_EQ(faces.size(), 2u) << info;
  ASSERT_EQ(bareFaces.size(), 1u) << bare;
  EXPECT_EQ(faces[0], 12) << info;
  EXPECT_GT(faces[1], bareFaces[0]) << info;
}

}  // namespace house_export_test
}  // namespace
}  // namespace kv
