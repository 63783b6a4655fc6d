// The window the program runs in until the main window exists: its first show starts the session,
// the session runs from the window's own loop, and the shutdown follows whatever ended it.
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/event_gate.h"
#include "foundation/testing/fresh_context.h"
#include "platform/testing/qt_environment.h"
#include "shell/program_window_qt.h"

namespace kv {
namespace {

class ProgramWindowQt : public ::testing::Test {
 protected:
  // Steps that note what ran; the session waits in a loop of its own until the window asks it to
  // end, as the mode engine waits for input.
  TProgramWindow::TSteps Steps(bool startSucceeds) {
    TProgramWindow::TSteps steps;
    steps.start = [this, startSucceeds] {
      ran.push_back("start");
      return startSucceeds;
    };
    steps.run = [this] {
      ran.push_back("run");
      session.exec();
    };
    steps.close = [this] {
      ran.push_back("close");
      session.quit();
    };
    steps.shutdown = [this] { ran.push_back("shutdown"); };
    steps.ended = [this] { ran.push_back("ended"); };
    return steps;
  }
  // Turns the event loop until the steps noted `what` (or five seconds passed).
  void WaitFor(const std::string& what) {
    for (int i = 0; i < 500 && (ran.empty() || ran.back() != what); ++i) QTest::qWait(10);
  }

  testing::FreshContext fresh;
  TEventGate gate;
  QEventLoop session;
  std::vector<std::string> ran;
};

TEST_F(ProgramWindowQt, TheFirstShowStartsTheSessionAndClosingEndsIt) {
  TProgramWindow window(gate, Steps(true));
  // The user closes the window once the session runs (the session's loop turns the timer); the
  // window stays until the session has ended.
  std::vector<std::string> atClose;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (ran.empty() || ran.back() != "run") return;
    closer.stop();
    atClose = ran;
    window.close();
    EXPECT_TRUE(window.isVisible());
  });
  closer.start(10);
  window.show();
  WaitFor("ended");
  EXPECT_EQ(atClose, (std::vector<std::string>{"start", "run"}));
  EXPECT_EQ(ran, (std::vector<std::string>{"start", "run", "close", "shutdown", "ended"}));
  EXPECT_EQ(window.DrawingWindow().size(), window.size()) << "the drawing window fills the window";
  EXPECT_FALSE(window.StartFailed());
  window.close();
  EXPECT_FALSE(window.isVisible());
  window.show();
  QTest::qWait(20);
  EXPECT_EQ(ran.size(), 5U) << "a second show starts nothing";
}

TEST_F(ProgramWindowQt, AFailedStartShutsDownWithoutASession) {
  TProgramWindow window(gate, Steps(false));
  window.show();
  WaitFor("ended");
  EXPECT_EQ(ran, (std::vector<std::string>{"start", "shutdown", "ended"}));
  EXPECT_TRUE(window.StartFailed());
}

}  // namespace
}  // namespace kv
