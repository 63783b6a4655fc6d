#pragma once
// The checkout the tests were built from, for their golden files and for the tests that read the
// sources: KV_SOURCE_DIR when set, else the CMakeCache.txt of the build folder the test's program
// lies in. It is not compiled in, so that a build of the same sources in another folder finds its
// objects in the compiler cache, nor handed over by ctest: the discovered tests' properties take
// one environment entry only (a second is split off as a property of its own).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace kv::testing {

inline std::string FindSourceDir() {
  if (const char* dir = std::getenv("KV_SOURCE_DIR"); dir && *dir) return dir;
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string folder(exe, static_cast<std::size_t>(n));
    folder = folder.substr(0, folder.rfind('/'));  // bin/
    std::ifstream cache(folder.substr(0, folder.rfind('/')) + "/CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);) {
      if (line.rfind(key, 0) == 0) return line.substr(key.size());
    }
  }
  std::fputs("The source folder is unknown: set KV_SOURCE_DIR or run the test from its build folder\n", stderr);
  std::abort();
}

inline const std::string& SourceDir() {
  static const std::string dir = FindSourceDir();
  return dir;
}

}  // namespace kv::testing
