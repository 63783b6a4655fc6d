#pragma once
// The event gate: the one bridge between the window system's input and the program's own.
//
// The window side (a platform event source) hands the gate raw keys, characters, pointer presses,
// moves and timer ticks; the gate turns them into program key codes (engine/input/key_conversion.h) and
// into records of the shared event queue (engine/input/event_queue.h). It also runs the nested waits in
// which the command core waits for input, turning the source's pump so that menus, tool windows and
// repainting stay alive meanwhile, and offers long operations ReadKey, KeyPressed and CheckBreak
// (installed as the foundation's break port for as long as the gate lives).
//
// A wait has two masks of event kinds: the post mask says what is posted into the event queue, the
// wake mask what ends the wait without being posted. A wait ends as soon as anything was posted or
// woke it. Timer ticks end none, except the input wait's when its tick test answers true at that
// tick (an autosave is due: an idle program must still save). Waits nest: an inner wait overwrites
// the masks, sets and tick test, and the outer loop sees the inner one's sets when control
// returns.
//
// A key-down that produced a code (or took an Alt+keypad digit) drops the one character message the
// window system makes of the same keystroke; the next key-up lets characters through again. Alt with
// three or more keypad digits (Num Lock off) types the character of that ANSI number when Alt is
// released: Alt+0,6,5 types "A".
//
// Main thread only; nothing is locked.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/input/key_conversion.h"
#include "engine/ports/display.h"
#include "foundation/ports/engine.h"
#include "platform/desktop/event_source.h"

namespace kv {

// Bits of the post and wake masks.
inline constexpr std::uint16_t kGateWindow = 1;      // window events, key sequences and macro text
inline constexpr std::uint16_t kGateKeys = 2;
inline constexpr std::uint16_t kGateButtons = 8;
inline constexpr std::uint16_t kGateMoves = 16;
inline constexpr std::uint16_t kGateCursorKeys = 32;  // wake only
inline constexpr std::uint16_t kGateBreakKeys = 64;   // wake only
inline constexpr std::uint16_t kGateTimer = 256;      // post only
inline constexpr std::uint16_t kGatePostAll = 511;

// The button codes of pointer events: 1 left, 2 middle, 3 right; + 4 with Shift, else + 8 with Ctrl
// on the left button.
inline constexpr std::int16_t kButtonCodeLeft = 1;
inline constexpr std::int16_t kButtonCodeMiddle = 2;
inline constexpr std::int16_t kButtonCodeRight = 3;

// The fixed key sequences of the main window's menu commands.
inline constexpr int kSequenceCloseWindow = 2;
inline constexpr int kSequenceOpenDrawing = 7;
inline constexpr int kSequenceOpenDrawingFirstMenu = 8;

// How often CheckBreak asks the window system at most: a long walk calls it between entities.
inline constexpr std::int64_t kCheckBreakIntervalMs = 8;
// The polls of a long walk that may pass between two calls of CheckBreak: each is a small step (an
// entity, a chord, a dash), so this many of them take far less than the interval above.
inline constexpr int kBreakPollStride = 32;


class TEventGate final : public platform::TEventSink, public TBreakPort {
 public:
  // Loads the tables: the defaults, then the conversion file of that OEM name when it exists
  // (KeyConversionFileName() in the program; empty for the defaults alone).
  explicit TEventGate(std::string_view conversionFile = {});
  ~TEventGate() override;
  TEventGate(const TEventGate&) = delete;
  TEventGate& operator=(const TEventGate&) = delete;

  // The window side; its pump runs the waits and its keyboard state gives the shift-state word.
  // nullptr: no window, so waits end at once and the shift-state word is 0.
  void AttachSource(platform::TEventSource* source);
  // Milliseconds of a steady clock, for CheckBreak's pacing; nullptr restores the system's.
  void SetClock(std::function<std::int64_t()> clock);

  // ---- Window messages ------------------------------------------------------------------------
  void KeyDown(int virtualKey, unsigned shiftSet) override;
  void KeyUp(int virtualKey) override;
  void KeyPress(std::uint8_t ansi) override;
  void MouseDown(int button, unsigned shiftSet, int x, int y) override;
  void MouseUp(int button, unsigned shiftSet, int x, int y) override;
  void MouseMove(unsigned shiftSet, int x, int y) override;
  void TimerTick() override;
  // The main window's resize handler calls SetClientHeight, then PushVirtualKey(Del),
  // PushChar(27), WindowResized(refresh flags).
  void SetClientHeight(int height) { clientHeight_ = static_cast<std::int16_t>(height); }
  void WindowResized(std::uint16_t refreshFlags);

  // ---- Posting --------------------------------------------------------------------------------
  // A key-down and key-up of the key, as if typed; shift flags as a shift set (1 Shift, 2 Alt,
  // 4 Ctrl). True when a code was produced.
  bool PushVirtualKey(int virtualKey, unsigned shiftFlags);
  // An ANSI character, converted.
  void PushChar(std::uint8_t ansi);
  // A ready program key code, with shift word 0; the last-key register is left alone.
  void PushKeyCode(std::int16_t code);
  // Puts fixed key sequence `kind` in front of the key buffer, while the post mask has bit 1. The
  // sequence goes in whole or not at all: one key refused would leave the rest to run in whatever
  // mode waits. True when it went in.
  bool PostKeySequence(int kind);
  // Hands a text to the keyboard-macro player, while the post mask has bit 1. The text gets a
  // hotkey "A" in front unless the command level is 2 or more; it is cut to 255 characters.
  void PostMacroText(std::string_view text);
  // Text inputs switch it on while they run: an Alt+keypad value is then delivered as a ready code
  // rather than converted as an ANSI character.
  void SetRawAltNumpad(bool on) { rawAltNumpad_ = on; }
  // Text typed straight onto the drawing: while it is on, letters are the text's, not the main
  // window menus' shortcuts (MenuShortcutsActive).
  void SetTypingFlag(bool on) { typingFlag_ = on; }
  bool TypingFlag() const { return typingFlag_; }

  // ---- Waiting --------------------------------------------------------------------------------
  // Turns the source's pump until something is posted or wakes the wait, or no message can come.
  void WaitBlocking(std::uint16_t postMask, std::uint16_t wakeMask);
  // The same over the messages pending now only.
  void Poll(std::uint16_t postMask, std::uint16_t wakeMask);
  bool IsWaiting() const { return waiting_; }
  // Asked at a tick of the input wait: true ends the wait for the queued timer event.
  using TTickEndsWait = bool (*)();
  // The input wait: everything is posted; the wait ends as soon as something but a timer tick was,
  // or a tick for which `tickEndsWait` answers true (then kGateTimer is among the kinds). Returns
  // the kinds posted.
  std::uint16_t WaitForQueuedEvents(bool block, TTickEndsWait tickEndsWait = nullptr);

  // ---- For long operations (the break port) ---------------------------------------------------
  // Waits for a key: the break key, else the cursor key, else the last key; 0 when a window event
  // or a ready code ended the wait, or no message can come.
  std::int16_t ReadKey() override;
  // A key was pressed (it is consumed, neither queued nor kept), or the key buffer holds one.
  bool KeyPressed() override;
  // Asks the window system at most every kCheckBreakIntervalMs; keys typed meanwhile are queued.
  // A cursor key stops (and interrupts a display-list replay), End skips, Del stops.
  int CheckBreak() override;
  int PollStride() override { return kBreakPollStride; }

  // ---- Registers --------------------------------------------------------------------------------
  std::int16_t LastKey() const { return lastKey_; }
  std::uint16_t LastKeyShift() const { return lastKeyShift_; }
  std::int16_t PointerX() const { return pointerX_; }
  std::int16_t PointerY() const { return pointerY_; }  // upward from the bottom of the window
  std::int16_t PointerButton() const { return pointerButton_; }
  std::uint16_t PointerShift() const { return pointerShift_; }
  std::uint16_t PostedSet() const { return postedSet_; }
  std::uint16_t ArrivedSet() const { return arrivedSet_; }
  const TKeyConversionTables& Tables() const { return tables_; }
  // The shift-state word of the keyboard now.
  std::uint16_t ShiftState() const;
  // The button code of a button and shift set.
  static std::int16_t ButtonCode(int button, unsigned shiftSet);

 private:
  enum TKeyDownResult { kNothing = 0, kCode = 1, kDigitOnly = 2 };
  TKeyDownResult TranslateKeyDown(int virtualKey, unsigned shiftSet);
  void TranslateKeyUp(int virtualKey);
  // Posts a key when the post mask has bit 2, and wakes the wait for it.
  void DeliverKey(std::int16_t code, std::uint16_t shift, bool breakAndCursor);
  void Pointer(int button, unsigned shiftSet, int x, int y, bool released);
  void Loop(std::uint16_t postMask, std::uint16_t wakeMask, bool wait, TTickEndsWait tickEndsWait = nullptr);

  TKeyConversionTables tables_;
  platform::TEventSource* source_ = nullptr;
  std::function<std::int64_t()> clock_;
  std::int64_t lastBreakPoll_ = 0;
  bool breakPolled_ = false;

  std::uint16_t postMask_ = 0;
  std::uint16_t wakeMask_ = 0;
  std::uint16_t postedSet_ = 0;
  std::uint16_t arrivedSet_ = 0;
  TTickEndsWait tickEndsWait_ = nullptr;  // while a wait runs
  std::int16_t lastKey_ = 0;
  bool typingFlag_ = false;
  std::uint16_t lastKeyShift_ = 0;
  std::int16_t cursorKey_ = 0;
  std::uint16_t cursorKeyShift_ = 0;
  std::int16_t breakKey_ = 0;
  std::uint16_t breakKeyShift_ = 0;
  std::int16_t pointerX_ = 0;
  std::int16_t pointerY_ = 0;
  std::int16_t pointerButton_ = 0;
  std::uint16_t pointerShift_ = 0;
  std::int16_t clientHeight_ = 0;
  bool rawAltNumpad_ = false;
  bool dropNextChar_ = false;
  bool altHeld_ = false;
  std::int32_t altValue_ = 0;
  std::int32_t altDigits_ = 0;
  bool waiting_ = false;
};

// Whether the End key was pressed since the last look, the window messages processed meanwhile
// (so repaints go on); other keys typed are queued for later. Readers of the screen that take a
// long while stop at it.
bool TakeEndKeyPressed();

}  // namespace kv
