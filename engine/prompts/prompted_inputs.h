#pragma once
// The prompted inputs of keys, texts and numbers, and the line editor they share.
//
// Mode 2 answers one key. Modes 8 and 1104 edit a text in one line: the line editor below keeps
// the buffer, the caret and the window of the text that is visible, and shows it in the command
// input line's edit box, or in the current item of an open macro dialog box, or as a plain input
// line. Mode 4 edits until Enter or Shift+F10. Modes 9 and 10 read a 16-bit integer or a single from
// an edited text (an expression in metric drawings), modes 5 and 7 add function-key steps to them.
// RegisterPromptedInputModes (engine/prompts/input_modes.h) registers all eight.
//
// The editor's buffer holds at most kEditLineMax characters whatever a request asks for, and the
// visible width lies within 1..kEditLineMax, so a caller's large maximum or a wide dialog item never
// reaches past it.
#include <cstdint>

#include "foundation/modes/key_menu.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kEditLineMax = 132;
// The maximum length with which the number fields edit their text.
inline constexpr std::int16_t kNumberEditMax = 78;

// The line editor's state: plain data, kept in the state records of modes 8 and 1104. The caret
// index counts the characters left of the caret, the caret column (from 1) is where it shows, the
// scroll offset the characters hidden to the left: caretIndex = scroll + caretColumn - 1.
struct TEditLine {
  TShortString text;              // at most kEditLineMax characters
  std::int16_t maxLength = 0;     // 0..kEditLineMax
  std::int16_t caretIndex = 0;
  std::int16_t caretColumn = 1;
  std::int16_t visibleWidth = 1;  // 1..kEditLineMax
  std::int16_t scroll = 0;
  std::uint8_t firstKeyReplaces = 1;  // the next typed character replaces the whole text
  std::uint8_t insert = 0;            // 1 insert, 0 overwrite
};

// Characters 32 to 255.
bool IsTextKey(std::int16_t key);

// Applies an editing key (Backspace, Home, Left, Right, End, Ins, Del, a character, the help key
// 6100, the window-frame codes 6198..6399, which are swallowed) and answers true; false for a key
// that ends the input or is foreign to the editor. A character that would make the text longer
// than the maximum is dropped. The first-key-replaces flag is cleared whatever the key.
bool ApplyEditKey(std::int16_t key, TEditLine& line);

// The text as the editor shows it without the input line's edit box: from the first visible
// character, at most 80 of them, blank-padded to the visible width less one; one character more
// (a blank) while the caret stands in the last column.
TShortString VisibleEditText(const TEditLine& line);

// Shows the text and its caret: the whole text in the input line's edit box when the input line
// exists and no macro dialog box is open; otherwise the visible part, drawn into the dialog's
// current item or, without one, shown as the input line's text.
void ShowEditText(const TEditLine& line);

// ---- The step keys of the number inputs ----------------------------------------------------------
//
// The integer and real inputs (and those of lengths and angles) offer steps on keys 1 to 17, the
// sign of the steps as a toggle on key 18, zero on key 19 and the way back on key 20, unless the
// system record's noIncrementKeys is set; the caller's menu is given back when the input leaves.
inline constexpr int kStepMenuKeys = 17;
inline constexpr int kSignMenuKey = 18;
inline constexpr int kZeroMenuKey = 19;
inline constexpr int kBackMenuKey = 20;

// Plain data, in the inputs' state records.
struct TStepInputCommon {
  TShortString prompt;
  std::int32_t sign;
  std::uint8_t firstStepReplaces;  // the next step replaces the value instead of adding to it
  std::uint8_t menuSaved;
  TSavedKeyMenu callerMenu;
};

bool StepKeysOff();
// The prompt: message |prompt|, or the input line's text for 0. The hint (message 866) goes to the
// info line unless the prompt is negative. Sign +1, the first step replaces; the caller's menu is
// kept while the step keys are on.
void StartStepInput(TStepInputCommon& common, std::int16_t prompt);
// Gives the caller's menu back.
void EndStepInput(const TStepInputCommon& common);
// The label of step key n (1..), padded to the key's 8 characters when shown.
using TStepLabel = TShortString (*)(int n);
// The step keys (while they are on), then the prompt in the input line.
void ShowStepMenu(const TStepInputCommon& common, int stepCount, TStepLabel label);

// The registrations of the two families, which RegisterPromptedInputModes calls.
void RegisterTextInputModes();    // 2, 4, 8 and 1104
void RegisterNumberInputModes();  // 5, 7, 9 and 10

}  // namespace kv
