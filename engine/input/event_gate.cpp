/*
 * Turns raw keys, characters, pointer events and ticks into key codes and queue records, and runs
 * the waits that pump the window side for them. Loop sets the post and wake masks and clears the
 * two result sets; the handlers called from within the source's pump test those masks, queue what
 * the post mask admits and mark postedSet_ or arrivedSet_, which ends the loop. Registers such as
 * lastKey_ and pointerX_ are written whatever the masks are, so ReadKey, KeyPressed and CheckBreak
 * clear the ones they use before they pump.
 */
#include "engine/input/event_gate.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "engine/input/event_queue.h"
#include "engine/input/key_buffer.h"
#include "engine/input/keyboard_macros.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {

namespace pf = platform;

// Stands in while no display-list replay has installed its port, so CheckBreak can report a cursor
// key without testing for one.
class TNoReplay final : public TReplayBreakPort {
 public:
  void CursorKeyDuringReplay() override {}
};
TNoReplay noReplay;

std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Saturates instead of wrapping: 40000 becomes 32767, not -25536.
std::int16_t ToInt16(int v) { return static_cast<std::int16_t>(std::clamp(v, INT16_MIN, INT16_MAX)); }

// The masks of the gate's own waits.
constexpr std::uint16_t kReadKeyWake = kGateWindow | kGateKeys | kGateCursorKeys | kGateBreakKeys;
constexpr std::uint16_t kKeyPressedWake = kGateWindow | kGateKeys;
constexpr std::uint16_t kCheckBreakPost = kGateWindow | kGateKeys | kGateCursorKeys;
// Ordinary keys are absent here because CheckBreak posts them to the queue, where typed-ahead
// input survives the long operation.
constexpr std::uint16_t kCheckBreakWake = kGateCursorKeys | kGateBreakKeys;

// A typed Alt+keypad value past this is no character anyway; holding it here keeps it from wrapping.
constexpr std::int32_t kAltValueLimit = 65535;

struct TKeySequence {
  int kind;
  int count;
  std::int16_t keys[6];  // in reading order
};
constexpr TKeySequence kSequences[] = {
    {kSequenceCloseWindow, 5, {kKeyCtrlC, kKeyShiftF10, kKeyShiftF9, kKeyF1, kKeyF5}},
    {kSequenceOpenDrawing, 5, {kKeyCtrlC, kKeyShiftF10, kKeyShiftF6, kKeyF1, kKeyF5}},
    {kSequenceOpenDrawingFirstMenu, 6, {kKeyCtrlC, kKeyShiftF10, kKeyShiftF6, kKeyF1, kKeyF1, kKeyF5}},
};

}  // namespace

template <>
TReplayBreakPort& DefaultPort<TReplayBreakPort>() {
  return noReplay;
}

TEventGate::TEventGate(std::string_view conversionFile) : clock_(SteadyMilliseconds) {
  LoadKeyTables(tables_, conversionFile);
  InstallBreakPort(this);
}

TEventGate::~TEventGate() {
  if (source_) source_->SetSink(nullptr);
  // Another gate may have installed itself since; its port must stay in place.
  if (&BreakPort() == this) InstallBreakPort(nullptr);
}

void TEventGate::AttachSource(platform::TEventSource* source) {
  if (source_) source_->SetSink(nullptr);
  source_ = source;
  if (source_) source_->SetSink(this);
}

void TEventGate::SetClock(std::function<std::int64_t()> clock) {
  clock_ = clock ? std::move(clock) : std::function<std::int64_t()>(SteadyMilliseconds);
  // The time of the last poll came from the old clock. Compared with a new clock that starts
  // lower, the difference would be negative and CheckBreak would skip its polls until the new
  // clock caught up.
  breakPolled_ = false;
}

std::uint16_t TEventGate::ShiftState() const {
  // Bit 1 is never set.
  return source_ ? static_cast<std::uint16_t>(source_->KeyboardState() & 0x7E) : 0;
}

// Shift wins over Ctrl, and Ctrl counts on the left button only: Shift+right is 3 + 4 = 7,
// Ctrl+left 1 + 8 = 9, Ctrl+right stays 3. A button that is neither left nor middle counts as
// right.
std::int16_t TEventGate::ButtonCode(int button, unsigned shiftSet) {
  std::int16_t code = button == pf::kButtonLeft ? kButtonCodeLeft
                      : button == pf::kButtonMiddle ? kButtonCodeMiddle
                                                    : kButtonCodeRight;
  if (shiftSet & pf::kShiftSetShift) {
    code += 4;
  } else if ((shiftSet & pf::kShiftSetCtrl) && button == pf::kButtonLeft) {
    code += 8;
  }
  return code;
}

// ---- Keys ------------------------------------------------------------------------------------------

void TEventGate::DeliverKey(std::int16_t code, std::uint16_t shift, bool breakAndCursor) {
  if (postMask_ & kGateKeys) {
    PostKeyEvent(shift, code);
    postedSet_ |= kGateKeys;
  }
  if (wakeMask_ == 0) return;
  // Characters and ready codes come with breakAndCursor false and count as plain keys, even if
  // their code equals that of a break or cursor key.
  const bool breakKey = breakAndCursor && IsBreakKey(code);
  const bool cursorKey = breakAndCursor && IsCursorKey(code);
  if ((wakeMask_ & kGateKeys) && !breakKey && !cursorKey) arrivedSet_ |= kGateKeys;
  if ((wakeMask_ & kGateBreakKeys) && breakKey) {
    breakKey_ = code;
    breakKeyShift_ = shift;
    arrivedSet_ |= kGateBreakKeys;
  }
  if ((wakeMask_ & kGateCursorKeys) && cursorKey) {
    cursorKey_ = code;
    cursorKeyShift_ = shift;
    arrivedSet_ |= kGateCursorKeys;
  }
}

TEventGate::TKeyDownResult TEventGate::TranslateKeyDown(int virtualKey, unsigned shiftSet) {
  if (virtualKey == pf::kVkMenu) altHeld_ = true;
  const TConvertedKey k = ConvertVirtualKey(tables_, virtualKey, shiftSet);
  TKeyDownResult result = kNothing;
  // A keypad key under Alt can give a digit and a code at once (Alt+Home: 7 and 407); both count.
  if (k.digit >= 0 && altHeld_) {
    // The cap is applied after each digit, so the product stays far inside 32 bits however long
    // the user types.
    altValue_ = std::min(altValue_ * 10 + k.digit, kAltValueLimit);
    ++altDigits_;
    result = kDigitOnly;
  }
  if (k.code == 0) return result;
  // Kept even when no mask wants the key: KeyPressed reads this register after its poll.
  lastKey_ = k.code;
  lastKeyShift_ = static_cast<std::uint16_t>(k.modifierClass);
  // A break key discards every pending event before anything else is posted.
  if (IsBreakKey(k.code)) FlushEventQueue();
  DeliverKey(k.code, lastKeyShift_, true);
  return kCode;
}

void TEventGate::TranslateKeyUp(int virtualKey) {
  if (virtualKey != pf::kVkMenu) return;
  // Alt+0,6,5 gives three digits and the value 65. Alt+6,5 is dropped for having two digits,
  // Alt+0,0,0 for the value 0 and Alt+3,0,0 for exceeding 255. The state below is reset in each
  // case, so the next Alt starts from nothing.
  if (altHeld_ && altDigits_ >= 3 && altValue_ >= 1 && altValue_ <= 255) {
    if (rawAltNumpad_) {
      lastKey_ = static_cast<std::int16_t>(altValue_);
      lastKeyShift_ = ShiftState();
      DeliverKey(lastKey_, lastKeyShift_, true);
    } else {
      PushChar(static_cast<std::uint8_t>(altValue_));
    }
  }
  altHeld_ = false;
  altValue_ = 0;
  altDigits_ = 0;
}

void TEventGate::KeyDown(int virtualKey, unsigned shiftSet) {
  if (TranslateKeyDown(virtualKey, shiftSet) != kNothing) dropNextChar_ = true;
}

void TEventGate::KeyUp(int virtualKey) {
  TranslateKeyUp(virtualKey);
  dropNextChar_ = false;
}

void TEventGate::KeyPress(std::uint8_t ansi) {
  if (!dropNextChar_) PushChar(ansi);
  dropNextChar_ = false;
}

// Leaves dropNextChar_ alone, since no character message follows a key pushed by the program. A
// keypad digit without a code returns false.
bool TEventGate::PushVirtualKey(int virtualKey, unsigned shiftFlags) {
  const TKeyDownResult result = TranslateKeyDown(virtualKey, shiftFlags);
  TranslateKeyUp(virtualKey);
  return result == kCode;
}

void TEventGate::PushChar(std::uint8_t ansi) {
  const std::int16_t code = ConvertChar(tables_, ansi);
  if (code == 0) return;
  lastKey_ = code;
  lastKeyShift_ = ShiftState();
  DeliverKey(code, lastKeyShift_, false);
}

void TEventGate::PushKeyCode(std::int16_t code) { DeliverKey(code, 0, false); }

bool TEventGate::PostKeySequence(int kind) {
  if (!(postMask_ & kGateWindow)) return false;
  for (const TKeySequence& s : kSequences) {
    if (s.kind != kind) continue;
    if (KeyBufferFree() < s.count) return false;
    // Each key goes in front of the buffer, so the last is pushed first: for kSequenceCloseWindow
    // F5 goes in first and Ctrl+C last, which is then read first.
    for (int i = s.count - 1; i >= 0; --i) UngetKey(s.keys[i]);
    postedSet_ |= kGateWindow;
    return true;
  }
  return false;
}

void TEventGate::PostMacroText(std::string_view text) {
  if (!(postMask_ & kGateWindow)) return;
  std::string macro = Sys().commandLevel >= 2 ? std::string(text) : "A" + std::string(text);
  // The hotkey "A" counts towards the limit, so with it only 254 characters of the text remain.
  if (macro.size() > 255) macro.resize(255);
  PlayKeyboardMacro(macro);
  postedSet_ |= kGateWindow;
}

// ---- Pointer, timer, window ------------------------------------------------------------------------

void TEventGate::Pointer(int button, unsigned shiftSet, int x, int y, bool released) {
  pointerX_ = ToInt16(x);
  pointerY_ = ToInt16(clientHeight_ - y);
  // The code takes its modifiers from the caller's shift set, the shift word from the real
  // keyboard. A tablet button mapped to Ctrl+left thus gives code 9 with no key held.
  pointerButton_ = ButtonCode(button, shiftSet);
  pointerShift_ = ShiftState();
  if (postMask_ & kGateButtons) {
    PostButtonEvent(pointerX_, pointerY_, pointerButton_, pointerShift_, released);
    postedSet_ |= kGateButtons;
  }
  if (wakeMask_ & kGateButtons) arrivedSet_ |= kGateButtons;
}

void TEventGate::MouseDown(int button, unsigned shiftSet, int x, int y) { Pointer(button, shiftSet, x, y, false); }

void TEventGate::MouseUp(int button, unsigned shiftSet, int x, int y) { Pointer(button, shiftSet, x, y, true); }

void TEventGate::MouseMove(unsigned, int x, int y) {
  pointerX_ = ToInt16(x);
  pointerY_ = ToInt16(clientHeight_ - y);
  // A move wipes the button registers, so they describe a press or release only until the pointer
  // moves.
  pointerButton_ = 0;
  pointerShift_ = 0;
  if (postMask_ & kGateMoves) {
    PostMoveEvent(pointerX_, pointerY_);
    postedSet_ |= kGateMoves;
  }
  if (wakeMask_ & kGateMoves) arrivedSet_ |= kGateMoves;
}

// Ticks count up in one queued timer event; they end a wait only when its tick test asks for it.
void TEventGate::TimerTick() {
  if (!(postMask_ & kGateTimer)) return;
  PostTimerEvent(0);
  // The tick is already queued here; leaving postedSet_ unmarked is what keeps the loop waiting.
  if (tickEndsWait_ && tickEndsWait_()) postedSet_ |= kGateTimer;
}

void TEventGate::WindowResized(std::uint16_t refreshFlags) {
  if (postMask_ & kGateWindow) {
    PostWindowEvent(refreshFlags);
    postedSet_ |= kGateWindow;
  }
  if (wakeMask_ & kGateWindow) arrivedSet_ |= kGateWindow;
}

// ---- Waiting ---------------------------------------------------------------------------------------

void TEventGate::Loop(std::uint16_t postMask, std::uint16_t wakeMask, bool wait, TTickEndsWait tickEndsWait) {
  postMask_ = postMask;
  wakeMask_ = wakeMask;
  postedSet_ = 0;
  arrivedSet_ = 0;
  tickEndsWait_ = tickEndsWait;
  waiting_ = wait;
  while (postedSet_ == 0 && arrivedSet_ == 0) {
    // Without a source, or once Pump answers false, the loop ends with both sets possibly empty,
    // so callers must accept a wait that brought nothing.
    if (!source_ || !source_->Pump(wait)) break;
  }
  waiting_ = false;
  // Ticks between waits (a command running, a modal dialog) are queued and ask nothing.
  tickEndsWait_ = nullptr;
}

void TEventGate::WaitBlocking(std::uint16_t postMask, std::uint16_t wakeMask) { Loop(postMask, wakeMask, true); }

void TEventGate::Poll(std::uint16_t postMask, std::uint16_t wakeMask) { Loop(postMask, wakeMask, false); }

std::uint16_t TEventGate::WaitForQueuedEvents(bool block, TTickEndsWait tickEndsWait) {
  Loop(kGatePostAll, 0, block, tickEndsWait);
  return postedSet_;
}

std::int16_t TEventGate::ReadKey() {
  lastKey_ = 0;
  WaitBlocking(0, kReadKeyWake);
  switch (arrivedSet_) {
    case kGateWindow:
    case kGateKeys: return lastKey_;
    case kGateCursorKeys: return cursorKey_;
    case kGateBreakKeys: return breakKey_;
    default: break;
  }
  // Reached when several kinds arrived together; the break key then takes precedence over the
  // cursor key, and that over the last key.
  if (arrivedSet_ & kGateBreakKeys) return breakKey_;
  if (arrivedSet_ & kGateCursorKeys) return cursorKey_;
  if (arrivedSet_ != 0) return lastKey_;
  return 0;
}

bool TEventGate::KeyPressed() {
  lastKey_ = 0;
  Poll(0, kKeyPressedWake);
  // The poll's wake mask ignores break and cursor keys, but lastKey_ shows them too. A window
  // event ends the poll without counting as a key.
  return lastKey_ != 0 || KeyWaiting();
}

int TEventGate::CheckBreak() {
  const std::int64_t now = clock_();
  // With an interval of 8, a poll at 100 makes a call at 107 return at once, and the one at 108
  // pumps again.
  if (breakPolled_ && now - lastBreakPoll_ < kCheckBreakIntervalMs) return kBreakNone;
  breakPolled_ = true;
  lastBreakPoll_ = now;
  cursorKey_ = 0;
  breakKey_ = 0;
  Poll(kCheckBreakPost, kCheckBreakWake);
  if (cursorKey_ != 0) {
    ReplayBreakPort().CursorKeyDuringReplay();
    return kBreakStop;
  }
  if (breakKey_ == kKeyEnd) return kBreakSkip;
  if (breakKey_ == kKeyDel) return kBreakStop;
  // Break keys other than End and Del do not interrupt the operation.
  return kBreakNone;
}

// True for End alone: a cursor key or Del taken by the same poll gives false, and so does a call
// within the polling interval.
bool TakeEndKeyPressed() { return BreakPort().CheckBreak() == kBreakSkip; }

}  // namespace kv
