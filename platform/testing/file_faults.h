#pragma once
// Faults at the file layer's system calls (platform/files/file_calls.h), for tests of what a full disk,
// a failing call or a crash leaves behind.
//
//   TFileFaults faults;                              // counts every call from here on
//   faults.FailNth(TFileCall::kWrite, 2, ENOSPC);    // the second write fails
//   faults.ShortWriteNth(TFileCall::kWrite, 1, 100); // the first writes 100 bytes only
//   faults.ExitAtNth(TFileCall::kWrite, 3);          // a forked child ends before its third write
//   faults.Calls(TFileCall::kWrite);                 // writes so far
//
// SetWriteLimitForTests(n) is a full disk: n more bytes are taken, then every write fails with
// ENOSPC, until SetWriteLimitForTests(-1). Both put the table back as they found it; one of each
// at a time.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/files/file_calls.h"

namespace kv::platform {

namespace testing_detail {

inline TFileCalls& Below() {
  static TFileCalls below = SystemFileCalls();
  return below;
}

}  // namespace testing_detail

class TFileFaults {
 public:
  TFileFaults() {
    saved_ = FileCalls();
    testing_detail::Below() = saved_;
    Active() = this;
    TFileCalls& calls = FileCalls();
    calls.open = [](int dirFd, const char* path, int flags, mode_t mode) {
      return Enter(TFileCall::kOpen) ? testing_detail::Below().open(dirFd, path, flags, mode) : -1;
    };
    calls.read = [](int fd, void* buffer, size_t n) -> ssize_t {
      return Enter(TFileCall::kRead) ? testing_detail::Below().read(fd, buffer, n) : -1;
    };
    calls.write = [](int fd, const void* buffer, size_t n) -> ssize_t {
      std::size_t limit = n;
      if (!Enter(TFileCall::kWrite, &limit)) return -1;
      return testing_detail::Below().write(fd, buffer, std::min(n, limit));
    };
    calls.pwrite = [](int fd, const void* buffer, size_t n, off_t offset) -> ssize_t {
      std::size_t limit = n;
      if (!Enter(TFileCall::kPwrite, &limit)) return -1;
      return testing_detail::Below().pwrite(fd, buffer, std::min(n, limit), offset);
    };
    calls.fsync = [](int fd) { return Enter(TFileCall::kFsync) ? testing_detail::Below().fsync(fd) : -1; };
    calls.fdatasync = [](int fd) {
      return Enter(TFileCall::kFdatasync) ? testing_detail::Below().fdatasync(fd) : -1;
    };
    calls.rename = [](const char* from, const char* to) {
      return Enter(TFileCall::kRename) ? testing_detail::Below().rename(from, to) : -1;
    };
    calls.renameat2 = [](int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
      return Enter(TFileCall::kRenameat2) ? testing_detail::Below().renameat2(fromDir, from, toDir, to, flags) : -1;
    };
    calls.link = [](const char* from, const char* to) {
      return Enter(TFileCall::kLink) ? testing_detail::Below().link(from, to) : -1;
    };
    calls.unlink = [](int dirFd, const char* path, int flags) {
      return Enter(TFileCall::kUnlink) ? testing_detail::Below().unlink(dirFd, path, flags) : -1;
    };
    calls.ftruncate = [](int fd, off_t size) {
      return Enter(TFileCall::kFtruncate) ? testing_detail::Below().ftruncate(fd, size) : -1;
    };
    calls.lock = [](int fd, int command, struct flock* lock) {
      return Enter(TFileCall::kLock) ? testing_detail::Below().lock(fd, command, lock) : -1;
    };
    calls.statfs = [](const char* path, struct statvfs* info) {
      return Enter(TFileCall::kStatfs) ? testing_detail::Below().statfs(path, info) : -1;
    };
    // A close that is to fail still lets the descriptor go, as Linux does.
    calls.close = [](int fd) {
      const bool pass = Enter(TFileCall::kClose);
      const int saved = errno;
      const int r = testing_detail::Below().close(fd);
      if (pass) return r;
      errno = saved;
      return -1;
    };
  }
  ~TFileFaults() {
    FileCalls() = saved_;
    Active() = nullptr;
  }
  TFileFaults(const TFileFaults&) = delete;
  TFileFaults& operator=(const TFileFaults&) = delete;

  // The n-th call of the kind since the faults were set up (1 the first) fails with errno `error`; it does nothing.
  void FailNth(TFileCall kind, int n, int error) { faults_[Key(kind, n)] = {kFail, error, 0}; }
  // The next call of the kind fails with errno `error`.
  void FailNext(TFileCall kind, int error) { FailNth(kind, Calls(kind) + 1, error); }
  // The n-th write (kWrite or kPwrite) writes `bytes` of what it was given and answers that count.
  void ShortWriteNth(TFileCall kind, int n, std::size_t bytes) { faults_[Key(kind, n)] = {kShort, 0, bytes}; }
  // The n-th call of the kind ends the process before it runs, as a crash or a power cut would at
  // that point; for a forked child.
  void ExitAtNth(TFileCall kind, int n, int status = 0) { faults_[Key(kind, n)] = {kExit, status, 0}; }
  // Calls of the kind since the faults were set up, failed ones included.
  int Calls(TFileCall kind) const { return counts_[static_cast<std::size_t>(kind)]; }
  // Calls of every kind since.
  int AllCalls() const {
    int total = 0;
    for (const int c : counts_) total += c;
    return total;
  }

 private:
  enum TAction { kFail, kShort, kExit };
  struct TFault {
    TAction action;
    int value;          // errno, or the exit status
    std::size_t bytes;  // of a short write
  };
  static std::uint32_t Key(TFileCall kind, int n) {
    return (static_cast<std::uint32_t>(kind) << 24) | static_cast<std::uint32_t>(n);
  }
  static TFileFaults*& Active() {
    static TFileFaults* active = nullptr;
    return active;
  }
  // Counts the call; false when it is to fail (errno set). A short write lowers `limit`.
  static bool Enter(TFileCall kind, std::size_t* limit = nullptr) {
    TFileFaults* self = Active();
    if (!self) return true;
    const int n = ++self->counts_[static_cast<std::size_t>(kind)];
    const auto it = self->faults_.find(Key(kind, n));
    if (it == self->faults_.end()) return true;
    const TFault fault = it->second;
    switch (fault.action) {
      case kExit:
        ::_exit(fault.value);
      case kShort:
        if (limit) *limit = fault.bytes;
        return true;
      case kFail:
        errno = fault.value;
        return false;
    }
    return true;
  }

  TFileCalls saved_{};
  std::array<int, static_cast<std::size_t>(TFileCall::kCount)> counts_{};
  std::map<std::uint32_t, TFault> faults_;
};

namespace testing_detail {

struct TWriteLimitState {
  bool on = false;
  std::int64_t left = 0;
  TFileCalls saved{};
};
inline TWriteLimitState& WriteLimit() {
  static TWriteLimitState state;
  return state;
}
// Takes what room is left, then fails as a full disk does.
inline ssize_t TakeRoom(std::size_t n) {
  TWriteLimitState& state = WriteLimit();
  if (state.left <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const auto taken = static_cast<ssize_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), state.left));
  state.left -= taken;
  return taken;
}

}  // namespace testing_detail

// A disk that takes `limit` more bytes and then no more; a negative limit gives the disk its room
// back (the calls as they were before).
inline void SetWriteLimitForTests(std::int64_t limit) {
  testing_detail::TWriteLimitState& state = testing_detail::WriteLimit();
  if (limit < 0) {
    if (state.on) {
      FileCalls().write = state.saved.write;
      FileCalls().pwrite = state.saved.pwrite;
    }
    state.on = false;
    return;
  }
  if (!state.on) state.saved = FileCalls();
  state.on = true;
  state.left = limit;
  FileCalls().write = [](int fd, const void* buffer, size_t n) -> ssize_t {
    const ssize_t room = testing_detail::TakeRoom(n);
    if (room < 0) return -1;
    const ssize_t written = testing_detail::WriteLimit().saved.write(fd, buffer, static_cast<size_t>(room));
    if (written >= 0 && written < room) testing_detail::WriteLimit().left += room - written;
    return written;
  };
  FileCalls().pwrite = [](int fd, const void* buffer, size_t n, off_t offset) -> ssize_t {
    const ssize_t room = testing_detail::TakeRoom(n);
    if (room < 0) return -1;
    return testing_detail::WriteLimit().saved.pwrite(fd, buffer, static_cast<size_t>(room), offset);
  };
}

}  // namespace kv::platform
