// Opens one input as a Paradox table with its sort index, as a macro's table built-ins open them:
// the first two bytes (little-endian) give the length of the table part, the rest is the ".PIF".
// A table that opens is walked and every value read, its fields described, a record read by key
// (twice: the kept table must answer as the fresh opening), and then, on the scratch copy, the
// index rebuilt, a record appended and one deleted; the table must open again afterwards, and a
// keyed read after the changes must again answer alike fresh and kept. A table or index the open
// refuses (status 1 or 2) must be left as it was, byte for byte. What must hold for any input: no crash, no undefined behaviour, no read
// past the files' ends, no division by a damaged record size.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "catalogue/paradox/keyed_access.h"
#include "catalogue/paradox/kept_table.h"
#include "catalogue/paradox/sort_index.h"
#include "foundation/testing/fresh_context.h"
#include "platform/paradox/paradox_file.h"
#include "shell/console/crt_text.h"

namespace {

using namespace kv::platform::paradox;

void Check(bool condition) {
  if (!condition) std::abort();
}

const std::string& Scratch() {
  static std::string folder;
  if (folder.empty()) {
    folder = "/tmp/kv_paradox_fuzz_XXXXXX";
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

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every value of (at most 300) records, field by field.
void WalkValues(TParadoxFile& f) {
  TParadoxRecordPos pos;
  int n = 0;
  for (bool more = FirstParadoxRecord(f, pos); more && n < 300; more = NextParadoxRecord(f, pos), ++n) {
    TParadoxField c;
    bool field = FirstParadoxField(f, c);
    for (int i = 0; field && i < f.fieldCount; ++i) {
      TParadoxRecordPos at = pos;
      ReadParadoxValue(f, at, c, 255);
      field = NextParadoxField(f, c);
    }
  }
}

// Rebuild, append and delete through the index, as the browser's insert and delete do.
void ChangeThroughIndex(const std::string& base) {
  kv::TParadoxTable t;
  kv::SetParadoxFileNames(t, base);
  bool built = false;
  if (kv::OpenParadoxWithIndex(t, "", 255, built) != kv::kParadoxDone) return;
  kv::RebuildIndex(t);
  TParadoxRecordPos pos;
  if (AppendParadoxRecord(t.table, pos) == TParadoxResult::kOk) {
    TParadoxField c;
    if (FirstParadoxField(t.table, c)) WriteParadoxValue(t.table, pos, c, "ZZ 1");
    kv::AddRecordToIndex(t, pos);
  }
  TParadoxRecordPos first;
  if (t.table.recordCount > 1 && ParadoxRecordPosition(t.table, 1, first)) {
    const std::int16_t last = t.table.recordCount;
    if (DeleteParadoxRecord(t.table, first) == TParadoxResult::kOk) kv::RemoveRecordFromIndex(t, 1, last);
  }
  kv::CloseParadoxWithIndex(t);
  TParadoxFile again;
  again.name = base + ".DB";
  Check(OpenParadoxTable(again, true) == 0);
  WalkValues(again);
  CloseParadoxTable(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 2) return 0;
  const std::size_t rest = size - 2;
  const std::size_t tableSize = std::min<std::size_t>(data[0] | (data[1] << 8), rest);
  const char* bytes = reinterpret_cast<const char*>(data) + 2;
  kv::testing::FreshContext context;
  kv::InitCrt(false, 0);
  const std::string base = Scratch() + "/T";
  Write(base + ".DB", bytes, tableSize);
  Write(base + ".PIF", bytes + tableSize, rest - tableSize);
  if (DetectParadoxVersion(base) < 0) return 0;

  TParadoxFile f;
  f.name = base + ".DB";
  if (OpenParadoxTable(f, true) != 0) return 0;
  Check(f.recordCount >= 0 && f.recordsPerBlock > 0);
  WalkValues(f);
  std::string firstField;
  TParadoxField c;
  if (FirstParadoxField(f, c)) firstField = c.name;
  CloseParadoxTable(f);

  int type = 0, count = 0, fieldSize = 0;
  std::string name;
  for (int n = 1; n <= 4; ++n) kv::ReadParadoxFieldInfo(base, n, type, name, count, fieldSize);

  // A keyed read by number and by text; a refusal leaves both files as they were.
  const std::string tableBefore = Read(base + ".DB"), indexBefore = Read(base + ".PIF");
  std::string value;
  std::int16_t number = 1;
  const int status = kv::ReadParadoxFieldByKey(base, "", value, firstField, "", number);
  if (status == kv::kParadoxCannotOpen || status == kv::kParadoxIndexFailed) {
    Check(Read(base + ".DB") == tableBefore);
    Check(Read(base + ".PIF") == indexBefore);
    return 0;
  }
  // By text, twice: the second read is served by the kept table (the grain is off, as nothing
  // writes the files meanwhile) and must answer as the first.
  kv::SetParadoxStampGrain(0);
  const std::string key = value.empty() ? "A" : value;
  number = 0;
  const int byText = kv::ReadParadoxFieldByKey(base, "", value, firstField, key, number);
  std::string again;
  std::int16_t againNumber = 0;
  Check(kv::ReadParadoxFieldByKey(base, "", again, firstField, key, againNumber) == byText);
  Check(again == value && againNumber == number);
  ChangeThroughIndex(base);
  std::int16_t afterNumber = 0, keptNumber = 0;
  std::string after, kept;
  const int afterStatus = kv::ReadParadoxFieldByKey(base, "", after, firstField, key, afterNumber);
  Check(kv::ReadParadoxFieldByKey(base, "", kept, firstField, key, keptNumber) == afterStatus);
  Check(kept == after && keptNumber == afterNumber);
  return 0;
}
