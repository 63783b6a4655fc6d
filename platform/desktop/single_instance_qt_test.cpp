// The desktop guard between processes: a live owner blocks, a killed one does not, and neither
// does any file that no live owner holds, whatever it names.
#include "platform/desktop/single_instance.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSysInfo>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

// Another instance: a child process that takes the lock and holds it until it is killed.
class TOtherInstance {
 public:
  explicit TOtherInstance(const std::string& folder) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // A test that fails before it kills the child must not leave it holding the lock.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(ready[0]);
      TInstanceLockResult taken = MakeQtSingleInstance()->TakeInstanceLock(folder);
      const char state = taken.state == TInstanceLockState::onlyInstance ? '1' : '0';
      (void)!write(ready[1], &state, 1);
      for (;;) pause();
    }
    close(ready[1]);
    char state = '0';
    took_ = pid_ > 0 && read(ready[0], &state, 1) == 1 && state == '1';
    close(ready[0]);
  }
  ~TOtherInstance() { KillHard(); }
  TOtherInstance(const TOtherInstance&) = delete;
  TOtherInstance& operator=(const TOtherInstance&) = delete;

  bool Took() const { return took_; }
  pid_t Pid() const { return pid_; }
  void KillHard() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool took_ = false;
};

TEST(QtSingleInstance, ALiveOwnerBlocksAndAKilledOneDoesNot) {
  const testing::TTempFolder folder("kv_instance");
  TOtherInstance first(folder.Dir());
  ASSERT_TRUE(first.Took());
  const std::unique_ptr<TSingleInstance> guard = MakeQtSingleInstance();
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(guard->TakeInstanceLock(folder.Dir()).state, TInstanceLockState::anotherRunning) << attempt;
    EXPECT_TRUE(std::filesystem::exists(InstanceLockPath(folder.Dir()))) << "the live owner's file was removed";
  }
  first.KillHard();
  TInstanceLockResult after = guard->TakeInstanceLock(folder.Dir());
  EXPECT_EQ(after.state, TInstanceLockState::onlyInstance);
  EXPECT_NE(after.lock, nullptr);
}

TEST(QtSingleInstance, HeldInThisProcessBlocksUntilReleased) {
  const testing::TTempFolder folder("kv_instance");
  const std::unique_ptr<TSingleInstance> guard = MakeQtSingleInstance();
  TInstanceLockResult first = guard->TakeInstanceLock(folder.Dir() + "/");
  ASSERT_EQ(first.state, TInstanceLockState::onlyInstance);
  EXPECT_EQ(guard->TakeInstanceLock(folder.Dir()).state, TInstanceLockState::anotherRunning);
  first.lock.reset();
  EXPECT_FALSE(std::filesystem::exists(InstanceLockPath(folder.Dir())));
  EXPECT_EQ(guard->TakeInstanceLock(folder.Dir()).state, TInstanceLockState::onlyInstance);
}

TEST(QtSingleInstance, AFileNoLiveOwnerHoldsNeverBlocks) {
  // The process id of a process that has ended and been reaped.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string app = QCoreApplication::applicationName().toStdString();
  const std::string host = QSysInfo::machineHostName().toStdString();
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"an owner that died before writing", ""},
      {"a file that is no lock's", "not a lock\n"},
      {"a dead owner on this host", std::to_string(dead) + "\n" + app + "\n" + host + "\n"},
      // Its id now names a live process of the program's own name (this one).
      {"a reused process id", std::to_string(getpid()) + "\n" + app + "\n" + host + "\n"},
      {"an owner on a host of another name", std::to_string(getpid()) + "\n" + app + "\nsome-other-host\n"},
  };
  for (const auto& c : cases) {
    const testing::TTempFolder folder("kv_instance");
    testing::WriteFileBytes(InstanceLockPath(folder.Dir()), c.bytes);
    TInstanceLockResult taken = MakeQtSingleInstance()->TakeInstanceLock(folder.Dir());
    EXPECT_EQ(taken.state, TInstanceLockState::onlyInstance) << c.what;
  }
}

TEST(QtSingleInstance, AFolderThatAllowsNoLockIsNotTaken) {
  const testing::TTempFolder folder("kv_instance");
  testing::WriteFileBytes(folder.Path("file"), "");
  for (const std::string& where : {folder.Path("missing"), folder.Path("file")})
    EXPECT_EQ(MakeQtSingleInstance()->TakeInstanceLock(where).state, TInstanceLockState::notTaken) << where;
}

}  // namespace
}  // namespace kv::platform
