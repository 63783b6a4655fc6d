/*
 * Runs an interactive mode that changes properties of selected entities, either typed in or taken
 * from a picked model entity. Enter loads starting values and calls Ask, which puts up the keys
 * and the request for the current menuState; the answer reaches Step, which handles it, may move
 * to another state, and ends in Ask again. Page 1 changes general properties through
 * ChangeSelectedEntities, and page 2 changes texts through RunPage2 and the text service. Both
 * pages share one toggle array but read it differently, so it is cleared when moving between them.
 * Each change is journalled before the record is altered, inside an undo step held by a scope
 * object.
 */
#include "commands2d/change/change_2d.h"

#include <algorithm>
#include <string>

#include "commands2d/ports/annotation.h"
#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/selection/selection_run.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace change_2d {

constexpr int kChangeMenuNumber = 282;
constexpr int kModelMenuNumber = 361;
constexpr int kWidthMenuNumber = 96;
constexpr int kFactorMenuNumber = 98;
constexpr int kOvershootMenuNumber = 410;
constexpr std::int16_t kSelectPrompt = Msg(673);
constexpr std::int16_t kModelPrompt = Msg(1742);
constexpr std::int16_t kLineTypePrompt = Msg(672);
constexpr std::int16_t kWidthPrompt = Msg(1058);
constexpr std::int16_t kColourPrompt = Msg(226);
constexpr std::int16_t kFactorPrompt = Msg(227);
constexpr std::int16_t kOvershootPrompt = Msg(964);
constexpr std::int16_t kBasePrompt = Msg(154);
constexpr std::int16_t kHitePrompt = Msg(155);
constexpr std::int16_t kEditTextPrompt = Msg(968);
constexpr std::int16_t kTextTooLong = Msg(969);
constexpr std::int16_t kNothingSwitchedOn = Msg(1612);
constexpr std::int16_t kModelOnMessage = Msg(1740);
constexpr std::int16_t kModelOffMessage = Msg(1741);
constexpr std::int16_t kModelLabel = Msg(3608);
constexpr std::int16_t kAllTogglesLabel = Msg(3816);
constexpr std::int16_t kTextsPageLabel = Msg(4257);
constexpr std::int16_t kZoneTableLabel = Msg(4982);
constexpr std::int16_t kContentsLabel = Msg(3660);
constexpr std::int16_t kStyleDialogLabel = Msg(6820);
constexpr std::int16_t kCancelEditLabel = Msg(3478);
constexpr int kLineTypesPerPage = 16;

// Keys 8 to 14 of page 1 and their labels, by toggle.
constexpr int kToggleKeys[kChangeToggleCount] = {8, 9, 10, 11, 12, 13, 14};
// Runs parallel to kToggleKeys and kToggleStates, so the three must keep the same order. Index 2,
// for example, is key 10, label 3473 and the state kChangeColour.
constexpr std::int16_t kToggleLabels[kChangeToggleCount] = {Msg(3471), Msg(3476), Msg(3473), Msg(3472),
                                                            Msg(3657), Msg(3474), Msg(3475)};
// The value state that switching a toggle of page 1 on asks in.
constexpr std::int16_t kToggleStates[kChangeToggleCount] = {kChangeLineType, kChangeWidth, kChangeColour,
                                                            kChangeFactor,   kChangeOvershoot, kChangeBase,
                                                            kChangeHite};
constexpr int kModelKey = 16;
constexpr int kAllTogglesKey = 17;
constexpr int kTextsPageKey = 18;
constexpr int kZoneTableKey = 19;
// The same key as the fifth entry of kToggleKeys; the page being shown decides which meaning
// applies.
constexpr int kContentsKey = 12;
constexpr int kStyleDialogKey = 15;
constexpr int kBackKeyIndex = 20;

// ---- Heights by type ----------------------------------------------------------------------------

bool HasHeights(TEntityType t) {
  // Gates SetBase and SetHite, which leave any type not listed here untouched. A model of such a
  // type also switches the two height toggles off.
  switch (t) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::bezier:
    case TEntityType::bSpline:
    case TEntityType::pt:
    case TEntityType::ellipse:
    case TEntityType::chars:
    case TEntityType::disTxt:
    case TEntityType::polyline:
    case TEntityType::wall:
    case TEntityType::wallOpen:
    case TEntityType::walljunc: return true;
    default: return false;
  }
}

// These types keep their heights in Bound instead of in the base and hite fields.
bool IsWallFamily(TEntityType t) {
  return t == TEntityType::wall || t == TEntityType::wallOpen || t == TEntityType::walljunc;
}

// Does not check the type, so callers ask HasHeights first. A line's base is the z of its first
// point.
float BaseOf(const TEntityRecord& e) {
  switch (e.type) {
    case TEntityType::line:
    case TEntityType::line3: return e.pt1.z;
    case TEntityType::pt: return e.mrkpnt.z;
    default: return IsWallFamily(e.type) ? e.Bound.base : e.base;
  }
}

// A line's second point gives its upper height: from z 0 to z 3 it has base 0 and hite 3. A point
// returns the same z here as from BaseOf.
float HiteOf(const TEntityRecord& e) {
  switch (e.type) {
    case TEntityType::line:
    case TEntityType::line3: return e.pt2.z;
    case TEntityType::pt: return e.mrkpnt.z;
    default: return IsWallFamily(e.type) ? e.Bound.hite : e.hite;
  }
}

// Moves only the first point of a line. With the base set to 1 and the hite toggle off, a line
// lying at z 0 ends up running from z 1 to z 0.
void SetBase(TEntityRecord& e, float z) {
  if (!HasHeights(e.type)) return;
  switch (e.type) {
    case TEntityType::line:
    case TEntityType::line3: e.pt1.z = z; return;
    case TEntityType::pt: e.mrkpnt.z = z; return;
    default:
      if (IsWallFamily(e.type))
        e.Bound.base = z;
      else
        e.base = z;
      return;
  }
}

// A point has only its z, which the base sets.
void SetHite(TEntityRecord& e, float z) {
  if (!HasHeights(e.type)) return;
  switch (e.type) {
    case TEntityType::line:
    case TEntityType::line3: e.pt2.z = z; return;
    case TEntityType::pt: return;
    default:
      if (IsWallFamily(e.type))
        e.Bound.hite = z;
      else
        e.hite = z;
      return;
  }
}

// The visible attributes of the entity in the new colour; hidden ones keep theirs.
void RecolourVisibleAttributes(const TEntityRecord& e, std::int16_t colour) {
  // The walk takes at most as many steps as there are slots, so a chain that leads back into
  // itself still ends. An attribute that cannot be read ends it early, with the earlier ones
  // already recoloured.
  TEntityAddress at = e.attrHead;
  const std::int32_t limit = TotalSlotCount();
  for (std::int32_t n = 0; n < limit && !IsNilAddress(at); ++n) {
    TAttributeRecord a;
    if (!ReadAttribute(a, at)) return;
    if (a.visible != 0) {
      a.txtcolor = colour;
      WriteAttribute(a);
    }
    at = a.next;
  }
}

// ---- A run of changes ---------------------------------------------------------------------------

// The frame of a run: one undo step, the hourglass and the display's batch, closed in reverse on
// every way out of the run, a failure's included, so that no step or batch is left open.
class TChangeRun {
 public:
  TChangeRun() {
    BeginUndoStep();
    StatusPort().ShowHourglass();
    EditDisplayPort().BeginDeviceDraw();
  }
  ~TChangeRun() {
    EditDisplayPort().EndDeviceDraw();
    StatusPort().RestoreCursor();
    EndUndoStep(kChange2DUndoLabel);
  }
  // A copy would close the same undo step and display batch a second time.
  TChangeRun(const TChangeRun&) = delete;
  TChangeRun& operator=(const TChangeRun&) = delete;
};

// An undo step alone (the text editing's), ended the same way.
class TChangeStep {
 public:
  TChangeStep() { BeginUndoStep(); }
  ~TChangeStep() { EndUndoStep(kChange2DUndoLabel); }
  TChangeStep(const TChangeStep&) = delete;
  TChangeStep& operator=(const TChangeStep&) = delete;
};

void RunPage1(TChange2DState& s, bool journalFirst) { ChangeSelectedEntities(s, journalFirst); }

// ---- Texts --------------------------------------------------------------------------------------

TTextChangeValues TextValues(const TChange2DState& s) {
  TTextChangeValues v;
  v.height = s.textHeight;
  v.weight = s.textWeight;
  v.slant = s.textSlant;
  v.aspect = s.textAspect;
  // Page 2 reads the toggles in its own way: A is height, B weight, C slant, D aspect, E contents
  // and F font. Page 1 takes the same array as line type, width, colour, factor, overshoot and
  // base, with G for hite.
  v.changeHeight = s.toggles[kToggleA] != 0;
  v.changeBold = s.toggles[kToggleB] != 0;
  v.changeItalic = s.toggles[kToggleC] != 0;
  v.changeAspect = s.toggles[kToggleD] != 0;
  v.changeFont = s.toggles[kToggleF] != 0;
  return v;
}

// The text settings' values of the text; false, the text drawn again as it was, without a text
// service. With the contents toggle the editor comes next.
bool ApplyTextChanges(TEntityRecord& text, TChange2DState& s) {
  // Erased before the service alters the record, while it still describes what is on the screen.
  EditDisplayPort().DrawEntity(text, kDrawErase);
  if (!TextChangePort().ApplyTextChanges(text, TextValues(s))) {
    EditDisplayPort().DrawEntity(text, kDrawDraw);
    return false;
  }
  ++s.changedCount;
  // Only the next state is chosen here; the caller still has to store the text. severalTexts must
  // already be set, as it decides whether EditAnswered goes on to further texts.
  if (s.toggles[kToggleE]) {
    // The text is still processed. Ask then offers its first kEditedTextMax characters for
    // editing.
    if (text.txt.len > kEditedTextMax) ShowInfoMessage(kTextTooLong);
    s.menuState = s.severalTexts ? kChangeEditTexts : kChangeEditText;
  }
  return true;
}

// A failed update is reported, and the text is drawn all the same, since ApplyTextChanges has
// erased it.
void StoreText(TEntityRecord& text) {
  if (!UpdateEntity(text)) ReportEntityNotStored();
  EditDisplayPort().DrawEntity(text, kDrawDraw);
}

// One text journalled, given the values and stored; with the contents toggle it waits for the
// editor, stored so far. The entity buffer holds it afterwards; the walk's next text is noted.
bool ChangeOneText(TEntityRecord& text, TChange2DState& s) {
  // Found before anything is changed, because the user may empty this text in the editor and
  // StoreEditedText then deletes it, leaving nothing to continue from.
  s.current = NextFilteredEntity(text, s.filter);
  JournalEntityBeforeChange(text);
  const bool changed = ApplyTextChanges(text, s);
  if (changed) StoreText(text);
  s.entity = text;
  return changed;
}

void RestrictToTexts(TEntityFilter& filter) { FilterAllowType(filter, static_cast<int>(TEntityType::chars)); }

void RunPage2(TChange2DState& s) {
  // Looks at toggles A to F only. G merely marks the style dialog key on this page, so with G
  // alone there is nothing to change.
  if (!AnyChangeToggle(kToggleF, s)) {
    ShowInfoMessage(kNothingSwitchedOn);
    return;
  }
  RestrictToTexts(s.filter);
  s.severalTexts = 0;
  s.changedCount = 0;
  // Editing contents needs an answer for each text, so only the first one is handled here and
  // EditAnswered takes the others one by one. The texts are counted over a copy of the filter,
  // leaving s.filter for the walk itself.
  if (s.toggles[kToggleE]) {
    TEntityFilter count = s.filter;
    TEntityRecord r;
    std::int32_t n = 0;
    for (TEntityAddress a = FirstFilteredEntity(count); ReadEntity(r, a); a = NextFilteredEntity(r, count)) ++n;
    s.textCount = n;
    s.severalTexts = n > 1 ? 1 : 0;
    TEntityRecord first;
    if (!ReadEntity(first, FirstFilteredEntity(s.filter))) return;
    // Ends on return, before the editor is shown, so no undo step stays open while the user types.
    // The edited contents get a second step in StoreEditedText.
    TChangeStep step;
    ChangeOneText(first, s);
    return;
  }
  {
    // The inner block closes the run, and with it the undo step and the hourglass, before the
    // count is shown.
    TChangeRun frame;
    TSelectionRun run(TSelectionRunOptions{});
    run.Run(s.filter, [&](TEntityRecord& r) {
      JournalEntityBeforeChange(r);
      // A text refused by the service has been drawn again already; it is neither stored nor
      // counted.
      if (ApplyTextChanges(r, s)) StoreText(r);
      return TRunStep::kDone;
    });
  }
  ShowSelectedCountMessage(s.changedCount);
}

// The edited contents given to the text in the buffer (read again: the editor waited), or the
// text deleted when they are empty; one undo step.
void StoreEditedText(TChange2DState& s) {
  TEntityRecord& text = s.entity;
  // Reads into the entity buffer itself. If the text is no longer readable, nothing is stored and
  // no undo step is begun.
  if (!ReadEntity(text, text.addr)) return;
  TChangeStep step;
  if (s.newText.len > 0) {
    JournalEntityBeforeChange(text);
    text.txt = s.newText;
    StoreText(text);
  } else {
    EditDisplayPort().DrawEntity(text, kDrawErase);
    // Journalled while the record still exists, so that the deletion can be undone.
    JournalEntityDeletion(text);
    if (!DeleteEntity(text)) ReportEntityNotStored();
  }
}

void EditAnswered(TChange2DState& s) {
  // Noted first, because menuState is overwritten below.
  const bool several = s.menuState == kChangeEditTexts;
  // Cancelling drops the contents only: the settings stored by ChangeOneText remain. The texts
  // still waiting are not visited, and no count is shown.
  if (s.text.resultKind != kInputDone) {
    TEntityRecord text;
    if (ReadEntity(text, s.entity.addr)) EditDisplayPort().DrawEntity(text, kDrawDraw);
    s.menuState = kChangePage2;
    return;
  }
  StoreEditedText(s);
  // Must come before the loop, as ChangeOneText switches back to the edit state when the next text
  // is ready for the editor.
  s.menuState = kChangePage2;
  if (!several) {
    ShowSelectedCountMessage(s.changedCount);
    return;
  }
  // With three texts the count is 1 at the first answer, so the second is prepared and the
  // function returns; the third answer finds 3 of 3 and shows the total. A refused text does not
  // raise the count, and the loop then moves on until s.current can no longer be read.
  while (s.changedCount < s.textCount) {
    TEntityRecord next;
    if (!ReadEntity(next, s.current)) break;
    TChangeStep step;
    if (ChangeOneText(next, s)) return;  // the editor shows this text
  }
  ShowSelectedCountMessage(s.changedCount);
}

// The dialog over the state's text values and the current text settings; on OK the ticked
// properties switch their toggles on.
void EditTextStyle(TChange2DState& s) {
  TChangeData d;
  d.Height = s.textHeight;
  d.Weight = s.textWeight;
  d.Slant = s.textSlant;
  d.Aspect = s.textAspect;
  if (!TextChangePort().EditChangeData(d)) return;
  if (d.ChangeHeight) s.toggles[kToggleA] = 1;
  if (d.ChangeWeight) s.toggles[kToggleB] = 1;
  if (d.ChangeSlant) s.toggles[kToggleC] = 1;
  if (d.ChangeAspect) s.toggles[kToggleD] = 1;
  if (d.ChangeFontname) s.toggles[kToggleF] = 1;
  // All four values are taken, ticked or not; the toggles decide which of them a run uses.
  s.textHeight = d.Height;
  s.textWeight = d.Weight;
  s.textSlant = d.Slant;
  s.textAspect = d.Aspect;
  // Drops the first character of the name and cuts the rest to kFontNameMax, so "Xroman" becomes
  // "roman". The empty case is handled apart because substr(1) throws on an empty string. With a
  // Windows font modelFont keeps its old value.
  if (!d.WinFont) {
    const std::string bare = d.FontName.empty() ? std::string() : d.FontName.substr(1);
    s.modelFont = TShortString(bare.substr(0, std::min<std::size_t>(bare.size(), kFontNameMax)));
  }
}

// ---- Model picks --------------------------------------------------------------------------------

TVec3 PointOf(const TPointRequest& b) { return MakeVec(b.point[0], b.point[1], b.point[2]); }

void PickModel(TChange2DState& s) {
  const TVec3 p = PointOf(s.point);
  // A filter of its own over all layers, so the model may lie outside the selection that s.filter
  // describes.
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  TEntityRecord r;
  // With no entity at the point the state stays as it is, and Ask requests another point.
  if (!PickNearestEntity(r, p, filter, true)) return;
  TakeChangeValuesFromEntity(r, false, s);
  // The wall's own values are already taken. If one of its items is found at the same point, that
  // item's values replace them; otherwise the wall's stay.
  if (r.type == TEntityType::wall) {
    TEntityFilter items;
    InitEntityFilter(items);
    SetFilterWallItems(items, r);
    TEntityRecord item;
    if (PickNearestEntity(item, p, items, false)) TakeChangeValuesFromEntity(item, false, s);
  }
  s.menuState = kChangePage1Model;
}

void PickTextModel(TChange2DState& s) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  RestrictToTexts(filter);
  TEntityRecord r;
  if (!PickNearestEntity(r, PointOf(s.point), filter, true)) return;
  TakeChangeValuesFromEntity(r, true, s);
  // A text model switches on all properties of page 2 except the contents, whereas PickModel
  // leaves the choice to the toggle keys.
  for (int t : {kToggleA, kToggleB, kToggleC, kToggleD, kToggleF}) s.toggles[t] = 1;
  s.menuState = kChangePage2Model;
}

void ToggleModelMode(TChange2DState& s) {
  s.modelMode = s.modelMode ? 0 : 1;
  ShowInfoMessage(s.modelMode ? kModelOnMessage : kModelOffMessage);
}

// ---- Asking -------------------------------------------------------------------------------------

std::int16_t AskSelection(TChange2DState& s, bool wallItems) {
  std::int16_t result = kModeLeave;
  s.selection = TSelectionMessageRequest{};
  // The answer is read in a later Step, so the filter, polygon and request belong to the state and
  // not to this call.
  RequestSelection(kSelectPrompt, &s.filter, &s.polygon, s.selection, result);
  // Page 1 takes wall openings and junctions along, whose heights SetBase and SetHite can change.
  // Page 2 works on texts and leaves them out.
  if (wallItems) {
    s.selection.openings = 1;
    s.selection.junctions = 1;
  }
  return result;
}

// Serves both pages. menuState is left alone, so Step still knows whether PickModel or
// PickTextModel gets the point.
std::int16_t AskModelPoint(TChange2DState& s) {
  ClearKeyMenu();
  SetToggleKeyLabel(kModelKey, kModelLabel, true, true);
  ShowExitKey();
  SetMenuNumber(kModelMenuNumber);
  ShowPromptMessage(kModelPrompt);
  std::int16_t result = kModeLeave;
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

void ShowPage1Toggles(const TChange2DState& s) {
  for (int t = 0; t < kChangeToggleCount; ++t) SetToggleKeyLabel(kToggleKeys[t], kToggleLabels[t], s.toggles[t] != 0, true);
}

// Each state puts up its own request, and Step must read the answer from the member used here. A
// state without a case, kChangeLeave among them, ends the mode.
std::int16_t Ask(TChange2DState& s) {
  std::int16_t result = kModeLeave;
  switch (s.menuState) {
    case kChangePage1:
      // Model mode replaces the page's selection by a point request. Page1Answered tests the same
      // flag to tell which of the two was answered.
      if (s.modelMode) return AskModelPoint(s);
      ClearKeyMenu();
      SetToggleKeyLabel(kModelKey, kModelLabel, false, true);
      ShowPage1Toggles(s);
      SetKeyLabel(kTextsPageKey, kTextsPageLabel, true);
      SetKeyLabel(kZoneTableKey, kZoneTableLabel, true);
      ShowExitKey();
      SetMenuNumber(kChangeMenuNumber);
      return AskSelection(s, true);
    case kChangePage1Model:
      ClearKeyMenu();
      ShowPage1Toggles(s);
      SetKeyLabel(kAllTogglesKey, kAllTogglesLabel, true);
      ShowExitKey();
      SetMenuNumber(kChangeMenuNumber);
      return AskSelection(s, true);
    case kChangeLineType:
      RequestListPick(&s.linePick, &s.linePage, kLineTypePrompt, kLineTypesPerPage, s.list, result);
      return result;
    case kChangeWidth:
      RequestGetInteger(&s.width, 2, kWidthPrompt, 1, s.integer, result);
      return result;
    case kChangeColour:
      RequestGetColour(&s.colour, kColourPrompt, s.colourBlock, result);
      return result;
    case kChangeFactor:
      SetMenuNumber(kFactorMenuNumber);
      RequestGetLength(&s.factor, kFactorPrompt, 1, s.length, result);
      return result;
    case kChangeOvershoot:
      SetMenuNumber(kOvershootMenuNumber);
      RequestGetLength(&s.overshoot, kOvershootPrompt, 1, s.length, result);
      return result;
    case kChangeBase:
      RequestGetLength(&s.base, kBasePrompt, 0, s.length, result);
      return result;
    case kChangeHite:
      RequestGetLength(&s.hite, kHitePrompt, 0, s.length, result);
      return result;
    case kChangePage2:
      if (s.modelMode) return AskModelPoint(s);
      ClearKeyMenu();
      SetToggleKeyLabel(kModelKey, kModelLabel, false, true);
      SetToggleKeyLabel(kContentsKey, kContentsLabel, s.toggles[kToggleE] != 0, true);
      SetToggleKeyLabel(kStyleDialogKey, kStyleDialogLabel, s.toggles[kToggleG] != 0, true);
      ShowExitKey();
      SetMenuNumber(kChangeMenuNumber);
      return AskSelection(s, false);
    case kChangePage2Model:
      ClearKeyMenu();
      SetToggleKeyLabel(kStyleDialogKey, kStyleDialogLabel, s.toggles[kToggleG] != 0, true);
      ShowExitKey();
      SetMenuNumber(kChangeMenuNumber);
      return AskSelection(s, false);
    case kChangeEditText:
    case kChangeEditTexts: {
      ClearKeyMenu();
      SetKeyLabel(kBackKeyIndex, kCancelEditLabel, true);
      ShowPromptMessage(kEditTextPrompt);
      const std::string_view shown = s.entity.txt.View();
      // The editor works on a copy, so cancelling leaves the text in s.entity as it was.
      s.newText = TShortString(shown.substr(0, std::min<std::size_t>(shown.size(), kEditedTextMax)));
      s.text = TStringRequest{};
      RequestEditString(&s.newText, kEditedTextMax, s.text, result);
      return result;
    }
    // Nothing is requested in these states; the mode stays active so that the next Step opens the
    // editor or applies the table.
    case kChangeZoneOpen:
    case kChangeZoneApply: SetStayInMode(result); return result;
    default: return kModeLeave;
  }
}

// ---- Answers ------------------------------------------------------------------------------------

void Page1Key(TChange2DState& s, std::int16_t key) {
  const int n = FunctionKeyIndex(key);
  for (int t = 0; t < kChangeToggleCount; ++t) {
    if (n != kToggleKeys[t]) continue;
    s.toggles[t] = s.toggles[t] ? 0 : 1;
    // Switching off needs no value. Switching on goes to the state that asks for one, and the
    // toggle is already set by then.
    if (!s.toggles[t]) return;
    // The list starts at its first page only when the toggle goes on; while the user turns pages,
    // linePage has to survive from one Ask to the next.
    if (t == kToggleA) s.linePage = 0;
    // Set here because the width case of Ask, unlike those for factor and overshoot, sets no menu
    // number.
    if (t == kToggleB) SetMenuNumber(kWidthMenuNumber);
    s.menuState = kToggleStates[t];
    return;
  }
  switch (n) {
    case kModelKey: ToggleModelMode(s); return;
    case kTextsPageKey:
      // Without this a line type toggle left on would be read on page 2 as a change of text
      // height.
      ClearChangeToggles(s);
      s.menuState = kChangePage2;
      return;
    case kZoneTableKey:
      ClearChangeToggles(s);
      s.menuState = kChangeZoneOpen;
      return;
    case kBackKeyIndex: s.menuState = kChangeLeave; return;
    default: return;
  }
}

void Page1Answered(TChange2DState& s) {
  if (s.modelMode) {
    // Only the member belonging to the last request is read; s.selection may still hold an earlier
    // answer.
    if (s.point.kind == kPointGiven) return PickModel(s);
    const int n = FunctionKeyIndex(s.point.key);
    if (n == kModelKey) ToggleModelMode(s);
    if (n == kBackKeyIndex) s.menuState = kChangeLeave;
    return;
  }
  if (s.selection.resultKind == kSelectionMade) return RunPage1(s, false);
  Page1Key(s, s.selection.resultKey);
}

void Page1ModelAnswered(TChange2DState& s) {
  if (s.selection.resultKind == kSelectionMade) return RunPage1(s, true);
  const int n = FunctionKeyIndex(s.selection.resultKey);
  // The values come from the model, so a key only flips its toggle and no value is asked for,
  // unlike in Page1Key.
  for (int t = 0; t < kChangeToggleCount; ++t)
    if (n == kToggleKeys[t]) s.toggles[t] = s.toggles[t] ? 0 : 1;
  if (n == kAllTogglesKey) std::fill(std::begin(s.toggles), std::end(s.toggles), std::uint8_t{1});
  // Model mode is still on, so page 1 asks for another model point instead of a selection.
  if (n == kBackKeyIndex) s.menuState = kChangePage1;
}

void Page2Answered(TChange2DState& s) {
  if (s.modelMode) {
    if (s.point.kind == kPointGiven) return PickTextModel(s);
    const int n = FunctionKeyIndex(s.point.key);
    if (n == kModelKey) ToggleModelMode(s);
    if (n == kBackKeyIndex) {
      // Ends model mode before going back, otherwise page 1 would open with a point request.
      s.modelMode = 0;
      s.menuState = kChangePage1;
    }
    return;
  }
  if (s.selection.resultKind == kSelectionMade) return RunPage2(s);
  switch (FunctionKeyIndex(s.selection.resultKey)) {
    case kContentsKey: s.toggles[kToggleE] = s.toggles[kToggleE] ? 0 : 1; return;
    case kStyleDialogKey:
      s.toggles[kToggleG] = s.toggles[kToggleG] ? 0 : 1;
      // The dialog opens only as the toggle goes on. Switching it off leaves the property toggles
      // that the dialog has set.
      if (s.toggles[kToggleG]) EditTextStyle(s);
      return;
    case kModelKey: ToggleModelMode(s); return;
    case kBackKeyIndex:
      ClearChangeToggles(s);
      s.menuState = kChangePage1;
      return;
    default: return;
  }
}

void Page2ModelAnswered(TChange2DState& s) {
  if (s.selection.resultKind == kSelectionMade) return RunPage2(s);
  switch (FunctionKeyIndex(s.selection.resultKey)) {
    case kStyleDialogKey: s.toggles[kToggleG] = s.toggles[kToggleG] ? 0 : 1; return;
    case kBackKeyIndex:
      ClearChangeToggles(s);
      // ClearChangeToggles has just ended model mode as well. It is set again afterwards so that
      // page 2 asks for another model text.
      s.modelMode = 1;
      s.menuState = kChangePage2;
      return;
    default: return;
  }
}

void LineTypeAnswered(TChange2DState& s) {
  if (s.list.resultKind == 1) return;  // another page: asked again
  // Without a valid pick the earlier line type stays, and so does the toggle that Page1Key
  // switched on.
  if (s.list.resultKind == 0 && s.linePick > 0) s.lineType = s.linePick;
  s.menuState = kChangePage1;
}

std::int16_t Step(TChange2DState& s) {
  switch (s.menuState) {
    case kChangePage1: Page1Answered(s); break;
    case kChangePage1Model: Page1ModelAnswered(s); break;
    case kChangeLineType: LineTypeAnswered(s); break;
    // These requests were given the addresses of the state's values, so there is nothing to copy
    // and page 1 simply returns.
    case kChangeWidth:
    case kChangeColour:
    case kChangeFactor:
    case kChangeOvershoot:
    case kChangeBase:
    case kChangeHite: s.menuState = kChangePage1; break;
    case kChangePage2: Page2Answered(s); break;
    case kChangePage2Model: Page2ModelAnswered(s); break;
    case kChangeEditText:
    case kChangeEditTexts: EditAnswered(s); break;
    // Opening and applying take separate steps, with the user's editing in between; if the editor
    // does not open, page 1 comes back.
    case kChangeZoneOpen: s.menuState = OpenZoneTableEditor(s.zones) ? kChangeZoneApply : kChangePage1; break;
    case kChangeZoneApply:
      ApplyZoneTable(s.zones);
      s.menuState = kChangePage1;
      break;
    default: s.menuState = kChangeLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TChange2DState& s) {
  // Values alone change nothing as long as their toggles are off. The current style and drawing
  // settings below only provide what each request first offers.
  ClearChangeToggles(s);
  const TEntityStyle& style = CurrentEntityStyle();
  s.lineType = style.linetype;
  s.width = style.width;
  s.colour = style.color;
  s.factor = style.factor;
  s.overshoot = style.ovrshut;
  TDrawingSettings& settings = DrawingSettings();
  s.base = settings.DefaultBase();
  s.hite = settings.DefaultHeight();
  s.textHeight = settings.Real(settings_at::kTextHeight);
  // Weight stands for the text's line width: it is read from kTextWidth here and from the width
  // field when a text serves as model.
  s.textWeight = settings.Short(settings_at::kTextWidth);
  s.textSlant = settings.Real(settings_at::kTextSlant);
  s.textAspect = settings.Real(settings_at::kTextAspect);
  s.modelFont = settings.String(settings_at::kTextFont, kFontNameMax);
  s.newText = TShortString();
  s.changedCount = 0;
  TextChangePort().LoadCurrentTextSettings();
  s.menuState = kChangePage1;
  return Ask(s);
}

void Cancel(TChange2DState& s) {
  // Done whatever state the mode is cancelled in, so an opened zone table does not outlast the
  // command.
  CloseZoneTableEditor(s.zones);
  s.menuState = kChangeLeave;
  SetKeyMenuMode(kKeyMenuAllDisabled);
}

}  // namespace change_2d
}  // namespace

bool AnyChangeToggle(int last, const TChange2DState& s) {
  // The last toggle is included. Clamping keeps the loop inside the array, and a value of -1 or
  // less checks nothing and gives false.
  const int end = std::clamp(last, -1, kChangeToggleCount - 1);
  for (int t = 0; t <= end; ++t)
    if (s.toggles[t]) return true;
  return false;
}

void ClearChangeToggles(TChange2DState& s) {
  std::fill(std::begin(s.toggles), std::end(s.toggles), std::uint8_t{0});
  // Model mode ends together with the toggles; a caller that wants to keep it must set it again
  // afterwards.
  s.modelMode = 0;
}

void ApplyChangesToEntity(TEntityRecord& entity, TChange2DState& s) {
  using namespace change_2d;
  const std::uint8_t* t = s.toggles;
  // Either call has to come before the first field is written, while the record still holds its
  // old values. Colour and the two heights take a different journal call from the other
  // properties; a new toggle needs a place in this choice.
  if (t[kToggleC] || t[kToggleF] || t[kToggleG])
    JournalEntityBeforeChange(entity);
  else
    JournalEntityChange(entity);
  // Erasing needs the old colour, width and position, so it precedes the changes; the entity is
  // drawn anew once they are stored.
  EditDisplayPort().DrawEntity(entity, kDrawErase);
  ++s.changedCount;
  if (t[kToggleA]) entity.linetype = s.lineType;
  if (t[kToggleB]) entity.width = s.width;
  if (t[kToggleC]) {
    entity.color = s.colour;
    RecolourVisibleAttributes(entity, s.colour);
  }
  if (t[kToggleD]) entity.factor = s.factor;
  if (t[kToggleE]) entity.ovrshut = s.overshoot;
  // Types without heights ignore both calls, yet the entity is still stored and counted as
  // changed.
  if (t[kToggleF]) SetBase(entity, s.base);
  if (t[kToggleG]) SetHite(entity, s.hite);
  if (!UpdateEntity(entity)) ReportEntityNotStored();
  EditDisplayPort().DrawEntity(entity, kDrawDraw);
}

void TakeChangeValuesFromEntity(const TEntityRecord& entity, bool asText, TChange2DState& s) {
  using namespace change_2d;
  if (asText) {
    s.textHeight = entity.txtsiz;
    s.textWeight = entity.width;
    s.textSlant = entity.slant;
    s.textAspect = entity.aspect;
    s.modelFont = entity.font;
    // The service gets the whole model text, because TextValues passes on only a flag for the font
    // and no name.
    TextChangePort().TakeTextModel(entity);
    return;
  }
  s.lineType = entity.linetype;
  s.width = entity.width;
  s.colour = entity.color;
  s.factor = entity.factor;
  s.overshoot = entity.ovrshut;
  if (HasHeights(entity.type)) {
    s.base = BaseOf(entity);
    s.hite = HiteOf(entity);
  } else {
    // The model has no heights to offer, so the toggles go off rather than apply the values held
    // from before.
    s.toggles[kToggleF] = 0;
    s.toggles[kToggleG] = 0;
  }
}

std::int32_t ChangeSelectedEntities(TChange2DState& s, bool journalFirst) {
  using namespace change_2d;
  if (!AnyChangeToggle(kToggleG, s)) {
    ShowInfoMessage(kNothingSwitchedOn);
    return 0;
  }
  {
    TChangeRun frame;
    // Counted afresh for each run, as ApplyChangesToEntity only adds to it.
    s.changedCount = 0;
    TSelectionRun run(TSelectionRunOptions{});
    run.Run(s.filter, [&](TEntityRecord& r) {
      // Set for runs with a model. The entity is journalled here ahead of the journal call in
      // ApplyChangesToEntity, within the same undo step.
      if (journalFirst) JournalEntityBeforeChange(r);
      ApplyChangesToEntity(r, s);
      return TRunStep::kDone;
    });
  }
  // Outside the block, so the run is closed before the message appears. An empty selection arrives
  // here too, with 0.
  ShowSelectedCountMessage(s.changedCount);
  return s.changedCount;
}

void RegisterChange2DMode() {
  using namespace change_2d;
  RegisterMode(kChange2DMode, DefineMode<TChange2DState, void>(Enter, Step, Cancel));
}

}  // namespace kv
