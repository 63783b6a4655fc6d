// The drawing password: typed twice, masked, stored only when both entries agree; neither the
// stored password nor a typed one shows anywhere or reaches the trace.
#include "commands2d/parameters/password_mode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands2d/parameters/parameters_menu.h"
#include "commands2d/testing/parameters_fixture.h"
#include "engine/core/mode_engine.h"
#include "files/testing/start_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

class PasswordModeTest : public testing::TParametersFixture {
 protected:
  PasswordModeTest() { Listen(); }
  // The trace into `traced` (again after a fresh drawing).
  void Listen() {
    traced.clear();
    if (!saved_) traceBefore_ = Hooks().trace;
    saved_ = true;
    Hooks().trace = [this](std::string_view line) { traced.emplace_back(line); };
  }
  ~PasswordModeTest() override { Hooks().trace = traceBefore_; }

  // Nothing shown or traced holds a character of the texts (none of them is a digit or brace).
  void ExpectNothingOf(const std::string& secret) {
    std::vector<std::string> seen = traced;
    for (const std::string& s : h().status.calls) seen.push_back(s);
    for (const std::string& line : seen) EXPECT_EQ(line.find_first_of(secret), std::string::npos) << line;
  }

  std::vector<std::string> traced;

 private:
  std::function<void(std::string_view)> traceBefore_;
  bool saved_ = false;
};

TEST_F(PasswordModeTest, TwoEqualEntriesStoreItAndTwoDifferentKeepTheOldOne) {
  const struct {
    const char* first;
    const char* second;
    const char* stored;
    int message;
  } cases[] = {
      {"qjwv", "qjwv", "qjwv", 186},
      {"qjwv", "qjwx", "kkk", 187},
      {"qjwvqjwvqjwv", "qjwvqjwvqj", "qjwvqjwvqj", 186},  // at most 10 characters are typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    Fresh();
    Listen();
    DrawingSettings().SetPassword("kkk");
    h().Run(kDrawingPasswordMode);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kDrawingPasswordMode, 8, 2}));
    h().Text(c.first);
    h().Text(c.second);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(DrawingSettings().Password().Str(), c.stored);
    EXPECT_EQ(LastInfo(), Shown(c.message));
    ExpectNothingOf("kqjwvx");
  }
}

TEST_F(PasswordModeTest, ShiftF10LeavesAtTheFirstEntryAndGoesBackFromTheSecond) {
  DrawingSettings().SetPassword("kkk");
  h().Run(kDrawingPasswordMode);
  h().Text("qjw");
  Back();  // the second entry given up: the first is asked again
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kDrawingPasswordMode, 8, 2}));
  h().Text("vv");
  h().Text("vv");
  h().Run();
  EXPECT_EQ(DrawingSettings().Password().Str(), "vv");
  h().Run(kDrawingPasswordMode);
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(DrawingSettings().Password().Str(), "vv");
  ExpectNothingOf("kqjwv");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The password set from the parameters menu (root page 2, F10, F1) is asked when the saved drawing
// is opened again, and the drawing opens on it.
TEST(PasswordModeStarted, ASavedDrawingAsksForThePasswordSetInTheMenu) {
  const auto registerModes = [] {
    RegisterParametersMenuMode();
    RegisterPasswordMode();
  };
  std::string saved;
  {
    testing::TStartedEngine h;
    registerModes();
    h.script.answers = {h.Folder().Path("plan.vx6")};
    h.Start();
    ASSERT_TRUE(ModeEngine().drawingOpen);
    h.Type("S0^F0^F1^qjwv$qjwv$^S0^S9^F5");
    EXPECT_FALSE(h.Waiting());
    saved = h.Folder().Read("plan.vx6");
  }
  ASSERT_FALSE(saved.empty());
  testing::TStartedEngine h;
  registerModes();
  h.Folder().Write("plan.vx6", saved);
  h.Start(h.Folder().Path("plan"));
  EXPECT_FALSE(ModeEngine().drawingOpen) << "waiting for the password";
  h.Type("qjwv$");
  EXPECT_TRUE(ModeEngine().drawingOpen);
  EXPECT_EQ(DrawingSettings().Password().Str(), "qjwv");
}

}  // namespace
}  // namespace kv
