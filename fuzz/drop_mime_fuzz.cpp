// Feeds one input as every type a drop may offer (a URI list, KDE's list, Mozilla's address type)
// and as the contents of the link files a list names. What must hold for any input: no crash, no
// undefined behaviour; every file delivered is an absolute path without a NUL, and an address
// delivered comes alone from a list only when it is a web address.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target drop_mime_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/drop_mime_fuzz -max_total_time=3600 <copy> fuzz/corpus/drop_mime.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop/drop_target.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckItems(const kv::platform::TDropItems& items) {
  for (const std::string& file : items.files) Check(!file.empty() && file.front() == '/' && file.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::platform;
  const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  const TLinkFileReader linkFiles = [&bytes](const std::string&, std::string& out) {
    out = bytes;
    return true;
  };
  for (const char* type : {"text/uri-list", "application/x-kde4-urilist", "text/x-moz-url", "text/plain"}) {
    const TDropItems items = ClassifyDrop({{type, bytes}}, linkFiles);
    CheckItems(items);
    if (std::string(type) == "text/plain") Check(items.files.empty() && items.url.empty());
  }
  // The input as a link file's contents, named by a list.
  const std::vector<TDropOffer> list = {{"text/uri-list", "file:///l/a.desktop\nfile:///l/b.URL\nfile:///l/c.vx6\n"}};
  const TDropItems items = ClassifyDrop(list, linkFiles);
  CheckItems(items);
  Check(!items.files.empty() && items.files.back() == "/l/c.vx6");
  LinkFileUrl("x.desktop", bytes);
  LinkFileUrl("x.url", bytes);
  return 0;
}
