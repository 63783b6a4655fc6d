/*
 * Feeds scripted window messages to a TEventGate through a headless source and checks what comes
 * out: records on the shared event queue, keys in the key buffer, and the answers of ReadKey,
 * KeyPressed and CheckBreak. A script is loaded first and does nothing until a wait, ReadKey or
 * poll pumps it; Then() splits it into batches, and PendingBatches() tells how many are still
 * unread. Actions given to Call() run inside the pump, as a window's handlers would. Results are
 * then drained as short strings or key lists, so a later check sees only what was posted since.
 * Time is a plain variable that the tests advance.
 */
#include "engine/input/event_gate.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "engine/input/event_queue.h"
#include "engine/input/key_buffer.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "platform/desktop/event_source_headless.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

namespace pf = platform;
using Source = pf::THeadlessEventSource;

// In the strings made by Queued() these show as numbers: Shift 2, Ctrl 4 and Alt 8, so Ctrl+Shift
// reads "/6".
constexpr unsigned kShift = pf::kShiftSetShift;
constexpr unsigned kAlt = pf::kShiftSetAlt;
constexpr unsigned kCtrl = pf::kShiftSetCtrl;

// The gate on a headless source, the shared queue made, and a clock the test moves.
class EventGateTest : public ::testing::Test {
 protected:
  // The shared queue has to exist before a test pumps the source, since the gate posts there. The
  // clock lambda captures this and reads the member at call time, so a test moves time just by
  // assigning to it.
  EventGateTest() {
    CreateSharedEventQueue();
    gate.AttachSource(&source);
    gate.SetClock([this] { return now; });
  }

  // Every queued record, taken: "k<code>/<shift>", "b<press 2|release 1>:<button>@x,y/<shift>",
  // "m<x>,<y>", "t<ticks>", "w<flags>".
  static std::vector<std::string> Queued() {
    // Draining is destructive: a second call returns only records posted after the first. The
    // event class decides which part of the data is read.
    std::vector<std::string> out;
    TEventRecord r;
    while (DequeueEvent(*SharedEventQueue(), r)) {
      const TEventData& d = r.data;
      switch (r.eventClass) {
        case kEventClassKey: out.push_back("k" + std::to_string(d.key.key) + "/" + std::to_string(d.key.shift)); break;
        case kEventClassButton:
          out.push_back("b" + std::to_string(r.code) + ":" + std::to_string(d.button.button) + "@" +
                        std::to_string(d.button.x) + "," + std::to_string(d.button.y) + "/" +
                        std::to_string(d.button.shift));
          break;
        case kEventClassMove: out.push_back("m" + std::to_string(d.move.x) + "," + std::to_string(d.move.y)); break;
        case kEventClassTimer: out.push_back("t" + std::to_string(d.timer.ticks)); break;
        case kEventClassWindow: out.push_back("w" + std::to_string(d.window.refreshFlags)); break;
        // An unexpected class still leaves an entry, so the comparison fails instead of passing
        // over the record.
        default: out.push_back("?" + std::to_string(r.eventClass)); break;
      }
    }
    return out;
  }
  // The keys of the key buffer, taken.
  static std::vector<int> Buffered() {
    // TakeKey is called only while a key is waiting, so an empty buffer gives an empty list.
    std::vector<int> keys;
    while (KeyWaiting()) keys.push_back(TakeKey());
    return keys;
  }
  // Runs input waits as the input layer does until the script is used up.
  int WaitUntilScriptEnds() {
    // One wait may return with batches left over, because the first event that ends it leaves the
    // rest unread. Hence the loop, which relies on every wait using up at least one batch.
    int waits = 0;
    while (source.PendingBatches() > 0) {
      gate.WaitForQueuedEvents(true);
      ++waits;
    }
    return waits;
  }

  // Members are destroyed in reverse order: the gate goes before the source it points to, and the
  // context goes last.
  testing::FreshContext fresh;
  Source source;
  TEventGate gate;
  // In milliseconds. CheckBreak measures its polling interval with it.
  std::int64_t now = 1000;
};

// ---- The input wait: what a script of window messages posts ------------------------------------

struct GateCase {
  std::string name;
  // Runs before the first wait, so calls made directly on the gate are setup, while those wrapped
  // in Call() happen during the wait.
  std::function<void(Source&, TEventGate&)> script;
  std::vector<std::string> queued;
};
// GoogleTest finds this overload by the argument's type and prints the case name in a failure, not
// the raw bytes of the struct.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class GateScript : public EventGateTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateScript, PostsAsExpected) {
  GetParam().script(source, gate);
  WaitUntilScriptEnds();
  EXPECT_EQ(Queued(), GetParam().queued);
}

// Alt with keypad keys, Num Lock off: Ins 0, End 1, PgDn 3, Up 8, Right 6, Clear 5, Home 7.
void AltKeypad(Source& s, std::initializer_list<int> keys) {
  // Alt stays down across the digits and is released without kAlt in the set. That release
  // completes the number, which is why the character comes after the codes of the single keys.
  s.KeyDown(pf::kVkMenu, kAlt);
  for (int key : keys) s.Stroke(key, kAlt);
  s.KeyUp(pf::kVkMenu);
}

INSTANTIATE_TEST_SUITE_P(
    EventGate, GateScript,
    ::testing::Values(
        GateCase{"alt_0_6_5_types_A",
                 [](Source& s, TEventGate&) {
                   // Digits 0, 6, 5 make 65. The character takes its shift value from this state,
                   // Alt 8 + Caps Lock 64 = 72, while the Ins and Right codes carry the 8 of their
                   // own messages.
                   s.keyboardState = pf::kStateAlt | pf::kStateCapsLock;
                   AltKeypad(s, {pf::kVkInsert, pf::kVkRight, pf::kVkClear});
                 },
                 // Alt+Ins and Alt+Right are keys of their own as well.
                 {"k418/8", "k413/8", "k65/72"}},
        GateCase{"alt_keypad_value_is_converted_as_ansi",
                 [](Source& s, TEventGate&) { AltKeypad(s, {pf::kVkInsert, pf::kVkEnd, pf::kVkNext, pf::kVkUp}); },
                 {"k418/8", "k415/8", "k417/8", "k408/8", "k230/0"}},
        GateCase{"alt_keypad_value_raw_while_text_input_runs",
                 [](Source& s, TEventGate& g) {
                   // Digits 0, 1, 3, 8 make 138. With the raw setting that number is posted
                   // unchanged; in the preceding case, without it, the same keys give 230.
                   g.SetRawAltNumpad(true);
                   AltKeypad(s, {pf::kVkInsert, pf::kVkEnd, pf::kVkNext, pf::kVkUp});
                 },
                 {"k418/8", "k415/8", "k417/8", "k408/8", "k138/0"}},
        GateCase{"alt_home_one_digit_gives_only_its_key",
                 [](Source& s, TEventGate&) { AltKeypad(s, {pf::kVkHome}); }, {"k407/8"}},
        GateCase{"two_digits_give_no_character",
                 [](Source& s, TEventGate&) { AltKeypad(s, {pf::kVkRight, pf::kVkClear}); }, {"k413/8"}},
        GateCase{"ctrl_a_drops_its_character",
                 [](Source& s, TEventGate&) { s.Stroke('A', kCtrl, 1); }, {"k1/4"}},
        GateCase{"ctrl_shift_a_comes_as_its_character",
                 [](Source& s, TEventGate&) {
                   // Ctrl+Shift+A has no key code, so its character 1 is not dropped. It takes its
                   // shift value from this state: Shift 2 + Ctrl 4 = 6.
                   s.keyboardState = pf::kStateShift | pf::kStateCtrl;
                   s.Stroke('A', kCtrl | kShift, 1);
                 },
                 {"k1/6"}},
        GateCase{"a_code_drops_exactly_one_character",
                 [](Source& s, TEventGate&) { s.KeyDown(pf::kVkF1).Char('x').Char('y').KeyUp(pf::kVkF1); },
                 {"k315/0", "k121/0"}},
        GateCase{"a_key_up_lets_characters_through_again",
                 [](Source& s, TEventGate&) { s.KeyDown(pf::kVkF1).KeyUp(pf::kVkF1).Char('x'); },
                 {"k315/0", "k120/0"}},
        GateCase{"shift_tab_and_alt_f",
                 [](Source& s, TEventGate&) { s.Stroke(pf::kVkTab, kShift, 9).Stroke('F', kAlt, 'f'); },
                 {"k271/2", "k1070/8"}},
        GateCase{"end_empties_the_queue_first",
                 [](Source& s, TEventGate&) {
                   // The character, the move and F1 are already queued when End arrives and throws
                   // them out. The 'b' comes after End and therefore stays.
                   s.Char('a').Then().Move(0, 5, 5).Then().Stroke(pf::kVkF1).Then().Stroke(pf::kVkEnd).Then().Char('b');
                 },
                 {"k335/0", "k98/0"}},
        GateCase{"del_empties_the_queue_first",
                 [](Source& s, TEventGate&) { s.Char('a').Then().Tick().Then().Stroke(pf::kVkDelete); },
                 {"k339/0"}},
        GateCase{"pointer_rows_count_up_from_the_bottom",
                 [](Source& s, TEventGate& g) {
                   // The posted row is the client height minus the window row: 600 - 0 = 600 for
                   // the clicks and 600 - 599 = 1 for the move.
                   g.SetClientHeight(600);
                   s.Press(pf::kButtonLeft, 0, 10, 0).Release(pf::kButtonLeft, 0, 10, 0).Move(0, 3, 599);
                 },
                 {"b2:1@10,600/0", "b1:1@10,600/0", "m3,1"}},
        GateCase{"button_codes",
                 [](Source& s, TEventGate& g) {
                   g.SetClientHeight(100);
                   // The shift value of a button record is read from this state, so all five show
                   // "/4", even those pressed with Shift or with nothing.
                   s.keyboardState = pf::kStateCtrl;
                   // The button number, unlike the shift value, depends on the set sent with the
                   // press: Ctrl+left 9, Ctrl+right 3, Shift+right 7, Shift+Ctrl+middle 6, plain
                   // middle 2.
                   s.Press(pf::kButtonLeft, kCtrl, 1, 1).Press(pf::kButtonRight, kCtrl, 1, 1);
                   s.Press(pf::kButtonRight, kShift, 1, 1).Press(pf::kButtonMiddle, kShift | kCtrl, 1, 1);
                   s.Press(pf::kButtonMiddle, 0, 1, 1);
                 },
                 {"b2:9@1,99/4", "b2:3@1,99/4", "b2:7@1,99/4", "b2:6@1,99/4", "b2:2@1,99/4"}},
        GateCase{"timer_ticks_share_one_event",
                 [](Source& s, TEventGate&) { s.Tick().Then().Char('a').Then().Tick().Then().Tick(); },
                 {"t2", "k97/0"}},
        GateCase{"window_resized_as_the_main_window_does",
                 [](Source& s, TEventGate& g) {
                   s.Char('a').Then().Call([&g] {
                     g.SetClientHeight(480);
                     // A pushed Delete empties the queue just as a typed one does, so the 'a' of
                     // the earlier batch is gone. The 27 and the window event follow it and
                     // survive.
                     g.PushVirtualKey(pf::kVkDelete, 0);
                     g.PushChar(27);
                     g.WindowResized(1567);
                   });
                 },
                 {"k339/0", "k27/0", "w1567"}},
        GateCase{"pushed_keys_and_ready_codes",
                 [](Source& s, TEventGate& g) {
                   s.Call([&g] {
                     // Function keys have consecutive virtual-key codes, so this is F10; with
                     // Shift it gives 349.
                     g.PushVirtualKey(pf::kVkF1 + 9, kShift);
                     g.PushVirtualKey('C', kCtrl);
                     g.PushVirtualKey('A', kCtrl | kShift);  // no code: nothing
                     // A ready code skips the conversion and is posted as given, with shift value
                     // 0.
                     g.PushKeyCode(9000);
                   });
                 },
                 {"k349/2", "k3/4", "k9000/0"}}),
    [](const ::testing::TestParamInfo<GateCase>& param) { return param.param.name; });

// The input wait's tick test: asked at each tick of the wait, true at the tick numbered `dueAt`.
int ticksAsked = 0;
int dueAt = 0;
// The count goes up before the comparison, so the first tick is number 1 and a dueAt of 0 is never
// met.
bool DueAtTick() { return ++ticksAsked == dueAt; }

// Ticks share one queued event and end the input wait only at a tick its test answers true for; a
// tick after the wait (a command running) asks nothing.
TEST_F(EventGateTest, OnlyATickTheWaitAsksForEndsIt) {
  struct TCase {
    const char* name;
    TEventGate::TTickEndsWait test;
    int dueAt;
    std::uint16_t posted;
    std::vector<std::string> queued;
    // Batches still in the source after the first wait, which shows where that wait stopped.
    std::size_t unread;
  };
  // Without a due tick both ticks merge into one record and 'a' ends the wait, leaving only 'b'
  // unread. When the second tick is due, the wait ends there with kGateTimer, and both characters
  // are left.
  const TCase cases[] = {
      {"no test", nullptr, 0, kGateKeys, {"t1", "k97/0"}, 1},
      {"never due", DueAtTick, 0, kGateKeys, {"t1", "k97/0"}, 1},
      {"due at the second tick", DueAtTick, 2, kGateTimer, {"t1"}, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ticksAsked = 0;
    dueAt = c.dueAt;
    source.Tick().Then().Tick().Then().Char('a').Then().Char('b');
    EXPECT_EQ(gate.WaitForQueuedEvents(true, c.test), c.posted);
    EXPECT_EQ(source.PendingBatches(), c.unread);
    EXPECT_EQ(Queued(), c.queued);
    EXPECT_FALSE(gate.IsWaiting());
    const int asked = ticksAsked;
    // The wait is over, so the test function is not asked. The queue was drained above, so this
    // tick starts a new record; its count of 0 shows that only further ticks merged into a record
    // are counted, as two ticks gave "t1".
    gate.TimerTick();
    EXPECT_EQ(ticksAsked, asked);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"t0"}));
    while (source.PendingBatches() > 0) gate.WaitForQueuedEvents(true);
    // Throws away what the leftover batches posted, so the next case starts with an empty source
    // and queue.
    Queued();
  }
}

TEST_F(EventGateTest, PointerRegistersAndShiftState) {
  gate.SetClientHeight(600);
  source.keyboardState = pf::kStateNumLock | pf::kStateShift | 1;  // bit 1 is never passed on
  source.Press(pf::kButtonRight, kShift, 20, 0);
  gate.WaitForQueuedEvents(true);
  EXPECT_EQ(gate.PointerX(), 20);
  EXPECT_EQ(gate.PointerY(), 600);
  EXPECT_EQ(gate.PointerButton(), 7);
  EXPECT_EQ(gate.PointerShift(), pf::kStateNumLock | pf::kStateShift);
  source.Move(kShift, 21, 10);
  gate.WaitForQueuedEvents(true);
  EXPECT_EQ(gate.PointerY(), 590);
  // A move clears the button and shift registers, although the move carries kShift and the
  // keyboard state still has Shift set.
  EXPECT_EQ(gate.PointerButton(), 0);
  EXPECT_EQ(gate.PointerShift(), 0);
}

// ---- ReadKey ---------------------------------------------------------------------------------------

struct ReadKeyCase {
  std::string name;
  std::function<void(Source&, TEventGate&)> script;
  int key;
};
void PrintTo(const ReadKeyCase& c, std::ostream* os) { *os << c.name; }

class ReadKeyScript : public EventGateTest, public ::testing::WithParamInterface<ReadKeyCase> {};

TEST_P(ReadKeyScript, ReturnsTheKeyThatWins) {
  GetParam().script(source, gate);
  // ReadKey pumps the source itself, so no wait is run first.
  EXPECT_EQ(gate.ReadKey(), GetParam().key);
  // Nothing is queued: ReadKey posts nothing.
  EXPECT_TRUE(Queued().empty());
}

// Strokes without Then() between them share a batch, so ReadKey sees both before it chooses: a
// break key beats a cursor key, and a cursor key beats another key even if that one came later. A
// result of 0 means that something other than a key ended the read.
INSTANTIATE_TEST_SUITE_P(
    EventGate, ReadKeyScript,
    ::testing::Values(
        ReadKeyCase{"a_key", [](Source& s, TEventGate&) { s.Stroke(pf::kVkF1); }, 315},
        ReadKeyCase{"a_character", [](Source& s, TEventGate&) { s.Char('q'); }, 'q'},
        ReadKeyCase{"ctrl_c", [](Source& s, TEventGate&) { s.Stroke('C', kCtrl, 3); }, 3},
        ReadKeyCase{"a_cursor_key", [](Source& s, TEventGate&) { s.Stroke(pf::kVkUp); }, 328},
        ReadKeyCase{"a_break_key", [](Source& s, TEventGate&) { s.Stroke(pf::kVkDelete); }, 339},
        ReadKeyCase{"break_wins_over_cursor",
                    [](Source& s, TEventGate&) { s.Stroke(pf::kVkEnd).Stroke(pf::kVkLeft); }, 335},
        ReadKeyCase{"cursor_wins_over_the_last_key",
                    [](Source& s, TEventGate&) { s.Stroke(pf::kVkRight).Stroke(pf::kVkF1); },
                    333},
        ReadKeyCase{"pointer_events_do_not_end_it",
                    [](Source& s, TEventGate&) {
                      s.Press(pf::kButtonLeft, 0, 1, 1).Then().Move(0, 2, 2).Then().Tick().Then().Char('z');
                    },
                    'z'},
        ReadKeyCase{"a_window_event_ends_it_with_0",
                    [](Source& s, TEventGate& g) { s.Call([&g] { g.WindowResized(1); }); }, 0},
        ReadKeyCase{"a_ready_code_ends_it_with_0",
                    [](Source& s, TEventGate& g) { s.Call([&g] { g.PushKeyCode(9000); }); }, 0},
        ReadKeyCase{"no_more_messages", [](Source&, TEventGate&) {}, 0}),
    [](const ::testing::TestParamInfo<ReadKeyCase>& param) { return param.param.name; });

TEST_F(EventGateTest, KeyPressedConsumesTheKeyOrSeesTheBuffer) {
  source.Char('x').Then().Char('y');
  EXPECT_TRUE(gate.KeyPressed());
  EXPECT_EQ(source.PendingBatches(), 1u);  // the poll stopped at the key it found
  EXPECT_TRUE(Queued().empty());
  // This call takes the 'y', so the next one finds nothing.
  EXPECT_TRUE(gate.KeyPressed());
  EXPECT_FALSE(gate.KeyPressed());
  // A key in the key buffer is only seen, not taken: it is still pending after KeyPressed returns
  // true.
  PushKey(5);
  EXPECT_TRUE(gate.KeyPressed());
  EXPECT_EQ(KeysPending(), 1);
}

// ---- CheckBreak --------------------------------------------------------------------------------------

class RecordingReplay final : public testing::TPortFake<TReplayBreakPort> {
 public:
  // The fake is never handed to the gate; while it exists, the gate's calls reach it through the
  // port.
  void CursorKeyDuringReplay() override { ++interruptions; }
  int interruptions = 0;
};

TEST_F(EventGateTest, CheckBreakAnswersAndQueuesTheKeys) {
  RecordingReplay replay;
  struct Step {
    std::function<void()> script;
    int answer;
    std::vector<std::string> queued;
    int interruptions;
  };
  // A step with an empty script reads the batch left by the step before, because CheckBreak stops
  // after the first batch that brings a key. So 'a' and End take two steps, and only the second
  // answers kBreakSkip.
  const Step steps[] = {
      {[] {}, kBreakNone, {}, 0},
      {[this] { source.Char('a').Then().Stroke('C', kCtrl, 3); }, kBreakNone, {"k97/0"}, 0},
      {[] {}, kBreakNone, {"k3/4"}, 0},  // Ctrl+C is queued like any key, for the engine
      {[this] { source.Char('a').Then().Stroke(pf::kVkEnd); }, kBreakNone, {"k97/0"}, 0},
      {[] {}, kBreakSkip, {"k335/0"}, 0},
      {[this] { source.Stroke(pf::kVkDelete); }, kBreakStop, {"k339/0"}, 0},
      {[this] { source.Stroke(pf::kVkPrior); }, kBreakStop, {"k329/0"}, 1},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    steps[i].script();
    // Without this advance CheckBreak would not look at the source again, and the step would see
    // no key.
    now += kCheckBreakIntervalMs;
    EXPECT_EQ(BreakPort().CheckBreak(), steps[i].answer);
    EXPECT_EQ(Queued(), steps[i].queued);
    // The count runs on over the steps; End and Delete leave it at 0, and only the Page Up step
    // raises it.
    EXPECT_EQ(replay.interruptions, steps[i].interruptions);
  }
}

TEST_F(EventGateTest, CheckBreakAsksTheWindowSystemOnlyEveryFewMilliseconds) {
  // This call starts the interval that the loop below stays inside.
  EXPECT_EQ(gate.CheckBreak(), kBreakNone);
  source.Stroke(pf::kVkEnd);
  const int polls = source.pollingPumps;
  // Moves the clock to one millisecond short of the interval. The End key waits unread all that
  // time, and the pump count stands still.
  for (int i = 1; i < kCheckBreakIntervalMs; ++i) {
    now += 1;
    EXPECT_EQ(gate.CheckBreak(), kBreakNone);
  }
  EXPECT_EQ(source.pollingPumps, polls);
  EXPECT_EQ(source.PendingBatches(), 1u);
  // The interval is now exactly complete, which is enough for a new poll.
  now += 1;
  EXPECT_EQ(gate.CheckBreak(), kBreakSkip);
}

TEST_F(EventGateTest, TheGateIsTheBreakPortWhileItLives) {
  EXPECT_EQ(&BreakPort(), &gate);
  {
    // A new gate takes over the port from the one that lives. When it is destroyed, the port goes
    // to the default and not back to the first gate.
    TEventGate second;
    EXPECT_EQ(&BreakPort(), &second);
  }
  // The default answers now: no break, no key.
  EXPECT_EQ(BreakPort().ReadKey(), 0);
  EXPECT_FALSE(BreakPort().KeyPressed());
}

// ---- Key sequences and macro text -------------------------------------------------------------------

TEST_F(EventGateTest, KeySequencesAreReadInOrderBeforeAPendingKey) {
  // Stands for a key typed ahead; the sequence has to be read before it.
  PushKey(65);
  source.Call([this] { EXPECT_TRUE(gate.PostKeySequence(kSequenceOpenDrawing)); });
  EXPECT_EQ(gate.WaitForQueuedEvents(true), kGateWindow);
  EXPECT_EQ(Buffered(), (std::vector<int>{3, 349, 345, 315, 319, 65}));

  source.Call([this] { gate.PostKeySequence(kSequenceOpenDrawingFirstMenu); }).Then().Call([this] {
    gate.PostKeySequence(kSequenceCloseWindow);
  });
  WaitUntilScriptEnds();
  // The sequence posted last is read first, since it also goes in front of the keys already
  // pending: 3, 349, 348, 315, 319 closes the window, and the six keys after it belong to the call
  // made earlier.
  EXPECT_EQ(Buffered(), (std::vector<int>{3, 349, 348, 315, 319, 3, 349, 345, 315, 315, 319}));

  // Outside a wait that posts window events, and for an unknown kind, nothing.
  gate.Poll(kGateKeys, 0);
  EXPECT_FALSE(gate.PostKeySequence(kSequenceOpenDrawing));
  source.Call([this] { EXPECT_FALSE(gate.PostKeySequence(5)); });
  gate.WaitForQueuedEvents(true);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(EventGateTest, AKeySequenceGoesInWholeOrNotAtAll) {
  for (int i = 0; i < 125; ++i) PushKey(static_cast<std::int16_t>(1000 + i));
  // 125 + 5 keys would exceed the capacity of 127, so the call is refused and the buffer stays as
  // it was.
  source.Call([this] { EXPECT_FALSE(gate.PostKeySequence(kSequenceCloseWindow)); });
  gate.WaitForQueuedEvents(true);
  EXPECT_EQ(KeysPending(), 125);
  EXPECT_EQ(TakeKey(), 1000);

  for (int i = 0; i < 2; ++i) TakeKey();  // 122 pending: five keys fit
  source.Call([this] { EXPECT_TRUE(gate.PostKeySequence(kSequenceCloseWindow)); });
  gate.WaitForQueuedEvents(true);
  // 122 + 5 = 127 fills the buffer to the last place.
  EXPECT_EQ(KeysPending(), kKeyBufferCapacity);
  const std::vector<int> keys = Buffered();
  // Keys 1000 to 1002 were taken, so 1003 is the first old key behind the five new ones. The last,
  // 1124, shows that nothing was pushed out at the end.
  EXPECT_EQ(std::vector<int>(keys.begin(), keys.begin() + 6), (std::vector<int>{3, 349, 348, 315, 319, 1003}));
  EXPECT_EQ(keys.back(), 1124);
}

TEST_F(EventGateTest, MacroTextGetsAHotkeyBelowCommandLevel2) {
  PushKey(7);
  source.Call([this] { gate.PostMacroText("F1$"); });
  EXPECT_EQ(gate.WaitForQueuedEvents(true), kGateWindow);
  // "F1$" becomes 315 and 13, placed ahead of the pending 7.
  EXPECT_EQ(Buffered(), (std::vector<int>{315, 13, 7}));

  Sys().commandLevel = 2;
  source.Call([this] { gate.PostMacroText("xS0"); });
  gate.WaitForQueuedEvents(true);
  EXPECT_EQ(Buffered(), (std::vector<int>{349}));

  // After a poll that asks for no event class, the same text puts nothing in the buffer.
  gate.Poll(0, 0);
  gate.PostMacroText("xS0");
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(EventGateTest, ConversionFileEntryChangesWhatAKeyPosts) {
  testing::TTempFolder folder("kv_gate");
  const std::string name = folder.Path("Kvkey_conv.cfg");
  // The entry is named by the key's hexadecimal code: x41 is 'A'. There is none for 'B', x42.
  testing::WriteFileBytes(name, "[VK_ALT]\r\nKey_x41=1200\r\n");
  TEventGate configured(name);
  // The fixture's source now feeds this gate, so the waits below have to run on it and not on the
  // member.
  configured.AttachSource(&source);
  source.Stroke('A', kAlt, 'a').Stroke('B', kAlt, 'b');
  while (source.PendingBatches() > 0) configured.WaitForQueuedEvents(true);
  // 'A' gives the configured 1200, 'B' its default 1066, which is 1000 plus the letter's code 66.
  // The characters that come with the strokes are dropped.
  EXPECT_EQ(Queued(), (std::vector<std::string>{"k1200/8", "k1066/8"}));
  // The file did not have this entry: the gate adds the default it uses for a key that is not
  // listed.
  EXPECT_NE(testing::ReadFileBytes(name).find("Key_x42=1066"), std::string::npos);
}

// With no source there is nothing that could end a blocking wait, so the calls must return 0,
// false or kBreakNone and not hang.
TEST_F(EventGateTest, WithoutASourceWaitsEndAtOnce) {
  TEventGate alone;
  EXPECT_EQ(alone.ReadKey(), 0);
  EXPECT_FALSE(alone.KeyPressed());
  EXPECT_EQ(alone.CheckBreak(), kBreakNone);
  EXPECT_EQ(alone.WaitForQueuedEvents(true), 0);
}

}  // namespace
}  // namespace kv
