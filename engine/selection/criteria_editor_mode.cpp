/*
 * Drives a menu of selection criteria as a state machine on the mode system. An Ask function
 * records a state, draws its keys where it has a menu and issues a request whose answer lands in
 * TCriteriaEditorState; StepEditor then picks the matching Answer function by that state, which
 * updates the criteria and returns the next Ask. Edits go to a working copy that LeaveEditor
 * writes back to the drawing, except for the text search flags and text, which live in the drawing
 * settings and change at once. AskPick is the hub that the sub-menus return to, and the caller's
 * request block receives the outcome.
 */
#include "engine/selection/criteria_editor_mode.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_record.h"
#include "database/selection/selection_sets.h"
#include "engine/ports/files.h"
#include "engine/selection/selection_criteria.h"
#include "engine/selection/text_search_dialog.h"
#include "foundation/files/file_dos.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace criteria_editor {

// The editor's states: each names what it asked for and is waiting on.
enum : std::int16_t {
  // No request is outstanding. LeaveEditor sets this so that a later CancelEditor does not save
  // and report a second time.
  kStateDone = 0,
  kStatePick = 1,
  kStateNamedSets = 12,
  kStateColours = 14,
  kStateLineType = 15,
  kStateWidth = 16,
  kStateTypes = 17,
  kStateText = 18,
  kStateSearchText = 19,
  kStateAttribute = 22,
  kStateFactor = 24,
  kStateFactorFrom = 25,
  kStateFactorTo = 26,
  kStateRangeFrom = 27,
  kStateRangeTo = 28,
  kStateFiles = 70,
  kStateFileLoad = 71,
  kStateFileSave = 72,
  kStateFileDescription = 73,
  kStateFileDelete = 74,
  kStateFileShow = 75,
};

// Colours 1 to 15 have their own keys and bits in colourSet, so the range starts right above them
// at 16.
constexpr std::int16_t kColourRangeLow = 16;
constexpr std::int16_t kColourRangeHigh = 255;
constexpr int kNamedSets = 8;
// One past the named sets 0 to 7, so emptying the result set leaves the user's named sets alone.
constexpr int kResultSet = 8;
constexpr std::int16_t kCriteriaFilePathSlot = 12;
constexpr std::int16_t kOnMessage = Msg(1532);
// Colour n (1..15) is named by message kColourNames + n - 1; file key n (1..4) by kFileKeys + n - 1.
constexpr std::int16_t kColourNames = Msg(602);
constexpr std::int16_t kFileKeys = Msg(4692);
constexpr std::int16_t kOffMessage = Msg(1533);
// The search-flag bits that keep the text criterion on: the text itself, font, height, bold and
// italic; exact case alone searches for nothing.
constexpr std::uint16_t kTextCriterionBits =
    kSearchByText | kSearchByFont | kSearchByHeight | kSearchBold | kSearchItalic;

// The type list's positions 1 to 26 (two pages of 15 keys); positions 27 to 30 stay empty.
constexpr std::int16_t kTypeList[] = {32, 1, 4, 2, 25, 11, 5, 8, 13, 14, 23, 22, 7, 10, 35,
                                      16, 17, 24, 20, 19, 26, 18, 21, 6, 3, 9};
// 26 types fill the 15 keys of page 0 and the first 11 of page 1.
constexpr int kTypeListLength = static_cast<int>(std::size(kTypeList));
constexpr int kTypeKeys = 15;

// Requests get pointers to members of this block and write to them later, so an input area has to
// live here and not in a local of an Ask function. The assertion below stops the build if a member
// needing a destructor, such as std::string, is added.
struct TCriteriaEditorState {
  std::int16_t state;
  // The working copy. The drawing sees its changes when SaveSelectionCriteria runs: on leaving,
  // before the files menu opens and before a criteria file is written.
  TSelectionCriteria criteria;
  std::uint8_t typePage;  // 0 the first page of types, 1 the second
  // May be null, so test it before use; without it the editor still runs but reports nothing back.
  TSelectionRequest* caller;
  // The editor's own block for mode 1136, kept apart from the caller's so that a key meant for the
  // criteria menu does not show up as the caller's result.
  TSelectionRequest pick;
  TKeyOrPointRequest menu;
  TPointRequest point;
  TIntegerRequest integer;
  // Scratch for a colour bound: the raw number stays out of the criteria until AnswerRangeBound
  // has clamped it.
  std::int16_t number;
  TLengthRequest length;
  // Scratch for a factor bound, copied into the criteria by AnswerFactorBound.
  float real;
  TListPickRequest list;
  std::int16_t listAnswer;
  std::int16_t listPage;
  TStringRequest string;
  // Shared by the search text, the attribute pattern and the file description; whoever asks fills
  // it first, so nothing here outlives its own input.
  TShortString text;  // the string input area
  TOpenFileRequest file;
  TShortString fileName;
  // On a save this must survive the description input, since AnswerDescription writes to it one
  // step after the dialog chose it.
  TShortString fullName;
};
static_assert(std::is_trivially_destructible_v<TCriteriaEditorState>);

// Works in place on positions 1 to Length and changes just the letters a to z, so "dvere*?x"
// becomes "DVERE*?X" and wildcards, digits and other bytes stay as they are.
void EditorUpper(TShortString& s) {
  for (int i = 1; i <= s.Length(); ++i)
    if (s.At(i) >= 'a' && s.At(i) <= 'z') s.At(i) = static_cast<char>(s.At(i) - 'a' + 'A');
}

// A key that is no function key gives -1, which fails the range tests of the Answer functions and
// reaches their default branch; AnswerPick handles it explicitly.
std::int16_t KeyIndexOf(std::int16_t key) { return IsFunctionKey(key) ? FunctionKeyIndex(key) : std::int16_t{-1}; }

// Leaving by any road: the criteria become active when any is on, and are saved with that.
std::int16_t LeaveEditor(TCriteriaEditorState& s, std::int16_t kind, std::int16_t key) {
  // Set before anything else so the editor counts as closed from here on.
  s.state = kStateDone;
  // Must precede the save, because active is stored together with the criteria.
  s.criteria.active = AnyCriterionOn(s.criteria);
  SaveSelectionCriteria(s.criteria);
  if (s.caller) {
    s.caller->resultKind = kind;
    s.caller->resultKey = key;
  }
  return kModeLeave;
}

// ---- State 1: the criteria menu over the picking -----------------------------------------------

std::int16_t AskPick(TCriteriaEditorState& s) {
  // The toggles are drawn from the criteria as they are now, so a change becomes visible by coming
  // back through here.
  s.state = kStatePick;
  const TSelectionCriteria& c = s.criteria;
  ClearKeyMenu();
  SetKeyLabel(5, Msg(3222), true);
  SetToggleKeyLabel(7, Msg(3213), c.typeOn, true);
  SetToggleKeyLabel(8, Msg(3214), c.colourOn, true);
  SetToggleKeyLabel(9, Msg(3215), c.lineTypeOn, true);
  SetToggleKeyLabel(10, Msg(3216), c.widthOn, true);
  SetToggleKeyLabel(11, Msg(3217), c.attributeOn, true);
  SetToggleKeyLabel(12, Msg(3218), c.factorOn, true);
  SetToggleKeyLabel(13, Msg(3219), c.textOn, true);
  SetKeyLabel(15, Msg(3223), true);
  SetKeyLabel(17, Msg(5938), true);
  ShowExitKey();
  ShowMenuTitle(Msg(3172));
  TSelectionRequest& p = s.pick;
  // The block is reused for each picking; clearing it keeps the previous result kind and key from
  // being taken for a new answer.
  p = TSelectionRequest{};
  // Copied afresh on each return to the picking. The filter and the polygon are handed on as the
  // caller gave them, so the picking works with the caller's own filter.
  if (s.caller) {
    p.prompt = s.caller->prompt;
    p.filter = s.caller->filter;
    p.polygon = s.caller->polygon;
    p.passThrough = s.caller->passThrough;
    p.openings = s.caller->openings;
    p.junctions = s.caller->junctions;
    p.fourth = s.caller->fourth;
  }
  std::int16_t result = kModeLeave;
  RequestMode1136(p, result);
  return result;
}

// The previous selection again: set 8 without the openings and junctions the caller did not ask
// for.
std::int16_t TakePreviousSelection(TCriteriaEditorState& s) {
  // Without a caller both are false, so openings and junctions are then dropped.
  const bool openings = s.caller && s.caller->openings;
  const bool junctions = s.caller && s.caller->junctions;
  TSelectionCursor cursor;
  TEntityRecord r;
  // Ends at the first address ReadEntity cannot read. A member may be removed while the cursor
  // stands on it, so the walk depends on the cursor still advancing after a removal.
  for (TEntityAddress a = FirstSelectionMember(kResultSet, cursor); ReadEntity(r, a);
       a = NextSelectionMember(cursor)) {
    // With openings asked for and junctions not, a wallOpen stays, a walljunc goes, and entities
    // of other types stay whatever the switches say.
    if ((r.type == TEntityType::wallOpen && !openings) || (r.type == TEntityType::walljunc && !junctions))
      RemoveFromSelectionSet(kResultSet, r);
  }
  // Done after the pruning, so the caller's filter is narrowed to a set that already holds just
  // what it asked for.
  if (s.caller && s.caller->filter) SetFilterSelectionSet(*s.caller->filter, kResultSet);
  return LeaveEditor(s, kSelectionMade, 0);
}

// Declared ahead because AnswerPick starts these states while their own answers return to AskPick.
std::int16_t AskNamedSets(TCriteriaEditorState& s);
std::int16_t AskColours(TCriteriaEditorState& s);
std::int16_t AskLineType(TCriteriaEditorState& s);
std::int16_t AskWidth(TCriteriaEditorState& s);
std::int16_t AskTypes(TCriteriaEditorState& s);
std::int16_t AskText(TCriteriaEditorState& s);
std::int16_t AskAttribute(TCriteriaEditorState& s);
std::int16_t AskFactor(TCriteriaEditorState& s);
std::int16_t AskFiles(TCriteriaEditorState& s);
void ShowColourRange(const TSelectionCriteria& c);

// A criterion's key: flipped; switched on, its own state edits it; switched off, the summary.
std::int16_t FlipCriterion(TCriteriaEditorState& s, bool& on, std::int16_t (*edit)(TCriteriaEditorState&)) {
  // The flag is a reference into s.criteria, so the summary below already shows the new setting.
  // The criterion's details are not touched: a width of 3 switched off and on again is offered as
  // 3.
  on = !on;
  if (on) return edit(s);
  ShowCriteriaSummary(s.criteria);
  return AskPick(s);
}

// Handles the end of a picking. A selection closes the editor at once; otherwise the key that
// ended it is a command of the criteria menu, and case -1 covers keys that are not function keys.
std::int16_t AnswerPick(TCriteriaEditorState& s) {
  // Copied before the kind is looked at, so the caller gets the point whether a selection or a key
  // ended the picking.
  if (s.caller) s.caller->pickedPoint = s.pick.pickedPoint;
  if (s.pick.resultKind == kSelectionMade) return LeaveEditor(s, kSelectionMade, 0);
  const std::int16_t key = s.pick.resultKey;
  TSelectionCriteria& c = s.criteria;
  switch (KeyIndexOf(key)) {
    case 5:
      return AskNamedSets(s);
    case 7:
      return FlipCriterion(s, c.typeOn, AskTypes);
    case 8:
      // Not done by FlipCriterion, because a colour range that is already on has to be shown
      // before the colour menu opens.
      c.colourOn = !c.colourOn;
      // Leaves the switch for the shared ending below, which shows the summary and asks again.
      if (!c.colourOn) break;
      if (c.rangeFromOn || c.rangeToOn) ShowColourRange(c);
      return AskColours(s);
    case 9:
      return FlipCriterion(s, c.lineTypeOn, AskLineType);
    case 10:
      return FlipCriterion(s, c.widthOn, AskWidth);
    case 11:
      return FlipCriterion(s, c.attributeOn, AskAttribute);
    case 12:
      return FlipCriterion(s, c.factorOn, AskFactor);
    case 13:
      return FlipCriterion(s, c.textOn, AskText);
    case 15:
      return TakePreviousSelection(s);
    case 17:
      // The files menu reloads the criteria from the drawing when it is left, so edits not saved
      // here would be lost on the way back.
      SaveSelectionCriteria(c);
      return AskFiles(s);
    case 20:
      return LeaveEditor(s, kSelectionKeyEnded, key);
    case -1:
      // The picking has already run a passed-through key as a global command.
      if (s.caller && s.caller->passThrough) return AskPick(s);
      // Nobody has handled the key yet, so the editor ends and hands it to the caller unchanged.
      return LeaveEditor(s, kSelectionKeyEnded, key);
    default:
      // A function key without a use just puts the menu up again.
      return AskPick(s);
  }
  ShowCriteriaSummary(c);
  return AskPick(s);
}

// ---- State 12: the named selection sets --------------------------------------------------------

std::int16_t AskNamedSets(TCriteriaEditorState& s) {
  s.state = kStateNamedSets;
  // The low byte has one bit for each named set. With 0x0102 the mask is 0x02, so set 1 shows as
  // on and the high byte has no effect.
  const std::uint16_t mask = DrawingSettings().AutoSelection() & 0xFF;
  ClearKeyMenu();
  for (int n = 0; n < kNamedSets; ++n) {
    char name[kSelectionSetNameLength];
    DrawingSettings().SelectionSetName(n, name);
    // The length is given explicitly because a name fills its array without a terminator; the
    // blank and seven characters make "STENYXYZ" appear as " STENYXY".
    const std::string label = " " + std::string(name, kSelectionSetNameLength - 1);
    // Set n sits on key 11 + n, so sets 0 to 7 take keys 11 to 18; AnswerNamedSets reverses this.
    SetToggleKeyLabelText(11 + n, label, (mask >> n) & 1);
  }
  ShowExitKey();
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AnswerNamedSets(TCriteriaEditorState& s) {
  const int n = KeyIndexOf(s.menu.key);
  // Any other key, including -1 for a character, goes back to the criteria menu without choosing a
  // set.
  if (n < 11 || n > 10 + kNamedSets) return AskPick(s);
  // Key 12 gives set 1. The set is not copied; the caller's filter is pointed at it.
  if (s.caller && s.caller->filter) SetFilterSelectionSet(*s.caller->filter, static_cast<std::int16_t>(n - 11));
  // The selection is now the named set, so what an earlier picking left in set 8 must not remain
  // beside it.
  ClearSelectionSet(kResultSet);
  return LeaveEditor(s, kSelectionMade, 0);
}

// ---- States 14, 27 and 28: colours and the colour range ----------------------------------------

void ShowColourRange(const TSelectionCriteria& c) {
  // With either switch on both bounds are printed, the one that is off with the value it still
  // holds.
  if (!c.rangeFromOn && !c.rangeToOn) {
    ShowInfoMessage(Msg(2827));
    return;
  }
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(2824));
  AppendSmallInt(text, kShortStringMax, c.rangeFrom);
  AppendMessageText(text, kShortStringMax, Msg(2825));
  AppendSmallInt(text, kShortStringMax, c.rangeTo);
  AppendMessageText(text, kShortStringMax, Msg(2826));
  ShowInfoText(text.View());
}

std::int16_t AskColours(TCriteriaEditorState& s) {
  s.state = kStateColours;
  const TSelectionCriteria& c = s.criteria;
  ClearKeyMenu();
  // Colour n is bit n of colourSet, so bit 0 belongs to no key.
  for (int n = 1; n <= 15; ++n)
    SetToggleKeyLabel(n, static_cast<std::int16_t>(kColourNames + n - 1), (c.colourSet >> n) & 1, true);
  SetToggleKeyLabel(16, Msg(3245), c.rangeFromOn, true);
  SetToggleKeyLabel(17, Msg(3246), c.rangeToOn, true);
  SetKeyLabel(18, Msg(3237), true);
  SetKeyLabel(19, Msg(3238), true);
  ShowExitKey();
  ShowPromptMessage(Msg(670));
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// Offers the current bound for editing. AnswerRangeBound serves both bounds and tells them apart
// by the state set here.
std::int16_t AskRangeBound(TCriteriaEditorState& s, bool from) {
  s.state = from ? kStateRangeFrom : kStateRangeTo;
  s.number = from ? s.criteria.rangeFrom : s.criteria.rangeTo;
  std::int16_t result = kModeLeave;
  RequestGetInteger(&s.number, 3, from ? Msg(2808) : Msg(2809), 1, s.integer, result);
  return result;
}

std::int16_t AnswerColours(TCriteriaEditorState& s) {
  TSelectionCriteria& c = s.criteria;
  const int n = KeyIndexOf(s.menu.key);
  if (n >= 1 && n <= 15) {
    // The exclusive or flips one bit: key 3 turns 0x0000 into 0x0008 and back.
    c.colourSet = static_cast<std::uint16_t>(c.colourSet ^ (1u << n));
    const bool on = (c.colourSet >> n) & 1;
    TShortString text;
    AssignMessageText(text, kShortStringMax, static_cast<std::int16_t>(kColourNames + n - 1));
    AppendMessageText(text, kShortStringMax, Msg(1566));
    AppendMessageText(text, kShortStringMax, on ? kOnMessage : kOffMessage);
    ShowInfoText(text.View());
  } else if (n == 16) {
    if (c.rangeFromOn) {
      c.rangeFromOn = false;
      // Switching the bound off puts it back at its end, so a from of 60 becomes 16 and no longer
      // narrows the range.
      c.rangeFrom = kColourRangeLow;
    } else {
      // Switched on before the number is asked; AnswerRangeBound sets the value and leaves the
      // switch alone.
      c.rangeFromOn = true;
      return AskRangeBound(s, true);
    }
  } else if (n == 17) {
    if (c.rangeToOn) {
      c.rangeToOn = false;
      c.rangeTo = kColourRangeHigh;
    } else {
      c.rangeToOn = true;
      return AskRangeBound(s, false);
    }
  } else if (n == 18) {
    // Bits 1 to 15, leaving the unused bit 0 clear.
    c.colourSet = 0xFFFE;
  } else if (n == 19) {
    c.colourSet = 0;
  } else if (n == 20) {
    // Leaving with nothing chosen turns the criterion off. An empty colourSet with rangeToOn set
    // still keeps it on.
    c.colourOn = (c.colourSet & 0xFFFE) != 0 || c.rangeFromOn || c.rangeToOn;
    // Restores from <= to before the criteria are used: 100 to 50 becomes 100 to 100.
    if (c.rangeTo < c.rangeFrom) c.rangeTo = c.rangeFrom;
    ShowCriteriaSummary(c);
    return AskPick(s);
  }
  return AskColours(s);
}

std::int16_t AnswerRangeBound(TCriteriaEditorState& s) {
  TSelectionCriteria& c = s.criteria;
  // A typed 7 becomes 16 and a typed 300 becomes 255.
  const std::int16_t value = std::clamp(s.number, kColourRangeLow, kColourRangeHigh);
  if (s.state == kStateRangeFrom) {
    c.rangeFrom = value;
    // The bound just typed wins and the other follows. A from of 200 over a to of 100 gives 200 to
    // 200; in the other branch a to of 50 under a from of 100 gives 50 to 50.
    if (c.rangeTo < c.rangeFrom) c.rangeTo = c.rangeFrom;
  } else {
    c.rangeTo = value;
    if (c.rangeFrom > c.rangeTo) c.rangeFrom = c.rangeTo;
  }
  ShowColourRange(c);
  return AskColours(s);
}

// ---- States 15 and 16: line type and width -----------------------------------------------------

std::int16_t AskLineType(TCriteriaEditorState& s) {
  s.state = kStateLineType;
  std::int16_t result = kModeLeave;
  // The answer goes to a scratch field, so the criteria keep their line type until one is really
  // picked. The page is kept in the state, so asking again does not reset it.
  RequestListPick(&s.listAnswer, &s.listPage, 0, 16, s.list, result);
  return result;
}

std::int16_t AnswerLineType(TCriteriaEditorState& s) {
  if (s.list.resultKind == 1) return AskLineType(s);  // another page
  if (s.list.resultKind == 0) {
    s.criteria.lineType = s.listAnswer;
  } else {
    // Left without a pick: the criterion was switched on just to get here, so it goes off again.
    s.criteria.lineTypeOn = false;
  }
  ShowCriteriaSummary(s.criteria);
  return AskPick(s);
}

std::int16_t AskWidth(TCriteriaEditorState& s) {
  s.state = kStateWidth;
  std::int16_t result = kModeLeave;
  // Edits the criteria's width in place, which is why StepEditor has nothing to copy when this
  // input ends.
  RequestGetInteger(&s.criteria.width, 2, Msg(1058), 1, s.integer, result);
  return result;
}

// ---- State 17: the entity types ----------------------------------------------------------------

std::int16_t TypeAtKey(int page, int key) {
  // Positions count from 1 across the pages: page 1, key 1 is position 16 and gives type 16, key
  // 11 is position 26 and gives type 9, and key 12 runs past the list and gives 0.
  const int position = page * kTypeKeys + key;
  return position >= 1 && position <= kTypeListLength ? kTypeList[position - 1] : std::int16_t{0};
}

std::int16_t AskTypes(TCriteriaEditorState& s) {
  s.state = kStateTypes;
  ClearKeyMenu();
  for (int k = 1; k <= kTypeKeys; ++k) {
    const std::int16_t type = TypeAtKey(s.typePage, k);
    if (type == 0) continue;
    TShortString name;
    AssignEntityTypeName(name, kMenuKeyLabelLength, type, 1);
    PadStringTo(name, kShortStringMax, kMenuKeyLabelLength, ' ');
    SetToggleKeyLabelText(k, name.View(), s.criteria.TypeAllowed(type));
  }
  // Each page offers just the key to the other one, and AnswerTypes tests the page along with the
  // key in the same way.
  if (s.typePage == 0) SetKeyLabel(17, Msg(3235), true);
  if (s.typePage == 1) SetKeyLabel(16, Msg(3236), true);
  SetKeyLabel(18, Msg(3237), true);
  SetKeyLabel(19, Msg(3238), true);
  ShowExitKey();
  SetMenuNumber(49);
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AnswerTypes(TCriteriaEditorState& s) {
  TSelectionCriteria& c = s.criteria;
  const int n = KeyIndexOf(s.menu.key);
  if (n >= 1 && n <= kTypeKeys) {
    const std::int16_t type = TypeAtKey(s.typePage, n);
    if (type != 0) {
      c.SetTypeAllowed(type, !c.TypeAllowed(type));
      TShortString text;
      AssignEntityTypeName(text, kShortStringMax, type, 0);
      AppendMessageText(text, kShortStringMax, c.TypeAllowed(type) ? kOnMessage : kOffMessage);
      ShowInfoText(text.View());
    }
  } else if (n == 17 && s.typePage == 0) {
    s.typePage = 1;
  } else if (n == 16 && s.typePage == 1) {
    s.typePage = 0;
  } else if (n == 18 || n == 19) {
    // Runs over all type numbers, not just those on the visible page, so all and none also reach
    // the other page.
    for (int t = 1; t <= kCriteriaTypeCount; ++t) c.SetTypeAllowed(t, n == 18);
  } else if (n == 20) {
    // Decided by the types on the menu, so a type the user cannot see or switch does not keep the
    // criterion on.
    c.typeOn = std::any_of(std::begin(kTypeList), std::end(kTypeList),
                           [&c](std::int16_t t) { return c.TypeAllowed(t); });
    ShowCriteriaSummary(c);
    return AskPick(s);
  }
  return AskTypes(s);
}

// ---- States 18 and 19: the text search ---------------------------------------------------------

// The search text as the criteria keep it: as typed for an exact-case search, else upper case.
void CopySearchText(TSelectionCriteria& c) {
  c.textPattern = DrawingSettings().SearchText();
  // The settings keep the text as typed and the pattern is derived from it, so "Okno 1a" can
  // become "OKNO 1A" and get its case back when exact case is switched on. Call this after the
  // flags are set, since it reads them.
  if (!(DrawingSettings().SearchFlags() & kSearchExactCase)) EditorUpper(c.textPattern);
}

std::int16_t AskText(TCriteriaEditorState& s) {
  s.state = kStateText;
  const std::uint16_t flags = DrawingSettings().SearchFlags();
  ClearKeyMenu();
  SetMenuNumber(814);
  SetToggleKeyLabel(1, Msg(3239), flags & kSearchByText, true);
  // Exact case means nothing without a text search, so the key appears just with it; AnswerText
  // ignores the key under the same condition.
  if (flags & kSearchByText) SetToggleKeyLabel(2, Msg(3240), flags & kSearchExactCase, true);
  SetKeyLabel(15, Msg(6820), true);
  ShowExitKey();
  ShowPromptMessage(Msg(2111));
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AnswerText(TCriteriaEditorState& s) {
  TDrawingSettings& settings = DrawingSettings();
  const std::uint16_t flags = settings.SearchFlags();
  switch (KeyIndexOf(s.menu.key)) {
    case 1:
      // A second press switches the text search off without asking; the stored text stays for the
      // next time.
      if (flags & kSearchByText) {
        settings.SetSearchFlags(static_cast<std::uint16_t>(flags & ~kSearchByText));
        break;
      }
      settings.SetSearchFlags(static_cast<std::uint16_t>(flags | kSearchByText));
      s.state = kStateSearchText;
      s.text = settings.SearchText();
      ShowPromptMessage(Msg(2110));
      {
        std::int16_t result = kModeLeave;
        // A fresh block, so AnswerSearchText does not read the result of an earlier input.
        s.string = TStringRequest{};
        RequestEditString(&s.text, kSearchTextMax, s.string, result);
        return result;
      }
    case 2:
      if (!(flags & kSearchByText)) break;
      settings.SetSearchFlags(static_cast<std::uint16_t>(flags ^ kSearchExactCase));
      // The case rule has just changed, so the pattern has to be derived again from the text as
      // typed.
      CopySearchText(s.criteria);
      break;
    case 15:
      ShowTextSearchDialog();
      break;
    case 20:
      // Read again because the flags may have changed since this menu opened. With just the
      // exact-case bit left the criterion goes off.
      s.criteria.textOn = (settings.SearchFlags() & kTextCriterionBits) != 0;
      ShowCriteriaSummary(s.criteria);
      return AskPick(s);
    default:
      break;
  }
  return AskText(s);
}

std::int16_t AnswerSearchText(TCriteriaEditorState& s) {
  // An abandoned input leaves the text and the pattern as they were, while the search flag set in
  // AnswerText stays on.
  if (s.string.resultKind == kInputDone) {
    DrawingSettings().SetSearchText(s.text.View().substr(0, kSearchTextMax));
    CopySearchText(s.criteria);
  }
  return AskText(s);
}

// ---- State 22: the attribute pattern -----------------------------------------------------------

std::int16_t AskAttribute(TCriteriaEditorState& s) {
  s.state = kStateAttribute;
  // A copy is edited, so backing out of the input leaves the stored pattern intact.
  s.text = s.criteria.attributePattern;
  ShowPromptMessage(Msg(2381));
  s.string = TStringRequest{};
  std::int16_t result = kModeLeave;
  RequestEditString(&s.text, kCriteriaPatternMax, s.string, result);
  return result;
}

std::int16_t AnswerAttribute(TCriteriaEditorState& s) {
  if (s.string.resultKind == kInputDone) {
    AssignShortString(s.criteria.attributePattern, kCriteriaPatternMax, s.text.View());
    EditorUpper(s.criteria.attributePattern);
  }
  ShowCriteriaSummary(s.criteria);
  return AskPick(s);
}

// ---- States 24 to 26: the line-type factor range -----------------------------------------------

void ShowFactorRange(const TSelectionCriteria& c) {
  if (c.factorFrom == c.factorTo) {
    ShowInfoMessage(Msg(2831));
    return;
  }
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(2828));
  AppendReal(text, kShortStringMax, c.factorFrom);
  AppendMessageText(text, kShortStringMax, Msg(2829));
  AppendReal(text, kShortStringMax, c.factorTo);
  AppendMessageText(text, kShortStringMax, Msg(2830));
  ShowInfoText(text.View());
}

std::int16_t AskFactor(TCriteriaEditorState& s) {
  s.state = kStateFactor;
  ClearKeyMenu();
  SetMenuNumber(98);
  SetKeyLabel(1, Msg(3243), true);
  SetKeyLabel(2, Msg(3244), true);
  ShowExitKey();
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t AnswerFactor(TCriteriaEditorState& s) {
  TSelectionCriteria& c = s.criteria;
  const int n = KeyIndexOf(s.menu.key);
  if (n == 1 || n == 2) {
    // Raised before it is offered: with from at 5 and to at 2 the input starts from 5, not from a
    // value below the lower bound.
    if (n == 2 && c.factorTo < c.factorFrom) c.factorTo = c.factorFrom;
    s.state = n == 1 ? kStateFactorFrom : kStateFactorTo;
    s.real = n == 1 ? c.factorFrom : c.factorTo;
    std::int16_t result = kModeLeave;
    RequestGetLength(&s.real, n == 1 ? Msg(2806) : Msg(2807), 1, s.length, result);
    return result;
  }
  if (n == 20) {
    ShowCriteriaSummary(c);
    return AskPick(s);
  }
  return AskFactor(s);
}

std::int16_t AnswerFactorBound(TCriteriaEditorState& s) {
  TSelectionCriteria& c = s.criteria;
  if (s.state == kStateFactorFrom) {
    // The bounds follow each other as the colour bounds do: typing 2 for to while from is 3 gives
    // 2 to 2, which ShowFactorRange reports with its message for equal bounds.
    c.factorFrom = s.real;
    if (c.factorFrom > c.factorTo) c.factorTo = c.factorFrom;
  } else {
    c.factorTo = s.real;
    if (c.factorFrom > c.factorTo) c.factorFrom = c.factorTo;
  }
  ShowFactorRange(c);
  return AskFactor(s);
}

// ---- States 70 to 75: criteria files -----------------------------------------------------------

std::int16_t AskFiles(TCriteriaEditorState& s) {
  s.state = kStateFiles;
  ClearKeyMenu();
  for (int n = 1; n <= 4; ++n) SetKeyLabel(n, static_cast<std::int16_t>(kFileKeys + n - 1), true);
  ShowExitKey();
  ShowMenuTitle(Msg(5938));
  ShowPromptMessage(Msg(5939));
  // A point request is used here although just its keys matter; AnswerFiles asks again when a
  // point arrives.
  s.point = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t AskCriteriaFile(TCriteriaEditorState& s, std::int16_t state) {
  s.state = state;
  // The dialog's kind is passed through shared storage and not as an argument, so it has to be set
  // before the request; everything but a save opens an existing file.
  FileDialogKind() = state == kStateFileSave ? kFileDialogKindSave : kFileDialogKindOpen;
  s.file = TOpenFileRequest{};
  std::int16_t result = kModeLeave;
  RequestOpenFile(&s.fileName, kCriteriaFilePathSlot, Msg(5935), Msg(5936), 0, 0, &s.fullName, 1, s.file, result);
  return result;
}

std::int16_t AnswerFiles(TCriteriaEditorState& s) {
  if (s.point.kind != kPointKeyEnded) return AskFiles(s);
  switch (KeyIndexOf(s.point.key)) {
    case 1:
      return AskCriteriaFile(s, kStateFileLoad);
    case 2:
      return AskCriteriaFile(s, kStateFileSave);
    case 3:
      return AskCriteriaFile(s, kStateFileDelete);
    case 4:
      return AskCriteriaFile(s, kStateFileShow);
    case 20:
      // Takes the drawing's criteria: those saved when this menu was opened, or the ones a loaded
      // file has since put there.
      LoadSelectionCriteria(s.criteria);
      return AskPick(s);
    default:
      return AskFiles(s);
  }
}

std::int16_t AnswerCriteriaFile(TCriteriaEditorState& s) {
  // Any status but 0 means no file was chosen, so fullName must not be used.
  if (s.file.status != 0) return AskFiles(s);
  const std::string name = s.fullName.Str();
  std::string description;
  switch (s.state) {
    case kStateFileLoad:
      if (CriteriaFilesPort().ReadCriteriaFile(name, description)) {
        ShowInfoText(std::string_view(name).substr(0, kCriteriaSummaryShown));
        // The port gets just the name and the description, so the loaded criteria arrive through
        // the drawing and the working copy has to be refreshed from it.
        LoadSelectionCriteria(s.criteria);
      } else {
        ShowInfoMessage(Msg(5944));
      }
      break;
    case kStateFileSave: {
      // A save takes a second input. Moving the state on sends the next answer to
      // AnswerDescription, with the criteria summary offered as the text.
      s.state = kStateFileDescription;
      s.text = CriteriaSummaryText(s.criteria);
      ShowPromptMessage(Msg(5937));
      s.string = TStringRequest{};
      std::int16_t result = kModeLeave;
      RequestEditString(&s.text, kCriteriaSummaryMax, s.string, result);
      return result;
    }
    case kStateFileDelete:
      // A result other than 0 is a failure and is reported; a successful deletion shows nothing.
      if (DeleteFileDos(name.c_str()) != 0) ShowInfoMessage(Msg(5941));
      break;
    case kStateFileShow:
      if (CriteriaFilesPort().ReadCriteriaDescription(name, description)) {
        ShowInfoText(std::string_view(description).substr(0, kCriteriaSummaryShown));
      } else {
        ShowInfoMessage(Msg(5942));
      }
      break;
    default:
      break;
  }
  return AskFiles(s);
}

std::int16_t AnswerDescription(TCriteriaEditorState& s) {
  if (s.string.resultKind == kInputDone) {
    // The port is not given the criteria, so they must be in the drawing before it writes the
    // file. Backing out of the description skips both the save and the write.
    SaveSelectionCriteria(s.criteria);
    if (!CriteriaFilesPort().WriteCriteriaFile(s.fullName.View(), s.text.View())) ShowInfoMessage(Msg(5943));
  }
  return AskFiles(s);
}

// ---- The mode ----------------------------------------------------------------------------------

std::int16_t EnterEditor(TCriteriaEditorState& s, TSelectionRequest* caller) {
  s.caller = caller;
  // Must come before AskPick, which draws its toggles from the criteria.
  LoadSelectionCriteria(s.criteria);
  s.typePage = 0;
  // Clears what an earlier call left in the block, so the caller cannot mistake it for this run's
  // answer.
  if (caller) {
    caller->resultKind = 0;
    caller->resultKey = 0;
    caller->pickedPoint = {};
  }
  return AskPick(s);
}

// Runs when the request of the current state has been answered; the state alone decides who reads
// the answer.
std::int16_t StepEditor(TCriteriaEditorState& s, TSelectionRequest*) {
  switch (s.state) {
    case kStatePick:
      return AnswerPick(s);
    case kStateNamedSets:
      return AnswerNamedSets(s);
    case kStateColours:
      return AnswerColours(s);
    case kStateRangeFrom:
    case kStateRangeTo:
      return AnswerRangeBound(s);
    case kStateLineType:
      return AnswerLineType(s);
    case kStateWidth:
      ShowCriteriaSummary(s.criteria);
      return AskPick(s);
    case kStateTypes:
      return AnswerTypes(s);
    case kStateText:
      return AnswerText(s);
    case kStateSearchText:
      return AnswerSearchText(s);
    case kStateAttribute:
      return AnswerAttribute(s);
    case kStateFactor:
      return AnswerFactor(s);
    case kStateFactorFrom:
    case kStateFactorTo:
      return AnswerFactorBound(s);
    case kStateFiles:
      return AnswerFiles(s);
    case kStateFileLoad:
    case kStateFileSave:
    case kStateFileDelete:
    case kStateFileShow:
      return AnswerCriteriaFile(s);
    case kStateFileDescription:
      return AnswerDescription(s);
    default:
      return LeaveEditor(s, kSelectionMade, 0);
  }
}

// Ends the editor from outside. The edits made so far are saved as on a normal exit, unless
// LeaveEditor has already run.
void CancelEditor(TCriteriaEditorState& s, TSelectionRequest*) {
  if (s.state != kStateDone) LeaveEditor(s, kSelectionMade, 0);
}

}  // namespace criteria_editor
}  // namespace

void RegisterCriteriaEditorMode() {
  using namespace criteria_editor;
  TModeEntry entry = DefineMode<TCriteriaEditorState, TSelectionRequest*>(EnterEditor, StepEditor, CancelEditor);
  // Reserves no less than the size published in the header: a smaller state still takes 2180
  // bytes, and a larger one takes what it needs.
  entry.stateSize = std::max(sizeof(TCriteriaEditorState), kCriteriaEditorStateSize);
  RegisterMode(kCriteriaEditorMode, std::move(entry));
}

}  // namespace kv
