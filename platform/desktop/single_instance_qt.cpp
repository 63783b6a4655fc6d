// The single-instance lock of the desktop program: a file in the folder that the owner keeps open
// and locked (flock) for its whole life. The system lets the lock go when its owner ends, however
// it ends, so a file that no live owner holds never blocks, whatever it says; what it says (the
// owner's process id, the program and the host, for a person who finds it) is never trusted.
// Nothing is synced to the disk: the lock is the open file's, not its bytes, and a lock file
// that had to reach the disk before the window could open cost the start up to a tenth of a
// second on a busy disk.
#include "platform/desktop/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <utility>

namespace kv::platform {
namespace {

class TFileInstanceLock final : public TInstanceLock {
 public:
  TFileInstanceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // Removed while still locked: a start that opened the file before cannot take a lock that
  // guards nothing once the name is gone (it looks again, see below).
  ~TFileInstanceLock() override {
    unlink(path_.c_str());
    close(fd_);
  }
  TFileInstanceLock(const TFileInstanceLock&) = delete;
  TFileInstanceLock& operator=(const TFileInstanceLock&) = delete;

 private:
  int fd_;
  std::string path_;
};

bool SameFile(int fd, const std::string& path) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

std::string OwnerText() {
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return std::to_string(getpid()) + "\nkavrel\n" + host + "\n";
}

class TFileSingleInstance final : public TSingleInstance {
 public:
  TInstanceLockResult TakeInstanceLock(const std::string& folder) override {
    const std::string path = InstanceLockPath(folder);
    // An owner that ends between our open and our lock has removed the name: the lock taken is
    // then on a file that is gone, and the name is opened again.
    for (int attempt = 0; attempt < 4; ++attempt) {
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd < 0) return {TInstanceLockState::notTaken, nullptr};
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        return {error == EWOULDBLOCK ? TInstanceLockState::anotherRunning : TInstanceLockState::notTaken, nullptr};
      }
      if (SameFile(fd, path)) {
        const std::string text = OwnerText();
        if (ftruncate(fd, 0) == 0) (void)!write(fd, text.data(), text.size());
        return {TInstanceLockState::onlyInstance, std::make_unique<TFileInstanceLock>(fd, path)};
      }
      close(fd);
    }
    return {TInstanceLockState::notTaken, nullptr};
  }
};

}  // namespace

std::unique_ptr<TSingleInstance> MakeQtSingleInstance() { return std::make_unique<TFileSingleInstance>(); }

}  // namespace kv::platform
