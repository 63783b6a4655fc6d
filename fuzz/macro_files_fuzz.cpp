// Runs one input through the macro rows that read files the macro names, and through the record
// library: the first byte picks what the rest is. 0: a language file (".LAN") opened under a header
// and read line by line (C252-C254); 1: a POF picture whose palette entry is set and whose colour
// is replaced (C122, C123); 2: a dBase table opened by the record library, which appends a record
// whose text is the input's tail (Kvxbase_Open, Kvxbase_AppendRecord, Kvxbase_Close). What must
// hold for any input: no crash, no undefined behaviour, no read past a file's end or a record's
// room, and a picture that is no wider than the row buffer.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/testing/store_fixture.h"
#include "drivers/ride32_abi.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "macro/builtins/language_rows.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

extern "C" kv::ride32::TKvxbaseOpen Kvxbase_Open;
extern "C" kv::ride32::TKvxbaseAppendRecord Kvxbase_AppendRecord;
extern "C" kv::ride32::TKvxbaseClose Kvxbase_Close;

namespace {

using namespace kv;

void Check(bool condition) {
  if (!condition) std::abort();
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Runs the macro source to its end.
void RunMacro(testing::TStoreFixture& store, const std::string& source) {
  const std::string path = store.Folder().Path("FILES.VXX");
  testing::TVxxAssembler::Write(path, testing::TVxxAssembler().File(source));
  Check(VmLoadMemory(path) == kVmLoadOk);
  std::int32_t entry = 0, stack = 0;
  Check(VmReadInt32(kVmEntryAddressAt, entry) && VmReadInt32(kVmFirstFreeAt, stack));
  TVmRegisters& vm = Sys().vm;
  vm.ip = entry;
  vm.stackBase = vm.stackTop = stack;
  vm.stackLimit = kVmStackLimit;
  vm.fp = 0;
  TVmRun run;
  VmRun(run, 100000);
  Check(vm.state == kVmHalted);
  VmCloseMemory();
}

void LanguageFile(testing::TStoreFixture& store, const std::uint8_t* data, std::size_t size) {
  SetConfiguredPath(6, store.Folder().Dir());
  WriteFile(store.Folder().Path("FUZZ.LAN"), data, size);
  std::string source = ".stack 8000\nstart: PUSH4A name\nPUSH4A header\nCALLC 252\n";
  for (int n : {0, 1, 2, 3, 40, -1, 32767}) {
    source += "PUSH2 " + std::to_string(n) + "\nPUSH4A line\nCALLC 253\n";
  }
  source += "CALLC 254\nPUSH2 2\nPUSH4A line\nCALLC 253\nHALT\n"
            "name: .string \"FUZZ\", 20\nheader: .string \"KAVREL TEXTY 1\", 80\nline: .string \"\", 255\n"
            ".entry start\n";
  RunMacro(store, source);
  CloseMacroLanguageFile();
}

void PofFile(testing::TStoreFixture& store, const std::uint8_t* data, std::size_t size) {
  const std::string pof = store.Folder().Path("FUZZ.POF");
  WriteFile(pof, data, size);
  const std::string source = ".stack 8000\nstart: PUSH4A name\nPUSH2 7\nPUSH2 1\nPUSH2 2\nPUSH2 3\nCALLC 122\n"
                             "PUSH4A name\nPUSH2 0\nPUSH2 9\nCALLC 123\nPUSH4A name\nPUSH2 300\nPUSH2 1\nPUSH2 2\n"
                             "PUSH2 3\nCALLC 122\nHALT\nname: .string \"" + pof + "\", 200\n.entry start\n";
  RunMacro(store, source);
  // A file that holds its palette keeps its size: the patches only overwrite.
  if (size >= 772) Check(std::filesystem::file_size(pof) == size);
}

void RecordLibrary(testing::TStoreFixture& store, const std::uint8_t* data, std::size_t size) {
  const std::string table = store.Folder().Path("fuzz.dbf");
  const std::size_t split = size / 2;
  WriteFile(table, data, split);
  const std::int32_t handle = Kvxbase_Open(table.c_str(), 0);
  if (handle < 1) return;
  ride32::TRide32ValueBlock block{};
  const std::size_t text = std::min<std::size_t>(size - split, 255);
  block.text[0] = static_cast<std::uint8_t>(text);
  if (text > 0) std::memcpy(block.text + 1, data + split, text);
  std::uint8_t values[ride32::kDbfRecordValueSize] = {};
  std::memcpy(values, data + split, std::min<std::size_t>(size - split, sizeof values));
  block.values = values;
  Kvxbase_AppendRecord(handle, static_cast<std::int32_t>(size % 5), &block);
  block.values = nullptr;
  Kvxbase_AppendRecord(handle, 0, &block);
  Check(Kvxbase_Close(handle, 0) == 0);
  Check(Kvxbase_Close(handle, 0) == ride32::kRide32NoHandle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  testing::TStoreFixture store(16);
  RegisterLanguageRows();
  const std::uint8_t* rest = data + 1;
  const std::size_t n = std::min<std::size_t>(size - 1, 64 * 1024);
  switch (data[0] % 3) {
    case 0: LanguageFile(store, rest, n); break;
    case 1: PofFile(store, rest, n); break;
    default: RecordLibrary(store, rest, n); break;
  }
  return 0;
}
