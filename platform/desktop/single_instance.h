#pragma once
// The program runs once per user at a time: the first instance holds a lock in a folder (the
// user's private folder) for its whole life, and a start that finds the lock held shows string
// 65292 and ends before anything else of the program has run, the trace included. A lock whose
// owner has died (killed, crashed, the power lost) never blocks a start. When the lock cannot be
// taken at all (the folder is missing or not writable), the start goes on without it.
//
// The desktop guard (single_instance_qt.cpp) keeps a file locked in the folder; the headless one
// is a registry inside the process, so that tests of a caller play two instances with one object.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dialogs/message_box.h"
#include "platform/text/string_table.h"

namespace kv::platform {

// The lock's file name in the folder, after the name the lock has always had.
inline constexpr std::string_view kInstanceLockName = "KAVREL_IS_ALREADY_RUNNING";

// The string shown to a start that finds another instance running.
inline constexpr int kTextAlreadyRunning = 65292;

enum class TInstanceLockState {
  onlyInstance,    // taken: this process holds the lock
  anotherRunning,  // a live instance holds it
  notTaken,        // the folder does not allow a lock; nothing is known of other instances
};

// Held while it lives; the next start may take the lock once it is gone.
class TInstanceLock {
 public:
  virtual ~TInstanceLock() = default;
};

struct TInstanceLockResult {
  TInstanceLockState state = TInstanceLockState::notTaken;
  std::unique_ptr<TInstanceLock> lock;  // only with onlyInstance
};

class TSingleInstance {
 public:
  virtual ~TSingleInstance() = default;
  // `folder`: an existing folder, with or without a final "/".
  virtual TInstanceLockResult TakeInstanceLock(const std::string& folder) = 0;
};

// The lock's path in a folder.
inline std::string InstanceLockPath(const std::string& folder) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kInstanceLockName;
  return path;
}

// The start's first step. True when the program may go on: the lock is then in `held` (or
// nothing is, when it could not be taken). False when another instance runs: string 65292 has
// been shown in a box captioned with string 1000 (no box when the text is empty), and the caller
// ends the process at once.
inline bool GuardSingleInstance(TSingleInstance& guard, TMessageBox& box, const std::string& folder,
                                std::unique_ptr<TInstanceLock>& held) {
  constexpr int kTextCaption = 1000;
  TInstanceLockResult result = guard.TakeInstanceLock(folder);
  if (result.state != TInstanceLockState::anotherRunning) {
    held = std::move(result.lock);
    return true;
  }
  const std::string_view text = ResourceString(kTextAlreadyRunning);
  if (!text.empty()) box.ShowMessageBox(text, ResourceString(kTextCaption), kMbOk);
  return false;
}

// The Qt guard (kavrel_ui, single_instance_qt.cpp). Make the QCoreApplication first: the lock
// records the application's name beside the process id.
std::unique_ptr<TSingleInstance> MakeQtSingleInstance();

// Locks held by the paths they would have; two objects are two separate worlds. Its locks may
// outlive it.
class THeadlessSingleInstance final : public TSingleInstance {
 public:
  TInstanceLockResult TakeInstanceLock(const std::string& folder) override {
    if (refuse) return {TInstanceLockState::notTaken, nullptr};
    std::string path = InstanceLockPath(folder);
    if (!held_->insert(path).second) return {TInstanceLockState::anotherRunning, nullptr};
    return {TInstanceLockState::onlyInstance, std::make_unique<TLock>(held_, std::move(path))};
  }
  bool Held(const std::string& folder) const { return held_->count(InstanceLockPath(folder)) != 0; }

  // Every take answers notTaken while set, as a folder that cannot be written.
  bool refuse = false;

 private:
  class TLock final : public TInstanceLock {
   public:
    TLock(std::shared_ptr<std::set<std::string>> held, std::string path)
        : held_(std::move(held)), path_(std::move(path)) {}
    ~TLock() override { held_->erase(path_); }

   private:
    std::shared_ptr<std::set<std::string>> held_;
    std::string path_;
  };

  std::shared_ptr<std::set<std::string>> held_ = std::make_shared<std::set<std::string>>();
};

}  // namespace kv::platform
