#pragma once
// Ends a forked child before the n-th file operation that changes the disk, as a crash or a power
// cut at that point would: the way to prove that a save leaves, at every step, files that are the
// old version or the new one and never a half-written one.
//
//   TCrashPoints count;                  // a dry run counts the operations of a save
//   RunSave();
//   const int steps = count.Operations();
//   for (int n = 1; n <= steps; ++n) {   // then one child per step
//     if (fork() == 0) { TCrashPoints crash; crash.ExitBefore(n); RunSave(); _exit(0); }
//     ...wait, then look at the files
//   }
//
// An operation is every call of the file layer that writes: creating or truncating open, write,
// pwrite, fsync, fdatasync, rename, link, unlink, ftruncate. Reads, locks and statfs are not
// counted. The calls below are kept (a write limit or faults set up before stay in force); the
// table is put back when the object ends.
#include <fcntl.h>
#include <unistd.h>

#include "platform/files/file_calls.h"

namespace kv::platform {

class TCrashPoints {
 public:
  TCrashPoints() {
    State().below = FileCalls();
    State().count = 0;
    State().exitAt = 0;
    saved_ = FileCalls();
    TFileCalls& calls = FileCalls();
    calls.open = [](int dirFd, const char* path, int flags, mode_t mode) {
      if (flags & (O_CREAT | O_TRUNC)) Step();
      return State().below.open(dirFd, path, flags, mode);
    };
    calls.write = [](int fd, const void* buffer, size_t n) -> ssize_t {
      Step();
      return State().below.write(fd, buffer, n);
    };
    calls.pwrite = [](int fd, const void* buffer, size_t n, off_t offset) -> ssize_t {
      Step();
      return State().below.pwrite(fd, buffer, n, offset);
    };
    calls.fsync = [](int fd) {
      Step();
      return State().below.fsync(fd);
    };
    calls.fdatasync = [](int fd) {
      Step();
      return State().below.fdatasync(fd);
    };
    calls.rename = [](const char* from, const char* to) {
      Step();
      return State().below.rename(from, to);
    };
    calls.renameat2 = [](int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
      Step();
      return State().below.renameat2(fromDir, from, toDir, to, flags);
    };
    calls.link = [](const char* from, const char* to) {
      Step();
      return State().below.link(from, to);
    };
    calls.unlink = [](int dirFd, const char* path, int flags) {
      Step();
      return State().below.unlink(dirFd, path, flags);
    };
    calls.ftruncate = [](int fd, off_t size) {
      Step();
      return State().below.ftruncate(fd, size);
    };
  }
  ~TCrashPoints() { FileCalls() = saved_; }
  TCrashPoints(const TCrashPoints&) = delete;
  TCrashPoints& operator=(const TCrashPoints&) = delete;

  // The process ends with status before its n-th operation from now (1 the next); 0 never.
  void ExitBefore(int n, int status = 0) {
    State().count = 0;
    State().exitAt = n;
    State().status = status;
  }
  // Operations since the object was made or ExitBefore was called.
  int Operations() const { return State().count; }

 private:
  struct TCrashState {
    TFileCalls below{};
    int count = 0;
    int exitAt = 0;
    int status = 0;
  };
  static TCrashState& State() {
    static TCrashState state;
    return state;
  }
  static void Step() {
    TCrashState& state = State();
    if (++state.count == state.exitAt) ::_exit(state.status);
  }

  TFileCalls saved_{};
};

}  // namespace kv::platform
