/*
 * Keeps a doubly linked chain of view records in the drawing store and lets the user work on it
 * through function keys. The mode is a loop: a state draws its menu and files a request for a key
 * or a text, and Step later reads the answer out of TState and picks the action by the state
 * stored there. Both the key labels and the key actions go through the slots of the current page,
 * so FillPage has to run after the chain changes and before the next key is read. The links live
 * in the records and the two ends in ViewState, so an edit of the chain has to keep both in step.
 */
#include "model3d/views/named_views_mode.h"

#include <string>
#include <unordered_set>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {
namespace named_views {

// The value in TState::state tells Step which answer it is getting: kNewName and kRename wait for
// a text, the other waiting states for a key.
enum : std::int16_t {
  kLeaving = 0,
  kMenu = 1,
  kOverwrite = 2,
  kRenamePick = 3,
  kDelete = 4,
  kNewName = 5,
  kRename = 6,
  kMoveSource = 7,
  kMoveTarget = 8,
};

constexpr int kPageViews = 10;
constexpr std::int16_t kMenuNumber = 36;
constexpr std::uint8_t kPointOptions = 5;
constexpr int kPreviousPageKey = 11, kNextPageKey = 12, kLayersKey = 14, kNewKey = 15, kOverwriteKey = 16,
              kDeleteKey = 17, kMoveKey = 18, kRenameKey = 19, kBackKey = 20;

// The two requests are members because their answers are read in the next Step call, after the
// function that filed them has returned.
struct TState {
  std::int16_t state = 0;
  // Counts from 0 as an index into slots, so a view picked with key 3 has index 2.
  std::int16_t index = 0;  // the key of the view being renamed
  TViewRecord view;
  TShortString name;
  TEntityAddress pageStart;
  std::uint8_t previousPage = 0, nextPage = 0;
  TEntityAddress slots[kPageViews];
  TEntityAddress moveSource;
  TPointRequest point;
  TStringRequest text;
};

// Brings a name to exactly kViewNameLength characters, cutting a longer one and filling a shorter
// one with blanks, so that two names can be compared with ==.
std::string Padded(std::string_view name) {
  std::string padded(name.substr(0, std::min<std::size_t>(name.size(), kViewNameLength)));
  padded.resize(kViewNameLength, ' ');
  return padded;
}

// A nil address gives false without a read, which lets callers follow prev and next without
// testing for the end of the chain. Use the record only after true.
bool ReadNamed(TViewRecord& view, TEntityAddress at) {
  InitViewRecord(view);
  return !IsNilAddress(at) && ReadView(view, at);
}

// A name that starts with "#" and has another "#" third or fourth keeps its key unlabelled.
bool HiddenName(std::string_view name) {
  // "#A#B" is hidden through its third character and "#AB#" through its fourth, while "#ABC#" is
  // shown.
  return name.size() >= 3 && name[0] == '#' && (name[2] == '#' || (name.size() >= 4 && name[3] == '#'));
}

// ---- The chain -----------------------------------------------------------------------------------

TEntityAddress Head() { return ViewState().NamedViewFirst(); }
TEntityAddress Tail() { return ViewState().NamedViewLast(); }
// Writes both ends together. Callers take copies of head and tail, change what is needed and hand
// both back.
void SetEnds(TEntityAddress head, TEntityAddress tail) {
  ViewState().SetNamedViewFirst(head);
  ViewState().SetNamedViewLast(tail);
}

// Calls visit(view) on each view of the chain as far as the chain is sound; visit returns false
// to stop.
template <class Visit>
void WalkChain(Visit visit) {
  // The set stops a chain that loops, and the limit bounds the walk by the size of the store as
  // well.
  std::unordered_set<std::uint32_t> seen;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = Head();
  TViewRecord view;
  for (std::int32_t i = 0; i < limit && ReadNamed(view, at); ++i) {
    // Packs the address into one number with the block in the low 16 bits: block 2 and offset 3
    // give 3 * 65536 + 2 = 196610.
    const std::uint32_t key = static_cast<std::uint16_t>(at.block) | static_cast<std::uint32_t>(at.offset) << 16;
    // A repeated address ends the walk before the visit, so a chain A, B, C that leads back to A
    // is visited three times.
    if (!seen.insert(key).second) return;
    if (!visit(view)) return;
    at = view.next;
  }
}

// The view's neighbours (or the chain's ends) joined; the view's own pieces stay as they are.
void UnlinkView(const TViewRecord& view) {
  // Start from the present ends, and replace one only where the view has no readable neighbour on
  // that side. In the chain A, B, C, taking out A clears the prev of B and makes B the head, while
  // the tail stays C.
  TEntityAddress head = Head(), tail = Tail();
  TViewRecord n;
  if (ReadNamed(n, view.prev)) {
    n.next = view.next;
    WriteView(n);
  } else {
    head = view.next;
  }
  if (ReadNamed(n, view.next)) {
    n.prev = view.prev;
    WriteView(n);
  } else {
    tail = view.prev;
  }
  SetEnds(head, tail);
}

// The view linked in directly after the target, its own pieces kept.
void LinkViewAfter(TViewRecord& view, TViewRecord& target) {
  // Both records are written back whole, so they must have been read after the last change to the
  // chain, or older links would overwrite newer ones.
  TEntityAddress tail = Tail();
  view.prev = target.addr;
  // The target's old successor is taken over here, before target.next is pointed at the view
  // further down. In the other order the rest of the chain would be lost.
  view.next = target.next;
  TViewRecord n;
  if (ReadNamed(n, target.next)) {
    n.prev = view.addr;
    WriteView(n);
  } else {
    // Without a successor the view becomes the tail: linking A after C in the chain B, C gives B,
    // C, A with A at the end. The head cannot change, since the view always goes behind another.
    tail = view.addr;
  }
  target.next = view.addr;
  WriteView(target);
  WriteView(view);
  SetEnds(Head(), tail);
}

// ---- The page ------------------------------------------------------------------------------------

void FillPage(TState& s) {
  // Slots past the end of the chain stay nil, which is how the key handlers recognise a key
  // without a view.
  for (TEntityAddress& slot : s.slots) slot = NilAddress();
  s.previousPage = s.nextPage = 0;
  TEntityAddress at = s.pageStart;
  TViewRecord view;
  for (int i = 0; i < kPageViews && ReadNamed(view, at); ++i) {
    s.slots[i] = at;
    if (i == 0 && !IsNilAddress(view.prev)) s.previousPage = 1;
    // A next page needs a full page and a view behind it, so a page of exactly ten views with
    // nothing after them offers none.
    if (i == kPageViews - 1 && !IsNilAddress(view.next)) s.nextPage = 1;
    at = view.next;
  }
}

// Fills the page anew on each call, so a view just added, moved or deleted shows up without
// further work. The caller still has to refresh the menu after adding its own labels.
void ShowViewKeys(TState& s) {
  FillPage(s);
  ClearKeyMenu();
  for (int i = 0; i < kPageViews; ++i) {
    TViewRecord view;
    if (!ReadNamed(view, s.slots[i])) continue;
    const std::string name = Padded(view.name.View());
    if (!HiddenName(name)) SetKeyLabelText(i + 1, name);
  }
  if (s.previousPage) SetKeyLabel(kPreviousPageKey, Msg(3300), true);
  if (s.nextPage) SetKeyLabel(kNextPageKey, Msg(3299), true);
}

void PreviousPage(TState& s) {
  TViewRecord view;
  if (!ReadNamed(view, s.slots[0])) return;
  TEntityAddress at = s.slots[0];
  // Goes back ten links, or fewer when the head comes first: from V21 the page starts at V11, from
  // V4 at V1.
  for (int i = 0; i < kPageViews && ReadNamed(view, at) && !IsNilAddress(view.prev); ++i) at = view.prev;
  s.pageStart = at;
}

void NextPage(TState& s) {
  TViewRecord view;
  // The new page begins with the successor of the tenth view. On a page with an empty tenth slot
  // nothing changes.
  if (ReadNamed(view, s.slots[kPageViews - 1]) && !IsNilAddress(view.next)) s.pageStart = view.next;
}

// ---- The states ----------------------------------------------------------------------------------

std::int16_t AskKeyOrPoint(TState& s, std::int16_t state, std::int16_t prompt) {
  // The state is set before the request is filed because Step has nothing else to tell it what the
  // answer belongs to.
  s.state = state;
  SetMenuNumber(kMenuNumber);
  ShowViewKeys(s);
  // The command keys belong to the menu alone. While a view is being picked, the view keys, the
  // paging keys and the back key remain.
  if (state == kMenu) {
    SetToggleKeyLabel(kLayersKey, Msg(3498), DrawingSettings().ViewsCarryLayers(), true);
    SetKeyLabel(kNewKey, Msg(4363), true);
    SetKeyLabel(kOverwriteKey, Msg(4584), true);
    SetKeyLabel(kDeleteKey, Msg(4538), true);
    SetKeyLabel(kMoveKey, Msg(4539), true);
    SetKeyLabel(kRenameKey, Msg(3374), true);
  }
  SetKeyLabel(kBackKey, Msg(3480), true);
  RefreshKeyMenu();
  ShowPromptMessage(prompt);
  // Clears the previous answer, so an old key cannot be taken for a new one.
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPointEx(kKeepDisplayMode, kPointOptions, s.point, result);
  return result;
}

std::int16_t ShowMenu(TState& s) { return AskKeyOrPoint(s, kMenu, Msg(5328)); }

std::int16_t AskName(TState& s, std::int16_t state, std::int16_t prompt) {
  s.state = state;
  SetMenuNumber(kMenuNumber);
  if (state == kNewName) {
    ClearKeyMenu();
    SetKeyLabel(kBackKey, Msg(3480), true);
    RefreshKeyMenu();
  }
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  // The text is edited in s.name itself. Callers put the offered name there first, and after a
  // refusal the user finds the rejected text again.
  RequestEditString(&s.name, kViewNameLength, s.text, result);
  return result;
}

void ShowNameInfo(std::int16_t before, std::string_view name, std::int16_t after) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(before));
  TShortString trimmed{std::string(name)};
  // Stored names are padded with blanks, which would otherwise stand between the name and the
  // closing message.
  TrimTrailingBlanks(trimmed);
  AppendText(text, kShortStringMax, trimmed.View());
  AppendMessageText(text, kShortStringMax, Msg(after));
  ShowInfoText(text.View());
}

// An empty slot is passed over in silence. Whether layers are restored follows the present
// setting, not the flag2 stored with the view.
void Restore(TEntityAddress at) {
  TViewRecord view;
  if (!ReadNamed(view, at)) return;
  ShowNameInfo(5691, view.name.View(), 5692);
  ApplyView(view, DrawingSettings().ViewsCarryLayers(), true);
}

// Step 4: a new view under the edited name.
std::int16_t StoreNew(TState& s) {
  const std::string name = Padded(s.name.View());
  // A used name leads back to the edit with the same text still in s.name, so the state stays
  // kNewName until the name is free or the input is given up.
  if (NamedViewNameUsed(name)) {
    ShowInfoMessage(Msg(6675));
    return AskName(s, kNewName, Msg(5436));
  }
  TViewRecord view;
  InitViewRecord(view);
  CaptureView(view);
  view.name = TShortString(name);
  view.flag2 = DrawingSettings().ViewsCarryLayers();
  // AddNamedView works on copies of the ends, which go back to ViewState only on success.
  TEntityAddress head = Head(), tail = Tail();
  if (AddNamedView(view, head, tail)) {
    SetEnds(head, tail);
    ShowNameInfo(5335, name, 5405);
    // With an empty chain there was no page start. Without this line the first view stored would
    // get no key in the menu that follows.
    if (IsNilAddress(s.pageStart)) s.pageStart = view.addr;
  }
  return ShowMenu(s);
}

void Overwrite(TEntityAddress at) {
  TViewRecord view;
  if (!ReadNamed(view, at)) return;
  // CaptureView fills the record from the display, so address, links and name are put back from
  // this copy. The view thereby keeps its place in the chain and its store piece.
  const TViewRecord before = view;
  CaptureView(view);
  view.addr = before.addr;
  view.next = before.next;
  view.prev = before.prev;
  view.name = before.name;
  view.flag2 = DrawingSettings().ViewsCarryLayers();
  FreeLayerSet(view);
  CaptureLayerSet(view);
  WriteView(view);
  ShowNameInfo(5587, view.name.View(), 5588);
}

void Delete(TState& s, TEntityAddress at) {
  TViewRecord view;
  if (!ReadNamed(view, at)) return;
  // Done before the deletion, while the links can still be read. The previous view is preferred:
  // deleting V11 at the top of a page makes V10 the new page start. If it was the only view, the
  // page start becomes nil.
  if (SameAddress(at, s.pageStart)) s.pageStart = !IsNilAddress(view.prev) ? view.prev : view.next;
  TEntityAddress head = Head(), tail = Tail();
  DeleteView(view, head, tail, true);
  SetEnds(head, tail);
}

void Move(TState& s, TEntityAddress target) {
  TViewRecord moved, after;
  // Moving a view behind itself is refused here, since linking it would make its links point at
  // itself.
  if (SameAddress(s.moveSource, target) || !ReadNamed(moved, s.moveSource)) return;
  UnlinkView(moved);
  // Read after the unlink: the target may have been the moved view's neighbour.
  if (!ReadNamed(after, target) || !ReadNamed(moved, s.moveSource)) return;
  LinkViewAfter(moved, after);
  // The move may have changed the head, so the display goes back to the first page.
  s.pageStart = Head();
}

// Step 9: the picked view under the edited name.
std::int16_t RenameAnswer(TState& s) {
  if (s.text.resultKind != kInputDone) return ShowMenu(s);
  TShortString typed = s.name;
  TrimTrailingBlanks(typed);
  if (typed.View().empty()) {
    ShowInfoMessage(Msg(6565));
    return AskName(s, kRename, Msg(5337));
  }
  const std::string name = Padded(typed.View());
  TViewRecord view;
  // The slots still hold the page on which the view was picked, because AskName does not refill
  // them.
  if (!ReadNamed(view, s.slots[s.index])) return AskKeyOrPoint(s, kRenamePick, Msg(5336));
  // The view's own name is let through, so confirming it unchanged is not refused as a duplicate.
  if (name != Padded(view.name.View()) && NamedViewNameUsed(name)) {
    ShowInfoMessage(Msg(6675));
    return AskName(s, kRename, Msg(5337));
  }
  std::int16_t message = 0;
  if (!ValidateViewName(name, message)) {
    ShowInfoMessage(message);
    return AskName(s, kRename, Msg(5337));
  }
  view.name = TShortString(name);
  WriteView(view);
  // Goes back to picking instead of to the menu, so several views can be renamed in a row.
  return AskKeyOrPoint(s, kRenamePick, Msg(5336));
}

std::int16_t Prompt(std::int16_t state) {
  switch (state) {
    case kOverwrite: return Msg(5334);
    case kRenamePick: return Msg(5336);
    case kDelete: return Msg(5438);
    case kMoveSource: return Msg(5450);
    case kMoveTarget: return Msg(5598);
    default: return Msg(5328);
  }
}

std::int16_t MenuKey(TState& s, int key) {
  switch (key) {
    case kLayersKey: {
      const bool on = !DrawingSettings().ViewsCarryLayers();
      DrawingSettings().SetViewsCarryLayers(on);
      ShowInfoMessage(Msg(on ? 644 : 645));
      return ShowMenu(s);
    }
    case kNewKey: {
      // Three views give a name ending in 4. The number comes from the count alone, so after
      // deletions the name may be taken already, which StoreNew then refuses.
      s.name = TShortString(MessageText(Msg(5033)) + std::to_string(NamedViewCount() + 1));
      if (s.name.View().size() > static_cast<std::size_t>(kViewNameLength))
        s.name = TShortString(std::string(s.name.View().substr(0, kViewNameLength)));
      return AskName(s, kNewName, Msg(5436));
    }
    case kOverwriteKey: return AskKeyOrPoint(s, kOverwrite, Msg(5334));
    case kDeleteKey: return AskKeyOrPoint(s, kDelete, Msg(5438));
    case kMoveKey: return AskKeyOrPoint(s, kMoveSource, Msg(5450));
    case kRenameKey: return AskKeyOrPoint(s, kRenamePick, Msg(5336));
    case kBackKey: s.state = kLeaving; return kModeLeave;
    default:
      // A key without a view falls through to the menu, which is simply shown again.
      if (key >= 1 && key <= kPageViews) Restore(s.slots[key - 1]);
      return ShowMenu(s);
  }
}

// States 2, 3, 4, 7 and 8: a view key acts on its view, paging keys page, the back key returns.
std::int16_t PickKey(TState& s, int key) {
  // Remembered so that the same question can be asked again after a key that has no view and after
  // a deletion.
  const std::int16_t state = s.state;
  if (key == kBackKey) return ShowMenu(s);
  if (key < 1 || key > kPageViews || IsNilAddress(s.slots[key - 1])) return AskKeyOrPoint(s, state, Prompt(state));
  const TEntityAddress at = s.slots[key - 1];
  switch (state) {
    case kOverwrite: Overwrite(at); return ShowMenu(s);
    case kDelete: Delete(s, at); break;
    case kRenamePick: {
      TViewRecord view;
      if (!ReadNamed(view, at)) break;
      s.index = static_cast<std::int16_t>(key - 1);
      s.name = view.name;
      TrimTrailingBlanks(s.name);
      return AskName(s, kRename, Msg(5337));
    }
    // Kept as an address rather than a key number, so the user can page to another part of the
    // chain before picking the target.
    case kMoveSource: s.moveSource = at; return AskKeyOrPoint(s, kMoveTarget, Msg(5598));
    case kMoveTarget: Move(s, at); return AskKeyOrPoint(s, kMoveSource, Msg(5450));
    default: break;
  }
  return AskKeyOrPoint(s, state, Prompt(state));
}

std::int16_t Enter(TState& s) {
  s.pageStart = Head();
  s.moveSource = NilAddress();
  return ShowMenu(s);
}

std::int16_t Step(TState& s) {
  switch (s.state) {
    case kNewName:
      // The text states are handled before s.point is looked at, since that still holds the answer
      // to an earlier key request.
      if (s.text.resultKind != kInputDone) return ShowMenu(s);
      return StoreNew(s);
    case kRename: return RenameAnswer(s);
    default: break;
  }
  // A clicked point means nothing in these states, so the question is repeated.
  if (s.point.kind != kPointKeyEnded) return AskKeyOrPoint(s, s.state, Prompt(s.state));
  const int key = s.point.functionKey;
  // Paging comes before the split by state and so works alike in the menu and while picking,
  // without losing the state.
  if (key == kPreviousPageKey || key == kNextPageKey) {
    if (key == kPreviousPageKey && s.previousPage) PreviousPage(s);
    if (key == kNextPageKey && s.nextPage) NextPage(s);
    return AskKeyOrPoint(s, s.state, Prompt(s.state));
  }
  if (s.state == kMenu) return MenuKey(s, key);
  return PickKey(s, key);
}

// There is nothing to roll back: changes to the chain are written when they are made and survive a
// cancel.
void Cancel(TState& s) { s.state = kLeaving; }

}  // namespace named_views
}  // namespace

int NamedViewCount() {
  int count = 0;
  named_views::WalkChain([&count](const TViewRecord&) {
    ++count;
    return true;
  });
  return count;
}

bool NamedViewNameUsed(std::string_view name) {
  const std::string padded = named_views::Padded(name);
  bool used = false;
  named_views::WalkChain([&](const TViewRecord& view) {
    // Holds the result of the latest comparison, and returning its opposite ends the walk at the
    // first match, so a later view cannot reset it.
    used = named_views::Padded(view.name.View()) == padded;
    return !used;
  });
  return used;
}

void RegisterNamedViewsMode() {
  using namespace named_views;
  RegisterMode(kNamedViewsMode, DefineMode<TState, void>(Enter, Step, Cancel));
}

void StoreCurrentViewAs(std::string_view name) {
  TViewRecord view;
  InitViewRecord(view);
  CaptureView(view);
  view.name = TShortString(name.substr(0, kViewNameLength));
  TEntityAddress head = ViewState().NamedViewFirst(), tail = ViewState().NamedViewLast();
  // On failure the copies of the ends are dropped and ViewState keeps the old chain.
  if (!AddNamedView(view, head, tail)) return;
  ViewState().SetNamedViewFirst(head);
  ViewState().SetNamedViewLast(tail);
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(5335));
  AppendText(text, kShortStringMax, view.name.View());
  AppendMessageText(text, kShortStringMax, Msg(5405));
  ShowInfoText(text.View());
}

}  // namespace kv
