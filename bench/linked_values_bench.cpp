// Linked values as a regeneration reads them: 10,000 walls, each linked to one of 20 records of a
// dBase wall table, read three linked fields apiece through the value cache; in walls per second,
// with the cache's hit rate. Goal: at least 99 % hits and the 10,000 walls in under 1 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/dm/data_module.h"
#include "catalogue/linked_values/linked_values.h"
#include "catalogue/linked_values/table_lookup_port.h"
#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/seams.h"
#include "platform/dbase/dbf_table.h"

namespace {

using namespace kv;
using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

// Setup builds a small table on disk, installs a path port that points at it and adds lines to a
// drawing, each carrying a link with a key from the table. Only the reading is timed: every pass
// empties the value cache and then asks for the fields through each line's attribute chain. The
// path port and the message hook are process-wide, so they are set before the links are written
// and cleared at the end.
constexpr int kWalls = 10000;
constexpr int kWallTypes = 20;

class TBenchPaths final : public TPathPort {
 public:
  std::string PathSlot(int) override { return folder; }
  std::string HomeFolder() override { return folder; }
  std::string folder;
};

// Keeps the folder in a static, so when the benchmark library calls the function again to settle
// the iteration count, the same table is reused.
std::string MakeWallTable() {
  static std::string folder;
  if (!folder.empty()) return folder;
  folder = "/tmp/kv_linked_values_bench_XXXXXX";
  // mkdtemp overwrites the X's in place and needs them at the end of the name, so the slash is
  // added only afterwards.
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  folder += "/";
  const std::string path = folder + "STENY.dbf";
  if (TDbfTable::Create(path, {{"ELEMENT", 'C', 16, 0, 0}, {"TLOUSTKA", 'N', 8, 3, 0}, {"PRIZNAK", 'C', 4, 0, 0},
                               {"NAZEV", 'C', 40, 0, 0}}) != TDbfResult::kOk) {
    std::abort();
  }
  std::unique_ptr<TDbfTable> t;
  TDbfTable::Open(path, false, t);
  for (int i = 0; i < kWallTypes; ++i) {
    std::uint32_t n = 0;
    t->Append(n);
    t->WriteField(n, 0, "ST" + std::to_string(i));
    t->WriteField(n, 1, std::to_string(0.1 + i * 0.01));
    t->WriteField(n, 2, "ROZM");
    t->WriteField(n, 3, "Stena " + std::to_string(i));
  }
  return folder;
}

void RegenerateLinkedWalls(benchmark::State& state) {
  testing::TDrawingFixture drawing(1);
  TBenchPaths paths;
  paths.folder = MakeWallTable();
  InstallPort<TPathPort>(&paths);
  Hooks().messageText = [](int n) -> std::string { return n == 2155 ? "DB@" : n == 2397 ? "1259.842519685" : ""; };
  CreateDataModule();
  InstallCatalogueTableLookupPort();
  std::vector<TEntityRecord> walls;
  for (int i = 0; i < kWalls; ++i) {
    TEntityRecord r = testing::TDrawingFixture::Line(float(i), 0);
    if (!AddEntity(r, CurrentEntityStyle(), drawing.layers[0])) std::abort();
    TDbLink link;
    link.table = TShortString("STENY");
    link.extension = TShortString("DBF");
    link.type = 1;
    // 7 and 20 share no factor, so the keys run ST0, ST7, ST14, ST1 and so on: neighbouring walls
    // never share a record, and each record serves 500 walls.
    link.key = TShortString("ST" + std::to_string((i * 7) % kWallTypes));
    if (!WriteEntityDbLink(r, link, "ROH_WALL")) std::abort();
    // Copied after the link is written, because the timed loop starts from this copy's attrHead.
    walls.push_back(r);
  }
  std::string value;
  for (auto _ : state) {
    // Each pass starts cold, so its misses count: 20 keys by 3 fields make 60 pairs, and one miss
    // for each in 30,000 reads would give 99.8 % hits.
    EmptyLinkedValueCache();
    LinkCacheCounts() = {};
    for (const TEntityRecord& wall : walls) {
      for (const char* field : {"TLOUSTKA", "PRIZNAK", "NAZEV"}) {
        if (!GetNamedAttributeText(wall.attrHead, DrawingStore(), "ROH_WALL", 80, value, field)) {
          state.SkipWithError("a linked field was not read");
        }
      }
    }
  }
  const TLinkCacheCounts counts = LinkCacheCounts();
  state.counters["hit_rate"] = double(counts.hits) / double(counts.hits + counts.misses);
  // The counts were reset in every pass and cover just the last one, hence the multiplication by
  // the iterations.
  state.counters["lookups_per_s"] = benchmark::Counter(double(counts.hits + counts.misses) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * kWalls);
  // paths is a local, so the port must be withdrawn before it goes out of scope.
  InstallPort<TPathPort>(nullptr);
  Hooks().messageText = nullptr;
}
BENCHMARK(RegenerateLinkedWalls)->Unit(benchmark::kMillisecond);

}  // namespace
