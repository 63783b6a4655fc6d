// A whole file through the reader module: an outline with its associative hatch, a mesh, a
// multiline, Czech texts, a block placed twice with attributes and a rotated dimension.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/symbols/symbol_defs.h"
#include "database/undo/undo_journal.h"
#include "dxf/dxf_services.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/import_driver.h"
#include "dxf/import/import_mode.h"
#include "dxf/mapping/mapping_file.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "foundation/modes/sub_mode_requests.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

int RunMixScript(const std::string& target) {
  std::vector<std::string> args = {"/usr/bin/python3", testing::FindSourceDir() + "/tools/dxf_peers/make_peer_files.py",
                                   "--mix", target};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  ASSERT_EQ(RunMixScript(file), 0) << "ezdxf could not write the file (scripts/install_deps.sh --peers)";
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

}  // namespace
}  // namespace kv
