// Files an import must report on, written by ezdxf (make_peer_files.py --hostile): more layers than
// a drawing holds, a file cut short, an empty one, one in UTF-16, one of nan coordinates, a binary
// DXF file and a DWG file. Each tells the user what came of it, and none leaves an empty layer of
// its own behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/store/record_store.h"
#include "database/undo/undo_journal.h"
#include "dxf/dxf_services.h"
#include "dxf/export/testing/peer_summary.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/import_driver.h"
#include "dxf/import/import_mode.h"
#include "dxf/mapping/mapping_file.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "foundation/modes/sub_mode_requests.h"
#include "platform/text/codepages.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

int WriteHostileFiles(const std::string& folder) {
  return testing::RunPeer(
      {"/usr/bin/python3", testing::FindSourceDir() + "/tools/dxf_peers/make_peer_files.py", "--hostile", folder});
}

struct TLayerSurvey {
  std::set<std::uint32_t> layers;  // addresses
  std::size_t entities = 0;
  std::size_t empty = 0;           // of the layers not in `before`
  std::size_t onCurrent = 0;
};

std::uint32_t Key(TEntityAddress a) {
  return (std::uint32_t{static_cast<std::uint16_t>(a.block)} << 16) | static_cast<std::uint16_t>(a.offset);
}

TLayerSurvey Survey(testing::TEngineHarness& h, const std::set<std::uint32_t>& before = {}) {
  TLayerSurvey out;
  const TEntityAddress current = DrawingSettings().CurrentLayer();
  TEntityAddress at = DrawingState().firstLayer;
  for (int i = 0; i < 2000 && !IsNilAddress(at); ++i) {
    const std::size_t n = h.Chain(at).size();
    out.layers.insert(Key(at));
    out.entities += n;
    if (n == 0 && !before.count(Key(at))) ++out.empty;
    if (SameAddress(at, current)) out.onCurrent = n;
    TLayerRecord l;
    if (!ReadLayer(at, l)) break;
    at = l.next;
  }
  return out;
}

std::string Oem(const std::string& utf8) { return platform::Utf8ToOem(utf8); }

class ImportReportTest : public ::testing::Test {
 protected:
  ImportReportTest() : config_("XDG_CONFIG_HOME", folder_.Path("config")) {
    InitUndoJournals();
    RegisterDxfModes();
    WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN_UNIT", "1");
    SetMappingFileName(folder_.Path("none.dfg"));
    InstallDxfImportReportSink([this](std::string_view oem) { told_.emplace_back(oem); });
  }
  ~ImportReportTest() override { InstallDxfImportReportSink(nullptr); }

  void Import(const std::string& file) {
    h_.ClearShown();
    told_.clear();
    TMode573Request request;
    request.name = TShortString(file);
    h_.Run(kDxfImportMode, &request);
  }
  // Layers up to the given count, as a drawing that has been worked on holds them.
  void FillLayersTo(int count) {
    while (DrawingState().layerCount < count) {
      TLayerRecord layer;
      ASSERT_EQ(CreateLayer(layer), kCreateLayerOk);
      MakeUniqueLayerName(layer.name);
      ASSERT_TRUE(WriteLayer(layer));
    }
  }

  testing::TTempFolder folder_{"kv_dxfreport"};
  testing::TScopedEnv config_;
  testing::TEngineHarness h_;
  std::vector<std::string> told_;
};

TEST_F(ImportReportTest, EachFileSaysWhatCameOfItAndLeavesNoEmptyLayer) {
  const std::string files = folder_.Path("hostile");
  ASSERT_EQ(WriteHostileFiles(files), 0) << "ezdxf could not write the files (scripts/install_deps.sh --peers)";
  const std::string cut = testing::ReadFileBytes(files + "/CUT.dxf");
  const std::string cutLine = std::to_string(std::count(cut.begin(), cut.end(), '\n') + 1);
  const std::string nothing = "{7487}";
  const std::string max = std::to_string(GetMaxLayerCount());
  struct TCase {
    const char* file;
    int layersBefore;     // the drawing filled to this many layers first (0: as it is)
    std::vector<std::string> told;
    std::size_t entities;
    std::size_t newLayers;
    std::size_t onCurrent;
  };
  const TCase cases[] = {
      // Every line on a layer of its own: only the 50 layers that hold one are made.
      {"LAYERS.dxf", 0, {"{7481}1102{7482}" + max + "{7483}"}, 50, 50, 0},
      // Room for 20 more: the 21st layer of a line (L0440) is refused, its line and the later 29
      // lie on the current layer.
      {"LAYERS.dxf", GetMaxLayerCount() - 20,
       {"{7481}1102{7482}" + max + "{7483}", "{7484}L0440{7485}" + max + "{7486}"}, 50, 20, 30},
      {"CUT.dxf", 0,
       {Oem("Soubor DXF je neúplný nebo poškozený, čtení skončilo na řádku " + cutLine) + "{7488}19"}, 19, 1, 0},
      {"EMPTY.dxf", 0, {nothing}, 0, 0, 0},
      {"UTF16.dxf", 0, {Oem("Soubor DXF je neúplný nebo poškozený, čtení skončilo na řádku 1") + "{7488}0", nothing}, 0,
       0, 0},
      {"NAN.dxf", 0, {nothing}, 0, 0, 0},
      {"BINARY.dxf", 0, {Oem("Binární soubor DXF nelze číst: uložte výkres jako textový soubor DXF")}, 0, 0, 0},
      {"HEADER.dwg", 0, {Oem("Soubor DWG zde nelze číst: uložte výkres jako soubor DXF")}, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.layersBefore > 0) FillLayersTo(c.layersBefore);
    const TLayerSurvey before = Survey(h_);
    Import(files + "/" + c.file);
    EXPECT_EQ(told_, c.told);
    // What it told is what the info line shows last.
    const std::vector<std::string> info = h_.InfoTexts();
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back(), c.told.back());
    const TLayerSurvey after = Survey(h_, before.layers);
    EXPECT_EQ(after.entities - before.entities, c.entities);
    EXPECT_EQ(after.layers.size() - before.layers.size(), c.newLayers);
    EXPECT_EQ(after.empty, 0u) << "an empty layer the import made";
    EXPECT_EQ(after.onCurrent - before.onCurrent, c.onCurrent);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);

    // Nothing is left to redo; an import that brought nothing left no step either (its layers
    // went with it), and one Undo takes any other away whole, Redo brings it back.
    EXPECT_EQ(LastJournalKind(TJournalSide::read), kJournalEmpty);
    if (c.entities == 0) continue;
    Undo();
    const TLayerSurvey undone = Survey(h_);
    EXPECT_EQ(undone.layers, before.layers);
    EXPECT_EQ(undone.entities, before.entities);
    Redo();
    EXPECT_EQ(Survey(h_).entities, after.entities);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    // The next file meets the drawing as this one did.
    Undo();
  }
}

}  // namespace
}  // namespace kv
