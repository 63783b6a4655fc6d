#include "platform/system/heap_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace kv::platform {
namespace {

// The flags of the mapping that holds address, from /proc/self/smaps; empty when none does.
std::string MappingFlagsAt(std::uintptr_t address) {
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(maps, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = address >= from && address < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

// After the call, blocks the program takes (from a few kilobytes to a window-sized image) lie in
// the heap's part that asks for huge pages; a second call changes nothing.
TEST(HeapPages, BlocksComeFromTheAdvisedHeap) {
  if (!UseLargePagesForHeap()) GTEST_SKIP() << "malloc is not the C library's heap here (a sanitizer's allocator)";
  EXPECT_TRUE(UseLargePagesForHeap());
  for (const std::size_t bytes : {std::size_t{4096}, std::size_t{1} << 20, std::size_t{8} << 20}) {
    void* block = std::malloc(bytes);
    ASSERT_NE(block, nullptr);
    const std::string flags = MappingFlagsAt(reinterpret_cast<std::uintptr_t>(block));
    EXPECT_NE(flags.find(" hg"), std::string::npos) << bytes << ": " << flags;
    std::free(block);
  }
}

}  // namespace
}  // namespace kv::platform
