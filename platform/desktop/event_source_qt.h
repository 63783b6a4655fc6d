#pragma once
// The Qt side of input: the event source over Qt's event loop, the mapping of Qt's key and pointer
// events to what the event gate takes, and the keyboard hook.
//
// A Qt key press becomes a key-down of a Windows virtual-key number with the shift set, followed by
// the character its text types (in the ANSI code page), so that the conversion tables, the
// conversion file and the rule that a key-down with a code drops its character work as designed.
// The mapping reads Qt's key, modifiers and text, never native scan codes:
//   - letters and digits are their capitals and digits, F1..F24 112..135, the navigation, editing
//     and modifier keys their Windows numbers; on the keypad (Qt's keypad modifier) digits are
//     96..105 and the operators and decimal key 106..111, while with Num Lock off its keys are the
//     navigation keys they stand for (the keypad 5 is Clear, 12);
//   - the keys of "-", ".", "'", "ß" and "=" are named by the character (LayoutKeyOfChar in
//     event_source.h), whatever the layout;
//   - Ctrl with a letter types its control character (Ctrl+A 1), as Windows makes it;
//   - AltGr reaches Qt as Ctrl+Alt (Windows), as the group switch (passed on as Ctrl+Alt) or as no
//     modifier with the key of the character it types; no table gives a code for any of these, so
//     the character alone is typed;
//   - an auto-repeated release is dropped: Windows repeats only the key-down.
//
// The keyboard hook is an application-wide event filter standing in for the thread's keyboard hook
// of the original: Alt with a letter, a digit, Backspace or the keys of "'" and "ß" goes straight
// to the sink as an Alt key, before Qt can take it for a menu mnemonic or shortcut (AltGr
// combinations pass); and it notes for every keystroke whether the keypad decimal key is going
// down and whether End was released (event_source.h).
#include <QtCore/qnamespace.h>
#include <cstdint>

#include "platform/desktop/event_source.h"

class QKeyEvent;
class QMouseEvent;
class QObject;

namespace kv::platform {

class TQtEventSource final : public TEventSource {
 public:
  TQtEventSource();
  ~TQtEventSource() override;
  TQtEventSource(const TQtEventSource&) = delete;
  TQtEventSource& operator=(const TQtEventSource&) = delete;

  void SetSink(TEventSink* sink) override { sink_ = sink; }
  TEventSink* Sink() const { return sink_; }
  // Turns Qt's event loop once. A waiting pump returns false once the application is quitting.
  bool Pump(bool wait) override;
  // Shift, Ctrl and Alt as Qt reports them now; Qt cannot tell the lock keys' states, so those
  // bits stay clear.
  std::uint16_t KeyboardState() override;

 private:
  TEventSink* sink_ = nullptr;
  QObject* quitWatch_ = nullptr;
};

// The virtual key of a Qt key; 0 when it has none. "<" and ">" are the extra key of European
// keyboards (226).
int VirtualKeyOfQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The Qt key that a virtual key stands for, to show a key by its name: the inverse of
// VirtualKeyOfQtKey (the keypad's keys as the keys they type, without the keypad modifier), and the
// extra key of European keyboards (226) as the "<" it types. 0 when there is none.
int QtKeyOfVirtualKey(int virtualKey);
// The shift set of Qt's modifiers (AltGr passed on as Ctrl+Alt).
unsigned ShiftSetOfQt(Qt::KeyboardModifiers modifiers);
// The ANSI character a key press types; 0 when none, or when the code page lacks it.
std::uint8_t CharOfQtKeyEvent(const QKeyEvent& event);

// A key press (key-down, then its character) or release (key-up) as the sink takes it.
void SendQtKeyEvent(TEventSink& sink, const QKeyEvent& event);
// A button press, release or move of the drawing window.
void SendQtMouseEvent(TEventSink& sink, const QMouseEvent& event);

// The hook sends its Alt keys to the sink. Installing again while one is installed does nothing.
void InstallKeyboardHook(TEventSink& sink);
void RemoveKeyboardHook();

}  // namespace kv::platform
