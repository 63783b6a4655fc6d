#include "platform/system/heap_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/system/large_memory.h"

namespace kv::platform {
namespace {

constexpr std::size_t kMappedFrom = std::size_t{32} << 20;
constexpr std::size_t kGrowth = std::size_t{64} << 20;
// A gap smaller than this may be served from the heap's free lists instead of its top.
constexpr std::size_t kLeastGap = std::size_t{256} << 10;

// The heap below the first huge-page boundary of its growth, held so that nothing is ever placed
// there: only its first bytes are ever written, so it takes no memory.
void* heldBelowBoundary = nullptr;

}  // namespace

bool UseLargePagesForHeap() {
  if (heldBelowBoundary) return true;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedFrom));
  // Above the growth, so that giving memory back never cuts into the advised part, whose pages a
  // later growth would not have.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kGrowth));
  mallopt(M_TOP_PAD, static_cast<int>(kGrowth));
  // One allocation from the heap's free top to a huge-page boundary makes the heap grow by the
  // pad, and what is allocated next starts past the boundary. The heap is the C library's when
  // that allocation reaches from its old top past the old break.
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t top = before - mallinfo2().keepcost;
  std::uintptr_t boundary = (before + kHugePageSize - 1) & ~(kHugePageSize - 1);
  if (boundary - top < kLeastGap) boundary += kHugePageSize;
  const std::size_t gap = boundary - top;
  void* probe = std::malloc(gap);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  if (!probe || after <= before || at > before || at + gap <= before) {
    std::free(probe);
    return false;
  }
  heldBelowBoundary = probe;
  const std::uintptr_t end = after & ~(kHugePageSize - 1);
  return end > boundary && madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE) == 0;
}

}  // namespace kv::platform
