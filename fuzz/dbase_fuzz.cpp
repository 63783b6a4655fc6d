// Opens one input as a dBase table with its memo and index files, as a table found in a database
// folder is opened: the first two bytes give the length of the table part, the next two that of the
// ".dbt" part, the rest is the ".mdx". A damaged
// or cut table must be refused or read within its bounds; a table that opens reads every field,
// seeks through a tag, and packs into a scratch folder into a table that opens again. What must hold
// for any input: no crash, no undefined behaviour, no read past the files' ends.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dbase/dbf_table.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::string& Scratch() {
  static std::string folder;
  if (folder.empty()) {
    folder = "/tmp/kv_dbase_fuzz_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder;
}

void Write(const std::string& path, const char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kv::platform::dbase::TDbfResult;
  using kv::platform::dbase::TDbfTable;
  if (data == nullptr || size < 4) return 0;
  const std::size_t rest = size - 4;
  const std::size_t tableSize = std::min<std::size_t>(data[0] | (data[1] << 8), rest);
  const std::size_t memoSize = std::min<std::size_t>(data[2] | (data[3] << 8), rest - tableSize);
  const char* bytes = reinterpret_cast<const char*>(data) + 4;
  std::string table = Scratch() + "/t.dbf";
  Write(table, bytes, tableSize);
  Write(Scratch() + "/t.dbt", bytes + tableSize, memoSize);
  Write(Scratch() + "/t.mdx", bytes + tableSize + memoSize, rest - tableSize - memoSize);
  std::unique_ptr<TDbfTable> t;
  TDbfResult opened = TDbfTable::Open(table, false, t);
  // A damaged index is dropped once; the table then opens without it.
  if (opened == TDbfResult::kIndexDropped) {
    Check(!std::filesystem::exists(Scratch() + "/t.mdx"));
    opened = TDbfTable::Open(table, false, t);
  }
  if (opened != TDbfResult::kOk) {
    Check(t == nullptr);
    return 0;
  }
  const std::uint32_t records = std::min<std::uint32_t>(t->RecordCount(), 200);
  std::string text;
  for (std::uint32_t n = 1; n <= records; ++n)
    for (std::size_t f = 0; f < t->Fields().size(); ++f) t->ReadField(n, static_cast<int>(f), text);
  if (t->EnsureTag(t->Fields().front().name) == TDbfResult::kOk && records > 0) {
    std::uint32_t found = 0;
    t->ReadField(1, 0, text);
    t->Seek(t->Fields().front().name, text, found);
  }
  if (t->RecordCount() <= 1000 && t->Pack() == TDbfResult::kOk) {
    t.reset();
    Check(TDbfTable::Open(table, true, t) == TDbfResult::kOk);
  }
  return 0;
}
