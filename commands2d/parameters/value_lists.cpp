/*
 * Lets the user show, extend, change, delete, save and load three lists: the scales in the zoom
 * table, and the angle and length steps in Sys(). A small menu mode picks the list and passes its
 * kind by pointer to the list mode, which copies it on entry. There, Ask functions store the
 * awaited step and issue a request, and Step reads the answer, edits the shared list directly and
 * as a rule returns to the menu. Entries are counted from 1 as on the keys, while the step arrays
 * start at 0. Each edit is followed by ListChanged, because the lists are kept sorted.
 */
#include "commands2d/parameters/value_lists.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/views/zoom_pan.h"
#include "files/list_files.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace value_lists {

constexpr int kBackMenuKey = 20;
constexpr float kSmallestScale = 1e-6f;
constexpr float kScaleNumerator = 32;
constexpr std::int16_t kScaleValueMax = 20;

// Any kind other than kAngleList yields the length list, so callers have to deal with kScaleList
// beforehand.
TSystemVariables::TRealStepList& ValueList(std::int16_t kind) {
  return kind == kAngleList ? Sys().angleSteps : Sys().lengthSteps;
}

// The stored count is limited to the size of the table, so a value out of range cannot lead the
// loops past its end.
int ScaleCount() { return std::clamp<int>(DrawingSettings().Short(settings_at::kZoomEntries), 0, kListEntries); }
void SetScaleCount(int n) { DrawingSettings().SetShort(settings_at::kZoomEntries, static_cast<std::int16_t>(n)); }

int ValueCount(std::int16_t kind) { return std::clamp<int>(ValueList(kind).count, 0, kListEntries); }

int EntryCount(std::int16_t kind) { return kind == kScaleList ? ScaleCount() : ValueCount(kind); }

// Entries count from 1: entry 1 sits at the very start of the labels and entry 3 two label lengths
// further on.
int LabelAt(int n) { return zoom_at::kLabels + kZoomLabelLength * (n - 1); }

// Everything of scale n, to be moved as one.
struct TScaleEntry {
  // Fixed width and without a terminating zero, so it must be read with its length.
  char label[kZoomLabelLength];
  float factor;
  float inverseScale;
};
TScaleEntry ScaleEntry(int n) {
  const TZoomTable& table = ZoomTable();
  TScaleEntry e{};
  table.Chars(LabelAt(n), e.label, kZoomLabelLength);
  e.factor = table.Factor(n);
  e.inverseScale = table.InverseScale(n);
  return e;
}
void SetScaleEntry(int n, const TScaleEntry& e) {
  TZoomTable& table = ZoomTable();
  table.SetChars(LabelAt(n), e.label, kZoomLabelLength);
  table.SetFactor(n, e.factor);
  table.SetInverseScale(n, e.inverseScale);
}
// Pads with blanks to the full width, so nothing of a longer old name remains; a name that is too
// long is cut.
void SetScaleName(int n, std::string_view name) {
  char label[kZoomLabelLength];
  std::memset(label, ' ', sizeof label);
  std::memcpy(label, name.data(), std::min<std::size_t>(name.size(), kZoomLabelLength));
  ZoomTable().SetChars(LabelAt(n), label, kZoomLabelLength);
}
TShortString ScaleName(int n) {
  char label[kZoomLabelLength];
  ZoomTable().Chars(LabelAt(n), label, kZoomLabelLength);
  // Only the padding at the end is removed. Blanks inside the name stay, and a label of blanks
  // alone gives an empty name.
  std::string_view view(label, kZoomLabelLength);
  while (!view.empty() && (view.back() == ' ' || view.back() == '\0')) view.remove_suffix(1);
  return TShortString(view);
}

// The text of entry n on its key: 8 characters.
TShortString EntryText(std::int16_t kind, int n) {
  TShortString text;
  if (kind == kScaleList) {
    char label[kZoomLabelLength];
    ZoomTable().Chars(LabelAt(n), label, kZoomLabelLength);
    text = TShortString(std::string_view(label, kZoomLabelLength));
  } else if (kind == kAngleList) {
    // Entry n is steps[n - 1]. The caller keeps n within 1 and the count.
    FormatAngle(text, true, true, ValueList(kind).steps[n - 1]);
  } else {
    FormatCurrentLength(text, ValueList(kind).steps[n - 1]);
  }
  // Cut first, then filled with blanks, so the text has exactly the key's width whatever the
  // formatting gave.
  if (text.len > kMenuKeyLabelLength) text.len = kMenuKeyLabelLength;
  while (text.len < kMenuKeyLabelLength) AppendText(text, kShortStringMax, " ");
  return text;
}

struct TListKind {
  std::int16_t menuNumber, prompt, full, change, remove, extension, saveTitle, loadTitle;
};
// Indexed by the kind, so the rows must stay in the order of the kind numbers. Enter makes sure
// that the kind has a row.
constexpr TListKind kKinds[] = {
    {347, Msg(1020), Msg(832), Msg(836), Msg(833), Msg(829), Msg(830), Msg(831)},
    {348, Msg(809), Msg(817), Msg(820), Msg(819), Msg(810), Msg(811), Msg(812)},
    {349, Msg(813), Msg(822), Msg(823), Msg(825), Msg(814), Msg(815), Msg(816)},
};
constexpr std::int16_t kShowPrompt = Msg(837);

enum TListStep : std::int16_t {
  kStepLeave = 0,
  kStepMenu,
  kStepShow,
  kStepAddName,
  kStepAddScale,
  kStepAddValue,
  kStepChangePick,
  kStepChangeName,
  kStepChangeScale,
  kStepChangeValue,
  kStepDeletePick,
  kStepSave,
  kStepLoad,
};

struct TValueListState {
  std::int16_t step;
  std::int16_t kind;
  // Kept from the pick to the end of the change. It stays valid because sorting happens only after
  // the new value is stored.
  std::int16_t entry;  // the entry being changed, from 1
  std::int16_t anyKey;
  // The number requests write here through a pointer, so it must live in the state; the asking
  // functions have returned by the time it is filled.
  float value;
  // Used both for the name of a scale and for the file name of a save or load.
  TShortString name;
  TShortString fullName;
  TShortString note;  // shown in the input line after the next prompt
  TKeyOrPointRequest menu;
  TStringRequest edit;
  TRealFieldRequest real;
  TAngleRequest angle;
  TLengthFieldRequest length;
  TOpenFileRequest file;
};
static_assert(std::is_trivially_destructible_v<TValueListState>);

const TListKind& Kind(const TValueListState& s) { return kKinds[s.kind]; }

std::int16_t AskMenu(TValueListState& s) {
  s.step = kStepMenu;
  SetMenuNumber(Kind(s).menuNumber);
  ClearKeyMenu();
  SetKeyLabel(1, Msg(4274), true);
  SetKeyLabel(2, Msg(3597), true);
  SetKeyLabel(3, Msg(3598), true);
  SetKeyLabel(4, Msg(3599), true);
  SetKeyLabel(6, Msg(3600), true);
  SetKeyLabel(7, Msg(3601), true);
  ShowExitKey();
  ShowPromptMessage(Kind(s).prompt);
  // Shown after the prompt and then emptied, so the result of a save or load is told once.
  if (s.note.len > 0) ShowInputLine(s.note.View());
  s.note = TShortString();
  s.menu = TKeyOrPointRequest{};
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

void ShowList(TValueListState& s, std::int16_t step, std::int16_t prompt) {
  s.step = step;
  ClearKeyMenu();
  const int count = EntryCount(s.kind);
  // Labels are made from the list as it is now, so the key number is also the entry number that a
  // pick returns.
  for (int n = 1; n <= count; ++n) SetKeyLabelText(n, EntryText(s.kind, n).View());
  ShowExitKey();
  ShowPromptMessage(prompt);
}

// The list on the keys with a prompt, waiting for a function key.
std::int16_t AskOnList(TValueListState& s, std::int16_t step, std::int16_t prompt) {
  ShowList(s, step, prompt);
  s.menu = TKeyOrPointRequest{};
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// The caller prepares s.name: empty for a new scale, the present name for a change.
std::int16_t AskName(TValueListState& s, std::int16_t step) {
  s.step = step;
  ShowPromptMessage(Msg(834));
  s.edit = TStringRequest{};
  std::int16_t result = kModeLeave;
  RequestEditString(&s.name, kScaleNameLength, s.edit, result);
  return result;
}

// s.value is set beforehand too: 0 for a new scale, the scale in force for a change.
std::int16_t AskScale(TValueListState& s, std::int16_t step) {
  s.step = step;
  ShowPromptMessage(Msg(835));
  s.real = TRealFieldRequest{};
  std::int16_t result = kModeLeave;
  RequestGetRealAlt(&s.value, kScaleValueMax, s.real, result);
  return result;
}

std::int16_t AskValue(TValueListState& s, std::int16_t step) {
  s.step = step;
  std::int16_t result = kModeLeave;
  // An angle request takes its prompt as an argument, while the length field needs it shown first.
  // ValueEntered must test the same request that is started here.
  if (s.kind == kAngleList) {
    s.angle = TAngleRequest{};
    RequestGetAngle(&s.value, Msg(818), 1, s.angle, result);
  } else {
    ShowPromptMessage(Msg(824));
    s.length = TLengthFieldRequest{};
    RequestNumberField(&s.value, s.length, result);
  }
  return result;
}

// The two requests report their end differently: an angle counts as entered when its end key is
// 13, a length when its result is kInputDone.
bool ValueEntered(const TValueListState& s) {
  return s.kind == kAngleList ? s.angle.endKey == 13 : s.length.resultKind == kInputDone;
}

std::int16_t AskFile(TValueListState& s, std::int16_t step) {
  s.step = step;
  // The kind of dialog is shared state and not an argument, so it is set before each request.
  FileDialogKind() = step == kStepSave ? kFileDialogKindSave : kFileDialogKindOpen;
  s.file = TOpenFileRequest{};
  std::int16_t result = kModeLeave;
  RequestOpenFile(&s.name, kPathSlotUserLists, Kind(s).extension,
                  step == kStepSave ? Kind(s).saveTitle : Kind(s).loadTitle, 0, 0, &s.fullName, 1, s.file, result);
  return result;
}

// Sorted and, for the scales, the view on the nearest scale.
void ListChanged(std::int16_t kind) {
  // Sorting comes first: it may move entries, and the reselection has to see their final places.
  if (kind == kScaleList) {
    SortScaleList();
    ReselectZoomEntry();
  } else {
    SortValueList(kind);
  }
}

std::int16_t AnswerMenu(TValueListState& s) {
  const int count = EntryCount(s.kind);
  switch (FunctionKeyIndex(s.menu.key)) {
    case 1: {
      // Step goes back to the menu after this whatever key is pressed.
      ShowList(s, kStepShow, kShowPrompt);
      std::int16_t result = kModeLeave;
      RequestGetKey(s.anyKey, result);
      return result;
    }
    case 2:
      // Refused before anything is asked, so the user does not type a value that has no place to
      // go.
      if (count >= kListEntries) {
        ShowInfoMessage(Kind(s).full);
        break;
      }
      s.value = 0;
      if (s.kind == kScaleList) {
        s.name = TShortString();
        return AskName(s, kStepAddName);
      }
      return AskValue(s, kStepAddValue);
    case 3: return AskOnList(s, kStepChangePick, Kind(s).change);
    case 4: return AskOnList(s, kStepDeletePick, Kind(s).remove);
    case 6: return AskFile(s, kStepSave);
    case 7: return AskFile(s, kStepLoad);
    case kBackMenuKey: s.step = kStepLeave; return kModeLeave;
    default: break;
  }
  return AskMenu(s);
}

// The scale value v into entry n with its name, when v is a scale at all.
bool PutScale(TValueListState& s, int n) {
  // Written as a negated comparison so that a NaN is refused as well, along with zero and negative
  // values.
  if (!(s.value > kSmallestScale)) {
    ShowInfoMessage(Msg(1627));
    return false;
  }
  // Name and scale are written only after the test, so a refused value leaves the entry as it was.
  SetScaleName(n, s.name.View());
  SetZoomScale(ZoomTable(), n, s.value);
  return true;
}

void DeleteEntry(std::int16_t kind, int n) {
  const int count = EntryCount(kind);
  if (kind == kScaleList) {
    // Later entries move down one place. With 4 scales and n = 2, entries 3 and 4 go to 2 and 3,
    // and place 4 is emptied. n must lie within 1 and the count.
    for (int i = n; i < count; ++i) SetScaleEntry(i, ScaleEntry(i + 1));
    // The place set free gets a blank name, factor 0 and inverse scale 1, so no trace of the moved
    // entry stays behind it.
    TScaleEntry empty{};
    std::memset(empty.label, ' ', sizeof empty.label);
    empty.inverseScale = 1;
    SetScaleEntry(count, empty);
    SetScaleCount(count - 1);
  } else {
    auto& list = ValueList(kind);
    // Here i is the entry's number but already the index of its successor. With 3 values and n =
    // 1, steps 1 and 2 move to 0 and 1, step 2 becomes 0 and the count 2.
    for (int i = n; i < count; ++i) list.steps[i - 1] = list.steps[i];
    list.steps[count - 1] = 0;
    list.count = static_cast<std::int16_t>(count - 1);
  }
  ListChanged(kind);
}

void SaveOrLoad(TValueListState& s, bool& done) {
  // The parts are joined as they are; no separator is put between them.
  const std::string file = GetPath(kPathSlotUserLists) + s.name.Str() + MessageText(Kind(s).extension);
  const bool save = s.step == kStepSave;
  if (save) {
    done = s.kind == kScaleList ? WriteScaleList(file) : WriteValueList(ValueList(s.kind), file);
  } else if (s.kind == kScaleList) {
    done = ReadScaleList(file);
    // A file may hold its entries in any order, so a loaded list is sorted like an edited one.
    // After a failed read this is skipped.
    if (done) ListChanged(s.kind);
  } else {
    done = ReadValueList(ValueList(s.kind), file, kListEntries);
    if (done) ListChanged(s.kind);
  }
  // Without success no note is written, and Step asks for the file again.
  if (!done) return;
  AssignMessageText(s.note, kShortStringMax, Msg(826));
  AppendText(s.note, kShortStringMax, file);
  AppendMessageText(s.note, kShortStringMax, save ? Msg(827) : Msg(828));
}

std::int16_t Step(TValueListState& s) {
  // Leaving the switch by break leads back to the menu, which is also the way out of an input the
  // user gave up. Cases that go on to another question return directly.
  switch (s.step) {
    case kStepMenu: return AnswerMenu(s);
    case kStepShow: break;
    case kStepAddName:
      if (s.edit.resultKind != kInputDone) break;
      return AskScale(s, kStepAddScale);
    case kStepAddScale: {
      if (s.real.resultKind != kInputDone) break;
      const int n = ScaleCount() + 1;
      if (n > kListEntries) break;
      // Tested before the count grows; otherwise a refused value would leave an entry that was
      // never filled.
      if (s.value > kSmallestScale) {
        // The count goes up before the sort, which would otherwise not reach the new last entry.
        SetScaleCount(n);
        PutScale(s, n);
        ListChanged(kScaleList);
      } else {
        ShowInfoMessage(Msg(1627));
      }
      break;
    }
    case kStepAddValue: {
      if (!ValueEntered(s)) break;
      auto& list = ValueList(s.kind);
      const int count = ValueCount(s.kind);
      if (count >= kListEntries) break;
      // The count is also the index of the first free place: with 5 values the new one goes to
      // steps[5] and the count becomes 6.
      list.steps[count] = s.value;
      list.count = static_cast<std::int16_t>(count + 1);
      ListChanged(s.kind);
      break;
    }
    case kStepChangePick:
    case kStepDeletePick: {
      if (s.menu.key == kBackKey) break;
      const int n = FunctionKeyIndex(s.menu.key);
      // A key without an entry repeats the question. With an empty list that is each function key,
      // so only the back key leads out.
      if (n < 1 || n > EntryCount(s.kind)) return AskOnList(s, s.step, s.step == kStepChangePick ? Kind(s).change : Kind(s).remove);
      if (s.step == kStepDeletePick) {
        DeleteEntry(s.kind, n);
        break;
      }
      s.entry = static_cast<std::int16_t>(n);
      if (s.kind == kScaleList) {
        s.name = ScaleName(n);
        return AskName(s, kStepChangeName);
      }
      s.value = ValueList(s.kind).steps[n - 1];
      return AskValue(s, kStepChangeValue);
    }
    case kStepChangeName: {
      if (s.edit.resultKind != kInputDone) break;
      const float inverse = ZoomTable().InverseScale(s.entry);
      // The table holds the inverse, so the scale is recovered from it: an inverse of 64 gives
      // 0.5. An inverse of 0 gives 0 instead of a division by zero.
      s.value = inverse != 0 ? kScaleNumerator / inverse : 0;
      return AskScale(s, kStepChangeScale);
    }
    case kStepChangeScale:
      if (s.real.resultKind != kInputDone) break;
      // The order matters: the entry is checked before it is written, and the list is sorted only
      // when PutScale accepted the value.
      if (s.entry >= 1 && s.entry <= ScaleCount() && PutScale(s, s.entry)) ListChanged(kScaleList);
      break;
    case kStepChangeValue:
      if (!ValueEntered(s)) break;
      if (s.entry >= 1 && s.entry <= ValueCount(s.kind)) {
        ValueList(s.kind).steps[s.entry - 1] = s.value;
        ListChanged(s.kind);
      }
      break;
    case kStepSave:
    case kStepLoad: {
      // A dialog that ended with another status returns to the menu and touches neither the list
      // nor a file.
      if (s.file.status != 0) break;
      bool done = false;
      SaveOrLoad(s, done);
      if (!done) return AskFile(s, s.step);
      break;
    }
    default: return kModeLeave;
  }
  return AskMenu(s);
}

std::int16_t Enter(TValueListState& s, const std::int16_t* kind) {
  // A null pointer or an unknown kind falls back to the scales, which keeps the index into kKinds
  // valid. The kind is copied, so the caller's variable is not needed later.
  s.kind = kind && *kind >= kScaleList && *kind <= kLengthList ? *kind : kScaleList;
  return AskMenu(s);
}
std::int16_t StepWith(TValueListState& s, const std::int16_t*) { return Step(s); }
void Cancel(TValueListState& s, const std::int16_t*) { s.step = kStepLeave; }

// ---- Mode 103 -------------------------------------------------------------------------------------

struct TListsMenuState {
  std::int16_t step;  // 1 the menu, 2 a list
  std::int16_t kind;
  TKeyOrPointRequest menu;
};
static_assert(std::is_trivially_destructible_v<TListsMenuState>);

std::int16_t AskListsMenu(TListsMenuState& s) {
  s.step = 1;
  SetMenuNumber(346);
  ClearKeyMenu();
  SetKeyLabel(1, Msg(3594), true);
  SetKeyLabel(2, Msg(3595), true);
  SetKeyLabel(3, Msg(3596), true);
  ShowExitKey();
  ShowPromptMessage(Msg(806));
  s.menu = TKeyOrPointRequest{};
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t StepListsMenu(TListsMenuState& s) {
  if (s.step == 1) {
    const int n = FunctionKeyIndex(s.menu.key);
    if (n >= 1 && n <= 3) {
      s.step = 2;
      s.kind = static_cast<std::int16_t>(n - 1);
      // Points into the state and not at a local, because the list mode reads it only after this
      // function has returned.
      ModeParameterPointer() = &s.kind;
      return kValueListMode;
    }
    if (n == kBackMenuKey) return kModeLeave;
  }
  // Reached with step 2 when the list mode has ended: the old key is not looked at again and the
  // menu is simply drawn anew.
  return AskListsMenu(s);
}

}  // namespace value_lists
}  // namespace

// Exchanges neighbours until a pass makes no swap. Entries are ordered by rising inverse scale, so
// the largest scale comes first: inverses 64, 32, 16 become 32, 16, 64 and then 16, 32, 64.
void SortScaleList() {
  using namespace value_lists;
  const int count = ScaleCount();
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int n = 1; n < count; ++n) {
      // Both entries are copied out before either is written, so label, factor and inverse scale
      // move together and none is lost.
      const TScaleEntry a = ScaleEntry(n), b = ScaleEntry(n + 1);
      if (a.inverseScale > b.inverseScale) {
        SetScaleEntry(n, b);
        SetScaleEntry(n + 1, a);
        swapped = true;
      }
    }
  }
}

void SortValueList(std::int16_t kind) {
  using namespace value_lists;
  auto& list = ValueList(kind);
  const int count = ValueCount(kind);
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < count; ++i) {
      // Strictly greater: equal values are not swapped, so duplicates keep their places and the
      // loop comes to an end.
      if (list.steps[i] > list.steps[i + 1]) {
        std::swap(list.steps[i], list.steps[i + 1]);
        swapped = true;
      }
    }
  }
}

void RegisterValueListModes() {
  using namespace value_lists;
  RegisterMode(kValueListsMenuMode, DefineMode<TListsMenuState, void>(AskListsMenu, StepListsMenu));
  // The list mode takes its kind as a pointer parameter, so its step and cancel functions accept
  // that pointer too, though only Enter reads it.
  RegisterMode(kValueListMode, DefineMode<TValueListState, const std::int16_t*>(Enter, StepWith, Cancel));
}

}  // namespace kv
