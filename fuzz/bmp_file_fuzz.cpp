// Reads one input as an 8-bit bitmap file, as the screen snapshots load one onto the screen: a
// damaged, cut or foreign file must be refused whole, and a file that is read must give an image
// whose parts add up and that writes and reads back the same. What must hold for any input: no
// crash, no undefined behaviour, no read past the input's end.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target bmp_file_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/bmp_file_fuzz -max_total_time=3600 <copy> fuzz/corpus/bmp_file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/pictures/bmp_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  kv::platform::TBmpImage image;
  if (!kv::platform::DecodeBmp(bytes, image)) {
    Check(image.width == 0 && image.height == 0 && image.pixels.empty() && image.palette.empty());
    return 0;
  }
  Check(image.width > 0 && image.height > 0);
  Check(image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  Check(image.palette.size() <= 256);
  // The rows read lie inside the input.
  Check(image.pixels.size() <= size);
  kv::platform::TBmpImage again;
  Check(kv::platform::DecodeBmp(kv::platform::EncodeBmp(image), again));
  Check(again.width == image.width && again.height == image.height && again.pixels == image.pixels &&
        again.palette == image.palette);
  return 0;
}
