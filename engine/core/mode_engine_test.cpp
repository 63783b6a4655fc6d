#include "engine/core/mode_engine.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/access/entity_filter.h"
#include "engine/input/key_buffer.h"
#include "engine/core/mode_stack.h"
#include "engine/ports/seams.h"
#include "engine/testing/engine_fixture.h"
#include "engine/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {

using Log = std::vector<std::string>;

// Stand-ins for commands: each logs "<mode>:<act>" (with the event it was woken for) and answers
// its script, one result per enter or event call; with the script used up it waits for an event.
// A mode that waits names its own state record as the event record, and one that calls another
// hands the callee its state record as io, as the mode requests do.
class ModeEngineTest : public testing::EngineFixture {
 protected:
  // `before` runs after the call has been logged and before a result is taken, so a hook that
  // throws leaves its line in the log and its script unshortened. `woken` is set only between a
  // wait and the next call.
  struct FakeMode {
    std::deque<std::int16_t> results;
    std::function<void(TModeAct)> before;  // may throw
    bool woken = false;
  };

  // Replaces the queue of results but leaves a `before` hook as it is. `size` is the state record
  // the engine reserves, without the frame header.
  void Script(std::int16_t mode, std::vector<std::int16_t> results, std::size_t size = 32) {
    modes_[mode].results.assign(results.begin(), results.end());
    ASSERT_TRUE(RegisterMode(
        mode,
        [this, mode](TModeAct act, void* state, void*) -> std::int16_t {
          // Looked up by number at each call, so a hook attached after Script is still seen.
          FakeMode& m = modes_[mode];
          // In the expected logs act 0 is enter, 1 is cancel and 2 is an event call; "500:2" is
          // thus an event call of mode 500.
          std::string line = std::to_string(mode) + ":" + std::to_string(static_cast<int>(act));
          // An event call also follows kModeStay and the return of a called mode. The state record
          // holds an input event only after a wait, so it must not be read as one otherwise.
          if (act == kModeEvent && m.woken) {
            const auto* event = static_cast<const TInputEvent*>(state);
            line += event->kind == kInputEventKey ? " key " + std::to_string(event->key) : " point";
          }
          // Cleared ahead of the hook, so that a throw cannot leave the flag set for a later call.
          m.woken = false;
          log.push_back(line);
          if (m.before) m.before(act);
          // Returns before the queue is touched: a cancel uses up no result, and what is left of a
          // script serves the next enter.
          if (act == kModeCancel) return kModeStay;  // ignored
          std::int16_t result = kModeReadEvent;
          if (!m.results.empty()) {
            result = m.results.front();
            m.results.pop_front();
          }
          if (result == kModeReadEvent) {
            m.woken = true;
            // The engine writes the event it reads through this pointer, so the next call finds it
            // in the mode's own record.
            ModeParameterPointer() = state;
          } else if (result > 1 && result != kModeStay) {
            // Results above 1 include the numbers of modes to call, and the pointer set here
            // becomes the io of the mode pushed.
            ModeParameterPointer() = state;
          }
          return result;
        },
        size));
  }

  std::map<std::int16_t, FakeMode> modes_;
};

// ---- The act protocol ----------------------------------------------------------------------------

TEST_F(ModeEngineTest, EachFrameIsEnteredOnceWokenPerResultAndCancelledTopDownOnlyByAnAbort) {
  testing::FakeInputEvents input;
  Script(0, {500});
  // The enter call and the first event call both return kModeStay, the second event call asks for
  // mode 3. The event call after mode 3 has left finds the script empty and waits.
  Script(500, {kModeStay, kModeStay, 3});
  Script(3, {kModeReadEvent, kModeReadEvent, kModeLeave});
  input.Key(65);
  input.Point(10, 20);
  Start();

  ModeEngineLoop(0);
  EXPECT_EQ(log, (Log{"0:0", "500:0", "500:2", "500:2", "3:0", "3:2 key 65", "3:2 point", "500:2"}))
      << "506 calls again at once without a read; a left mode's caller gets an event call";
  EXPECT_EQ(input.reads, 3) << "two events for mode 3, then 500 waits and the script is used up";
  EXPECT_TRUE(ModeEngineWaiting());
  EXPECT_EQ(FrameModes(), (std::vector<std::int16_t>{0, 500}));

  // Ctrl+C in the key buffer while 500 waits: every frame cancelled, top first, the root afresh.
  log.clear();
  // Set to 0 so that the 1 checked below can only come from the abort.
  Sys().globalCommands = 0;
  ASSERT_TRUE(PushKey(kResetKey));
  // The second run takes up where the first stopped: it reads for the waiting mode before it calls
  // any.
  ModeEngineLoop(0);
  EXPECT_EQ(log, (Log{"500:1", "0:1", "0:0"})) << "the waiting mode is not woken for the reset key";
  EXPECT_EQ(FrameModes(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(resets.calls, (Log{"echo off"}));
  EXPECT_EQ(Sys().globalCommands, 1) << "input modes may run global commands again";
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(InfoTexts().empty());
}

TEST_F(ModeEngineTest, TheCalledModeGetsItsCallersBlockAsIo) {
  Script(0, {500});
  Script(500, {3});
  Script(3, {});
  Start();
  ModeEngineLoop(0);
  ASSERT_EQ(FrameModes(), (std::vector<std::int16_t>{0, 500, 3}));
  // Frames are listed from the bottom up, so each io is compared with the state of the frame just
  // below.
  EXPECT_EQ(ModeFrames()[1].io, ModeFrames()[0].state);
  EXPECT_EQ(ModeFrames()[2].io, ModeFrames()[1].state);
}

TEST_F(ModeEngineTest, TheSizeIsAskedOnceBeforeTheEnterCall) {
  // Macro modes are sized by the macro machine itself, so the size query is seen there.
  testing::FakeMacroModes macro;
  macro.stateSize = 40;
  // Staying on enter brings one event call, and leaving there returns to the root, which gets its
  // own event call "0:2". The size query is act 3.
  macro.run = [](std::int16_t, TModeAct act, void*, void*) { return act == kModeEnter ? kModeStay : kModeLeave; };
  Script(0, {2014});
  Start();
  ModeEngineLoop(0);
  EXPECT_EQ(macro.calls, (Log{"2014 3", "2014 0", "2014 2"}));
  EXPECT_EQ(log, (Log{"0:0", "0:2"}));
}

TEST_F(ModeEngineTest, WithoutInputTheStandInServesTheKeyBufferAndCtrlCResetsTheRoot) {
  // No input fake: the engine's own stand-in reads the key buffer and has nothing after it.
  Script(0, {500});
  // The first wait gets key 27. The second meets the reset key, which wakes nobody and unwinds the
  // stack; the fresh root then finds the buffer empty.
  Script(500, {kModeReadEvent, kModeReadEvent});
  Start();
  ASSERT_TRUE(PushKey(27));
  ASSERT_TRUE(PushKey(kResetKey));
  ModeEngineLoop(0);
  EXPECT_EQ(log, (Log{"0:0", "500:0", "500:2 key 27", "500:1", "0:1", "0:0"}));
  EXPECT_TRUE(ModeEngineWaiting());
  EXPECT_FALSE(KeyWaiting());
}

// ---- Aborts --------------------------------------------------------------------------------------

TEST_F(ModeEngineTest, AnAbortRequestAbortsBeforeTheModeIsCalledAndResetsWhatCommandsLeftOn) {
  testing::FakeInputEvents input;
  Script(0, {500});
  Script(500, {});
  Start();
  ModeEngineLoop(0);
  ASSERT_TRUE(ModeEngineWaiting());

  // This switch and the flag below are put in the state an interrupted command could leave behind;
  // the abort has to restore both.
  SetGroupClosingSuppressed(true);
  Sys().globalCommands = 0;
  log.clear();
  RequestAbortModes();
  // The resumed run reads this key for 500 before its next step sees the request, so the key is
  // lost with the frame.
  input.Key(65);
  ModeEngineLoop(0);
  EXPECT_EQ(log, (Log{"500:1", "0:1", "0:0"})) << "500 is not woken for the event read before the abort";
  EXPECT_FALSE(IsGroupClosingSuppressed());
  EXPECT_EQ(resets.calls, (Log{"echo off"}));
  EXPECT_EQ(Sys().globalCommands, 1);
  EXPECT_TRUE(program.calls.empty()) << "a drawing is open: its state stays";
}

TEST_F(ModeEngineTest, AFramePushedButNeverEnteredIsDroppedWithoutACancel) {
  testing::FakeInputEvents input;
  Script(0, {500});
  Script(500, {501});
  Script(501, {});
  // Acts on enter only, so the cancel call of 500 does not ask for another abort. 500 still
  // returns 501, which is pushed before the request is looked at.
  modes_[500].before = [](TModeAct act) {
    if (act == kModeEnter) RequestAbortModes();  // as the error dialog does while 500 runs
  };
  Start();
  ModeEngineLoop(0);
  EXPECT_EQ(log, (Log{"0:0", "500:0", "500:1", "0:1", "0:0"}))
      << "501 was pushed, but the abort came before its enter: its record was never set up";
  EXPECT_EQ(FrameModes(), (std::vector<std::int16_t>{0}));
}

TEST_F(ModeEngineTest, AnAbortWithoutADrawingRestartsTheNoDrawingRootOnAnEmptyProgram) {
  Script(-1, {500});
  Script(500, {kModeAbort});
  // Started without an open drawing, so the root is -1, and the abort also resets the drawing
  // state.
  Start(false);
  ModeEngineLoop(0);
  EXPECT_EQ(log, (Log{"-1:0", "500:0", "500:1", "-1:1", "-1:0"}));
  EXPECT_EQ(program.calls, (Log{"reset drawing state"}));
}

TEST_F(ModeEngineTest, APushThatEndsAtTheLimitFitsOneThatPassesItAbortsCleanly) {
  // Root 0 and 500 take a header of 12 bytes each, so 501 fits with a record of 199,964 bytes.
  struct Case {
    std::size_t size;
    bool fits;
  };
  // Three headers take 36 bytes, and 36 + 199,964 is exactly 200,000, the whole stack. A record of
  // 199,965 bytes is rounded up to a multiple of 4, 199,968, and passes the limit by 4.
  for (const Case c : {Case{199964, true}, Case{199965, false}}) {
    SCOPED_TRACE(c.size);
    TFreshCase fresh(*this);
    // Turns message n into "M<n> ", so the expected texts do not depend on the resources.
    Hooks().messageText = [](int n) { return "M" + std::to_string(n) + " "; };
    modes_.clear();
    log.clear();
    keyMenu.modes.clear();
    Script(0, {500}, 0);
    Script(500, {501}, 0);
    Script(501, {}, c.size);
    Start();
    ModeEngineLoop(0);
    if (c.fits) {
      EXPECT_EQ(ModeStackTop(), kModeStackSize);
      EXPECT_EQ(log, (Log{"0:0", "500:0", "501:0"}));
      EXPECT_TRUE(InfoTexts().empty());
    } else {
      // The asking mode is cancelled like every frame below it; the refused one is never called.
      EXPECT_EQ(log, (Log{"0:0", "500:0", "500:1", "0:1", "0:0"}));
      EXPECT_EQ(InfoTexts(), (Log{"M1367 "}));
      EXPECT_EQ(keyMenu.modes, (std::vector<int>{0}));
      // The refused push sets this flag, and each step aborts while it is set; emptying the stack
      // for the new root has to clear it.
      EXPECT_FALSE(ModeStackOverflowed());
    }
  }
}

TEST_F(ModeEngineTest, UnknownModesAreReportedAndEndInTheRootMenu) {
  for (std::int16_t unknown : {604, 1039, 3016}) {
    SCOPED_TRACE(unknown);
    TFreshCase fresh(*this);
    Hooks().messageText = [](int n) { return "M" + std::to_string(n) + " "; };
    modes_.clear();
    log.clear();
    Script(0, {500});
    Script(500, {unknown});
    Start();
    ModeEngineLoop(0);
    EXPECT_EQ(log, (Log{"0:0", "500:0", "500:1", "0:1", "0:0"}));
    // The dispatcher reports the number on the size query, the enter call and the cancel.
    EXPECT_EQ(InfoTexts(), Log(3, "M1366 " + std::to_string(unknown)));
    EXPECT_EQ(FrameModes(), (std::vector<std::int16_t>{0}));
  }
}

// ---- Exceptions ----------------------------------------------------------------------------------

TEST_F(ModeEngineTest, WhateverAModeThrowsInAnyActIsShownAndEndsInTheRootMenu) {
  struct Kind {
    const char* name;
    std::function<void()> raise;
    std::string text;
  };
  const Kind kinds[] = {
      {"project", [] { throw EFileError(5, "PLAN.VX6"); }, EFileError(5, "PLAN.VX6").what()},
      {"bad_alloc", [] { throw std::bad_alloc(); }, std::bad_alloc().what()},
      {"non-std", [] { throw 42; }, "M1369 "},
  };
  for (const Kind& kind : kinds) {
    for (TModeAct act : {kModeEnter, kModeCancel, kModeEvent}) {
      SCOPED_TRACE(std::string(kind.name) + " in act " + std::to_string(static_cast<int>(act)));
      TFreshCase fresh(*this);
      Hooks().messageText = [](int n) { return "M" + std::to_string(n) + " "; };
      testing::FakeInputEvents input;
      if (act != kModeEnter) input.Key(65);  // the one event 501 waits for
      modes_.clear();
      log.clear();
      boxes.boxes.clear();
      // The one result is used up by the first enter, so the root entered after the abort waits
      // instead of calling 500 again.
      Script(0, {500});
      Script(500, {501});
      // 501 waits once, then asks for an abort, so that each act comes round.
      Script(501, {kModeReadEvent, kModeAbort});
      // An enter that throws comes before any result is taken; a throw in the event call leaves
      // kModeAbort unused; a throw in the cancel call happens during the unwinding that kModeAbort
      // started, and the frames below must still be cancelled.
      modes_[501].before = [&kind, act](TModeAct a) {
        if (a == act) kind.raise();
      };
      Start();
      ModeEngineLoop(0);

      // One box even when the throw comes during the unwinding.
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text, kind.text);
      EXPECT_EQ(boxes.boxes[0].style, kMbOk | kMbIconError);
      EXPECT_EQ(log.back(), "0:0") << "the loop goes on in a fresh root menu";
      // Three enter calls come before the unwinding, so the log is long enough to step back four.
      // "501:1" is expected even when the enter call threw: a frame counts as entered once its
      // enter call has begun.
      Log tail(log.end() - 4, log.end());
      EXPECT_EQ(tail, (Log{"501:1", "500:1", "0:1", "0:0"})) << "every frame is cancelled once, top first";
      EXPECT_TRUE(ModeEngineWaiting());
      EXPECT_EQ(FrameModes(), (std::vector<std::int16_t>{0}));
    }
  }
}

// ---- Quitting and closing ------------------------------------------------------------------------

TEST_F(ModeEngineTest, QuitAndCloseTable) {
  struct Case {
    const char* name;
    std::int16_t root;                 // the root the engine starts in
    std::vector<std::int16_t> script;  // of the root (first enter); later enters wait
    std::int16_t quitKind = kQuitSave;
    bool readOnly = false;
    // 0 means the save succeeded; another code is expected again in the "save error" line.
    int saveCode = 0;
    int saveAsCode = 0;
    // The button codes of a Windows message box: 6 is Yes, 7 is No, 2 is a box closed without a
    // choice.
    int boxAnswer = 0;
    std::string chosenName;
    bool openDrawing = false;  // the root -1 opens a drawing before it leaves
    bool fixedRoot = false;
    // Expected:
    Log fileCalls;
    bool ends = true;          // the loop ends; otherwise a fresh root waits
    // Checked only when `ends` is false, as no root waits after the program has ended.
    std::int16_t newRoot = 0;  // the root that waits
    bool drawingOpen = true;
    Log programCalls = {};
  };
  const Case cases[] = {
      {"quit without saving", 0, {0}, kQuitWithoutSaving, false, 0, 0, 0, "", false, false, {"close"}},
      {"save and quit", 0, {0}, kQuitSave, false, 0, 0, 0, "", false, false,
       {"save on close", "new drawing 0", "journal S", "close"}},
      {"the save fails", 0, {0}, kQuitSave, false, 5, 0, 0, "", false, false,
       {"save on close", "new drawing 0", "save error PLAN.VX6 5"}, false},
      {"read-only, saved as", 0, {0}, kQuitSave, true, 0, 0, 6, "NOVY", false, false,
       {"choose 1", "save as NOVY", "close"}},
      {"read-only, save-as fails", 0, {0}, kQuitSave, true, 0, 3, 6, "NOVY", false, false,
       {"choose 1", "save as NOVY", "save error NOVY 3"}, false},
      {"read-only, dialog cancelled", 0, {0}, kQuitSave, true, 0, 0, 6, "", false, false, {"choose 1"}, false},
      {"read-only, No discards", 0, {0}, kQuitSave, true, 0, 0, 7, "", false, false, {"close"}},
      {"read-only, box closed", 0, {0}, kQuitSave, true, 0, 0, 2, "", false, false, {}, false},
      {"fixed root", 0, {0}, kQuitSave, false, 0, 0, 0, "", false, true, {}},
      {"root -1 opened a drawing", -1, {0}, kQuitSave, false, 0, 0, 0, "", true, false, {}, false, 0},
      {"root -1 without a drawing", -1, {0}, kQuitSave, false, 0, 0, 0, "", false, false, {}, true, 0, false},
      {"close, saved", 0, {500}, kQuitSave, false, 0, 0, 0, "", false, false,
       {"save on close", "close", "forget startup drawing"}, false, -1, false, {"reset drawing state"}},
      {"close, the save fails", 0, {500}, kQuitSave, false, 5, 0, 0, "", false, false,
       {"save on close", "save error PLAN.VX6 5"}, false, 0},
      {"close, read-only", 0, {500}, kQuitSave, true, 0, 0, 0, "", false, false,
       {"close", "forget startup drawing"}, false, -1, false, {"reset drawing state"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFreshCase fresh(*this);
    Hooks().messageText = [](int n) { return "M" + std::to_string(n) + " "; };
    Sys().drawingName = "PLAN";
    modes_.clear();
    log.clear();
    files.calls.clear();
    program.calls.clear();
    boxes.boxes.clear();
    files.readOnly = c.readOnly;
    files.saveCode = c.saveCode;
    files.saveAsCode = c.saveAsCode;
    files.chosenName = c.chosenName;
    boxes.answer = c.boxAnswer;

    // Only the starting root gets the script. The other one, if the engine changes over to it, has
    // an empty queue and waits at its first call.
    Script(0, c.root == 0 ? c.script : std::vector<std::int16_t>{});
    Script(-1, c.root == -1 ? c.script : std::vector<std::int16_t>{});
    Script(500, {kModeCloseDrawing});
    // Opens the drawing from inside the root's call, so leaving -1 leads to root 0 instead of
    // ending the program.
    if (c.openDrawing) modes_[-1].before = [](TModeAct) { ModeEngine().drawingOpen = true; };
    Start(c.root == 0);
    // Set after Start because InitModeEngine clears the quit kind.
    ModeEngine().quitKind = c.quitKind;
    ModeEngine().fixedRoot = c.fixedRoot;
    ModeEngineLoop(0);

    EXPECT_EQ(files.calls, c.fileCalls);
    EXPECT_EQ(ModeEngineWaiting(), !c.ends);
    if (!c.ends) {
      EXPECT_EQ(FrameModes(), std::vector<std::int16_t>{c.newRoot});
      EXPECT_EQ(log.back(), std::to_string(c.newRoot) + ":0");
    }
    EXPECT_EQ(ModeEngine().drawingOpen, c.drawingOpen);
    EXPECT_EQ(program.calls, c.programCalls);
    // Only a read-only drawing at quit brings up the question. The first result tells the two
    // paths apart: 0 leaves the root, while 500 closes the drawing, which asks nothing.
    EXPECT_EQ(boxes.boxes.size(), c.readOnly && c.root == 0 && c.script[0] == 0 ? 1u : 0u);
  }
}

TEST_F(ModeEngineTest, AFailureOfTheSaveAtQuitIsShownAndTheDrawingStaysOpen) {
  files.saveThrows = true;
  Script(0, {0});
  Start();
  ModeEngineLoop(0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "save failed");
  EXPECT_EQ(files.calls, (Log{"save on close"})) << "nothing is closed";
  // The root had already left when the save failed, so no cancel call appears, just the enter call
  // of a fresh root.
  EXPECT_EQ(log, (Log{"0:0", "0:0"}));
  EXPECT_TRUE(ModeEngineWaiting());
  EXPECT_TRUE(ModeEngine().drawingOpen);
}

TEST_F(ModeEngineTest, TheReadOnlyQuestionNamesTheDrawingAndAsksYesOrNo) {
  files.readOnly = true;
  // 7 is No: the program ends without a save-as dialog, so the question is the only box.
  boxes.answer = 7;
  Script(0, {0});
  Start();
  ModeEngineLoop(0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].style, 0x24u) << "Yes and No, question icon";
  EXPECT_EQ(boxes.boxes[0].caption, LoadResourceText(1000));
  const std::string& text = boxes.boxes[0].text;
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  // The name can be looked for only where the resource text that carries it is present.
  if (!LoadResourceText(1009).empty()) {
    EXPECT_NE(text.find("\"PLAN.VX6\""), std::string::npos) << text;
  }
}

TEST_F(ModeEngineTest, AnInternalErrorIsShownWithItsContextAndStopsTheProgram) {
  testing::FakeInputEvents input;
  Start();
  ModeEngine().internalErrorContext = 7;
  // Called directly, outside the loop. The fatal stop is only recorded here, so the call returns
  // and can be checked.
  InternalModeError(1002);
  // The code follows message 1175, and the context 7 follows message 1579; with a context of 0
  // that second part would be absent.
  EXPECT_EQ(InfoTexts(), (Log{"M1175 1002M1579 7"}));
  EXPECT_EQ(input.keyReads.size(), 1u);
  EXPECT_EQ(program.calls, (Log{"fatal stop 9"}));
}

// A root menu that fails every time it is entered, or none at all, would be restarted and reported
// for ever: the third failure in a row stops the program.
TEST_F(ModeEngineTest, ARootThatFailsThreeTimesInARowStopsTheProgram) {
  for (const bool registered : {true, false}) {
    SCOPED_TRACE(registered ? "throws on entry" : "not registered");
    TFreshCase fresh(*this);
    testing::FakeInputEvents input;
    modes_.clear();
    boxes.boxes.clear();
    program.calls.clear();
    if (registered) {
      Script(0, {});
      // Throws on enter only, so the cancel passes and each failed start adds exactly one box.
      modes_[0].before = [](TModeAct act) {
        if (act == kModeEnter) throw std::runtime_error("root");
      };
    }
    Start();
    ModeEngineLoop(0);
    EXPECT_EQ(program.calls, (Log{"fatal stop 9"}));
    EXPECT_FALSE(ModeEngineWaiting());
    // The boxes are counted only for the root that throws; a missing root raises no exception.
    if (registered) {
      EXPECT_EQ(boxes.boxes.size(), 3u);
    }
  }
}

TEST_F(ModeEngineTest, ARootThatAbortsOnceAndThenWaitsGoesOn) {
  testing::FakeInputEvents input;
  // Two aborts in a row stay one short of the three that stop the program; the third enter call
  // waits, which ends the run normally.
  Script(0, {kModeAbort, kModeAbort, kModeReadEvent});
  Start();
  ModeEngineLoop(0);
  EXPECT_TRUE(program.calls.empty());
  EXPECT_TRUE(ModeEngineWaiting());
}

}  // namespace
}  // namespace kv
