/*
 * Runs the two point lists, stations and world points, as one key menu driven by a TListKind that
 * holds their differences. Each function ends by issuing a request and returning the next mode;
 * Step later reads the answer according to the state set before the request. From the menu the
 * user can page, pick, delete, type an entry field by field, or load and save the list. The
 * entries themselves live in ImageTables, so they outlast the mode, while paging and half-typed
 * input live in the mode state.
 */
#include "render/photo/point_list_modes.h"

#include <algorithm>
#include <string>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "render/images/image_settings.h"
#include "render/photo/photo_settings.h"

namespace kv {
namespace {
namespace point_list_modes {

// The shifted keys are numbered consecutively from kKeyShiftF1 + 1, so their order here must not
// change.
enum : std::int16_t {
  kF1 = kKeyF1,
  kShiftF2 = kKeyShiftF1 + 1, kShiftF3, kShiftF4, kShiftF5, kShiftF6, kShiftF7, kShiftF8, kShiftF9,
};

// One page fills the keys F1 to F10; key tests, labels and paging all count on this size.
constexpr int kPageSize = 10;
constexpr std::int16_t kListPathSlot = 20;
constexpr int kEntryDescriptionMax = 60;
constexpr int kDescriptionSeparator = 2290;
constexpr int kListFull = 2293;
constexpr int kListUnwritable = 2296;

// What the two lists differ in.
struct TListKind {
  std::int16_t mode;
  int menu;
  int browsePrompt, pickPrompt;
  int namePrompt, descriptionPrompt;
  int coordinatePrompts[3];
  int extension;
  int loadTitle, saveTitle;
  int deletePrompt;
  // When true, the name prompt opens with the name last confirmed instead of an empty text.
  bool keepLastName;
};

constexpr TListKind kStationList{kStationListMode, 854, 1988, 1996, 1989, 1990, {1991, 1992, 1993},
                                 2291, 1994, 1995, 2448, false};
constexpr TListKind kWorldPointList{kWorldPointListMode, 855, 1997, 2005, 1998, 1999, {2000, 2001, 2002},
                                    2292, 2003, 2004, 2424, true};

// Names the answer being awaited. Each asking function sets its state before the request, and Step
// dispatches on it.
enum : std::int16_t {
  kStateMenu = 1,
  kStateFile = 5,
  kStateDelete = 9,
  kStateName = 10,
  kStateDescription = 11,
  kStateCoordinate = 12,
};

// The request blocks and the texts being edited are members, not locals, because their answers are
// read in a later Step call, after the asking function has returned.
struct TPointListState {
  std::int16_t state;
  std::int16_t first;  // the entry on F1: 1 + a multiple of ten
  std::int16_t coordinate;  // 0..2 while x, y and z are typed
  bool saving;
  TShortString name, description;
  float values[3];
  // The coordinate being typed; Step copies it into values once it is confirmed.
  float value;
  TShortString fileName, fullName;
  TPointRequest point;
  TStringRequest text;
  TLengthRequest length;
  TOpenFileRequest file;
};

// The name typed last into list 2, offered again for its next entry.
TShortString& LastWorldPointName() {
  static TShortString name;
  return name;
}

TPointList& List(const TListKind& kind) {
  return kind.mode == kStationListMode ? ImageTables().first : ImageTables().second;
}

int Count(const TListKind& kind) { return static_cast<int>(List(kind).entries.size()); }

void LabelEntries(const TListKind& kind, const TPointListState& s) {
  const TPointList& list = List(kind);
  for (int k = 0; k < kPageSize; ++k) {
    // With first at 11, k = 0 gives index 10, the eleventh entry, which goes on key 1.
    const int index = s.first - 1 + k;
    if (index >= static_cast<int>(list.entries.size())) break;
    std::string label = list.entries[std::size_t(index)].name.substr(0, kPointNameMax);
    // A blank label would leave the key unset: the entry shows its number instead.
    if (label.find_first_not_of(' ') == std::string::npos) label = std::to_string(index + 1);
    SetKeyLabelText(k + 1, label);
  }
  // The paging keys are labelled under the same conditions in which Page moves. With 20 entries
  // there is a next page from first 1 (20 >= 11) but none from first 11 (20 < 21).
  if (s.first > 1) SetKeyLabel(12, Msg(4003), true);
  if (Count(kind) >= s.first + kPageSize) SetKeyLabel(13, Msg(4004), true);
}

std::int16_t AskKey(TPointListState& s) {
  std::int16_t result = kModeLeave;
  // Cleared so that Step cannot act on the key of the previous request.
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t ShowMenu(const TListKind& kind, TPointListState& s, const TPointListRequest* request) {
  s.state = kStateMenu;
  SetMenuNumber(kind.menu);
  // The labels are cleared before the page is drawn, since LabelEntries stops at the end of the
  // list and would leave older labels on the remaining keys.
  ClearKeyMenu();
  LabelEntries(kind, s);
  SetKeyLabel(15, Msg(4005), true);
  SetKeyLabel(16, Msg(4006), true);
  SetKeyLabel(18, Msg(4007), true);
  SetKeyLabel(19, Msg(4008), true);
  ShowExitKey();
  ShowPromptMessage(Msg(request && request->pick ? kind.pickPrompt : kind.browsePrompt));
  return AskKey(s);
}

// Shows the same page of entries as the menu, without the other command keys; the separate state
// sends the next key to DeleteKey, where an entry key erases instead of picking.
std::int16_t ShowDelete(const TListKind& kind, TPointListState& s) {
  s.state = kStateDelete;
  SetMenuNumber(kind.menu);
  ClearKeyMenu();
  LabelEntries(kind, s);
  ShowExitKey();
  ShowPromptMessage(Msg(kind.deletePrompt));
  return AskKey(s);
}

// The entry on function key key (1..10) of the page shown; -1 when that key is not labelled.
int EntryOnKey(const TListKind& kind, const TPointListState& s, int key) {
  // Both first and key count from 1, hence the two subtractions: first 11 and key 3 give index 12,
  // the thirteenth entry.
  const int index = s.first - 1 + key - 1;
  return key >= 1 && key <= kPageSize && index < Count(kind) ? index : -1;
}

// Answers whether the key was a paging key, not whether the page moved, so callers redraw even at
// either end. With 25 entries first goes 1, 11, 21 and stays there, since 25 < 31.
bool Page(const TListKind& kind, TPointListState& s, std::int16_t key) {
  if (key == kShiftF2) {
    if (s.first > kPageSize) s.first = static_cast<std::int16_t>(s.first - kPageSize);
    return true;
  }
  if (key == kShiftF3) {
    if (Count(kind) >= s.first + kPageSize) s.first = static_cast<std::int16_t>(s.first + kPageSize);
    return true;
  }
  return false;
}

// A text of the new entry edited in the input line, starting from what `text` holds.
std::int16_t AskText(TPointListState& s, std::int16_t state, TShortString& text, int max, int prompt) {
  s.state = state;
  ShowPromptMessage(Msg(prompt));
  s.text = TStringRequest{};
  std::int16_t result = kModeLeave;
  // The address of text is handed over and the result is read from it later, so callers pass
  // fields of the mode state.
  RequestEditString(&text, static_cast<std::int16_t>(max), s.text, result);
  return result;
}

std::int16_t AskName(const TListKind& kind, TPointListState& s) {
  s.name = kind.keepLastName ? LastWorldPointName() : TShortString();
  ClearKeyMenu();
  ShowExitKey();
  return AskText(s, kStateName, s.name, kPointNameMax, kind.namePrompt);
}

std::int16_t AskDescription(const TListKind& kind, TPointListState& s) {
  s.description = TShortString();
  return AskText(s, kStateDescription, s.description, kEntryDescriptionMax, kind.descriptionPrompt);
}

// Expects s.coordinate in 0 to 2, as it indexes the prompts. The value starts at 0 for each
// coordinate, so the previous one is not offered again.
std::int16_t AskCoordinate(const TListKind& kind, TPointListState& s) {
  s.state = kStateCoordinate;
  s.value = 0;
  s.length = TLengthRequest{};
  std::int16_t result = kModeLeave;
  RequestGetLength(&s.value, Msg(kind.coordinatePrompts[s.coordinate]), 1, s.length, result);
  return result;
}

// The typed entry goes to the end of the list; a full list keeps what it holds and says so.
void StoreEntry(const TListKind& kind, const TPointListState& s) {
  TPointList& list = List(kind);
  if (static_cast<int>(list.entries.size()) >= list.max) {
    ShowInfoMessage(Msg(kListFull));
    return;
  }
  TPointListEntry entry;
  // The lengths are cut here once more, so the stored entry keeps to the limits whatever the input
  // line returned.
  entry.name = std::string(s.name.View()).substr(0, kPointNameMax);
  entry.description = std::string(s.description.View()).substr(0, kEntryDescriptionMax);
  entry.x = s.values[0];
  entry.y = s.values[1];
  entry.z = s.values[2];
  list.entries.push_back(std::move(entry));
}

std::int16_t AskFile(const TListKind& kind, TPointListState& s, bool saving) {
  s.state = kStateFile;
  // Remembered for FileChosen, which must know the direction when the dialog's answer arrives.
  s.saving = saving;
  s.fileName = TShortString();
  s.fullName = TShortString();
  s.file = TOpenFileRequest{};
  ClearKeyMenu();
  // The dialog kind is shared state outside the request, so it has to be set before
  // RequestOpenFile on each use.
  FileDialogKind() = saving ? kFileDialogKindSave : kFileDialogKindOpen;
  std::int16_t result = kModeLeave;
  RequestOpenFile(&s.fileName, kListPathSlot, Msg(kind.extension), Msg(saving ? kind.saveTitle : kind.loadTitle), 0, 0,
                  &s.fullName, 1, s.file, result);
  return result;
}

void FileChosen(const TListKind& kind, TPointListState& s) {
  // A non-zero status or an empty path leaves both the list and the files untouched.
  if (s.file.status != 0 || s.fullName.Empty()) return;
  const std::string name(s.fullName.View());
  TPointList& list = List(kind);
  if (s.saving) {
    // The file is written in the drawing's length unit system, and the photo setting decides about
    // the unit line.
    if (!WritePointList(name, list.entries, DrawingSettings().LengthUnitSystem(), PhotoUnitsInFiles()))
      ShowInfoMessage(Msg(kListUnwritable));
  } else {
    ReadPointList(name, list.max, list.entries);
  }
}

// Handles a key in the menu state. Entry keys show or pick an entry, paging keys redraw, the
// command keys start their own question, and anything unknown shows the menu again.
std::int16_t MenuKey(const TListKind& kind, TPointListState& s, TPointListRequest* request) {
  const std::int16_t key = s.point.key;
  if (key >= kF1 && key < kF1 + kPageSize) {
    const int index = EntryOnKey(kind, s, key - kF1 + 1);
    // An entry key beyond the end of the list is ignored, with the menu redrawn.
    if (index < 0) return ShowMenu(kind, s, request);
    const TPointListEntry& entry = List(kind).entries[std::size_t(index)];
    ShowInfoText(entry.name + MessageText(Msg(kDescriptionSeparator)) + entry.description);
    // With a pick wanted, the entry's coordinates go to the caller and the mode ends. Without one,
    // or without a request block, the key merely shows the entry's text.
    if (request && request->pick) {
      request->resultKind = kPointListPicked;
      request->point[0] = entry.x;
      request->point[1] = entry.y;
      request->point[2] = entry.z;
      return kModeLeave;
    }
    return ShowMenu(kind, s, request);
  }
  if (Page(kind, s, key)) return ShowMenu(kind, s, request);
  switch (key) {
    case kShiftF5: return AskName(kind, s);
    case kShiftF6: return ShowDelete(kind, s);
    case kShiftF8: return AskFile(kind, s, false);
    case kShiftF9: return AskFile(kind, s, true);
    case kBackKey:
      if (request) request->resultKind = kPointListLeft;
      return kModeLeave;
    default: return ShowMenu(kind, s, request);
  }
}

// Stays in the delete state after each deletion, so several entries can go in a row; the back key
// returns to the menu. An entry is erased at once, without a further question.
std::int16_t DeleteKey(const TListKind& kind, TPointListState& s, TPointListRequest* request) {
  if (s.point.kind != kPointKeyEnded) return ShowDelete(kind, s);
  const std::int16_t key = s.point.key;
  if (key == kBackKey) return ShowMenu(kind, s, request);
  if (Page(kind, s, key)) return ShowDelete(kind, s);
  if (key >= kF1 && key < kF1 + kPageSize) {
    const int index = EntryOnKey(kind, s, key - kF1 + 1);
    if (index >= 0) {
      auto& entries = List(kind).entries;
      // The page may need to move afterwards: with 11 entries and first at 11, erasing the last
      // leaves 10, and first falls back to 1.
      entries.erase(entries.begin() + index);
      // An emptied last page gives way to the one before it.
      if (s.first > 1 && s.first > Count(kind)) s.first = static_cast<std::int16_t>(s.first - kPageSize);
    }
  }
  return ShowDelete(kind, s);
}

std::int16_t Enter(const TListKind& kind, TPointListState& s, TPointListRequest* request) {
  s.first = 1;
  // Set in advance, so that the caller reads the list as left unless a pick replaces it.
  if (request) request->resultKind = kPointListLeft;
  return ShowMenu(kind, s, request);
}

// Continues from the request whose answer has just arrived. An unfinished text or coordinate drops
// the entry being typed and shows the menu; the list changes only in StoreEntry, after all three
// coordinates.
std::int16_t Step(const TListKind& kind, TPointListState& s, TPointListRequest* request) {
  switch (s.state) {
    case kStateMenu:
      if (s.point.kind != kPointKeyEnded) return ShowMenu(kind, s, request);
      return MenuKey(kind, s, request);
    case kStateDelete: return DeleteKey(kind, s, request);
    case kStateName:
      if (s.text.resultKind != kInputDone) return ShowMenu(kind, s, request);
      // Remembered as soon as the name is confirmed, so it is offered again even if the entry is
      // abandoned later.
      if (kind.keepLastName) LastWorldPointName() = s.name;
      return AskDescription(kind, s);
    case kStateDescription:
      if (s.text.resultKind != kInputDone) return ShowMenu(kind, s, request);
      s.coordinate = 0;
      return AskCoordinate(kind, s);
    case kStateCoordinate:
      if (s.length.endKey != 13) return ShowMenu(kind, s, request);
      s.values[s.coordinate] = s.value;
      // The index is raised before the test: after x it is 1 and y is asked for, and after z it is
      // 3 and the entry is stored.
      if (++s.coordinate < 3) return AskCoordinate(kind, s);
      StoreEntry(kind, s);
      return ShowMenu(kind, s, request);
    case kStateFile:
      FileChosen(kind, s);
      // The page shown may lie beyond a shorter list read.
      if (s.first > Count(kind)) s.first = 1;
      return ShowMenu(kind, s, request);
    default: return ShowMenu(kind, s, request);
  }
}

// The kind is a template argument, so the two lambdas need no capture and each list gets its own
// mode entry from the same code.
template <const TListKind& kind>
TModeEntry ListMode() {
  return DefineMode<TPointListState, TPointListRequest*>(
      [](TPointListState& s, TPointListRequest* r) { return Enter(kind, s, r); },
      [](TPointListState& s, TPointListRequest* r) { return Step(kind, s, r); });
}

}  // namespace point_list_modes
}  // namespace

void RegisterPointListModes() {
  using namespace point_list_modes;
  RegisterMode(kStationListMode, ListMode<kStationList>());
  RegisterMode(kWorldPointListMode, ListMode<kWorldPointList>());
}

}  // namespace kv
