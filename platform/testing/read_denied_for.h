#pragma once
// Files the program may not read: while the object lives, every open of a name ending in the given
// suffix fails with EACCES, as for a file whose permissions deny this user; every other file opens
// as usual. Unlike a chmod, it holds for the super-user too, under whom the tests may run.
//
//   TReadDeniedFor denied("plan.vx6");
//   EXPECT_EQ(OpenDrawingCopy(".../plan.vx6", work), kOpenCopyAccessDenied);
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/file_calls.h"

namespace kv::platform {

class TReadDeniedFor {
 public:
  explicit TReadDeniedFor(std::string suffix) {
    State().below = FileCalls();
    State().suffix = std::move(suffix);
    saved_ = FileCalls();
    FileCalls().open = [](int dirFd, const char* path, int flags, mode_t mode) {
      if (std::string_view(path).ends_with(State().suffix)) {
        errno = EACCES;
        return -1;
      }
      return State().below.open(dirFd, path, flags, mode);
    };
  }
  ~TReadDeniedFor() { FileCalls() = saved_; }
  TReadDeniedFor(const TReadDeniedFor&) = delete;
  TReadDeniedFor& operator=(const TReadDeniedFor&) = delete;

 private:
  struct TDeniedState {
    TFileCalls below{};
    std::string suffix;
  };
  static TDeniedState& State() {
    static TDeniedState state;
    return state;
  }

  TFileCalls saved_{};
};

}  // namespace kv::platform
