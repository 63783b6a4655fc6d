#include "platform/system/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kv::platform {
namespace {

// An array that grows from the heap into mapped areas and between them keeps every element, and a
// mapped area starts on a huge-page boundary with room for all it was asked for.
TEST(LargeMemory, GrowingArraysKeepTheirElementsAcrossHeapAndMappedAreas) {
  std::vector<std::uint32_t, TLargeAllocator<std::uint32_t>> values;
  const std::size_t count = 3 * kLargeAreaBytes / sizeof(std::uint32_t);
  for (std::size_t i = 0; i < count; ++i) values.push_back(static_cast<std::uint32_t>(i * 2654435761u));
  for (std::size_t i = 0; i < count; i += 4099) ASSERT_EQ(values[i], static_cast<std::uint32_t>(i * 2654435761u)) << i;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % kHugePageSize, 0u);

  for (const std::size_t bytes : {std::size_t{1}, kLargeAreaBytes - 1, kLargeAreaBytes, 5 * kHugePageSize + 7}) {
    auto* area = static_cast<std::uint8_t*>(AllocateLargeArea(bytes));
    ASSERT_NE(area, nullptr) << bytes;
    area[0] = 1;
    area[bytes - 1] = 2;
    if (bytes >= kLargeAreaBytes) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(area) % kHugePageSize, 0u) << bytes;
    FreeLargeArea(area, bytes);
  }
}

}  // namespace
}  // namespace kv::platform
