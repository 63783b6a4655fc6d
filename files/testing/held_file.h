#pragma once
// A process of its own that holds a file as a live run holds its in-use file (open for reading,
// others denied writing), for the tests of what the file layer must leave to its owner. The
// child lets go and ends when the object goes.
//
//   kv::testing::THeldFile owner(path);
//   ASSERT_TRUE(owner.Holding());
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/files.h"

namespace kv::testing {

class THeldFile {
 public:
  explicit THeldFile(const std::string& name) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      // Its own copy of the release pipe's write end would keep the wait below from ever ending.
      close(release_[1]);
      close(ready[0]);
      const platform::THandle h =
          platform::OpenFile(name, platform::kAccessRead, platform::kShareRead, platform::TDisposition::kOpenExisting);
      const char c = h == platform::kInvalidHandle ? 'n' : 'y';
      (void)!write(ready[1], &c, 1);
      char wait = 0;
      (void)!read(release_[0], &wait, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char c = 0;
    (void)!read(ready[0], &c, 1);
    close(ready[0]);
    holding_ = c == 'y';
  }
  ~THeldFile() {
    close(release_[1]);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;

  bool Holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool holding_ = false;
};

}  // namespace kv::testing
