#pragma once
// The macro dialog box: a framed rectangle drawn straight onto the drawing window with fixed texts,
// buttons and up to 30 input fields, edited one field at a time through the ordinary input modes
// (modes 1089 and 1090). The screen under the box is kept while it is shown and put back when it
// ends.
//
// Coordinates are the drawing window's pixels with y upward, as the pointer reports them. A macro
// may define boxes inside boxes: each begin remembers the box that was current (the run-macro
// command's currentDialog) and its end makes that box current again.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/input/screen_button.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kDialogButtonMax = 20;
inline constexpr int kDialogTextMax = 30;
inline constexpr int kDialogFieldMax = 30;
inline constexpr int kDialogLabelMax = 20;  // characters of a fixed text and of a field's label
inline constexpr int kDialogHintMax = 8;
inline constexpr std::int16_t kDialogButtonCodeBase = 4000;  // + button number
inline constexpr std::int16_t kDialogFieldCodeBase = 4200;   // + field number
inline constexpr std::int16_t kMacroDialogWaitMode = 1089;
inline constexpr std::int16_t kMacroDialogMode = 1090;
// The yes and no of a yes/no field.
inline constexpr std::int16_t kDialogYesMessage = 2137;
inline constexpr std::int16_t kDialogNoMessage = 2138;

enum TDialogFieldKind : std::uint8_t {
  kDialogFieldNone = 0,
  kDialogFieldText = 1,
  kDialogFieldReal = 2,
  kDialogFieldLength = 3,
  kDialogFieldAngle = 4,
  kDialogFieldInteger = 5,
  kDialogFieldYesNo = 6,
};

struct TDialogField {
  TDialogFieldKind kind = kDialogFieldNone;
  std::int16_t x = 0, y = 0;
  TShortString label;  // at most kDialogLabelMax
  std::int16_t width = 0;         // characters of the value
  std::int16_t labelColumns = 0;  // characters given to the label
  std::int16_t option = 0;        // handed to the input mode
  TShortString text;              // kind 1
  float real = 0;                 // kinds 2, 3 and 4
  std::int16_t integer = 0;       // kind 5
  std::uint8_t yesNo = 0;         // kind 6
};

struct TDialogText {
  std::int16_t x = 0, y = 0;
  TShortString text;
  bool defined = false;
};

struct TDialogButton {
  TScreenButton element;
  bool defined = false;
};

struct TMacroDialogBox {
  std::int32_t previous = 0;  // the box current before this one
  bool shown = false;
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  std::int16_t buttonCount = 0, textCount = 0, fieldCount = 0;
  std::int16_t currentField = 1;
  // Where the screen under the box went: the display's byte copy, or a picture file in the
  // private state folder; neither when no copy could be made (the end then repaints).
  bool savedInMemory = false;
  std::string pictureFile;
  bool itemHit = false;
  TDialogButton buttons[kDialogButtonMax + 1];  // numbered from 1
  TDialogText texts[kDialogTextMax + 1];
  TDialogField fields[kDialogFieldMax + 1];
};

// The current box (the run-macro command's currentDialog), nullptr when none.
TMacroDialogBox* CurrentMacroDialog();

// False, and nothing defined, for a count below 0 or beyond its capacity.
bool BeginMacroDialog(int left, int top, int right, int bottom, int buttons, int texts, int fields);
// Each false, and nothing changed, without a current box or for a number outside 1 to its capacity.
bool SetDialogText(int n, int x, int y, std::string_view text);
bool SetDialogButton(int n, int x, int y, std::string_view label, std::string_view hint);
// The value is taken by the kind: text for 1, real for 2 to 4, integer for 5, yesNo for 6. False
// also for a kind outside 1 to 6.
bool SetDialogField(int n, const TDialogField& field);

void ShowMacroDialog();
void RedrawMacroDialog();
void DrawDialogFields();
// Puts back what the box covered (a repaint of the drawing window when no copy is left), and
// makes the box that was current before it current again.
void EndMacroDialog();

// Field access by number; a field that does not exist reads as empty or 0 and takes nothing.
TShortString GetDialogText(int n);
float GetDialogReal(int n);
std::int16_t GetDialogInteger(int n);
std::uint8_t GetDialogYesNo(int n);
std::int16_t GetDialogFieldKind(int n);
bool SetDialogFieldText(int n, std::string_view text);
bool SetDialogFieldReal(int n, float value);
bool SetDialogFieldInteger(int n, std::int16_t value);
bool SetDialogFieldYesNo(int n, std::uint8_t value);

// 0 when nothing is hit; 4000 + n for button n, 4200 + n for field n.
std::int16_t DialogHitTest(int x, int y);
void SetDialogCurrentField(int n);
std::int16_t GetDialogCurrentField();

// Modes 1089 and 1090, and the box's services to the screen elements and the line editor.
void RegisterMacroDialogModes();

}  // namespace kv
