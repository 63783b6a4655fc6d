// The single-instance lock as a QLockFile.
#include "platform/desktop/single_instance.h"

#include <QtCore/QFile>
#include <QtCore/QLockFile>

namespace kv::platform {
namespace {

class TQtInstanceLock final : public TInstanceLock {
 public:
  explicit TQtInstanceLock(std::unique_ptr<QLockFile> file) : file_(std::move(file)) {}

 private:
  std::unique_ptr<QLockFile> file_;  // unlocks and removes the file when it goes
};

class TQtSingleInstance final : public TSingleInstance {
 public:
  TInstanceLockResult TakeInstanceLock(const std::string& folder) override {
    auto file = std::make_unique<QLockFile>(QFile::decodeName(InstanceLockPath(folder).c_str()));
    // The program runs for days: the age of the file never makes the lock stale.
    file->setStaleLockTime(0);
    if (file->tryLock(0)) return {TInstanceLockState::onlyInstance, std::make_unique<TQtInstanceLock>(std::move(file))};
    if (file->error() != QLockFile::LockFailedError) return {TInstanceLockState::notTaken, nullptr};
    // Qt trusts the process id and host written in the file, so a file left by a dead owner still
    // blocks when its id now belongs to another process of that name, when the host's name
    // changed, or when the owner died before writing. A live owner keeps a file lock on the file
    // for as long as it holds it, and the removal respects that lock: removing and taking again
    // therefore only ever takes a dead owner's place.
    if (file->removeStaleLockFile() && file->tryLock(0))
      return {TInstanceLockState::onlyInstance, std::make_unique<TQtInstanceLock>(std::move(file))};
    if (file->error() != QLockFile::LockFailedError) return {TInstanceLockState::notTaken, nullptr};
    return {TInstanceLockState::anotherRunning, nullptr};
  }
};

}  // namespace

std::unique_ptr<TSingleInstance> MakeQtSingleInstance() { return std::make_unique<TQtSingleInstance>(); }

}  // namespace kv::platform
