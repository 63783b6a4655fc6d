#pragma once
// Recording fakes of the engine's ports for tests. Each installs itself for its lifetime.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/icon_bar_port.h"
#include "engine/macro_mode_port.h"

namespace kv::testing {

// Records every switch as "<file> <record> <flag>" and answers with `answer`.
class FakeIconBar final : public TIconBarPort {
 public:
  FakeIconBar() { InstallIconBarPort(this); }
  ~FakeIconBar() override { InstallIconBarPort(nullptr); }
  bool SwitchIconMenu(std::string_view fileName, std::int16_t record, int flag) override {
    calls.push_back(std::string(fileName) + " " + std::to_string(record) + " " + std::to_string(flag));
    return answer;
  }
  std::vector<std::string> calls;
  bool answer = true;
};

// Records every call as "<mode> <act>". Runs the numbers 2000 to 2052, as the macro machine does,
// through `run` (a result of 0 when it is empty) with the state size `stateSize`; any other number
// is unknown.
class FakeMacroModes final : public TMacroModePort {
 public:
  FakeMacroModes() { InstallMacroModePort(this); }
  ~FakeMacroModes() override { InstallMacroModePort(nullptr); }
  std::int16_t MacroModeDispatcher(std::int16_t mode, TModeAct act, void* state, void* io, bool& unknown,
                                   std::size_t& sizeAnswer) override {
    calls.push_back(std::to_string(mode) + " " + std::to_string(static_cast<int>(act)));
    unknown = mode < 2000 || mode > 2052;
    if (unknown) return kModeStay;
    if (act == kModeSizeQuery) {
      sizeAnswer = stateSize;
      return kModeLeave;
    }
    return run ? run(mode, act, state, io) : kModeLeave;
  }
  std::vector<std::string> calls;
  std::size_t stateSize = 0;
  std::function<std::int16_t(std::int16_t, TModeAct, void*, void*)> run;
};

}  // namespace kv::testing
