// The line editor and the key and text inputs: modes 2, 4, 8 and 1104.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "engine/ports/macro.h"
#include "engine/ports/shell.h"
#include "engine/prompts/prompted_inputs.h"
#include "foundation/core/trace.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// Keeps one line of text in a TEditLine, applies keys to it and draws it, and registers the modes
// that wait for a key, a text, or a text with a point. A mode's first handler prepares its state
// and asks for input; the next one applies the answer and either asks again or fills the request
// block and leaves. Mode 8 takes its keys from mode 2, mode 4 repeats mode 8, and mode 1104 reads
// input events directly so that a point can end the text. The caret helpers keep caretIndex equal
// to scroll plus caretColumn minus one, which ties the drawn column to the edited character.
constexpr std::int16_t kEditEnter = 13;
constexpr std::int16_t kEditEscape = 27;
constexpr std::int16_t kEditBackspace = 8;
constexpr std::int16_t kEditHome = 327;
constexpr std::int16_t kEditLeft = 331;
constexpr std::int16_t kEditRight = 333;
constexpr std::int16_t kEditEnd = 335;
constexpr std::int16_t kEditIns = 338;
constexpr std::int16_t kEditDel = 339;
constexpr std::int16_t kHelpKey = 6100;
// The window-frame command codes, which must not reach a text.
constexpr std::int16_t kFrameCodesFirst = 6198;
// Both ends belong to the range. kHelpKey, 6100, lies below it and keeps its own case in
// ApplyEditKey.
constexpr std::int16_t kFrameCodesLast = 6399;
// The middle button confirms as Enter does.
constexpr std::uint16_t kConfirmButton = 2;
// What the editor shows of a text without the edit box, at most.
constexpr int kVisibleCut = 80;

// The running menu's title as it is, empty when there is none: the viewer finds the page for it,
// and its default page when the menu has no name.
void OpenContextHelp() {
  TShortString page;
  GetMenuTitle(page);
  HelpViewerPort().ShowContextHelp(page.View());
}

// One character further right; a caret beyond the last column scrolls the text instead.
void StepCaretRight(TEditLine& line) {
  // The caller has already moved caretIndex; only the column or the scroll follows here, whereas
  // StepCaretLeft moves the index itself. With visibleWidth 20 and the caret in column 20, the
  // column stays 20 and scroll grows by one.
  ++line.caretColumn;
  if (line.caretColumn > line.visibleWidth) {
    line.caretColumn = line.visibleWidth;
    ++line.scroll;
  }
}

// One character further left; in the first column the text scrolls back instead.
void StepCaretLeft(TEditLine& line) {
  // Both callers check that caretIndex is above 0 first, since nothing here stops it from going
  // negative.
  --line.caretIndex;
  if (line.caretColumn <= 1) {
    line.caretColumn = 1;
    if (line.scroll > 0) --line.scroll;
  } else {
    --line.caretColumn;
  }
}

void CaretHome(TEditLine& line) {
  line.caretIndex = 0;
  line.caretColumn = 1;
  line.scroll = 0;
}

// Puts the caret behind the last character and keeps one column free for it. With visibleWidth 20,
// a text of 5 characters gives column 6 and scroll 0, while 30 characters give column 20 and
// scroll 11, so characters 12 to 30 fill the first 19 columns.
void CaretEnd(TEditLine& line) {
  const int length = line.text.Length();
  line.caretIndex = static_cast<std::int16_t>(length);
  if (length < line.visibleWidth) {
    line.scroll = 0;
    line.caretColumn = static_cast<std::int16_t>(length + 1);
  } else {
    line.scroll = static_cast<std::int16_t>(length - line.visibleWidth + 1);
    line.caretColumn = line.visibleWidth;
  }
}

// The index must name an existing character. Length is a single byte, so deleting from an empty
// text would wrap it to 255; the callers in ApplyEditKey check this beforehand.
void DeleteAt(TShortString& text, int index) {  // 0-based
  std::copy(text.ch + index + 1, text.ch + text.len, text.ch + index);
  --text.len;
}

// A typed character at the caret; false when the field is full.
bool TypeCharacter(TEditLine& line, char c) {
  const int max = std::clamp<int>(line.maxLength, 0, kEditLineMax);
  TShortString& text = line.text;
  const int index = line.caretIndex;
  if (line.insert) {
    if (text.Length() + 1 > max) return false;
    // The tail is moved starting from its last character because source and destination overlap; a
    // forward copy would overwrite characters that have not been moved yet.
    std::copy_backward(text.ch + index, text.ch + text.len, text.ch + text.len + 1);
    text.ch[index] = c;
    ++text.len;
  } else {
    if (index + 1 > max) return false;
    text.ch[index] = c;
    // Overwriting inside the text keeps its length. Only a character typed behind the end extends
    // it: with 3 characters and the caret at index 3, the length becomes 4.
    if (index + 1 > text.Length()) text.len = static_cast<std::uint8_t>(index + 1);
  }
  ++line.caretIndex;
  StepCaretRight(line);
  return true;
}

}  // namespace

// Enter (13), Esc (27) and Backspace (8) lie below this range and the cursor keys, from 327 up,
// lie above it, so a key can be tested here without being mistaken for a character.
bool IsTextKey(std::int16_t key) { return key >= 32 && key <= 255; }

// True means the key has been used up and editing goes on, even if it changed nothing, such as
// Left at the start. False leaves the key to the caller: Enter, Esc and function keys outside the
// handled codes come back this way.
bool ApplyEditKey(std::int16_t key, TEditLine& line) {
  // The flag holds for one key only, whichever it is. After Left or End the old text stays and
  // later characters are added to it; only Backspace or a character as the very first key clears
  // it.
  const bool replace = line.firstKeyReplaces != 0;
  line.firstKeyReplaces = 0;
  // A caret that a caller left outside the text is brought back before it is used as an index.
  line.caretIndex = std::clamp<std::int16_t>(line.caretIndex, 0, line.text.len);
  switch (key) {
    case kEditBackspace:
      if (replace) {
        line.text.len = 0;
        CaretHome(line);
      } else if (line.caretIndex > 0) {
        DeleteAt(line.text, line.caretIndex - 1);
        StepCaretLeft(line);
      }
      return true;
    case kEditHome: CaretHome(line); return true;
    case kEditLeft:
      if (line.caretIndex > 0) StepCaretLeft(line);
      return true;
    case kEditRight:
      // Behind the last character there is nothing to step over, so the caret is placed at the end
      // afresh, which also sets column and scroll again.
      if (line.caretIndex >= line.text.Length()) {
        CaretEnd(line);
      } else {
        ++line.caretIndex;
        StepCaretRight(line);
      }
      return true;
    case kEditEnd: CaretEnd(line); return true;
    case kEditIns: line.insert = line.insert ? 0 : 1; return true;
    case kEditDel:
      if (line.text.Length() >= line.caretIndex + 1) DeleteAt(line.text, line.caretIndex);
      return true;
    case kHelpKey: OpenContextHelp(); return true;
    default: break;
  }
  // Reported as used up, because a false here would make EditWithKey treat a window-frame code as
  // the key that ends the input.
  if (key >= kFrameCodesFirst && key <= kFrameCodesLast) return true;
  if (!IsTextKey(key)) return false;
  if (replace) {
    line.text.len = 0;
    CaretHome(line);
  }
  // A refusal by a full field is ignored on purpose of the return value: the character is dropped,
  // yet the key counts as used and the input stays open.
  TypeCharacter(line, static_cast<char>(static_cast<unsigned char>(key)));
  return true;
}

// Builds exactly what fits the field: the text from scroll onward, padded or cut to one column
// less than the width. The last column appears only as a blank when the caret stands in it, so a
// width of 20 gives 19 characters, or 20 with the caret at the right edge.
TShortString VisibleEditText(const TEditLine& line) {
  const int width = std::clamp<int>(line.visibleWidth, 1, kEditLineMax);
  TShortString visible = CopySubString(line.text.View(), static_cast<std::int16_t>(line.scroll + 1),
                                       static_cast<std::int16_t>(kEditLineMax));
  if (visible.Length() > kVisibleCut) visible.len = kVisibleCut;
  PadStringTo(visible, kShortStringMax, static_cast<std::int16_t>(width - 1), ' ');
  visible.len = static_cast<std::uint8_t>(width - 1);
  if (line.caretColumn == width) {
    visible.ch[width - 1] = ' ';
    visible.len = static_cast<std::uint8_t>(width);
  }
  return visible;
}

// Chooses among three outputs. An existing input line gets the whole text and does its own display
// unless a macro dialog is open; a dialog item with a width gets the visible part with the caret
// column and insert state; otherwise the visible part goes out as a plain input line.
void ShowEditText(const TEditLine& line) {
  const bool dialogOpen = MacroDialogPort().MacroDialogOpen();
  TInputLinePort& input = InputLinePort();
  if (input.InputLineExists() && !dialogOpen) {
    input.ShowEditBox(true);
    input.SetEditText(line.text.View());
    // The column counts from 1 and the caret position passed here from 0.
    input.SetEditCaret(line.caretColumn - 1);
    return;
  }
  const TShortString visible = VisibleEditText(line);
  if (dialogOpen && MacroDialogItemPort().MacroDialogItemWidth() > 0) {
    MacroDialogItemPort().DrawMacroDialogItemText(visible.View(), line.caretColumn, line.insert != 0);
    return;
  }
  ShowInputLine(visible.View());
}

namespace {

// ---- Mode 2 -------------------------------------------------------------------------------------

struct TGetKeyState {
  TInputEvent event;
  std::uint8_t waiting;
};
// The build stops if a member that needs a destructor is added to this state; the same holds for
// the other mode states below.
static_assert(std::is_trivially_destructible_v<TGetKeyState>);

// The event is kept in the mode's state because it is read in a later step, after this function
// has returned. What the request leaves in result becomes the mode's return value.
std::int16_t WaitForKeyEvent(TGetKeyState& s) {
  std::int16_t result = kModeLeave;
  RequestInputEvent(s.event, 1, result);
  return result;
}

// ---- Modes 8 and 1104 ---------------------------------------------------------------------------

struct TEditStringState {
  TEditLine line;
  TShortString initial;  // what Esc puts back, at most kEditLineMax characters
  std::int16_t key;      // mode 2's answer
  std::uint8_t masked;   // a secret: only as many "*" as it has characters are shown
};
static_assert(std::is_trivially_destructible_v<TEditStringState>);

struct TEditStringOrPointState {
  TEditStringState edit;
  TInputEvent event;
};
static_assert(std::is_trivially_destructible_v<TEditStringOrPointState>);

// What the user sees of the text: a secret as one "*" per character, caret and scroll as they are.
void ShowEditState(const TEditStringState& s) {
  if (!s.masked) {
    ShowEditText(s.line);
    return;
  }
  // The stars go into a copy; the real characters must stay in the state, since further keys edit
  // them and PutText hands them over.
  TEditLine shown = s.line;
  std::fill(shown.text.ch, shown.text.ch + shown.text.len, '*');
  ShowEditText(shown);
}

// A secret leaves no copy in the frame once it has been handed over.
void ForgetSecret(TEditStringState& s) {
  if (!s.masked) return;
  SetSecretTyping(false);
  // Both buffers are cleared in full and not just up to their length, because deleting or
  // replacing text only lowers the length and leaves old characters behind it.
  std::fill(std::begin(s.line.text.ch), std::end(s.line.text.ch), '\0');
  std::fill(std::begin(s.initial.ch), std::end(s.initial.ch), '\0');
  s.line.text.len = 0;
  s.initial.len = 0;
}

void StartEditing(TEditStringState& s, const TShortString* text, std::int16_t maxLength) {
  TEditLine& line = s.line;
  line.maxLength = static_cast<std::int16_t>(std::clamp<int>(maxLength, 0, kEditLineMax));
  // One column more than the longest text gives the caret room behind it. With maxLength 10 the
  // width is 11, and a full text puts the caret in column 11 without scrolling. A dialog item's
  // own width takes precedence and may be narrower, in which case the text scrolls.
  int width = line.maxLength + 1;
  if (MacroDialogPort().MacroDialogOpen()) {
    const int itemWidth = MacroDialogItemPort().MacroDialogItemWidth();
    if (itemWidth > 0) width = itemWidth;
  }
  line.visibleWidth = static_cast<std::int16_t>(std::clamp(width, 1, kEditLineMax));
  if (InputLinePort().InputLineExists()) InputLinePort().SetEditMaxLength(line.maxLength);
  // Without a text the line keeps what the state already holds. The copy is limited by
  // kEditLineMax and not by maxLength, so a longer starting text stays whole.
  if (text) line.text = CopySubString(text->View(), 1, kEditLineMax);
  s.initial = line.text;
  // The handwriting recogniser would be told here that text input starts; it is not linked.
  ShowEditState(s);
}

// Besides the text, this arms firstKeyReplaces again, so the next typed character starts a new
// text instead of adding to the restored one.
void RestoreInitialText(TEditStringState& s) {
  s.line.text = s.initial;
  CaretHome(s.line);
  s.line.firstKeyReplaces = 1;
}

// Applies one key. True while editing goes on; false when the key ends the input.
bool EditWithKey(TEditStringState& s, std::int16_t key) {
  if (ApplyEditKey(key, s.line)) {
    ShowEditState(s);
    return true;
  }
  // Esc works in two stages. If "12" was changed to "125", the first Esc brings "12" back and
  // editing goes on; a second Esc finds the text unchanged and ends the input.
  if (key == kEditEscape && !(s.line.text == s.initial)) {
    RestoreInitialText(s);
    ShowEditState(s);
    return true;
  }
  return false;
}

void PutText(const TEditStringState& s, TShortString* text) {
  if (text) *text = CopySubString(s.line.text.View(), 1, kEditLineMax);
}

}  // namespace

void RegisterTextInputModes() {
  RegisterMode(2, DefineMode<TGetKeyState, std::int16_t*>(
                      [](TGetKeyState& s, std::int16_t*) {
                        s.waiting = 1;
                        return WaitForKeyEvent(s);
                      },
                      [](TGetKeyState& s, std::int16_t* answer) -> std::int16_t {
                        // Once a key has been delivered, a further step leaves without touching
                        // the answer.
                        if (!s.waiting) return kModeLeave;
                        std::int16_t key = 0;
                        // The button is tested before the kind of event, so it confirms wherever
                        // it was pressed; with the help key in the same event, help wins over
                        // Enter. Events that are neither this button nor a key are skipped by
                        // waiting again.
                        if (s.event.button == kConfirmButton) {
                          key = s.event.key == kHelpKey ? kHelpKey : kEditEnter;
                        } else if (s.event.kind == kInputEventKey) {
                          key = s.event.key;
                        } else {
                          return WaitForKeyEvent(s);
                        }
                        s.waiting = 0;
                        if (answer) *answer = key;
                        return kModeLeave;
                      },
                      [](TGetKeyState& s, std::int16_t*) { s.waiting = 0; }));

  RegisterMode(8, DefineMode<TEditStringState, TStringRequest>(
                      [](TEditStringState& s, TStringRequest& block) {
                        s.masked = block.masked;
                        // This and the masked flag must be set before StartEditing, which already
                        // draws the text and would otherwise show a secret in plain characters.
                        if (s.masked) SetSecretTyping(true);
                        StartEditing(s, block.text, block.maxLength);
                        std::int16_t result = kModeLeave;
                        RequestGetKey(s.key, result);
                        return result;
                      },
                      [](TEditStringState& s, TStringRequest& block) {
                        std::int16_t result = kModeLeave;
                        if (EditWithKey(s, s.key)) {
                          RequestGetKey(s.key, result);
                          return result;
                        }
                        block.endKey = s.key;
                        // The text is handed over whichever key ended the input, and before
                        // ForgetSecret, which empties it. The caller tells Enter from other keys
                        // by resultKind.
                        PutText(s, block.text);
                        ForgetSecret(s);
                        block.resultKind = s.key == kEditEnter ? kInputDone : kInputKeyEnded;
                        return result;
                      },
                      [](TEditStringState& s, TStringRequest&) { ForgetSecret(s); }));

  RegisterMode(1104, DefineMode<TEditStringOrPointState, TStringOrPointRequest>(
                         [](TEditStringOrPointState& s, TStringOrPointRequest& block) {
                           StartEditing(s.edit, block.text, block.maxLength);
                           std::int16_t result = kModeLeave;
                           RequestInputEvent(s.event, 1, result);
                           return result;
                         },
                         [](TEditStringOrPointState& s, TStringOrPointRequest& block) {
                           std::int16_t result = kModeLeave;
                           const TInputEvent& event = s.event;
                           // Any event other than a key ends the input at once and keeps the text
                           // typed so far. The confirm button counts as Enter; other events report
                           // key 0 and kInputKeyEnded, with pointGiven set in both cases.
                           if (event.kind != kInputEventKey) {
                             std::copy(event.point, event.point + 3, block.point);
                             const bool confirm = event.button == kConfirmButton;
                             block.endKey = confirm ? kEditEnter : 0;
                             block.resultKind = confirm ? kInputDone : kInputKeyEnded;
                             block.pointGiven = 1;
                             PutText(s.edit, block.text);
                             return result;
                           }
                           if (EditWithKey(s.edit, event.key)) {
                             RequestInputEvent(s.event, 1, result);
                             return result;
                           }
                           block.endKey = event.key;
                           block.resultKind = event.key == kEditEnter ? kInputDone : kInputKeyEnded;
                           block.pointGiven = 0;
                           std::copy(event.point, event.point + 3, block.point);
                           PutText(s.edit, block.text);
                           return result;
                         }));

  // Mode 4: mode 8 again until Enter or the back key ends it.
  struct TGetStringState {
    std::int16_t step;
    TStringRequest edit;
  };
  static_assert(std::is_trivially_destructible_v<TGetStringState>);
  RegisterMode(4, DefineMode<TGetStringState, TStringRequest>(
                      [](TGetStringState& s, TStringRequest& block) {
                        s.step = 1;
                        std::int16_t result = kModeLeave;
                        RequestEditString(block.text, block.maxLength, s.edit, result);
                        return result;
                      },
                      [](TGetStringState& s, TStringRequest& block) {
                        std::int16_t result = kModeLeave;
                        // Any other end key starts mode 8 again on the same text. Mode 8 has
                        // already written the typed characters there, so nothing is lost, and Esc
                        // in the new round goes back to this newer text.
                        if (s.edit.resultKind == kInputDone || s.edit.endKey == kBackKey) {
                          s.step = 0;
                          block.resultKind = s.edit.resultKind;
                          block.endKey = s.edit.endKey;
                          return result;
                        }
                        RequestEditString(block.text, block.maxLength, s.edit, result);
                        return result;
                      }));
}

}  // namespace kv
