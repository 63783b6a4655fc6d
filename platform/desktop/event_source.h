#pragma once
// The window side of input: where keys, characters, pointer events and timer ticks come from, and
// the pump that a blocking wait turns while a command waits for input.
//
// A source hands what the window system delivers to a sink (the event gate) in the terms the
// system's conversion tables were made for: a key-down is a Windows virtual-key number with the
// shift set, followed (when the keystroke types something) by a character in the ANSI code page
// (CP1250). The Qt source (event_source_qt.h) maps Qt's key, modifiers and text to these; the
// headless source (event_source_headless.h) plays them from a script, for tests.
#include <cstdint>

namespace kv::platform {

// ---- Windows virtual-key numbers -----------------------------------------------------------------
inline constexpr int kVkBack = 8;
inline constexpr int kVkTab = 9;
inline constexpr int kVkClear = 12;  // the keypad 5 with Num Lock off
inline constexpr int kVkReturn = 13;
inline constexpr int kVkShift = 16;
inline constexpr int kVkControl = 17;
inline constexpr int kVkMenu = 18;  // Alt
inline constexpr int kVkEscape = 27;
inline constexpr int kVkSpace = 32;
inline constexpr int kVkPrior = 33;  // PgUp
inline constexpr int kVkNext = 34;   // PgDn
inline constexpr int kVkEnd = 35;
inline constexpr int kVkHome = 36;
inline constexpr int kVkLeft = 37;
inline constexpr int kVkUp = 38;
inline constexpr int kVkRight = 39;
inline constexpr int kVkDown = 40;
inline constexpr int kVkInsert = 45;
inline constexpr int kVkDelete = 46;
// Digits are '0' to '9' (48 to 57), letters 'A' to 'Z' (65 to 90).
inline constexpr int kVkNumpad0 = 96;  // to kVkNumpad0 + 9
inline constexpr int kVkMultiply = 106;
inline constexpr int kVkAdd = 107;
inline constexpr int kVkSubtract = 109;  // the keypad minus
inline constexpr int kVkDecimal = 110;   // the keypad decimal key
inline constexpr int kVkDivide = 111;
inline constexpr int kVkF1 = 112;  // to F24, 135
inline constexpr int kVkSemicolon = 186;
inline constexpr int kVkComma = 188;
inline constexpr int kVkOem2 = 191;
inline constexpr int kVkOem4 = 219;
inline constexpr int kVkOem102 = 226;  // the extra key of European keyboards, beside the left Shift

// The keys that type "-", ".", the apostrophe, "ß" and "=" lie in different places on different
// layouts, and the tables give Alt with them codes of their own. Here a key is named by the
// character it types, never by its position, and each of these five characters has one fixed
// virtual-key number: the number of its key on the German layout the tables were written for
// ("-" 189, "." 190, "'" 191, "ß" 219), and for "=", which is a shifted digit there, the number of
// the US "=" key (187). Sources map those characters' keys to these numbers whatever the layout.
inline constexpr int kVkMinusKey = 189;
inline constexpr int kVkPeriodKey = 190;
inline constexpr int kVkApostropheKey = kVkOem2;
inline constexpr int kVkSharpSKey = kVkOem4;
inline constexpr int kVkEqualsKey = 187;
// The virtual key that types an ANSI character by the rule above; -1 for every other character.
int LayoutKeyOfChar(std::uint8_t ansi);

// ---- Modifiers -------------------------------------------------------------------------------------
// The shift set of a key or pointer event (which modifiers are held).
inline constexpr unsigned kShiftSetShift = 1;
inline constexpr unsigned kShiftSetAlt = 2;
inline constexpr unsigned kShiftSetCtrl = 4;

// The shift-state word of the live keyboard.
inline constexpr std::uint16_t kStateShift = 2;
inline constexpr std::uint16_t kStateCtrl = 4;
inline constexpr std::uint16_t kStateAlt = 8;
inline constexpr std::uint16_t kStateScrollLock = 16;
inline constexpr std::uint16_t kStateNumLock = 32;
inline constexpr std::uint16_t kStateCapsLock = 64;

// Pointer buttons as the sink gets them.
inline constexpr int kButtonLeft = 0;
inline constexpr int kButtonRight = 1;
inline constexpr int kButtonMiddle = 2;

// ---- Sink and source -------------------------------------------------------------------------------

// What a source delivers. Pointer coordinates are client pixels of the drawing window, y downward.
class TEventSink {
 public:
  virtual ~TEventSink() = default;
  virtual void KeyDown(int virtualKey, unsigned shiftSet) = 0;
  virtual void KeyUp(int virtualKey) = 0;
  // A character in the ANSI code page.
  virtual void KeyPress(std::uint8_t ansi) = 0;
  virtual void MouseDown(int button, unsigned shiftSet, int x, int y) = 0;
  virtual void MouseUp(int button, unsigned shiftSet, int x, int y) = 0;
  virtual void MouseMove(unsigned shiftSet, int x, int y) = 0;
  virtual void TimerTick() = 0;
};

class TEventSource {
 public:
  virtual ~TEventSource() = default;
  // Where the events go; nullptr drops them.
  virtual void SetSink(TEventSink* sink) = 0;
  // Handles window messages, handing their input to the sink. With `wait`, blocks until at least
  // one message was handled; false when none can come any more (the program is quitting, a
  // script is used up). Without, handles what is pending; false when nothing was.
  virtual bool Pump(bool wait) = 0;
  // The shift-state word of the keyboard as it is now.
  virtual std::uint16_t KeyboardState() = 0;
};

// ---- What the keyboard hook notes ------------------------------------------------------------------
// Both bytes are cleared by every keystroke the hook sees, so each answers for the most recent one.

// The keypad decimal key is going down: character handlers then type "." for "," (and for 8).
bool IsNumpadDecimalDown();
// End was released since the last call; clears it.
bool TakeEndReleased();
// Set by the hook (and by headless sources and tests).
void SetNumpadDecimalDown(bool down);
void SetEndReleased(bool released);

}  // namespace kv::platform
