#pragma once
// A disk that is full for some files only: every write to a file opened, while the object lives,
// under a name ending in the given suffix fails with ENOSPC; every other file is written as usual.
// The way to fill the disk under one copy (a snapshot, a temporary) while the store it is made
// from still flushes.
//
//   TFullDiskFor full(".TMP");
//   EXPECT_EQ(StartCommitSave(), 1158);
#include <cerrno>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

#include "platform/files/file_calls.h"

namespace kv::platform {

class TFullDiskFor {
 public:
  explicit TFullDiskFor(std::string suffix) {
    State().below = FileCalls();
    State().suffix = std::move(suffix);
    State().full.clear();
    saved_ = FileCalls();
    FileCalls().open = [](int dirFd, const char* path, int flags, mode_t mode) {
      const int fd = State().below.open(dirFd, path, flags, mode);
      if (fd < 0) return fd;
      // A descriptor number comes back for the next file opened: only the file's own name counts.
      if (std::string_view(path).ends_with(State().suffix)) {
        State().full.insert(fd);
      } else {
        State().full.erase(fd);
      }
      return fd;
    };
    FileCalls().write = [](int fd, const void* buffer, size_t n) -> ssize_t {
      if (State().full.count(fd)) {
        errno = ENOSPC;
        return -1;
      }
      return State().below.write(fd, buffer, n);
    };
    FileCalls().pwrite = [](int fd, const void* buffer, size_t n, off_t offset) -> ssize_t {
      if (State().full.count(fd)) {
        errno = ENOSPC;
        return -1;
      }
      return State().below.pwrite(fd, buffer, n, offset);
    };
  }
  ~TFullDiskFor() { FileCalls() = saved_; }
  TFullDiskFor(const TFullDiskFor&) = delete;
  TFullDiskFor& operator=(const TFullDiskFor&) = delete;

 private:
  struct TFullState {
    TFileCalls below{};
    std::string suffix;
    std::set<int> full;  // descriptors of the full files
  };
  static TFullState& State() {
    static TFullState state;
    return state;
  }

  TFileCalls saved_{};
};

}  // namespace kv::platform
