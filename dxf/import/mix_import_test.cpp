// Whole files through the reader module: an outline with its associative hatch, a mesh, a
// multiline, Czech texts, a block placed twice with attributes and a rotated dimension; and a
// pattern hatch and ellipses of both plan directions, set against what ezdxf makes of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/symbols/symbol_defs.h"
#include "database/undo/undo_journal.h"
#include "dxf/dxf_services.h"
#include "dxf/export/testing/peer_summary.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/import_driver.h"
#include "dxf/import/import_mode.h"
#include "dxf/mapping/import_mapping.h"
#include "dxf/mapping/mapping_file.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "foundation/modes/sub_mode_requests.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"
#include "symbols/hatch/hatch_records.h"

namespace kv {
namespace {

int RunPeerScript(const std::string& mode, const std::string& target) {
  return testing::RunPeer(
      {"/usr/bin/python3", testing::FindSourceDir() + "/tools/dxf_peers/make_peer_files.py", mode, target});
}

TEST(MixImport, EveryKindOfTheFileComesInSoundly) {
  testing::TTempFolder folder{"kv_dxfmix"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", folder.Path("config")};
  testing::TEngineHarness h;
  InitUndoJournals();
  RegisterDxfModes();
  WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN_UNIT", "1000");
  SetMappingFileName(folder.Path("none.dfg"));
  SetConfiguredPath(6, folder.Dir() + "/");
  folder.Write("SRAFY.PAT", "*STEEL,Ocel\r\n0,0,45,0,0,0,100\r\n0,0,45,0,0,50,100\r\n");
  const std::string file = folder.Path("mix.dxf");
  ASSERT_EQ(RunPeerScript("--mix", file), 0) << "ezdxf could not write the file (scripts/install_deps.sh --peers)";
  DxfConvertState() = TDxfConvertState{};
  TMode573Request request;
  request.name = TShortString(file);
  h.Run(kDxfImportMode, &request);

  std::map<TEntityType, int> kinds;
  std::vector<std::string> texts;
  int hatched = 0;
  std::vector<TEntityRecord> dims;
  TEntityAddress at = DrawingState().firstLayer;
  for (int i = 0; i < 1000 && !IsNilAddress(at); ++i) {
    for (TEntityAddress e : h.Chain(at)) {
      TEntityRecord r;
      if (!ReadEntity(r, e)) continue;
      ++kinds[r.type];
      if (r.type == TEntityType::chars) texts.push_back(r.txt.Str());
      if (r.type == TEntityType::polyline && r.hatched) ++hatched;
      if (r.type == TEntityType::disTxt) dims.push_back(r);
    }
    TLayerRecord l;
    if (!ReadLayer(at, l)) break;
    at = l.next;
  }
  EXPECT_EQ(kinds[TEntityType::polyline], 2) << "the outline and its hatched copy";
  EXPECT_EQ(hatched, 1);
  EXPECT_EQ(kinds[TEntityType::polygon], 12) << "the mesh";
  EXPECT_GE(kinds[TEntityType::line3], 4) << "the multiline";
  EXPECT_EQ(kinds[TEntityType::symbol], 2);
  ASSERT_EQ(dims.size(), 1u);
  EXPECT_EQ(dims[0].dmtype, 3) << "rotated";
  const std::string czech = "P\xFD\xA1li\xE7 \xA7lu\x9Cou\x9Fk\xEC k\x85\xE5";  // CP852
  EXPECT_NE(std::find(texts.begin(), texts.end(), czech), texts.end()) << ::testing::PrintToString(texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "1"), texts.end()) << "the first insert's attribute";
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Dve \xFD\xA0" "dky"), texts.end()) << "the paragraph in CP852";
  TSymbolDefRecord def;
  EXPECT_TRUE(FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), "OKNO", def));
  EXPECT_EQ(CheckDrawingStore(), 0);

  // The import is one undo step: afterwards no entity of it is left and the drawing is sound.
  Undo();
  int left = 0;
  at = DrawingState().firstLayer;
  for (int i = 0; i < 1000 && !IsNilAddress(at); ++i) {
    left += static_cast<int>(h.Chain(at).size());
    TLayerRecord l;
    if (!ReadLayer(at, l)) break;
    at = l.next;
  }
  EXPECT_EQ(left, 0);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// Every entity of every layer of the drawing.
std::vector<TEntityRecord> AllEntities(testing::TEngineHarness& h) {
  std::vector<TEntityRecord> all;
  TEntityAddress at = DrawingState().firstLayer;
  for (int i = 0; i < 1000 && !IsNilAddress(at); ++i) {
    for (TEntityAddress e : h.Chain(at)) {
      TEntityRecord r;
      if (ReadEntity(r, e)) all.push_back(r);
    }
    TLayerRecord l;
    if (!ReadLayer(at, l)) break;
    at = l.next;
  }
  return all;
}

// A file in millimetres: the hatch's pattern scale and the ellipses' places come into drawing
// units as its coordinates do. The hatch of ANSI31 at scale 50 is drawn with its lines 50 times
// the pattern's spacing apart, as ezdxf wrote the pattern; each ellipse, the one whose plane is seen from
// below (extrusion 0, 0, -1) as well, runs through the world points ezdxf gives along it.
TEST(MixImport, PatternScalesAndMirroredEllipsesComeInAsTheFileHasThem) {
  testing::TTempFolder folder{"kv_dxfplanes"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", folder.Path("config")};
  testing::TEngineHarness h;
  InitUndoJournals();
  RegisterDxfModes();
  WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN_UNIT", "1");
  SetMappingFileName(folder.Path("none.dfg"));
  SetConfiguredPath(6, folder.Dir() + "/");
  folder.Write("SRAFY.PAT", "*ANSI31,Sikme\r\n0,0,45,0,0,0,3.175\r\n");
  const std::string file = folder.Path("planes.dxf");
  ASSERT_EQ(RunPeerScript("--planes", file), 0) << "ezdxf could not write the file (scripts/install_deps.sh --peers)";
  double fileSpacing = 0;
  std::vector<std::vector<TVec3>> fileEllipses(2);
  {
    std::ifstream points(file + ".points");
    std::string line;
    while (std::getline(points, line)) {
      std::istringstream in(line);
      std::string what;
      in >> what;
      if (what == "spacing") in >> fileSpacing;
      if (what != "ellipse") continue;
      std::size_t n = 0;
      double x = 0, y = 0, z = 0;
      in >> n >> x >> y >> z;
      ASSERT_LT(n, fileEllipses.size());
      fileEllipses[n].push_back(MakeVec(x, y, z));
    }
  }
  ASSERT_NEAR(fileSpacing, 50 * 3.175, 1e-6) << "ezdxf's ANSI31 at scale 50";
  DxfConvertState() = TDxfConvertState{};
  TMode573Request request;
  request.name = TShortString(file);
  h.Run(kDxfImportMode, &request);

  constexpr double kUnits = 1 / kMillimetreUnits;  // drawing units in a millimetre
  std::vector<TEntityRecord> hatched, ellipses;
  for (const TEntityRecord& r : AllEntities(h)) {
    if (r.type == TEntityType::ellipse) ellipses.push_back(r);
    if (r.hatched) hatched.push_back(r);
  }
  // The square comes in as an outline carrying the hatch: its one family's lines lie the
  // family's spacing times the hatch's scale apart.
  ASSERT_EQ(hatched.size(), 1u);
  TAttributeRecord attribute;
  ASSERT_TRUE(ReadHatchHeaderAttribute(hatched[0], attribute));
  THatchHeader header;
  ReadHatchHeader(attribute, header);
  EXPECT_EQ(HatchHeaderName(header), "ANSI31");
  ASSERT_TRUE(FindHatchLineAttribute(DrawingStore(), hatched[0].attrHead, attribute));
  THatchLine family;
  ReadHatchLine(attribute, family);
  EXPECT_NEAR(double{family.offset.y} * header.scale, fileSpacing * kUnits, 1e-3 * fileSpacing * kUnits);

  // The imported ellipse, sampled at nine parameters from its start to its end, meets the file's
  // nine points (in either order).
  ASSERT_EQ(ellipses.size(), 2u);
  const auto sample = [](const TEntityRecord& e) {
    std::vector<TVec3> points;
    const double c = std::cos(e.ang3), s = std::sin(e.ang3);
    for (int i = 0; i <= 8; ++i) {
      const double u = e.ang1 + (e.ang2 - e.ang1) * i / 8;
      const double x = e.rads.x * std::cos(u), y = e.rads.y * std::sin(u);
      points.push_back(MakeVec(e.cent.x + c * x - s * y, e.cent.y + s * x + c * y, e.base));
    }
    return points;
  };
  for (std::size_t n = 0; n < fileEllipses.size(); ++n) {
    SCOPED_TRACE(n == 0 ? "seen from above" : "seen from below");
    ASSERT_EQ(fileEllipses[n].size(), 9u);
    const auto meets = [&](const TEntityRecord& e) {
      const std::vector<TVec3> ours = sample(e);
      return std::all_of(fileEllipses[n].begin(), fileEllipses[n].end(), [&](const TVec3& p) {
        return std::any_of(ours.begin(), ours.end(), [&](const TVec3& q) {
          return std::hypot(p.x * kUnits - q.x, p.y * kUnits - q.y, p.z * kUnits - q.z) < 0.05;
        });
      });
    };
    EXPECT_TRUE(std::any_of(ellipses.begin(), ellipses.end(), meets))
        << "centres " << ellipses[0].cent.x << " " << ellipses[0].cent.y << ", " << ellipses[1].cent.x << " "
        << ellipses[1].cent.y;
  }
  EXPECT_EQ(CheckDrawingStore(), 0);
}

}  // namespace
}  // namespace kv
