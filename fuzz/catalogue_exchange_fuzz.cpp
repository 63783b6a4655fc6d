// Feeds one "SYM_3D.PAR" text, as an outside editor may leave it, to the reader of every item
// kind, and checks what must hold for any input: no crash, no undefined behaviour, finite
// measures, and an item that writes what it read and reads it back to the same fields.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target catalogue_exchange_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/catalogue_exchange_fuzz -max_total_time=3600 <copy> fuzz/corpus/catalogue_exchange.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "catalogue/items/btl_item.h"
#include "fuzz/scratch_state.h"
#include "platform/files/ini_file.h"

namespace {

void CheckExchange(bool condition) {
  if (!condition) std::abort();
}

const std::string& ExchangeFolder() {
  static std::string folder;
  if (folder.empty()) {
    folder = "/tmp/catalogue_exchange_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    folder += "/";
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder;
}

template <class T>
void ReadAsKind(const std::string& file) {
  std::unique_ptr<T> item(kv::CreateBtlItem<T>(nullptr));
  try {
    item->ReadPar(file);
  } catch (const std::exception&) {
    return;
  }
  CheckExchange(std::isfinite(item->Width) && std::isfinite(item->Height));
  // What was read is written and read again unchanged (the line breaks of a hint included).
  const std::string again = ExchangeFolder() + "again.PAR";
  std::filesystem::remove(again);
  try {
    item->WritePar(again);
  } catch (const std::exception&) {
    return;
  }
  std::unique_ptr<T> back(kv::CreateBtlItem<T>(nullptr));
  back->ReadPar(again);
  CheckExchange(back->ID == item->ID && back->Name == item->Name && back->Symbol2D == item->Symbol2D);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::UseScratchStateFolder("catalogue_exchange_fuzz");
  const std::string file = ExchangeFolder() + "SYM_3D.PAR";
  kv::platform::WriteWholeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  ReadAsKind<kv::TWindowItem>(file);
  ReadAsKind<kv::TDoorItem>(file);
  ReadAsKind<kv::TJambWinItem>(file);
  ReadAsKind<kv::TJambDoorItem>(file);
  ReadAsKind<kv::TWallItem>(file);
  return 0;
}
