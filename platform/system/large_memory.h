#pragma once
// Memory for large areas filled once from start to end (the DXF reader's file bytes and groups,
// the record store's pages): a file of 100,000 entities needs some 30 MB of them. Taken from the
// system in huge pages where it gives them (madvise), such an area costs a few dozen page faults
// instead of thousands, which on a virtual machine are much of the time of filling it. Small
// areas, and any the system refuses, come from the ordinary heap. Elements are left unset when an
// array grows: what fills them is written over them at once.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace kv::platform {

inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;
// Below this an area is no more than a few pages of the ordinary heap.
inline constexpr std::size_t kLargeAreaBytes = std::size_t{4} << 20;

// Areas of at least kLargeAreaBytes are mapped whole with a header in front of the aligned start
// that remembers the mapping, so that deallocate needs nothing but the pointer and size.
inline void* AllocateLargeArea(std::size_t bytes) {
  if (bytes < kLargeAreaBytes) return std::malloc(bytes == 0 ? 1 : bytes);
  const std::size_t length = bytes + 2 * kHugePageSize;
  void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  // The area starts on a huge-page boundary past the header page.
  const std::uintptr_t area = (start + kHugePageSize + kHugePageSize - 1) & ~(kHugePageSize - 1);
  madvise(reinterpret_cast<void*>(area), bytes, MADV_HUGEPAGE);
  auto* header = reinterpret_cast<std::uintptr_t*>(area) - 2;
  header[0] = start;
  header[1] = length;
  return reinterpret_cast<void*>(area);
}

inline void FreeLargeArea(void* area, std::size_t bytes) {
  if (!area) return;
  if (bytes < kLargeAreaBytes) {
    std::free(area);
    return;
  }
  const auto* header = static_cast<const std::uintptr_t*>(area) - 2;
  munmap(reinterpret_cast<void*>(header[0]), header[1]);
}

template <class T>
struct TLargeAllocator {
  using value_type = T;
  TLargeAllocator() = default;
  template <class U>
  TLargeAllocator(const TLargeAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T) / 2) throw std::bad_alloc();
    void* area = AllocateLargeArea(n * sizeof(T));
    if (!area) throw std::bad_alloc();
    return static_cast<T*>(area);
  }
  void deallocate(T* p, std::size_t n) { FreeLargeArea(p, n * sizeof(T)); }
  // Growing leaves new elements unset (default-initialised), as the bytes are written next.
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const TLargeAllocator<U>&) const {
    return true;
  }
};


}  // namespace kv::platform
