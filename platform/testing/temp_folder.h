#pragma once
// What tests of files, folders and the user's settings share: a fresh folder of their own and
// environment variables pointed elsewhere for a while, both put back as they were afterwards.
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace kv::testing {

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A new, empty folder under the system's temporary folder, removed with all it holds when the
// object goes. Its name is ASCII, so it reads the same in OEM and UTF-8. Hold one as a member or a
// base of a fixture, or as a local.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& prefix = "kv_test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "TTempFolder: no folder from %s: %s\n", pattern.c_str(), std::strerror(errno));
      std::abort();
    }
    dir_ = pattern;
  }
  ~TTempFolder() {
    // A test may have taken the owner's rights away; the folder goes all the same.
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder, without a trailing "/".
  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const { WriteFileBytes(Path(name), bytes); }
  std::string Read(const std::string& name) const { return ReadFileBytes(Path(name)); }

 private:
  std::string dir_;
};

// Sets an environment variable (or, given nothing, removes it) while the object lives; the value
// it had before, or its absence, comes back at the end.
class TScopedEnv {
 public:
  TScopedEnv(const std::string& name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    Apply(value);
  }
  ~TScopedEnv() { Apply(saved_); }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) const {
    if (value) setenv(name_.c_str(), value->c_str(), 1);
    else unsetenv(name_.c_str());
  }
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace kv::testing
