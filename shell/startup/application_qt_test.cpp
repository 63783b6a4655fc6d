// The application object catches what event handlers throw. It must be the process's one
// application, which the other Qt tests of this program already have: its scenario runs in a
// process of its own, this test program started again, and reports what it saw to a file.
#include <QtCore/QMetaObject>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"
#include "shell/startup/application_qt.h"
#include "shell/dialogs/error_dialog_qt.h"

namespace kv {
namespace {

// Names the report file of the scenario process.
constexpr const char* kApplicationScenarioReport = "KV_APPLICATION_SCENARIO_REPORT";
constexpr std::int16_t kApplicationWaitingMode = 201;  // a known number that no registration here takes

struct TApplicationWaitState {
  TInputEvent event;
};

std::string FramesText(const std::vector<std::int16_t>& frames) {
  std::string text;
  for (std::int16_t f : frames) text += (text.empty() ? "" : " ") + std::to_string(f);
  return text;
}

// A command waits in the engine; a timer's handler throws a standard exception, and while the
// error dialog is open a posted call throws an int; the user reads the form and presses OK. Then,
// with the handler taken away, one more throw goes to the program's box.
std::map<std::string, std::string> RunApplicationScenario() {
  std::map<std::string, std::string> seen;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "kavrel_application";
  char* argv[] = {name, nullptr};
  TKavrelApplication app(argc, argv);
  // No main window here: the error dialog's closing would otherwise end the loop.
  app.setQuitOnLastWindowClosed(false);

  testing::TEngineHarness h;
  Hooks().messageText = [](int n) { return "M" + std::to_string(n); };
  int cancels = 0;
  const auto wait = [](TApplicationWaitState& s) -> std::int16_t {
    ModeParameterPointer() = &s.event;
    return kModeReadEvent;
  };
  RegisterMode(kApplicationWaitingMode,
               DefineMode<TApplicationWaitState, void>(wait, wait, [&cancels](TApplicationWaitState&) { ++cancels; }));
  h.Run(kApplicationWaitingMode);
  seen["frames before"] = FramesText(h.Frames());

  platform::THeadlessBeep beep;
  platform::THeadlessClipboard clipboard;
  TFError form(beep, clipboard);
  app.SetExceptionHandler([&form](std::exception_ptr error) { form.ShowException(error); });

  QTimer menu;
  menu.setSingleShot(true);
  menu.setInterval(0);
  QObject::connect(&menu, &QTimer::timeout, [&] {
    QMetaObject::invokeMethod(&app, [] { throw 7; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &app,
        [&] {
          seen["open"] = form.isVisible() && QApplication::activeModalWidget() == &form ? "yes" : "no";
          // One report line per value: the form's lines joined by "|".
          seen["memo"] = form.MError()->toPlainText().replace('\n', '|').toStdString();
          seen["beeps"] = std::to_string(beep.beeps);
          form.BtnOk()->click();
          QMetaObject::invokeMethod(
              &app,
              [&] {
                app.SetExceptionHandler({});
                QMetaObject::invokeMethod(&app, [] { throw std::runtime_error("no dialog"); }, Qt::QueuedConnection);
                QMetaObject::invokeMethod(&app, [&] { app.quit(); }, Qt::QueuedConnection);
              },
              Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    throw std::runtime_error("menu handler");
  });
  menu.start();
  seen["exit"] = std::to_string(app.exec());

  seen["frames after OK"] = FramesText(h.Frames());
  h.Key(65);
  h.Run();
  seen["frames after a key"] = FramesText(h.Frames());
  seen["cancels"] = std::to_string(cancels);
  std::string boxes;
  for (const auto& box : h.MessageBoxes().boxes) boxes += box.text + ";";
  seen["boxes"] = boxes;
  return seen;
}

// Started again with the report's name set, this test program runs the scenario before any test,
// once every static object of the program exists, and ends.
class TApplicationScenarioStart final : public ::testing::EmptyTestEventListener {
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    const char* report = std::getenv(kApplicationScenarioReport);
    if (report == nullptr) return;
    std::ofstream out(report);
    for (const auto& [key, value] : RunApplicationScenario()) out << key << '=' << value << '\n';
    out.close();
    std::_Exit(out ? 0 : 1);
  }
};

[[maybe_unused]] const bool applicationScenarioListener = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TApplicationScenarioStart);
  return true;
}();

TEST(KavrelApplicationQt, ExceptionsOfEventHandlersReachTheErrorDialogAndTheEngineAbortsToItsRoot) {
  testing::TTempFolder folder("kv_application");
  const std::string report = folder.Path("report.txt");
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kApplicationScenarioReport, QString::fromStdString(report));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start("/proc/self/exe", {});
  ASSERT_TRUE(child.waitForFinished(120000));
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(child.exitCode(), 0);

  std::map<std::string, std::string> seen;
  std::istringstream lines(testing::ReadFileBytes(report));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find('=');
    if (at != std::string::npos) seen[line.substr(0, at)] = line.substr(at + 1);
  }
  const std::map<std::string, std::string> expected = {
      {"frames before", "0 201"},
      {"open", "yes"},
      {"memo", "menu handler|M1369"},
      {"beeps", "2"},
      {"exit", "0"},
      // The abort happens at the engine's next step, which the next input event brings.
      {"frames after OK", "0 201"},
      {"frames after a key", "0"},
      {"cancels", "1"},
      {"boxes", "no dialog;"},
  };
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace kv
