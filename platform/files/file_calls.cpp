/*
 * Holds the process-wide table of system calls, which starts as a copy of a constant table;
 * whoever swaps an entry can restore it from SystemFileCalls.
 */
#include "platform/files/file_calls.h"

#include <stdio.h>
#include <unistd.h>

namespace kv::platform {
namespace {

// openat, like fcntl below, takes variable arguments, so its address does not fit the table's
// fixed signature and it needs a wrapper.
int SystemOpen(int dirFd, const char* path, int flags, mode_t mode) { return openat(dirFd, path, flags, mode); }
int SystemLock(int fd, int command, struct flock* lock) { return fcntl(fd, command, lock); }
int SystemRenameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  return renameat2(fromDir, from, toDir, to, flags);
}

constexpr TFileCalls kSystemCalls = {
    SystemOpen, ::read, ::write, ::pwrite, ::fsync, ::fdatasync, ::rename, SystemRenameat2,
    ::link,     ::unlinkat, ::ftruncate, SystemLock, ::statvfs, ::close,
};

TFileCalls calls = kSystemCalls;

}  // namespace

TFileCalls& FileCalls() { return calls; }
const TFileCalls& SystemFileCalls() { return kSystemCalls; }

}  // namespace kv::platform
