#pragma once
// The end of the process with an exit code. The program ends through std::exit, so that what the
// run-time closes at the end (the trace log, open files) is closed; a test installs the headless
// twin, which records the code and throws TProcessEnded instead, so that a path that must not
// return can be followed to its end without ending the test.
#include <cstdlib>
#include <vector>

namespace kv::platform {

// Called with the code before the process ends; a hook that returns is followed by std::exit.
using TProcessEndHook = void (*)(int code);

inline TProcessEndHook& ProcessEndHookSlot() {
  static TProcessEndHook hook = nullptr;
  return hook;
}

// nullptr: std::exit alone again. Answers the hook that was installed before.
inline TProcessEndHook SetProcessEndHook(TProcessEndHook hook) {
  const TProcessEndHook replaced = ProcessEndHookSlot();
  ProcessEndHookSlot() = hook;
  return replaced;
}

[[noreturn]] inline void EndProcess(int code) {
  if (const TProcessEndHook hook = ProcessEndHookSlot()) hook(code);
  std::exit(code);
}

// What the headless twin throws. Not a std::exception, so that handlers that guard against
// failures of a step do not take the end of the process for one.
struct TProcessEnded {
  int code = 0;
};

// While it lives, EndProcess records the code in `codes` and throws TProcessEnded. Twins nest:
// the innermost records, and each puts back what it replaced.
class THeadlessProcessEnd {
 public:
  THeadlessProcessEnd() : outer_(Current()), replaced_(SetProcessEndHook(&Ended)) { Current() = this; }
  ~THeadlessProcessEnd() {
    Current() = outer_;
    SetProcessEndHook(replaced_);
  }
  THeadlessProcessEnd(const THeadlessProcessEnd&) = delete;
  THeadlessProcessEnd& operator=(const THeadlessProcessEnd&) = delete;

  std::vector<int> codes;

 private:
  static THeadlessProcessEnd*& Current() {
    static THeadlessProcessEnd* current = nullptr;
    return current;
  }
  static void Ended(int code) {
    if (Current()) Current()->codes.push_back(code);
    throw TProcessEnded{code};
  }

  THeadlessProcessEnd* outer_;
  TProcessEndHook replaced_;
};

}  // namespace kv::platform
