/*
 * Keeps the dialog boxes a macro builds, draws them and lets the user edit their fields. A box is
 * begun, given its texts, buttons and fields, shown and ended, and the calls act on the current
 * box, whose number is in the macro run's fields. Showing it saves the screen beneath, which is
 * put back on ending, erasing or moving. The edit mode hands the current field to the input mode
 * of its kind, stores the result and moves on by the ending key. The wait mode runs it for a macro
 * and writes that key to the macro's variable. Ports give the screen elements and line editor
 * access to the box.
 */
#include "macro/dialogs/macro_dialog_box.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <type_traits>

#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_snapshots.h"
#include "engine/ports/display.h"
#include "engine/ports/macro.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/angle_parse.h"
#include "foundation/text/length_parse.h"
#include "foundation/text/message_file.h"
#include "foundation/text/number_text.h"
#include "macro/run_macro/run_macro_command.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "platform/files/files.h"

namespace kv {
namespace {

// The boxes a macro has begun and not ended, by number; currentDialog names the current one. A
// macro that begins boxes without ending them cannot make the table grow without end: beyond this
// many the oldest box that is neither current nor shown goes.
constexpr std::size_t kDialogBoxesKept = 16;

// Numbers are given out in rising order, so the first entry of the ordered map is the oldest box.
// A std::map also keeps a box at its address while others are added or removed, so a pointer to it
// lasts until that box itself is erased.
struct TMacroDialogStore {
  std::map<std::int32_t, TMacroDialogBox> boxes;
  // Raised before use, so the first box is number 1 and 0 stays free to mean that there is no
  // current box.
  std::int32_t lastId = 0;
  // What the line editor last showed in the current field while mode 1090 asks it: the number
  // inputs drop an edit that a key ends, but a value typed and left with Tab or a cursor key is
  // the field's in a dialog box.
  bool edited = false;
  // DrawMacroDialogItemText sets both members, AskField clears them before a new input, and
  // TakeTypedNumber reads them when the input ends.
  std::string editedText;
};
TMacroDialogStore& DialogStore() { return Ctx().State<TMacroDialogStore>(); }

// The display's dialog colours.
constexpr int kDialogFace = 7;
constexpr int kDialogLight = 15;
constexpr int kDialogDark = 8;
constexpr int kDialogLabelColour = 0;
constexpr int kDialogValueColour = 0;
constexpr int kDialogValueBackground = 15;

// Without a known character size, cells of 8 by 16 are assumed, so boxes and buttons do not shrink
// to nothing.
int CellWidth() { return Sys().charWidth > 0 ? Sys().charWidth : 8; }
int CellHeight() { return Sys().charHeight > 0 ? Sys().charHeight : 16; }

// Takes an int so that a sum is formed in full before it is limited: 32760 + 100 gives 32767 and
// does not wrap to a negative place.
std::int16_t Coordinate(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

TShortString Cut(std::string_view text, int max) { return TShortString(text.substr(0, static_cast<std::size_t>(max))); }

// The box's rectangle with its corners in order.
void BoxRect(const TMacroDialogBox& b, int& x1, int& y1, int& x2, int& y2) {
  x1 = std::min(b.left, b.right);
  x2 = std::max(b.left, b.right);
  y1 = std::min(b.top, b.bottom);
  y2 = std::max(b.top, b.bottom);
}

// The fields count from 1, and null stands for a number out of range or a field not yet set. The
// upper bound is the table's size and not the box's fieldCount, so a field set beyond that count
// can be read here though DrawFields passes it over.
TDialogField* Field(int n) {
  TMacroDialogBox* b = CurrentMacroDialog();
  if (b == nullptr || n < 1 || n > kDialogFieldMax || b->fields[n].kind == kDialogFieldNone) return nullptr;
  return &b->fields[n];
}

// ---- Drawing ------------------------------------------------------------------------------------

void Bar(int x1, int y1, int x2, int y2, int colour) { ScreenDrawPort().FillScreenBar(x1, y1, x2, y2, colour); }

// Four bars one pixel thick. Both end coordinates belong to a bar, so equal coordinates still draw
// a line.
void Frame(int x1, int y1, int x2, int y2, int colour) {
  Bar(x1, y1, x2, y1, colour);
  Bar(x1, y2, x2, y2, colour);
  Bar(x1, y1, x1, y2, colour);
  Bar(x2, y1, x2, y2, colour);
}

// The value box of a field: from (x, y) to (a + w * (width + label columns) + 4, y + h + 4), a = x + 4.
void FieldBox(const TDialogField& f, int& x1, int& y1, int& x2, int& y2) {
  // With cells of 8 by 16, a field at (100, 50) with width 10 and 5 label columns has a = 104, so
  // its box ends at x = 104 + 8 * 15 + 4 = 228 and y = 50 + 16 + 4 = 70.
  const int a = f.x + 4;
  x1 = f.x;
  y1 = f.y;
  x2 = a + CellWidth() * (f.width + f.labelColumns) + 4;
  y2 = f.y + CellHeight() + 4;
}

std::string RealText(float v, int digits) {
  char buf[40];
  // The digits are significant ones, so with six of them 0.1 prints as 0.1 and not with the
  // float's rounding tail, while 1234567 becomes 1.23457e+06. std::to_chars ignores the locale, so
  // the decimal sign is a point everywhere.
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, digits);
  return std::string(buf, r.ptr);
}

TShortString FieldValueText(const TDialogField& f) {
  switch (f.kind) {
    case kDialogFieldText: return f.text;
    case kDialogFieldReal: return TShortString(RealText(f.real, 6));
    case kDialogFieldLength: return FormatLengthForInput(CurrentLengthUnitSystem(), f.real);
    case kDialogFieldAngle: return FormatAngleForInput(DrawingAngleUnit(), f.real, false);
    case kDialogFieldInteger: return TShortString(std::to_string(f.integer));
    case kDialogFieldYesNo: {
      TShortString t;
      GetMessageText(f.yesNo ? kDialogYesMessage : kDialogNoMessage, t, kShortStringMax);
      return t;
    }
    default: return {};
  }
}

// The value as it stands, or the line editor's text with its caret while the field is edited.
void DrawFieldValue(const TDialogField& f, std::string_view text, int caretColumn) {
  int x1, y1, x2, y2;
  FieldBox(f, x1, y1, x2, y2);
  const int vx = f.x + 4 + f.labelColumns * CellWidth();
  // The value starts after the label's columns. The inset of 2 above, below and at the right keeps
  // the bar off the two frames DrawField has drawn.
  Bar(vx, y1 + 2, x2 - 2, y2 - 2, kDialogValueBackground);
  // A negative width must become 0 before the cast, or it would turn into a huge length and show
  // the whole text.
  const std::string_view shown = text.substr(0, static_cast<std::size_t>(std::max<int>(f.width, 0)));
  ScreenDrawPort().DrawScreenText(vx, f.y + 2, shown, kDialogValueColour, kDialogValueBackground);
  // Caret columns count from 1 and 0 asks for no caret. Column 3 with cells 8 wide gives a bar
  // from vx + 16 to vx + 23, two pixels high at the top of the cell. A caret past the field's
  // width is not drawn.
  if (caretColumn > 0 && caretColumn <= f.width) {
    const int cx = vx + (caretColumn - 1) * CellWidth();
    Bar(cx, f.y + 2, cx + CellWidth() - 1, f.y + 3, kDialogValueColour);
  }
}

// Each step paints over the one before: the face, the two frames inside each other, the label and
// last the value on its own background.
void DrawField(const TDialogField& f) {
  int x1, y1, x2, y2;
  FieldBox(f, x1, y1, x2, y2);
  Bar(x1, y1, x2, y2, kDialogFace);
  Frame(x1, y1, x2, y2, kDialogDark);
  Frame(x1 + 1, y1 + 1, x2 - 1, y2 - 1, kDialogLight);
  ScreenDrawPort().DrawScreenText(f.x + 4, f.y + 2, f.label.View(), kDialogLabelColour, kDialogFace);
  DrawFieldValue(f, FieldValueText(f).View(), 0);
}

void DrawFields(const TMacroDialogBox& b) {
  for (int n = 1; n <= b.fieldCount; ++n) {
    if (b.fields[n].kind != kDialogFieldNone) DrawField(b.fields[n]);
  }
}

// Paints the whole box from back to front, so buttons lie over fields and fields over texts.
// Entries within the declared counts that the macro has not set are passed over.
void DrawBox(TMacroDialogBox& b) {
  int x1, y1, x2, y2;
  BoxRect(b, x1, y1, x2, y2);
  Bar(x1, y1, x2, y2, kDialogFace);
  Frame(x1, y1, x2, y2, kDialogDark);
  Frame(x1 + 2, y1 + 2, x2 - 2, y2 - 2, kDialogDark);
  for (int n = 1; n <= b.textCount; ++n) {
    const TDialogText& t = b.texts[n];
    if (t.defined) ScreenDrawPort().DrawScreenText(t.x, t.y, t.text.View(), kDialogLabelColour, kDialogFace);
  }
  DrawFields(b);
  for (int n = 1; n <= b.buttonCount; ++n) {
    if (b.buttons[n].defined) DrawScreenButton(b.buttons[n].element);
  }
}

// ---- The screen under the box -------------------------------------------------------------------

void SaveUnder(TMacroDialogBox& b) {
  int x1, y1, x2, y2;
  BoxRect(b, x1, y1, x2, y2);
  // Any earlier copy is forgotten first. If neither way of saving works, both members stay empty,
  // and RestoreUnder takes that as the sign to repaint the drawing.
  b.savedInMemory = false;
  b.pictureFile.clear();
  if (SaveScreenBits(x1, y1, x2, y2) == 0) {
    b.savedInMemory = true;
    return;
  }
  // The picture file is made afresh in the private state folder, never under a name another
  // program could have placed there.
  std::string path;
  const platform::THandle h = platform::CreateUniqueFile("", "dlg", ".bmp", path);
  if (h == platform::kInvalidHandle) return;
  // The file was opened just to claim its name; the saving call below writes it by path.
  platform::CloseFile(h);
  // The picture reaches 2 pixels beyond the box on each side. RestoreUnder loads it at x1 - 2, y1
  // - 2, so the two margins must be changed together.
  if (SaveScreenRectToBmpFile(x1 - 2, x2 + 2, y1 - 2, path, y2 + 2) == 0) {
    b.pictureFile = path;
  } else {
    // The file already exists from the claim above, so a failed save would leave it behind.
    platform::DeleteFile(path);
  }
}

// What the box covered back on the screen; the drawing window drawn anew when no copy is left.
void RestoreUnder(TMacroDialogBox& b) {
  int x1, y1, x2, y2;
  BoxRect(b, x1, y1, x2, y2);
  bool restored = false;
  if (b.savedInMemory) {
    restored = RestoreScreenBits(x1, y1, x2, y2) == 0;
  } else if (!b.pictureFile.empty()) {
    restored = LoadBmpFileOntoScreen(x1 - 2, y1 - 2, b.pictureFile);
    // The file goes whether or not it loaded, because a copy serves for one restore.
    platform::DeleteFile(b.pictureFile);
  }
  b.savedInMemory = false;
  b.pictureFile.clear();
  if (!restored) RepaintDrawing(1);
}

// Texts, fields and buttons hold screen coordinates and not offsets from the box, so each must
// move with it. The loops run over the whole tables; moving an unset entry does no harm, since
// setting it later writes its coordinates anew.
void MoveBox(TMacroDialogBox& b, int dx, int dy) {
  const auto shift = [](std::int16_t& v, int d) { v = Coordinate(v + d); };
  shift(b.left, dx);
  shift(b.right, dx);
  shift(b.top, dy);
  shift(b.bottom, dy);
  for (TDialogText& t : b.texts) {
    shift(t.x, dx);
    shift(t.y, dy);
  }
  for (TDialogField& f : b.fields) {
    shift(f.x, dx);
    shift(f.y, dy);
  }
  for (TDialogButton& button : b.buttons) {
    shift(button.element.x1, dx);
    shift(button.element.x2, dx);
    shift(button.element.y1, dy);
    shift(button.element.y2, dy);
  }
}

// ---- The box's services to the screen elements and the line editor --------------------------------

class TMacroDialogServices final : public TMacroDialogPort, public TMacroDialogItemPort, public TMacroDialogAreaPort {
 public:
  bool MacroDialogOpen() override {
    const TMacroDialogBox* b = CurrentMacroDialog();
    return b != nullptr && b->shown;
  }
  // Besides giving the code, a hit marks the box, and the mark stays until
  // ClearMacroDialogItemHit. A code of 0 means that nothing lies there and leaves the mark as it
  // was.
  std::int16_t MacroDialogItemAt(int x, int y, int) override {
    const std::int16_t code = DialogHitTest(x, y);
    if (code != 0) {
      if (TMacroDialogBox* b = CurrentMacroDialog()) b->itemHit = true;
    }
    return code;
  }
  void DrawMacroDialogItem(std::int16_t code, bool pressed) override {
    TMacroDialogBox* b = CurrentMacroDialog();
    const int n = code - kDialogButtonCodeBase;
    if (b == nullptr || !b->shown || n < 1 || n > b->buttonCount || !b->buttons[n].defined) return;
    // Kept in the button itself, so that a later DrawBox paints it in the same state.
    b->buttons[n].element.pressed = pressed ? 1 : 0;
    DrawScreenButton(b->buttons[n].element);
  }
  std::string MacroDialogItemHint(std::int16_t code) override {
    const TMacroDialogBox* b = CurrentMacroDialog();
    const int n = code - kDialogButtonCodeBase;
    if (b == nullptr || n < 1 || n > b->buttonCount || !b->buttons[n].defined) return {};
    return std::string(b->buttons[n].element.help.View());
  }
  // The box still counts as shown afterwards, but its copy of the screen is used up.
  // MoveMacroDialog can therefore follow without restoring a second time.
  void EraseMacroDialog() override {
    TMacroDialogBox* b = CurrentMacroDialog();
    if (b != nullptr && b->shown) RestoreUnder(*b);
  }
  void MoveMacroDialog(int x, int y) override {
    TMacroDialogBox* b = CurrentMacroDialog();
    if (b == nullptr || !b->shown) return;
    int x1, y1, x2, y2;
    BoxRect(*b, x1, y1, x2, y2);
    // Skipped when EraseMacroDialog has already put the screen back, since RestoreUnder without a
    // copy would repaint the whole drawing.
    if (b->savedInMemory || !b->pictureFile.empty()) RestoreUnder(*b);
    // The wanted place is that of the top left corner, so the shift is measured from the ordered
    // corners: a box at x1 = 100 sent to x = 130 moves by 30.
    MoveBox(*b, x - x1, y - y1);
    // The old place must be restored before this, or the new copy could contain part of the box
    // itself, and the copy must be taken before the box is drawn again.
    SaveUnder(*b);
    DrawBox(*b);
  }

  int MacroDialogItemWidth() override {
    const TMacroDialogBox* b = CurrentMacroDialog();
    if (b == nullptr || !b->shown) return 0;
    const TDialogField* f = Field(b->currentField);
    return f != nullptr ? std::max<int>(f->width, 0) : 0;
  }
  void DrawMacroDialogItemText(std::string_view text, int caretColumn, bool) override {
    const TMacroDialogBox* b = CurrentMacroDialog();
    if (b == nullptr || !b->shown) return;
    if (const TDialogField* f = Field(b->currentField)) {
      DrawFieldValue(*f, text, caretColumn);
      // Noted for TakeTypedNumber, which needs the text when a key ends the input. It is stored as
      // a string of its own, because the view handed in need not outlive this call.
      DialogStore().edited = true;
      DialogStore().editedText = std::string(text);
    }
  }

  bool MacroDialogArea(TIntRect& rect) override {
    const TMacroDialogBox* b = CurrentMacroDialog();
    if (b == nullptr || !b->shown) return false;
    int x1, y1, x2, y2;
    BoxRect(*b, x1, y1, x2, y2);
    // Both corners belong to the box, hence the + 1: from 10 to 19 is a width of 10.
    rect = TIntRect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
    return true;
  }
  void ClearMacroDialogItemHit() override {
    if (TMacroDialogBox* b = CurrentMacroDialog()) b->itemHit = false;
  }
};

// A static object, because the ports installed at registration keep its address for later calls.
TMacroDialogServices& DialogServices() {
  static TMacroDialogServices services;
  return services;
}

// ---- Modes 1089 and 1090 --------------------------------------------------------------------------

struct TMacroDialogWaitState {
  // The address in the macro's memory that receives the key. It is popped on entry and used when
  // the edit mode has ended.
  std::int32_t variable;
  TMode1090Request block;
};
static_assert(std::is_trivially_destructible_v<TMacroDialogWaitState>);

struct TMacroDialogEditState {
  std::int16_t field;
  TDialogFieldKind kind;
  // The input modes get pointers to these members and not to the box's field, so the field itself
  // changes in StoreFieldValue and nowhere during the input.
  TShortString text;
  float real;
  std::int16_t integer;
  std::uint8_t yesNo;
  TStringRequest textRequest;
  TRealFieldRequest realRequest;
  TLengthFieldRequest lengthRequest;
  TAngleFieldRequest angleRequest;
  TIntegerFieldRequest integerRequest;
  TYesNoWordRequest yesNoRequest;
};
// Holds the state to members that need no destructor, so a std::string could not be added here;
// the text is a short string held in place.
static_assert(std::is_trivially_destructible_v<TMacroDialogEditState>);

// An option of zero or less counts as not given; AskField then uses 10 for reals and 6 for
// integers.
std::int16_t FieldOption(const TDialogField& f, int fallback) { return f.option > 0 ? f.option : Coordinate(fallback); }

// The input mode of the current field's kind, with the field's value as its default.
std::int16_t AskField(TMacroDialogEditState& s) {
  // Stays kModeLeave when the field is not set or its kind has no input mode, which both callers
  // take as nothing to ask.
  std::int16_t result = kModeLeave;
  const TDialogField* f = Field(s.field);
  if (f == nullptr) return result;
  // The values of the other kinds are copied too, because StoreFieldValue writes them back
  // together; a member left out here would overwrite the field with an old value.
  s.kind = f->kind;
  s.text = f->text;
  s.real = f->real;
  s.integer = f->integer;
  s.yesNo = f->yesNo;
  // Cleared before the new input starts, or text typed in the field before could be read as this
  // one's.
  DialogStore().edited = false;
  DialogStore().editedText.clear();
  switch (f->kind) {
    case kDialogFieldText: RequestEditString(&s.text, 132, s.textRequest, result); break;
    case kDialogFieldReal: RequestGetRealAlt(&s.real, FieldOption(*f, 10), s.realRequest, result); break;
    case kDialogFieldLength: RequestNumberField(&s.real, s.lengthRequest, result); break;
    case kDialogFieldAngle: RequestGetAngleAlt(&s.real, 0, s.angleRequest, result); break;
    case kDialogFieldInteger:
      RequestGetIntegerAlt(&s.integer, FieldOption(*f, 6), s.integerRequest, result);
      break;
    case kDialogFieldYesNo: RequestMode17(&s.yesNo, s.yesNoRequest, result); break;
    default: break;
  }
  return result;
}

// The key that ended the input; Enter for an input given without one.
std::int16_t EndingKey(const TMacroDialogEditState& s) {
  std::uint8_t kind = kInputDone;
  std::int16_t key = 0;
  switch (s.kind) {
    case kDialogFieldText: kind = s.textRequest.resultKind, key = s.textRequest.endKey; break;
    case kDialogFieldReal: kind = s.realRequest.resultKind, key = s.realRequest.endKey; break;
    case kDialogFieldLength: kind = s.lengthRequest.resultKind, key = s.lengthRequest.endKey; break;
    case kDialogFieldAngle: kind = s.angleRequest.resultKind, key = s.angleRequest.endKey; break;
    case kDialogFieldInteger: kind = s.integerRequest.resultKind, key = s.integerRequest.endKey; break;
    case kDialogFieldYesNo: kind = s.yesNoRequest.resultKind, key = s.yesNoRequest.endKey; break;
    default: break;
  }
  // An input that finished with no key counts as Enter, so DialogEditStep moves on to the next
  // field. Any other ending passes its key on as it is.
  return kind == kInputDone && key == 0 ? 13 : key;
}

// The value the input mode left in its target goes to the field: the input modes themselves put
// the initial value back when the user escapes, so a field left with a key keeps what it had.
// A number typed and left with a key other than Esc: the text the line editor showed, read as the
// field's kind reads it; a text that does not read leaves the value as the input mode left it.
void TakeTypedNumber(TMacroDialogEditState& s, std::int16_t key) {
  TMacroDialogStore& store = DialogStore();
  // On Enter the input mode has taken the number itself, and on Esc the typed text is to be
  // dropped. So 12.5 typed and left with Tab is read here, while the same text left with Esc is
  // not.
  if (!store.edited || key == 27 || key == 13) return;
  std::string text = store.editedText;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  // An emptied field is not read as zero; the value stays as it was.
  if (text.empty()) return;
  double v = 0;
  std::int16_t message = 0;
  std::int32_t n = 0;
  switch (s.kind) {
    case kDialogFieldReal:
      if (ScanRealNumber(text, v) == 0) s.real = static_cast<float>(v);
      break;
    case kDialogFieldLength:
      if (ParseLengthInput(text, CurrentLengthUnitSystem(), v)) s.real = static_cast<float>(v);
      break;
    case kDialogFieldAngle:
      if (ParseAngleInput(text, DrawingAngleUnit(), false, v, message)) s.real = static_cast<float>(v);
      break;
    case kDialogFieldInteger:
      // The range is checked before the value is narrowed, so 40000 is refused and does not turn
      // into -25536.
      if (ParseInteger(text, n) == 0 && n >= -32768 && n <= 32767) s.integer = static_cast<std::int16_t>(n);
      break;
    default:
      break;
  }
}

void StoreFieldValue(const TMacroDialogEditState& s) {
  TDialogField* f = Field(s.field);
  // The field is looked up again by number, and a value is stored only if the kind is still the
  // one that was asked, so a field redefined or gone in the meantime is left alone.
  if (f == nullptr || f->kind != s.kind) return;
  f->text = s.text;
  f->real = s.real;
  f->integer = s.integer;
  f->yesNo = s.yesNo ? 1 : 0;
}

std::int16_t DialogEditEnter(TMacroDialogEditState& s, TMode1090Request* io) {
  TMacroDialogBox* b = CurrentMacroDialog();
  if (b == nullptr || b->fieldCount < 1) {
    if (io) io->word = 0;
    return kModeLeave;
  }
  // A current field beyond the declared count is brought back into range: 5 in a box of three
  // fields becomes 3.
  s.field = static_cast<std::int16_t>(std::clamp<int>(b->currentField, 1, b->fieldCount));
  b->currentField = s.field;
  const std::int16_t next = AskField(s);
  // With no field to ask, the caller gets 0 in place of a key and so does not wait for an input
  // that cannot come.
  if (next == kModeLeave && io) io->word = 0;
  return next;
}

// Runs each time an input mode has ended. The order matters: the typed number is taken into the
// state, the state is stored in the field, and then the field is redrawn, which also removes the
// caret.
std::int16_t DialogEditStep(TMacroDialogEditState& s, TMode1090Request* io) {
  TMacroDialogBox* b = CurrentMacroDialog();
  if (b == nullptr) {
    if (io) io->word = 0;
    return kModeLeave;
  }
  const std::int16_t key = EndingKey(s);
  TakeTypedNumber(s, key);
  StoreFieldValue(s);
  if (const TDialogField* f = Field(s.field); f != nullptr && b->shown) DrawField(*f);
  const int count = std::max<int>(b->fieldCount, 1);
  // Both directions wrap around: with three fields, the one after 3 is 1 and the one before 1 is
  // 3.
  const auto next = [count](int n) { return n >= count ? 1 : n + 1; };
  const auto previous = [count](int n) { return n <= 1 ? count : n - 1; };
  bool leave = true;
  int field = s.field;
  // Keys 9 and 271 move to another field and stay in the dialog. Keys 13, 336 and 328 also move
  // the current field but leave with the key, so the macro decides whether to go on and the next
  // call starts at the new field.
  if (key == 9) {
    field = next(field);
    leave = false;
  } else if (key == 271) {
    field = previous(field);
    leave = false;
  } else if (key == 13 || key == 336) {
    field = next(field);
  } else if (key == 328) {
    field = previous(field);
  } else if (key > kDialogFieldCodeBase && key <= kDialogFieldCodeBase + b->fieldCount) {
    // The code is that of a field hit on the screen: the base plus 2 makes field 2 current. The
    // mode still ends and reports the code.
    field = key - kDialogFieldCodeBase;
  }
  b->currentField = static_cast<std::int16_t>(field);
  s.field = static_cast<std::int16_t>(field);
  if (!leave) {
    // The next number may belong to a field that was not set. There is then nothing to ask, and
    // the mode ends with the key as for the others.
    const std::int16_t ask = AskField(s);
    if (ask != kModeLeave) return ask;
  }
  if (io) io->word = key;
  return kModeLeave;
}

}  // namespace

// Looked up afresh at each call, because the box may have ended between two of them. Null means
// that there is no current number or that its box is no longer in the table.
TMacroDialogBox* CurrentMacroDialog() {
  const std::int32_t id = MacroRunFields().currentDialog;
  if (id == 0) return nullptr;
  auto& boxes = DialogStore().boxes;
  const auto it = boxes.find(id);
  return it == boxes.end() ? nullptr : &it->second;
}

bool BeginMacroDialog(int left, int top, int right, int bottom, int buttons, int texts, int fields) {
  if (buttons < 0 || buttons > kDialogButtonMax || texts < 0 || texts > kDialogTextMax || fields < 0 ||
      fields > kDialogFieldMax) {
    return false;
  }
  TMacroDialogStore& store = DialogStore();
  const std::int32_t current = MacroRunFields().currentDialog;
  while (store.boxes.size() >= kDialogBoxesKept) {
    auto old = std::find_if(store.boxes.begin(), store.boxes.end(),
                            [current](const auto& e) { return e.first != current && !e.second.shown; });
    // Reached when each box is current or shown. The oldest then goes all the same, and if it is
    // on the screen, what it covered is put back first.
    if (old == store.boxes.end()) old = store.boxes.begin();
    if (old->second.shown) RestoreUnder(old->second);
    store.boxes.erase(old);
  }
  const std::int32_t id = ++store.lastId;
  TMacroDialogBox& b = store.boxes[id];
  // Boxes nest by this number, which EndMacroDialog makes current again. If that box has been
  // dropped from the table by then, CurrentMacroDialog finds nothing and gives null.
  b.previous = current;
  b.left = Coordinate(left);
  b.top = Coordinate(top);
  b.right = Coordinate(right);
  b.bottom = Coordinate(bottom);
  b.buttonCount = static_cast<std::int16_t>(buttons);
  b.textCount = static_cast<std::int16_t>(texts);
  b.fieldCount = static_cast<std::int16_t>(fields);
  b.currentField = 1;
  MacroRunFields().currentDialog = id;
  return true;
}

bool SetDialogText(int n, int x, int y, std::string_view text) {
  TMacroDialogBox* b = CurrentMacroDialog();
  if (b == nullptr || n < 1 || n > kDialogTextMax) return false;
  // A number up to the table's size is accepted, but DrawBox goes no further than the textCount
  // given when the box was begun.
  b->texts[n] = TDialogText{Coordinate(x), Coordinate(y), Cut(text, kDialogLabelMax), true};
  return true;
}

bool SetDialogButton(int n, int x, int y, std::string_view label, std::string_view hint) {
  TMacroDialogBox* b = CurrentMacroDialog();
  if (b == nullptr || n < 1 || n > kDialogButtonMax) return false;
  TDialogButton& button = b->buttons[n];
  const std::string_view shown = label.substr(0, kButtonTextMax);
  // With cells of 8 by 16, the label OK gives a button 2 * 8 + 12 = 28 wide and 22 high. The label
  // is cut before it is measured, so the width fits the text that is shown.
  const int width = static_cast<int>(shown.size()) * CellWidth() + 12;
  // The code is the base plus the button's number. DialogHitTest returns it, and the drawing and
  // hint services take the number back out of it.
  InitScreenButton(button.element, x, y, "", static_cast<std::int16_t>(kDialogButtonCodeBase + n), 2,
                   CellHeight() + 6, width);
  SetScreenButtonText(button.element, shown, hint.substr(0, kDialogHintMax));
  button.defined = true;
  return true;
}

bool SetDialogField(int n, const TDialogField& field) {
  TMacroDialogBox* b = CurrentMacroDialog();
  if (b == nullptr || n < 1 || n > kDialogFieldMax || field.kind < kDialogFieldText || field.kind > kDialogFieldYesNo) {
    return false;
  }
  TDialogField f = field;
  f.label = Cut(field.label.View(), kDialogLabelMax);
  f.width = static_cast<std::int16_t>(std::clamp<int>(field.width, 0, kShortStringMax));
  f.labelColumns = static_cast<std::int16_t>(std::clamp<int>(field.labelColumns, 0, kShortStringMax));
  // Lengths, angles and yes/no answers get a fixed option whatever the caller gave. The caller's
  // option counts for the remaining kinds.
  if (f.kind == kDialogFieldLength || f.kind == kDialogFieldAngle) f.option = 10;
  if (f.kind == kDialogFieldYesNo) f.option = 4;
  f.yesNo = field.yesNo ? 1 : 0;
  b->fields[n] = f;
  return true;
}

void ShowMacroDialog() {
  TMacroDialogBox* b = CurrentMacroDialog();
  if (b == nullptr) return;
  // A second show draws over a box already up: the copy taken at the first stays the one to put back.
  if (!b->shown) SaveUnder(*b);
  b->shown = true;
  DrawBox(*b);
}

void RedrawMacroDialog() {
  // Paints the box and leaves the saved screen as it is, so ending the box still puts back what
  // was there before it was first shown.
  if (TMacroDialogBox* b = CurrentMacroDialog()) DrawBox(*b);
}

void DrawDialogFields() {
  if (TMacroDialogBox* b = CurrentMacroDialog()) DrawFields(*b);
}

void EndMacroDialog() {
  TMacroDialogBox* b = CurrentMacroDialog();
  if (b == nullptr) return;
  if (b->shown) RestoreUnder(*b);
  b->shown = false;
  // Read before the erase, which destroys the box that b points to.
  const std::int32_t previous = b->previous;
  DialogStore().boxes.erase(MacroRunFields().currentDialog);
  MacroRunFields().currentDialog = previous;
}

// The getters do not look at the field's kind: each gives its own member, and an empty or zero
// value when the field is not set. GetDialogFieldKind tells an unset field from one that holds
// zero.
TShortString GetDialogText(int n) {
  const TDialogField* f = Field(n);
  return f != nullptr ? f->text : TShortString{};
}
float GetDialogReal(int n) {
  const TDialogField* f = Field(n);
  return f != nullptr ? f->real : 0.0f;
}
std::int16_t GetDialogInteger(int n) {
  const TDialogField* f = Field(n);
  return f != nullptr ? f->integer : std::int16_t{0};
}
std::uint8_t GetDialogYesNo(int n) {
  const TDialogField* f = Field(n);
  return f != nullptr ? f->yesNo : std::uint8_t{0};
}
std::int16_t GetDialogFieldKind(int n) {
  const TDialogField* f = Field(n);
  return f != nullptr ? f->kind : std::int16_t{0};
}
// The setters change the stored value but do not draw; DrawDialogFields brings the new values to
// the screen. They answer false for a field that has not been set.
bool SetDialogFieldText(int n, std::string_view text) {
  TDialogField* f = Field(n);
  if (f == nullptr) return false;
  f->text = TShortString(text);
  return true;
}
bool SetDialogFieldReal(int n, float value) {
  TDialogField* f = Field(n);
  if (f == nullptr) return false;
  f->real = value;
  return true;
}
bool SetDialogFieldInteger(int n, std::int16_t value) {
  TDialogField* f = Field(n);
  if (f == nullptr) return false;
  f->integer = value;
  return true;
}
bool SetDialogFieldYesNo(int n, std::uint8_t value) {
  TDialogField* f = Field(n);
  if (f == nullptr) return false;
  f->yesNo = value ? 1 : 0;
  return true;
}

// Buttons are tried before fields, so where the two overlap the button wins, as it does in
// DrawBox. Edges count as inside, and among overlapping entries the lower number is found first.
std::int16_t DialogHitTest(int x, int y) {
  const TMacroDialogBox* b = CurrentMacroDialog();
  if (b == nullptr) return 0;
  for (int n = 1; n <= b->buttonCount; ++n) {
    const TScreenButton& e = b->buttons[n].element;
    if (b->buttons[n].defined && x >= e.x1 && x <= e.x2 && y >= e.y1 && y <= e.y2) return e.code;
  }
  for (int n = 1; n <= b->fieldCount; ++n) {
    const TDialogField& f = b->fields[n];
    if (f.kind == kDialogFieldNone) continue;
    int x1, y1, x2, y2;
    FieldBox(f, x1, y1, x2, y2);
    if (x >= x1 && x <= x2 && y >= y1 && y <= y2) return static_cast<std::int16_t>(kDialogFieldCodeBase + n);
  }
  return 0;
}

void SetDialogCurrentField(int n) {
  TMacroDialogBox* b = CurrentMacroDialog();
  // A number out of range is ignored and the current field stays. In a box without fields 1 is
  // still accepted, the value a new box starts with.
  if (b != nullptr && n >= 1 && n <= std::max<int>(b->fieldCount, 1)) b->currentField = static_cast<std::int16_t>(n);
}

std::int16_t GetDialogCurrentField() {
  const TMacroDialogBox* b = CurrentMacroDialog();
  return b != nullptr ? b->currentField : std::int16_t{0};
}

void RegisterMacroDialogModes() {
  RegisterMode(kMacroDialogWaitMode,
               DefineMode<TMacroDialogWaitState, void>(
                   [](TMacroDialogWaitState& s) -> std::int16_t {
                     // If the address cannot be popped, the mode ends at once and the dialog is
                     // not asked.
                     if (!VmPopAddress(s.variable)) return kModeLeave;
                     std::int16_t result = kModeLeave;
                     RequestMode1090(s.block, result);
                     return result;
                   },
                   [](TMacroDialogWaitState& s) -> std::int16_t {
                     // Runs after the edit mode has ended and put the key into the block. The
                     // address is tested by this write, so a bad one is reported now and not when
                     // it was popped.
                     if (!VmWriteInt16(s.variable, s.block.word)) VmError(kVmAddressMessage);
                     return kModeLeave;
                   }));
  RegisterMode(kMacroDialogMode, DefineMode<TMacroDialogEditState, TMode1090Request*>(DialogEditEnter, DialogEditStep));
  // One object serves the three ports, so the hit test, the line editor and the area query see the
  // same current box.
  TMacroDialogServices& services = DialogServices();
  InstallMacroDialogPort(&services);
  InstallPort<TMacroDialogItemPort>(&services);
  InstallMacroDialogAreaPort(&services);
}

}  // namespace kv
