#include "catalogue/paradox/kept_table.h"

#include <time.h>

#include <utility>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"

namespace kv {

namespace {

using platform::paradox::ParadoxFileStampAt;
using platform::paradox::ParadoxFileStampOf;
using platform::paradox::ParadoxWriteGeneration;
using platform::paradox::ReopenUnchangedParadoxTable;
using platform::paradox::TParadoxFileStamp;

constexpr std::int64_t kDefaultStampGrainNs = 2'000'000'000;
// 2 MB of a kept table's blocks: the whole of a table of some 30,000 short records, and the blocks
// every binary search passes first of a larger one.
constexpr std::size_t kKeptBlockLimit = 1024;

struct TKeptParadoxTable {
  std::int64_t grainNs = kDefaultStampGrainNs;
  bool held = false;
  TParadoxTable table;  // its files closed
  TParadoxFileStamp tableStamp;
  TParadoxFileStamp indexStamp;
  std::uint64_t generation = 0;
  // What the last opening handed out may be kept at its close, with these stamps, when the
  // generation is still this one.
  bool mayKeep = false;
  TParadoxFileStamp handedTableStamp;
  TParadoxFileStamp handedIndexStamp;
  std::uint64_t handedGeneration = 0;
};

TKeptParadoxTable& Kept() { return Ctx().State<TKeptParadoxTable>(); }

std::int64_t RealTimeNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Hands the kept table out when it is still what opening the files would read.
bool HandOutKept(TKeptParadoxTable& kept, TParadoxTable& t, std::string_view keyName) {
  TParadoxTable& k = kept.table;
  if (!kept.held || k.table.name != t.table.name || k.index.name != t.index.name) return false;
  // Another key would move key 0 and rewrite the index.
  if (!keyName.empty() && keyName != k.key0Name) return false;
  if (kept.generation != ParadoxWriteGeneration()) return false;
  TParadoxFileStamp index;
  if (!ParadoxFileStampAt(k.index.name, index) || !(index == kept.indexStamp)) return false;
  if (!ReopenUnchangedParadoxTable(k.table, kept.tableStamp)) return false;
  t = std::move(k);
  t.table.blankDateText = MessageText(kParadoxBlankDateMessage);
  kept.held = false;
  kept.mayKeep = true;
  kept.handedTableStamp = kept.tableStamp;
  kept.handedIndexStamp = kept.indexStamp;
  kept.handedGeneration = kept.generation;
  return true;
}

}  // namespace

int OpenKeptParadoxTable(TParadoxTable& t, std::string_view keyName, int maxLength, bool& built) {
  built = false;
  TKeptParadoxTable& kept = Kept();
  kept.mayKeep = false;
  if (maxLength >= 0 && keyName.size() > static_cast<std::size_t>(maxLength)) keyName = keyName.substr(0, maxLength);
  if (HandOutKept(kept, t, keyName)) return kParadoxDone;
  DropKeptParadoxTable();
  // Taken before anything is read: a write after it gets a change time past this one's grain.
  const std::int64_t start = RealTimeNs();
  const std::uint64_t generation = ParadoxWriteGeneration();
  const int status = OpenParadoxWithIndex(t, keyName, maxLength, built);
  if (status != kParadoxDone || built || t.count != t.table.recordCount || generation != ParadoxWriteGeneration()) {
    return status;
  }
  TParadoxFileStamp table, index;
  if (!ParadoxFileStampOf(t.table, table) || !ParadoxFileStampOf(t.index, index)) return status;
  if (table.changedNs > start - kept.grainNs || index.changedNs > start - kept.grainNs) return status;
  kept.mayKeep = true;
  t.table.keptBlockLimit = kKeptBlockLimit;
  kept.handedTableStamp = table;
  kept.handedIndexStamp = index;
  kept.handedGeneration = generation;
  return status;
}

void CloseKeptParadoxTable(TParadoxTable& t) {
  // The blocks read stay valid with the table: they are used only after the stamps agree again.
  const std::int64_t blockAt = t.table.blockAt;
  auto blocks = std::move(t.table.keptBlocks);
  CloseParadoxWithIndex(t);
  TKeptParadoxTable& kept = Kept();
  if (!kept.mayKeep || kept.handedGeneration != ParadoxWriteGeneration()) {
    kept.mayKeep = false;
    return;
  }
  kept.mayKeep = false;
  kept.table = std::move(t);
  kept.table.table.blockAt = blockAt;
  kept.table.table.keptBlocks = std::move(blocks);
  kept.tableStamp = kept.handedTableStamp;
  kept.indexStamp = kept.handedIndexStamp;
  kept.generation = kept.handedGeneration;
  kept.held = true;
}

void DropKeptParadoxTable() {
  TKeptParadoxTable& kept = Kept();
  kept.held = false;
  kept.table = TParadoxTable{};
}

void SetParadoxStampGrain(std::int64_t nanoseconds) { Kept().grainNs = nanoseconds; }

}  // namespace kv
