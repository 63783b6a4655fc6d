/*
 * Lets the user choose one of eight selection sets as the current one, add or remove its members,
 * rename it or clear it. SetsAsk issues the request that menuState calls for, SetsStep passes the
 * answer to the handler of that state, and the handler sets the next one. The current set is kept
 * in the drawing settings' auto selection flags, which global commands can change too, so the
 * state's setIndex is only a copy that is compared before members are added or removed. Membership
 * changes run inside an undo step, each entity journalled first.
 */
#include "commands2d/groups/named_sets.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/id_blobs.h"
#include "database/ports/display.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "engine/ports/global_commands.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace named_sets {

constexpr int kNamedSetCount = 8;
constexpr std::int16_t kSetMenuNumber = 407;
constexpr std::int16_t kAddMenuNumber = 618;
constexpr std::int16_t kRemoveMenuNumber = 619;
constexpr std::int16_t kAddPrompt = Msg(1374);
constexpr std::int16_t kRemovePrompt = Msg(1375);
constexpr std::int16_t kChooseSetPrompt = Msg(1377);
constexpr std::int16_t kNameUsedMessage = Msg(1382);
constexpr std::int16_t kNamePrompt = Msg(1383);
constexpr std::int16_t kClearQuestion = Msg(1390);
constexpr std::int16_t kJoinOnMessage = Msg(1378);
constexpr std::int16_t kJoinOffMessage = Msg(1379);
constexpr std::int16_t kNoSetMessage = Msg(1380);
constexpr std::int16_t kHighlightLabel = Msg(4654);
constexpr std::int16_t kHighlightOnMessage = Msg(4655);
constexpr std::int16_t kHighlightOffMessage = Msg(4656);
constexpr std::int16_t kEmptySetMessage = Msg(4663);
constexpr std::int16_t kInSetMessage = Msg(4664);
constexpr std::int16_t kEditLabel = Msg(4665);
constexpr std::int16_t kRenameLabel = Msg(4669);
constexpr std::int16_t kJoinLabel = Msg(4670);
constexpr std::int16_t kSetChangedMessage = Msg(6568);
constexpr std::int16_t kOneMessage = Msg(132);
constexpr std::int16_t kManyMessage = Msg(133);
// The point request's display mode while no set is chosen.
constexpr std::int16_t kWaitDisplayMode = 5;
// Global commands that choose a set: 376 chooses set 0, 383 set 7.
constexpr std::int16_t kChooseSetCommand0 = 376;
constexpr std::int16_t kChooseSetCommand7 = 383;
constexpr std::int16_t kHighlightOn = 255;

// The two global states issue the same request; they differ so that GlobalReturned knows which
// menu to go back to.
enum TSetsMenu : std::int16_t {
  kSetsLeave = 0,
  kSetsMain = 1,
  kSetsEdit = 4,
  kSetsRename = 9,
  kSetsClear = 12,
  kSetsGlobalMain = 23,
  kSetsGlobalEdit = 24,
  kSetsWaitForSet = 100,
};

struct TNamedSetsState {
  std::int16_t menuState;
  std::int16_t setIndex;  // the current set as the command last saw it
  std::uint8_t highlight;
  // Used by the edit menu: 0 removes the selected entities, 1 adds them. The main menu adds
  // whatever it says.
  std::uint8_t addMode;
  std::int16_t globalKey;
  std::int16_t globalWord;
  TShortString name;
  // Handed to RequestSelection by address and read when the answer comes, so it must stay in the
  // state.
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selectionBlock;
  TStringRequest stringBlock;
  TYesNoRequest yesNoBlock;
  TPointRequest pointBlock;
};
static_assert(std::is_trivially_destructible_v<TNamedSetsState>);

// The length is given explicitly, so no terminator is needed and trailing blanks stay; callers
// that edit the name trim them.
std::string SetName(int n) {
  char name[kSelectionSetNameLength];
  DrawingSettings().SelectionSetName(n, name);
  return std::string(name, kSelectionSetNameLength);
}

// A blank and the name's first seven characters: the set's key label and its status text.
std::string ShortSetName(int n) { return " " + SetName(n).substr(0, kSelectionSetNameLength - 1); }

// Bits 0 to 7 stand for the eight sets; kNewEntitiesJoinSet is a further flag in the same word.
std::uint16_t SetFlags() { return DrawingSettings().AutoSelection(); }

void SetKeyMenu(const TNamedSetsState& s) {
  ClearKeyMenu();
  const std::uint16_t flags = SetFlags();
  if (flags != 0) {
    SetToggleKeyLabel(7, kHighlightLabel, s.highlight != 0, true);
    SetKeyLabel(8, kEditLabel, true);
    SetKeyLabel(9, kRenameLabel, true);
    SetToggleKeyLabel(19, kJoinLabel, (flags & kNewEntitiesJoinSet) != 0, true);
  }
  // Key 11 is set 0 and key 18 set 7, the same keys that IsSetKey accepts as Shift+F1 onwards.
  for (int i = 0; i < kNamedSetCount; ++i) SetToggleKeyLabelText(11 + i, ShortSetName(i), ((flags >> i) & 1) != 0);
  ShowExitKey();
}

bool IsSetKey(std::int16_t key) { return key >= kKeyShiftF1 && key < kKeyShiftF1 + kNamedSetCount; }

// The set's key: chosen again, no set is current any more (and new entities join none); else it
// becomes the current set.
void ChooseSet(TNamedSetsState& s, std::int16_t key) {
  const int i = key - kKeyShiftF1;
  const std::uint16_t flags = SetFlags();
  // With set 2 current and joining on, the key of set 5 keeps the join flag and replaces bit 2 by
  // bit 5; the same key again gives 0, which drops the join flag too.
  const std::uint16_t next =
      CurrentSetIndex() == i ? 0 : static_cast<std::uint16_t>((flags & kNewEntitiesJoinSet) | (1u << i));
  // Comes first, since HighlightCurrentSet and CurrentSetIndex below read the current set from
  // these flags.
  DrawingSettings().SetAutoSelection(next);
  HighlightCurrentSet(s.highlight != 0);
  GlobalShellPort().ShowSelectionSetStatus();
  s.setIndex = CurrentSetIndex();
  if (s.setIndex >= 0)
    ShowCurrentSetStatus();
  else
    s.menuState = kSetsWaitForSet;
}

// Before a change: the current set may have been changed meanwhile (by a global command).
bool CheckCurrentSet(TNamedSetsState& s) {
  // If another set has become current, the user is told and the change goes to that set; false,
  // with no set current, makes the caller drop the selection.
  const std::int16_t current = CurrentSetIndex();
  if (current != s.setIndex) ShowInfoMessage(kSetChangedMessage);
  s.setIndex = current;
  if (current < 0) {
    s.menuState = kSetsWaitForSet;
    return false;
  }
  HighlightCurrentSet(s.highlight != 0);
  ShowCurrentSetStatus();
  return true;
}

void ToggleHighlight(TNamedSetsState& s) {
  bool on = s.highlight != 0;
  ToggleWithMessage(on, kHighlightOnMessage, kHighlightOffMessage);
  s.highlight = on ? 1 : 0;
  // SetsEnter reads this value back, so the choice holds for the next time the mode starts.
  WriteIdBlob12(on ? kHighlightOn : 0);
  HighlightCurrentSet(on);
}

void ToggleJoin() {
  const std::uint16_t flags = SetFlags();
  // Tested first, so joining can be turned off in any case; turning it on needs a current set.
  if (flags & kNewEntitiesJoinSet) {
    DrawingSettings().SetAutoSelection(static_cast<std::uint16_t>(flags & ~kNewEntitiesJoinSet));
    ShowInfoMessage(kJoinOffMessage);
  } else if (CurrentSetIndex() >= 0) {
    DrawingSettings().SetAutoSelection(static_cast<std::uint16_t>(flags | kNewEntitiesJoinSet));
    ShowInfoMessage(kJoinOnMessage);
  } else {
    ShowInfoMessage(kNoSetMessage);
  }
  GlobalShellPort().ShowSelectionSetStatus();
}

void ToGlobal(TNamedSetsState& s, std::int16_t key, std::int16_t menu) {
  s.globalKey = key;
  s.menuState = menu;
}

void MainAnswered(TNamedSetsState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind == kSelectionMade) {
    // setIndex may be used only after CheckCurrentSet, which may have moved it to another set.
    if (CheckCurrentSet(s)) ChangeSetMembers(s.setIndex, s.filter, true);
    return;
  }
  const std::int16_t key = b.resultKey;
  if (key == FunctionKeyCode(7)) {
    ToggleHighlight(s);
  } else if (key == FunctionKeyCode(8)) {
    s.addMode = 0;
    s.menuState = kSetsEdit;
  } else if (key == FunctionKeyCode(9)) {
    std::string name = SetName(s.setIndex < 0 ? 0 : s.setIndex);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    s.name = TShortString(name);
    s.menuState = kSetsRename;
  } else if (key == FunctionKeyCode(19)) {
    ToggleJoin();
  } else if (IsSetKey(key)) {
    ChooseSet(s, key);
  } else if (key == kBackKey) {
    s.menuState = kSetsLeave;
  } else {
    ToGlobal(s, key, kSetsGlobalMain);
  }
}

void EditAnswered(TNamedSetsState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind == kSelectionMade) {
    if (CheckCurrentSet(s)) ChangeSetMembers(s.setIndex, s.filter, s.addMode != 0);
    return;
  }
  const std::int16_t key = b.resultKey;
  if (key == FunctionKeyCode(7)) {
    ToggleHighlight(s);
  } else if (key == FunctionKeyCode(8) || key == FunctionKeyCode(9)) {
    // Either key flips the mode, also the one already lit, so pressing Remove in remove mode
    // changes to adding.
    s.addMode = s.addMode ? 0 : 1;
  } else if (key == FunctionKeyCode(10)) {
    if (s.setIndex < 0 || SelectionSetCount(s.setIndex) == 0)
      ShowInfoMessage(kEmptySetMessage);
    else
      s.menuState = kSetsClear;
  } else if (key == kBackKey) {
    s.menuState = kSetsMain;
  } else {
    ToGlobal(s, key, kSetsGlobalEdit);
  }
}

// A typed name, padded to 8 characters; the name of another set is refused and the old one stays.
void RenameAnswered(TNamedSetsState& s) {
  const TStringRequest& b = s.stringBlock;
  // A key ended the entry. Only Back leaves; with another key menuState stays and the name is
  // asked for again.
  if (b.resultKind != 0) {
    if (b.endKey == kBackKey) s.menuState = kSetsMain;
    GlobalShellPort().ShowSelectionSetStatus();
    return;
  }
  if (s.setIndex < 0) {
    s.menuState = kSetsWaitForSet;
    return;
  }
  // Stored names are 8 characters with blanks, so "Walls" must be padded with three blanks before
  // it can equal one. The comparison heeds case: "WALLS" is another name.
  std::string typed(s.name.View().substr(0, kSelectionSetNameLength));
  typed.resize(kSelectionSetNameLength, ' ');
  char name[kSelectionSetNameLength];
  std::memcpy(name, typed.data(), kSelectionSetNameLength);
  bool used = false;
  for (int i = 0; i < kNamedSetCount; ++i)
    if (i != s.setIndex && SetName(i) == typed) used = true;
  if (used) {
    ShowInfoMessage(kNameUsedMessage);
    std::string old = SetName(s.setIndex);
    while (!old.empty() && old.back() == ' ') old.pop_back();
    // menuState stays at rename, so the entry opens again with the old name.
    s.name = TShortString(old);
  } else {
    DrawingSettings().SetSelectionSetName(s.setIndex, name);
    s.menuState = kSetsMain;
  }
  GlobalShellPort().ShowSelectionSetStatus();
}

void ClearAnswered(TNamedSetsState& s) {
  if (s.yesNoBlock.answer == 1 && s.setIndex >= 0) {
    BeginUndoStep();
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, s.setIndex);
    TEntityRecord r;
    // Runs before ClearSelectionSet: afterwards the filter would find no members, and the journal
    // would miss their earlier state.
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter))
      JournalEntityChange(r);
    ClearSelectionSet(s.setIndex);
    EndUndoStep(kSetClearLabel);
  }
  ShowCurrentSetStatus();
  HighlightCurrentSet(s.highlight != 0);
  s.menuState = kSetsEdit;
}

void GlobalReturned(TNamedSetsState& s) {
  // These commands choose a set directly: 379 means set 3. Taking the number over keeps
  // CheckCurrentSet from reporting a change the user has just made.
  if (s.globalKey >= kChooseSetCommand0 && s.globalKey <= kChooseSetCommand7)
    s.setIndex = static_cast<std::int16_t>(s.globalKey - kChooseSetCommand0);
  HighlightCurrentSet(s.highlight != 0);
  if (CurrentSetIndex() < 0) {
    s.menuState = kSetsWaitForSet;
    return;
  }
  ShowCurrentSetStatus();
  // From the waiting state a command comes back as kSetsGlobalMain, so a set chosen by it leads to
  // the main menu.
  s.menuState = s.menuState == kSetsGlobalEdit ? kSetsEdit : kSetsMain;
}

void WaitAnswered(TNamedSetsState& s) {
  const TPointRequest& b = s.pointBlock;
  // A point has no meaning without a set; it is dropped and the same prompt appears again.
  if (b.kind != kPointKeyEnded) return;
  if (IsSetKey(b.key)) {
    ChooseSet(s, b.key);
    // ChooseSet moves to the waiting state only when no set is left; it does not leave that state
    // by itself.
    if (s.setIndex >= 0) s.menuState = kSetsMain;
  } else if (b.key == kBackKey) {
    s.menuState = kSetsLeave;
  } else {
    ToGlobal(s, b.key, kSetsGlobalMain);
  }
}

// Shared by the normal end and by cancel, with the same redraw that HighlightCurrentSet uses for
// no highlight.
std::int16_t SetsLeave() {
  RedrawSelectionHighlight(true, true);
  return kModeLeave;
}

std::int16_t SetsAsk(TNamedSetsState& s) {
  std::int16_t result = kModeLeave;
  switch (s.menuState) {
    case kSetsMain:
      SetMenuNumber(kSetMenuNumber);
      SetKeyMenu(s);
      RequestSelection(kAddPrompt, &s.filter, &s.polygon, s.selectionBlock, result);
      s.selectionBlock.passThrough = 0;
      return result;
    case kSetsEdit:
      ClearKeyMenu();
      SetMenuNumber(s.addMode ? kAddMenuNumber : kRemoveMenuNumber);
      SetToggleKeyLabel(7, kHighlightLabel, s.highlight != 0, true);
      SetToggleKeyLabel(8, kSetRemoveLabel, s.addMode == 0, true);
      SetToggleKeyLabel(9, kSetAddLabel, s.addMode != 0, true);
      SetKeyLabel(10, kSetClearLabel, true);
      ShowExitKey();
      RequestSelection(s.addMode ? kAddPrompt : kRemovePrompt, &s.filter, &s.polygon, s.selectionBlock, result);
      s.selectionBlock.passThrough = 0;
      return result;
    case kSetsRename:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(kNamePrompt);
      RequestEditString(&s.name, kSelectionSetNameLength, s.stringBlock, result);
      return result;
    case kSetsClear:
      ShowCurrentSetStatus();
      ShowPromptMessage(kClearQuestion);
      RequestYesNo(0, s.yesNoBlock, result);
      return result;
    case kSetsGlobalMain:
    case kSetsGlobalEdit: RequestGlobalCommand(s.globalKey, s.globalWord, result); return result;
    case kSetsWaitForSet:
      SetKeyMenu(s);
      ShowPromptMessage(kChooseSetPrompt);
      // A new block for each round, so the key of the last answer cannot be read again.
      s.pointBlock = TPointRequest{};
      RequestGetPointEx(kWaitDisplayMode, 0, s.pointBlock, result);
      return result;
    default: return SetsLeave();
  }
}

std::int16_t SetsStep(TNamedSetsState& s) {
  switch (s.menuState) {
    case kSetsMain: MainAnswered(s); break;
    case kSetsEdit: EditAnswered(s); break;
    case kSetsRename: RenameAnswered(s); break;
    case kSetsClear: ClearAnswered(s); break;
    case kSetsGlobalMain:
    case kSetsGlobalEdit: GlobalReturned(s); break;
    case kSetsWaitForSet: WaitAnswered(s); break;
    default: break;
  }
  return SetsAsk(s);
}

std::int16_t SetsEnter(TNamedSetsState& s) {
  s.setIndex = 0;
  std::int16_t option = 0;
  // Highlighting is on only when the stored value can be read and is not 0.
  s.highlight = ReadIdBlob12(option) && option != 0 ? 1 : 0;
  HighlightCurrentSet(s.highlight != 0);
  s.setIndex = CurrentSetIndex();
  if (s.setIndex < 0) {
    s.menuState = kSetsWaitForSet;
  } else {
    s.menuState = kSetsMain;
    ShowCurrentSetStatus();
  }
  return SetsAsk(s);
}

void SetsCancel(TNamedSetsState& s) {
  SetsLeave();
  s.menuState = kSetsLeave;
}

void AppendMemberCount(TShortString& text, std::int32_t n) {
  AppendInteger(text, kShortStringMax, n);
  // 1 takes message 132; 0, like 2, takes 133.
  AppendMessageText(text, kShortStringMax, n == 1 ? kOneMessage : kManyMessage);
}

bool BreakAsked() { return BreakPort().CheckBreak() != kBreakNone; }

}  // namespace named_sets
}  // namespace

// Searched from the top, so the highest bit wins: bits 2 and 5 together give 5. The join flag
// alone gives -1.
std::int16_t CurrentSetIndex() {
  const std::uint16_t flags = DrawingSettings().AutoSelection();
  for (int i = 7; i >= 0; --i)
    if ((flags >> i) & 1) return static_cast<std::int16_t>(i);
  return -1;
}

// Compares the set with kHighlightSelectionSet and draws only the differences: the first pass
// takes the highlight off entities outside the set, the second puts it on members that lack it.
// With 1 and 2 highlighted and 2 and 3 in the set, 1 loses its highlight, 3 gains one and 2 is not
// drawn.
void HighlightCurrentSet(bool on) {
  using namespace named_sets;
  const std::int16_t set = CurrentSetIndex();
  if (!on || set < 0) {
    RedrawSelectionHighlight(true, true);
    return;
  }
  EditDisplayPort().BeginDeviceDraw();
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kHighlightSelectionSet);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    // A break leaves this loop, not the function, so BeginDeviceDraw is still matched by
    // EndDeviceDraw.
    if (BreakAsked()) break;
    if (!IsInSelectionSet(set, r)) DrawEntityHighlight(false, r, true, true);
  }
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, set);
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    if (BreakAsked()) break;
    if (!IsInSelectionSet(kHighlightSelectionSet, r)) DrawEntityHighlight(true, r, true, false);
  }
  EditDisplayPort().EndDeviceDraw();
}

void ShowCurrentSetStatus() {
  using namespace named_sets;
  const std::int16_t set = CurrentSetIndex();
  if (set < 0) return;
  TShortString text;
  AppendMemberCount(text, SelectionSetCount(set));
  AppendMessageText(text, kShortStringMax, kInSetMessage);
  AppendText(text, kShortStringMax, ShortSetName(set));
  ShowInfoText(text.View());
}

void ChangeSetMembers(int set, TEntityFilter& filter, bool add) {
  using namespace named_sets;
  // The device draw and the undo step are opened before the loop and closed after it, so all
  // entities of one selection are undone together.
  EditDisplayPort().BeginDeviceDraw();
  BeginUndoStep();
  std::int32_t changed = 0;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    JournalEntityChange(r);
    // Skips entities already as wanted: a member when adding, a non-member when removing. So
    // changed counts real changes only.
    if (IsInSelectionSet(set, r) == add) continue;
    if (add) {
      if (!AddToSelectionSet(set, r)) continue;
      DrawEntityHighlight(true, r, true, false);
    } else {
      if (!RemoveFromSelectionSet(set, r)) continue;
      DrawEntityHighlight(false, r, true, true);
    }
    ++changed;
  }
  ShowSelectedCounts(changed, SelectionSetCount(set));
  EndUndoStep(add ? kSetAddLabel : kSetRemoveLabel);
  EditDisplayPort().EndDeviceDraw();
}

void RegisterNamedSetsMode() {
  using namespace named_sets;
  // The void in place of a request type fits a mode started without a block; SetsCancel lets the
  // engine end it with the highlight redrawn.
  RegisterMode(kNamedSetsMode, DefineMode<TNamedSetsState, void>(SetsEnter, SetsStep, SetsCancel));
}

}  // namespace kv
