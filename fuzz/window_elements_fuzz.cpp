// Feeds one input to the reader of the window modules' geometry and the group operations that
// follow it. Whatever the bytes, no crash, no undefined behaviour, every group taken holds 3 to 36
// finite point pairs and every group declared is either taken or counted as skipped.
//
// The first 12 bytes are the list's group count (i32), vertex array and group array (u32 offsets);
// the rest is the block.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target window_elements_fuzz and build/fuzz/bin/window_elements_fuzz <copy>.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "walls/parametric/window_elements.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return 0;
  kv::winmod::TPolyElementList list{};
  std::memcpy(&list.groupCount, data, 4);
  std::memcpy(&list.vertexArray, data + 4, 4);
  std::memcpy(&list.groupArray, data + 8, 4);
  list.blockSize = std::uint32_t(size - 12);
  kv::TWindowElements e = kv::ReadWindowElements(data + 12, size - 12, list);
  Check(e.skipped >= 0);
  if (list.groupCount > 0) Check(std::int64_t(e.groups.size()) + e.skipped == std::int64_t(list.groupCount));
  kv::TWindowExtents extents;
  for (kv::TWindowGroup& g : e.groups) {
    Check(g.pairs.size() >= 3 && g.pairs.size() <= 36);
    for (const kv::TWindowPointPair& p : g.pairs)
      for (int c = 0; c < 3; ++c) Check(std::isfinite(p.a[c]) && std::isfinite(p.b[c]));
    bool prism = kv::IsPrismGroup(g);
    if (!prism && g.pairs.size() == 4) prism = kv::ReorderBoxGroup(g);
    kv::TransformGroup(g, 1.5, extents);
    Check(g.pairs.size() >= 3 && g.pairs.size() <= 36);
  }
  return 0;
}
