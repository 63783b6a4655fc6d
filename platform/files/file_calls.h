#pragma once
// The system calls of the file layer (platform/files), reached through one table, so that a test
// can make any of them fail, write short or end the process at a chosen call
// (platform/testing/file_faults.h): the way to walk a save or a flush through every step and see
// what a full disk or a crash leaves behind. The table is process-wide, as the calls are; the
// program never changes it.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstdint>

namespace kv::platform {

// The kinds of call, for counting and for faults.
enum class TFileCall : std::uint8_t {
  kOpen,
  kRead,
  kWrite,
  kPwrite,
  kFsync,
  kFdatasync,
  kRename,
  kRenameat2,
  kLink,
  kUnlink,
  kFtruncate,
  kLock,
  kStatfs,
  kClose,
  kCount
};

struct TFileCalls {
  int (*open)(int dirFd, const char* path, int flags, mode_t mode);  // openat
  ssize_t (*read)(int fd, void* buffer, size_t n);
  ssize_t (*write)(int fd, const void* buffer, size_t n);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t n, off_t offset);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*renameat2)(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
  int (*link)(const char* from, const char* to);
  int (*unlink)(int dirFd, const char* path, int flags);  // unlinkat
  int (*ftruncate)(int fd, off_t size);
  int (*lock)(int fd, int command, struct flock* lock);  // fcntl with F_OFD_SETLK or F_OFD_GETLK
  int (*statfs)(const char* path, struct statvfs* info);
  int (*close)(int fd);
};

// The table the file layer calls through.
TFileCalls& FileCalls();
// The system's own calls.
const TFileCalls& SystemFileCalls();

}  // namespace kv::platform
