#pragma once
// Every fuzz target runs with the private folder (trace logs, swap and work files) in a fresh
// temporary folder that goes when the process ends, so that fuzzing neither writes the user's
// folders nor waits on them.
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <string_view>

namespace kv::fuzz {

// Once per process; aborts when the folder cannot be made.
inline void UseScratchStateFolder(std::string_view prefix) {
  static std::string folder;
  if (!folder.empty()) return;
  folder = "/tmp/" + std::string(prefix) + "_state_XXXXXX";
  if (mkdtemp(folder.data()) == nullptr || setenv("XDG_STATE_HOME", folder.c_str(), 1) != 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}

}  // namespace kv::fuzz
