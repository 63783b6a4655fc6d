#pragma once
// What the fuzz targets over damaged store files share: a silent message box (store errors come
// by the thousand), the process set up with the smallest page cache so that blocks are evicted and
// read again all the time, and one temporary file that every input is written to before it is
// opened as a store.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "fuzz/scratch_state.h"

namespace kv::fuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

class TSilentBoxes final : public TMessageBoxPort {
 public:
  int ShowMessageBox(std::string_view, std::string_view, unsigned) override { return kIdOk; }
};

// The file the inputs are written to; empty until SetupStoreInput.
inline std::string& InputFileName() {
  static std::string name;
  return name;
}

// The global records, the stores and a cache of kMinCachePages, a scratch private folder, and a
// fresh temporary file named after `prefix` that goes when the process ends. Always true (a
// failure aborts).
inline bool SetupStoreInput(std::string_view prefix) {
  UseScratchStateFolder(prefix);
  static TSilentBoxes boxes;
  InstallMessageBoxPort(&boxes);
  Check(AllocSystemVariables() && AllocRecordStores());
  Check(AllocPageCachePages(kMinCachePages) == kMinCachePages);
  std::string pattern = "/tmp/" + std::string(prefix) + "_XXXXXX";
  const int fd = mkstemp(pattern.data());
  Check(fd >= 0);
  close(fd);
  InputFileName() = pattern;
  std::atexit([] { unlink(InputFileName().c_str()); });
  return true;
}

// The input becomes the file's whole content.
inline void WriteInput(const std::uint8_t* data, std::size_t size) {
  const int fd = open(InputFileName().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  Check(fd >= 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    Check(n > 0);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

}  // namespace kv::fuzz
