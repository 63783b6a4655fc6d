// The error dialog's logic on a headless engine: what an unhandled exception shows, that the engine
// goes back to its root menu once the form is closed, and that an exception raised while the form
// is open joins it instead of opening it again.
#include "shell/dialogs/error_dialog.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

// A command (one of the numbers the engine knows, owned by a subsystem that this test does not
// register) that waits for input until it is cancelled, noting its cancel.
constexpr std::int16_t kErrorDialogWaitingMode = 200;

struct TErrorDialogWaitState {
  TInputEvent event;
};

// Records what the logic asks of the form; the modal wait runs `duringModal`, as the form's own
// loop runs handlers while it is up.
class TRecordingErrorView final : public TErrorDialogView {
 public:
  void ClearErrorLines() override { calls.push_back("clear"); }
  void AddErrorLine(std::string_view ansi) override { calls.push_back("add " + std::string(ansi)); }
  void ShowErrorModal() override {
    calls.push_back("show");
    if (duringModal) duringModal();
  }
  std::vector<std::string> calls;
  std::function<void()> duringModal;
};

class ErrorDialogTest : public ::testing::Test {
 protected:
  ErrorDialogTest() {
    Hooks().messageText = [](int n) { return "M" + std::to_string(n); };
    const auto wait = [](TErrorDialogWaitState& s) -> std::int16_t {
      ModeParameterPointer() = &s.event;
      return kModeReadEvent;
    };
    RegisterMode(kErrorDialogWaitingMode,
                 DefineMode<TErrorDialogWaitState, void>(wait, wait, [this](TErrorDialogWaitState&) { ++cancels; }));
  }

  testing::TEngineHarness h;
  TRecordingErrorView view;
  platform::THeadlessBeep beep;
  platform::THeadlessClipboard clipboard;
  TErrorDialog dialog{view, beep, clipboard};
  int cancels = 0;
};

TEST_F(ErrorDialogTest, ShowsTheTextOfWhatWasThrownBeepsAndWaitsForTheUser) {
  struct TCase {
    const char* what;
    std::function<void()> raise;
    std::string line;
  };
  const TCase cases[] = {
      {"standard exception", [] { throw std::runtime_error("Soubor nelze otevřít"); }, "Soubor nelze otevřít"},
      {"standard exception without text", [] { throw std::runtime_error(""); }, ""},
      {"int", [] { throw 42; }, "M1369"},
      {"string literal", [] { throw "text"; }, "M1369"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    view.calls.clear();
    beep.beeps = 0;
    try {
      c.raise();
    } catch (...) {
      dialog.ShowException(std::current_exception());
    }
    EXPECT_EQ(view.calls, (std::vector<std::string>{"clear", "add " + c.line, "show"}));
    EXPECT_EQ(dialog.Lines(), (std::vector<std::string>{c.line})) << "each exception starts a fresh form";
    EXPECT_EQ(beep.beeps, 1);
    EXPECT_FALSE(dialog.Showing());
  }
}

TEST_F(ErrorDialogTest, TheEngineAbortsToItsRootAtItsNextStepAfterTheForm) {
  h.Run(kErrorDialogWaitingMode);
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kErrorDialogWaitingMode}));
  std::vector<std::int16_t> framesWhileShown;
  view.duringModal = [&] { framesWhileShown = h.Frames(); };
  dialog.ShowException(std::make_exception_ptr(std::runtime_error("menu")));
  EXPECT_EQ(framesWhileShown, (std::vector<std::int16_t>{0, kErrorDialogWaitingMode}))
      << "the engine is not entered from the handler";
  h.Key(65);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(cancels, 1) << "the command had its cancel";
  EXPECT_TRUE(h.RootKeys().empty()) << "the key read before the abort goes to no mode";
  EXPECT_TRUE(h.Waiting());
}

// The fault this mends: a second exception inside the form's modal loop would show the open form
// modally once more, a modal wait nested on itself.
TEST_F(ErrorDialogTest, AnExceptionWhileTheFormIsOpenAddsItsLineToTheOpenForm) {
  bool showingInside = false;
  view.duringModal = [&] {
    showingInside = dialog.Showing();
    dialog.ShowException(std::make_exception_ptr(17));
    dialog.ShowException(std::make_exception_ptr(std::logic_error("druhá")));
  };
  dialog.ShowException(std::make_exception_ptr(std::runtime_error("první")));
  EXPECT_TRUE(showingInside);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"clear", "add první", "show", "add M1369", "add druhá"}));
  EXPECT_EQ(dialog.MemoText(), "první\nM1369\ndruhá");
  EXPECT_EQ(beep.beeps, 3);
  EXPECT_FALSE(dialog.Showing());

  // The next exception after the form was closed opens it afresh.
  view.calls.clear();
  view.duringModal = nullptr;
  dialog.ShowException(std::make_exception_ptr(std::runtime_error("další")));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"clear", "add další", "show"}));
  EXPECT_EQ(dialog.Lines(), (std::vector<std::string>{"další"}));
}

TEST_F(ErrorDialogTest, AFormWhoseWaitThrowsIsNotLeftMarkedAsShowing) {
  view.duringModal = [] { throw std::runtime_error("window system"); };
  EXPECT_THROW(dialog.ShowException(std::make_exception_ptr(1)), std::runtime_error);
  EXPECT_FALSE(dialog.Showing());
  view.calls.clear();
  view.duringModal = nullptr;
  dialog.ShowException(std::make_exception_ptr(2));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"clear", "add M1369", "show"}));
}

TEST_F(ErrorDialogTest, TheCopyButtonPutsTheWholeTextOnTheClipboard) {
  const std::string first = platform::Utf8ToAnsi("Chyba při čtení");
  view.duringModal = [&] {
    dialog.ShowException(std::make_exception_ptr(std::runtime_error("druhá")));
    dialog.BtnClipboardClick();
  };
  dialog.ShowException(std::make_exception_ptr(std::runtime_error(first)));
  EXPECT_EQ(clipboard.text, first + "\ndruhá");
  EXPECT_EQ(clipboard.writes, 1);
}

TEST_F(ErrorDialogTest, BeforeTheDialogExistsTheProgramsBoxShowsTheExceptionAndTheEngineAborts) {
  h.Run(kErrorDialogWaitingMode);
  ReportUnhandledException(std::make_exception_ptr(std::runtime_error("start")));
  ASSERT_EQ(h.MessageBoxes().boxes.size(), 1U);
  EXPECT_EQ(h.MessageBoxes().boxes[0].text, "start");
  EXPECT_EQ(h.MessageBoxes().boxes[0].caption, "KAVREL");
  EXPECT_EQ(h.MessageBoxes().boxes[0].style, kMbOk | kMbIconError);
  h.Key(65);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

}  // namespace
}  // namespace kv
