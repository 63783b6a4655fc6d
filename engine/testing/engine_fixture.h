#pragma once
// The engine's own tests: a fresh context with recording fakes of every port the loop calls, the
// engine started on an open drawing (or none), and what the tests look at afterwards. Message
// texts read "M<n> ".
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/core/mode_engine.h"
#include "engine/core/mode_stack.h"
#include "engine/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"

namespace kv::testing {

class EngineFixture : public ::testing::Test {
 protected:
  using Log = std::vector<std::string>;

  void SetUp() override {
    Hooks().messageText = [](int n) { return "M" + std::to_string(n) + " "; };
    Sys().drawingName = "PLAN";
  }

  // The engine set up with the root of a drawing, or of none.
  void Start(bool drawingOpen = true) {
    ASSERT_TRUE(InitModeEngine());
    if (drawingOpen) {
      ModeEngine().drawingOpen = true;
      StartRootMode();
    }
    status.calls.clear();
  }

  std::vector<std::int16_t> FrameModes() const {
    std::vector<std::int16_t> out;
    for (const TModeFrame& f : ModeFrames()) out.push_back(f.mode);
    return out;
  }

  Log InfoTexts() const {
    Log texts;
    for (const auto& c : status.calls)
      if (c.rfind("info ", 0) == 0) texts.push_back(c.substr(5));
    return texts;
  }

  // The fixture's fakes installed again, as after a reset of the context (which takes every port
  // back to its default).
  void InstallFakes() {
    InstallStatusPort(&status);
    InstallStatusPort(&infoLine);  // above the status fake, as it was made
    InstallMessageBoxPort(&boxes);
    InstallKeyMenuPort(&keyMenu);
    InstallDrawingFilesPort(&files);
    InstallProgramStatePort(&program);
    InstallAbortResetsPort(&resets);
  }

  // A fresh context for one case of a table, with the fixture's fakes in it.
  class TFreshCase {
   public:
    explicit TFreshCase(EngineFixture& fixture) { fixture.InstallFakes(); }

   private:
    FreshContext fresh_;
  };

  FreshContext fresh_;
  FakeStatus status;
  FakeInfoLine infoLine;
  FakeMessageBoxes boxes;
  FakeKeyMenu keyMenu;
  FakeDrawingFiles files;
  FakeProgramState program;
  FakeAbortResets resets;
  Log log;
};

}  // namespace kv::testing
