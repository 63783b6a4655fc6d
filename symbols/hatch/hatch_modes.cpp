/*
 * Runs the interactive hatch menu as a mode, and a second mode that hatches a single family from a
 * request block. The menu is a loop of pages: Enter sets up the frame and asks the first question,
 * then every Step handles the answer for the page that asked and lets Ask show the page now
 * current. Selected entities and drawn polygons are gathered in the boundary set along with their
 * common box, and HatchCollection reads the current pattern family by family and runs the
 * generator over that set. Associative hatching works on each selection at once, while exploded
 * hatching collects until told to start. Leaving and cancelling go through one clean-up, which
 * removes the temporary layer and restores the display switch.
 */
#include "symbols/hatch/hatch_modes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/display_messages.h"
#include "display/pipeline/palette.h"
#include "engine/feedback/highlight.h"
#include "foundation/files/file_channel.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "symbols/hatch/hatch_pattern_file.h"
#include "symbols/hatch/hatch_records.h"
#include "symbols/hatch/hatch_settings.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace hatch_modes {

// The three main pages must stay consecutive and in this order, because SwitchPage computes them
// from the function key.
enum THatchPage : std::int16_t {
  kPageLeave = 0,
  kPageRemove = 20,
  kPageAssociative = 21,
  kPageExploded = 22,
  kPageScale = 26,
  kPageAngle = 27,
  kPageOrigin = 28,
  kPagePattern = 29,
  kPageColour = 30,
  kPageLinePolygon = 31,
  kPageStoredPolygon = 32,
};

constexpr int kPatternNameMax = 200;
constexpr int kPatternKeys = 15;
constexpr int kHighlightSet = 10;
constexpr int kScratchSet = 14;
constexpr std::int16_t kHatchMenuNumber = 7;
constexpr std::int16_t kScaleMenuNumber = 123;
constexpr std::int16_t kAngleMenuNumber = 124;
constexpr std::int16_t kOriginMenuNumber = 338;
constexpr std::int16_t kPatternMenuNumber = 122;
constexpr std::int16_t kPolygonMenuNumber = 628;
constexpr int kPatternListPathSlot = 23;
constexpr std::int32_t kLayerFileError = 4711;
constexpr std::int16_t kPgUp = 329;
constexpr std::int16_t kPgDn = 337;
constexpr std::int16_t kEchoDrawMode = -1;
constexpr std::int16_t kEchoLineType = 2;
constexpr float kTinyScale = 1e-6f;
constexpr double kDegreesPerRadian = 57.29577951308232;

// Key labels and prompts.
constexpr std::int16_t kPatternLabel = Msg(3369);
constexpr std::int16_t kScaleLabel = Msg(3370);
constexpr std::int16_t kAngleLabel = Msg(3371);
constexpr std::int16_t kOriginLabel = Msg(3585);
constexpr std::int16_t kColourLabel = Msg(5961);
constexpr std::int16_t kOutlineShownLabel = Msg(4056);
constexpr std::int16_t kOutlineHiddenLabel = Msg(4057);
constexpr std::int16_t kStoredPolygonLabel = Msg(5963);
// Indexed by style - 1, for the styles 1 to 3, in the same order as kStyleMessages.
constexpr std::int16_t kStyleLabels[] = {Msg(3364), Msg(3365), Msg(3366)};
constexpr std::int16_t kLinePolygonLabel = Msg(3741);
constexpr std::int16_t kHatchNowLabel = Msg(5962);
constexpr std::int16_t kScalePrompt = Msg(434);
constexpr std::int16_t kAnglePrompt = Msg(435);
constexpr std::int16_t kOriginPrompt = Msg(793);
constexpr std::int16_t kPatternPrompt = Msg(433);
constexpr std::int16_t kColourPrompt = Msg(3043);
constexpr std::int16_t kLinePolygonPrompt = Msg(1678);
constexpr std::int16_t kStoredPolygonPrompt = Msg(5969);
constexpr std::int16_t kRemovePrompt = Msg(5970);
constexpr std::int16_t kAssociativePrompt = Msg(5971);
constexpr std::int16_t kExplodedPrompt = Msg(439);
constexpr std::int16_t kPatternMissing = Msg(440);
constexpr std::int16_t kHatchRunning = Msg(441);
constexpr std::int16_t kScaleShown = Msg(5964);
constexpr std::int16_t kAngleShown = Msg(5965);
constexpr std::int16_t kOriginShown = Msg(5966);
constexpr std::int16_t kPatternShown = Msg(5967);
constexpr std::int16_t kColourShown = Msg(5968);
constexpr std::int16_t kHatchedCount = Msg(5972);
constexpr std::int16_t kRemovedCount = Msg(5973);
constexpr std::int16_t kColourCleared = Msg(5974);
constexpr std::int16_t kOutlineShownMessage = Msg(5975);
constexpr std::int16_t kOutlineHiddenMessage = Msg(5976);
constexpr std::int16_t kStyleMessages[] = {Msg(1085), Msg(1086), Msg(1087)};
constexpr std::int16_t kCollectionFull = Msg(1589);
constexpr std::int16_t kMoreBelowLabel = Msg(3299);
constexpr std::int16_t kMoreAboveLabel = Msg(3300);
constexpr std::int16_t kPatternBackLabel = Msg(3301);

using TPatternName = char[kHatchNameMax + 1];  // 8 characters and a terminating 0

// The frame of mode 351: plain data, dropped without a destructor.
struct THatchMenuState {
  std::int16_t page;
  // The main page a setting page goes back to, noted when the setting page is opened.
  std::int16_t returnPage;
  TDrawAttributes lineAttributes;
  TEntityAddress temporaryLayer;  // boundary polygons of exploded hatching
  // Zero also tells AddBoundaryEntity to start a new box. While hatches are being removed it
  // counts the hatched entities instead.
  std::int16_t pendingCount;      // boundary entities collected
  std::int16_t setCount;          // entities put into the boundary set
  TVec3 boxMax, boxMin;
  TShortString savedName;  // the pattern before the list was opened
  TPatternName names[kPatternNameMax];
  TShortString editBuffer;
  // The drawing's hatch display switch as found on entry. The menu turns it on while it is open.
  std::uint8_t savedHatchDisplay;
  // collectionReset keeps the count message quiet after the set was emptied; moreBelow and
  // moreAbove say whether the pattern list can be paged that way.
  bool highlightDrawn, hatchDone, collectionReset, moreBelow, moreAbove;
  // listPosition is the zero-based index of the name on the first key.
  std::int16_t listPosition, nameCount;
  // Filled by the selection request, then overwritten by HatchCollection with a filter on the
  // boundary set. A selection therefore has to be collected before the hatching starts.
  TEntityFilter filter;
  TSelectionPolygon polygon;
  THatchFamily family;
  std::int16_t breakStatus;
  bool running;
  // The boundary polygon being entered: the sequence input writes through its block into these.
  std::uint8_t closed;
  std::uint8_t restart;
  TEntityAddress pathHead, pathTail;
  std::int16_t hatchColour;  // 0: the entity's colour
  float realInput;
  float angleInput;
  // The request blocks live in the frame because a request is made in one step and its answer read
  // in the next.
  TSelectionMessageRequest selectionBlock;
  TRealRequest realBlock;
  TAngleRequest angleBlock;
  TPointRequest pointBlock;
  TStringRequest stringBlock;
  TColourRequest colourBlock;
  TPointSequenceRequest sequenceBlock;
};
// A member that owns memory, such as a std::string, would leak when the frame is dropped; this
// turns it into a compile error.
static_assert(std::is_trivially_destructible_v<THatchMenuState>);

void ShowMessageAnd(std::int16_t message, std::string_view text) {
  TShortString line;
  AssignMessageText(line, 255, message);
  AppendText(line, 255, text);
  ShowInfoText(line.View());
}

void ShowMessageAndReal(std::int16_t message, double value) {
  TShortString line;
  AssignMessageText(line, 255, message);
  AppendReal(line, 255, static_cast<float>(value));
  ShowInfoText(line.View());
}

void ShowCountAnd(std::int32_t count, std::int16_t message) {
  TShortString line;
  AppendInteger(line, 255, count);
  AppendMessageText(line, 255, message);
  ShowInfoText(line.View());
}

// Covers all layers, since boundary entities may come from any of them, the temporary layer
// included.
TEntityFilter BoundarySetFilter() {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  SetFilterSelectionSet(filter, kHatchBoundarySet);
  return filter;
}

// Calls visit(entity) for every entity the filter yields until it answers false.
template <class Visit>
void ForEachFiltered(TEntityFilter& filter, Visit visit) {
  TEntityRecord r;
  // The next entity is looked up from r after the visit, so a visitor that changes the record must
  // leave intact what links it to its successor. An entity that cannot be read ends the walk.
  for (TEntityAddress a = FirstFilteredEntity(filter); !IsNilAddress(a) && ReadEntity(r, a);
       a = NextFilteredEntity(r, filter)) {
    if (!visit(r)) return;
  }
}

// ---- The collection -------------------------------------------------------------------------

void ResetHatchCollection(THatchMenuState& s) {
  CloseLayerGroup(DrawingSettings().CurrentLayer());
  // Set and counts are cleared together. With a count left over, the next entity would widen the
  // old box instead of starting a new one.
  ClearSelectionSet(kHatchBoundarySet);
  s.collectionReset = true;
  s.pendingCount = 0;
  s.setCount = 0;
  s.highlightDrawn = false;
  s.hatchDone = false;
}

bool IsBoundaryType(TEntityType t) {
  switch (t) {
    case TEntityType::line:
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::ellipse:
    case TEntityType::chars:
    case TEntityType::line3:
    case TEntityType::polygon:
    case TEntityType::slab3d:
    case TEntityType::polyline:
    case TEntityType::wall: return true;
    default: return false;
  }
}

// False when the collection is full: the caller's selection stops there.
bool AddBoundaryEntity(THatchMenuState& s, TEntityRecord& entity, bool highlight) {
  // Lines made by an earlier exploded hatch carry this attribute and are passed over, so they do
  // not cut the new hatch. Skipped entities still answer true, which lets the walk go on to the
  // next one.
  if (entity.attr == kHatchLineAttribute || !IsBoundaryType(entity.type)) return true;
  if (!AddToSelectionSet(kHatchBoundarySet, entity)) {
    ShowInfoMessage(kCollectionFull);
    return false;
  }
  if (highlight) {
    s.highlightDrawn = true;
    DrawEntityHighlight(true, entity, true, false);
  }
  TVec3 min, max;
  EntityExtents(entity, min, max);
  // The first entity gives the box and later ones widen it: (0, 0)-(10, 10) joined with (5,
  // -5)-(20, 8) becomes (0, -5)-(20, 10).
  if (s.pendingCount == 0) {
    s.boxMin = min;
    s.boxMax = max;
  } else {
    s.boxMin = MakeVec(std::min(s.boxMin.x, min.x), std::min(s.boxMin.y, min.y), std::min(s.boxMin.z, min.z));
    s.boxMax = MakeVec(std::max(s.boxMax.x, max.x), std::max(s.boxMax.y, max.y), std::max(s.boxMax.z, max.z));
  }
  ++s.pendingCount;
  ++s.setCount;
  return true;
}

// Every family of the current pattern over the collection, with the given style; false when the
// pattern could not be found.
bool HatchCollection(THatchMenuState& s, std::int16_t style) {
  TFileChannel channel;
  bool open = false;
  const bool found = OpenAndFindCurrentPattern(channel, open);
  if (found) {
    SetGaugeHighlight(true);
    ShowPromptMessage(kHatchRunning);
  } else {
    ShowInfoMessage(kPatternMissing);
  }
  s.breakStatus = 0;
  // Without a pattern the loop below does not run at all, as the channel has nothing to read from.
  s.running = found;
  // The first run clears the flag, so of all the families of this pattern only the first brings
  // the header with it.
  s.family.headerPending = true;
  // Exploded lines are drawn as they come: the collection's highlight would be drawn over them.
  if (found && style != 4) s.highlightDrawn = false;
  RedrawSelectionHighlight(true, true);
  const TDrawingSettings& d = DrawingSettings();
  while (s.breakStatus == 0 && s.running) {
    // No further line for this pattern ends the loop in the normal case; a break word set by a run
    // ends it early.
    if (!ReadHatchPatternLine(channel, s.family.line)) break;
    // Built afresh for each family, so every run starts with a filter that no earlier run has
    // moved along.
    s.filter = BoundarySetFilter();
    s.lineAttributes = CurrentEntityStyle();
    // The mark by which AddBoundaryEntity recognises created hatch lines and leaves them out of
    // later collections.
    s.lineAttributes.attr = kHatchLineAttribute;
    THatchRun run;
    run.attributes = s.lineAttributes;
    run.filter = &s.filter;
    run.family = &s.family;
    run.draw = true;
    run.breakWord = &s.breakStatus;
    run.checkBreak = true;
    run.boxMin = s.boxMin;
    run.boxMax = s.boxMax;
    // Created lines go to the current layer, whatever layers their boundaries lie on.
    run.layer = d.CurrentLayer();
    run.style = style;
    run.colour = s.hatchColour;
    run.outline = !HatchOutlineHidden();
    run.scale = HatchScale();
    run.angle = HatchAngle();
    run.origin = HatchOrigin();
    run.zEnd = d.DefaultHeight();
    run.zStart = d.DefaultBase();
    HatchWithPatternLine(run);
  }
  if (found) SetGaugeHighlight(false);
  // Tells whether the pattern was found, also when a break stopped the families part way.
  return found;
}

void HatchCollectionAssociative(THatchMenuState& s) {
  if (HatchCollection(s, 4)) {
    TEntityFilter filter = BoundarySetFilter();
    // The hatch is now part of the entities, so each one is drawn again to show it.
    ForEachFiltered(filter, [](TEntityRecord& r) {
      EditDisplayPort().DrawEntity(r, kDrawDraw);
      return true;
    });
    // Has to come before the reset below, which sets the count to zero.
    ShowCountAnd(s.pendingCount, kHatchedCount);
    s.hatchDone = true;
  }
  ResetHatchCollection(s);
}

void HatchCollectionWithLines(THatchMenuState& s) {
  // The style is 1, 2 or 3 here, because the exploded page corrects any other value before it
  // asks.
  if (HatchCollection(s, HatchStyle())) s.hatchDone = true;
  ResetHatchCollection(s);
}

// ---- The pattern list -----------------------------------------------------------------------

std::int16_t LoadPatternNames(THatchMenuState& s) {
  TFileChannel channel;
  const std::int16_t status = OpenHatchPatternFile(channel);
  if (status != 0) return status;
  s.nameCount = 0;
  std::string name;
  // The room is tested before reading, so at most kPatternNameMax names are taken and the rest of
  // the file is ignored.
  while (s.nameCount < kPatternNameMax && ReadNextHatchPatternName(channel, name)) {
    TPatternName& to = s.names[s.nameCount++];
    // Names are kept at a fixed width of 8: "EARTH" is stored with three blanks after it, and a
    // longer name is cut. PatternChosen takes the blanks off again.
    std::memset(to, ' ', kHatchNameMax);
    std::memcpy(to, name.data(), std::min<std::size_t>(name.size(), kHatchNameMax));
    to[kHatchNameMax] = 0;
  }
  CloseHatchPatternFile(channel);
  return 0;
}

void ShowPatternKeys(THatchMenuState& s) {
  s.listPosition = std::max<std::int16_t>(s.listPosition, 0);
  // With 40 names and position 15, the keys show names 16 to 30 and both flags are set, as 15 + 15
  // < 40. At position 30 the last ten are shown and moreBelow is off. The answer page relies on
  // these flags before it moves.
  s.moreAbove = s.listPosition > 0;
  s.moreBelow = s.listPosition + kPatternKeys < s.nameCount;
  ClearKeyMenu();
  for (int k = 1; k <= kPatternKeys && s.listPosition + k <= s.nameCount; ++k)
    SetKeyLabelText(k, s.names[s.listPosition + k - 1]);
  if (s.moreBelow) SetKeyLabel(17, kMoreBelowLabel, true);
  if (s.moreAbove) SetKeyLabel(16, kMoreAboveLabel, true);
  SetKeyLabel(20, kPatternBackLabel, true);
  RefreshKeyMenu();
}

// ---- Leaving ----------------------------------------------------------------------------------

void DropPolygonPath(THatchMenuState& s) {
  if (IsNilAddress(s.pathHead) && IsNilAddress(s.pathTail)) return;
  FreePathChain(DrawingStore(), s.pathHead, s.pathTail);
  s.restart = 1;
}

// Also the cancel: the temporary layer goes with its polygons, the display switch comes back.
void LeaveHatchMenu(THatchMenuState& s) {
  // Cancelled from the pattern list: the key menu would stay open to every key.
  if (s.page == kPagePattern) SetKeyMenuMode(0);
  // A polygon still being entered belongs to the menu and to no entity, so it is released here.
  DropPolygonPath(s);
  if (!IsNilAddress(s.temporaryLayer)) {
    TLayerRecord layer;
    if (ReadLayer(s.temporaryLayer, layer)) {
      // The entities go before the layer record, which is what leads to them.
      DeleteLayerEntities(layer);
      FreeLayerRecord(layer);
    }
    // Marks the layer as gone, so that leaving a second time does not free it again.
    SetNilAddress(s.temporaryLayer);
  }
  if (s.pendingCount > 0 && s.highlightDrawn) RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kHighlightSet);
  ClearSelectionSet(kHatchBoundarySet);
  DrawingSettings().SetByte(settings_at::kHatchingSwitch, s.savedHatchDisplay);
  s.page = kPageLeave;
}

// ---- Asking -----------------------------------------------------------------------------------

void PageKeys(std::int16_t page) {
  ClearKeyMenu();
  // These key numbers are the ones SwitchPage reads; the toggle shows which page is current.
  SetToggleKeyLabel(8, kHatchRemoveLabel, page == kPageRemove, true);
  SetToggleKeyLabel(9, kHatchPolygonLabel, page == kPageAssociative, true);
  SetToggleKeyLabel(10, Msg(4051), page == kPageExploded, true);
}

void SettingKeys() {
  // Keys 11 to 14 are handled in OpenSettingPage, and MainPageAnswered tests for the same range.
  SetKeyLabel(11, kPatternLabel, true);
  SetKeyLabel(12, kScaleLabel, true);
  SetKeyLabel(13, kAngleLabel, true);
  SetKeyLabel(14, kOriginLabel, true);
}

std::int16_t AskSelection(THatchMenuState& s, std::int16_t prompt) {
  // The value that stands if the request sets no other: the menu would then end rather than wait
  // for an answer.
  std::int16_t result = kModeLeave;
  RequestSelection(prompt, &s.filter, &s.polygon, s.selectionBlock, result);
  return result;
}

std::int16_t AskPolygon(THatchMenuState& s, std::int16_t prompt) {
  ClearKeyMenu();
  SetMenuNumber(kPolygonMenuNumber);
  s.closed = 1;
  std::int16_t result = kModeLeave;
  // The input works directly on these members, so restart, closed and the path ends hold their
  // results when the answer is handled.
  RequestPointSequenceEx(prompt, 1, 1, &s.restart, &s.closed, &s.pathHead, &s.pathTail, kKeepDisplayMode,
                         s.sequenceBlock, result);
  return result;
}

std::int16_t Ask(THatchMenuState& s) {
  std::int16_t result = kModeLeave;
  switch (s.page) {
    case kPageRemove:
      PageKeys(s.page);
      ShowExitKey();
      SetMenuNumber(kHatchMenuNumber);
      return AskSelection(s, kRemovePrompt);
    case kPageAssociative:
      SetHatchStyle(4);
      // This page starts each question with an empty collection, since a selection is hatched as
      // soon as it is made. The exploded page keeps its collection from one question to the next.
      ResetHatchCollection(s);
      // The reset has just set this flag; it is cleared so that the coming selection reports its
      // count.
      s.collectionReset = false;
      PageKeys(s.page);
      SettingKeys();
      SetToggleKeyLabel(15, kColourLabel, s.hatchColour != 0, true);
      SetToggleKeyLabel(16, kOutlineShownLabel, !HatchOutlineHidden(), true);
      SetToggleKeyLabel(17, kOutlineHiddenLabel, HatchOutlineHidden(), true);
      SetKeyLabel(18, kStoredPolygonLabel, true);
      ShowExitKey();
      SetMenuNumber(kHatchMenuNumber);
      return AskSelection(s, kAssociativePrompt);
    case kPageExploded: {
      // Coming from the associative page the style is 4, which has no key here, so it falls back
      // to 1.
      if (HatchStyle() < 1 || HatchStyle() > 3) SetHatchStyle(1);
      s.collectionReset = false;
      PageKeys(s.page);
      SettingKeys();
      for (int i = 0; i < 3; ++i) SetToggleKeyLabel(15 + i, kStyleLabels[i], HatchStyle() == i + 1, true);
      SetKeyLabel(18, kLinePolygonLabel, true);
      if (s.pendingCount > 0) SetKeyLabel(19, kHatchNowLabel, true);
      ShowExitKey();
      SetMenuNumber(kHatchMenuNumber);
      return AskSelection(s, kExplodedPrompt);
    }
    case kPageScale:
      ClearMenuShowExitKey();
      SetMenuNumber(kScaleMenuNumber);
      // The input works on a copy, and the setting itself changes when the answer is handled.
      s.realInput = HatchScale();
      RequestGetReal(&s.realInput, 10, kScalePrompt, 0, s.realBlock, result);
      return result;
    case kPageAngle:
      ClearMenuShowExitKey();
      SetMenuNumber(kAngleMenuNumber);
      s.angleInput = HatchAngle();
      RequestGetAngle(&s.angleInput, kAnglePrompt, 0, s.angleBlock, result);
      return result;
    case kPageOrigin:
      ClearMenuShowExitKey();
      SetMenuNumber(kOriginMenuNumber);
      ShowPromptMessage(kOriginPrompt);
      // Cleared so that nothing is left of the answer to an earlier origin question.
      s.pointBlock = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
      return result;
    case kPagePattern:
      ShowPatternKeys(s);
      SetMenuNumber(kPatternMenuNumber);
      SetKeyMenuCaption(GetPath(kPatternListPathSlot));
      ShowPromptMessage(kPatternPrompt);
      s.editBuffer = TShortString(HatchPatternName());
      RequestEditString(&s.editBuffer, kHatchNameMax, s.stringBlock, result);
      return result;
    case kPageColour:
      // The chosen colour is written straight into the frame; the answer step has only to report
      // it.
      RequestGetColour(&s.hatchColour, kColourPrompt, s.colourBlock, result);
      return result;
    case kPageLinePolygon: return AskPolygon(s, kLinePolygonPrompt);
    case kPageStoredPolygon: return AskPolygon(s, kStoredPolygonPrompt);
    // An answer leaves the menu by setting the page to kPageLeave, which ends up here, so the
    // clean-up is done in one place.
    default: LeaveHatchMenu(s); return kModeLeave;
  }
}

// ---- Answers of the three main pages ----------------------------------------------------------

bool SwitchPage(THatchMenuState& s, std::int16_t key) {
  if (key < FunctionKeyCode(8) || key > FunctionKeyCode(10)) return false;
  // F8 gives 20 + 0, the remove page; F9 gives 21 and F10 gives 22.
  s.page = static_cast<std::int16_t>(kPageRemove + (key - FunctionKeyCode(8)));
  return true;
}

void OpenSettingPage(THatchMenuState& s, int key) {
  s.returnPage = s.page;
  switch (key) {
    case 11:
      // When the pattern file does not open, the page stays as it is and its question is asked
      // again.
      if (LoadPatternNames(s) != 0) return;
      s.savedName = TShortString(HatchPatternName());
      s.page = kPagePattern;
      // Each way out of the pattern list has to set the mode back to 0: choosing a name, the back
      // key and the clean-up all do.
      SetKeyMenuMode(2);
      return;
    case 12: s.page = kPageScale; return;
    case 13: s.page = kPageAngle; return;
    case 14: s.page = kPageOrigin; return;
    default: return;
  }
}

void RemoveSelected(THatchMenuState& s) {
  BeginUndoStep();
  s.pendingCount = 0;
  ForEachFiltered(s.filter, [&s](TEntityRecord& r) {
    // Every selected entity goes into the set, but only those with a hatch are journalled and
    // counted. The journal must see them before the hatch is taken off below, or undo would have
    // nothing to restore.
    if (AddToSelectionSet(kHatchBoundarySet, r) && r.hatched) {
      JournalEntityBeforeChange(r);
      ++s.pendingCount;
    }
    return true;
  });
  ShowCountAnd(s.pendingCount, kRemovedCount);
  // The removal works from the boundary set filled above and no longer from the user's filter.
  TEntityFilter filter = BoundarySetFilter();
  RemoveHatchFromFilter(filter, true);
  s.pendingCount = 0;
  ClearSelectionSet(kHatchBoundarySet);
  EndUndoStep(kHatchRemoveLabel);
}

void ShowCollectedCount(const THatchMenuState& s) {
  // Stays quiet after a reset, when the count would be that of an emptied set.
  if (!s.hatchDone && !s.collectionReset) ShowSelectedCountMessage(s.setCount);
}

void HatchSelectedAssociative(THatchMenuState& s) {
  BeginUndoStep();
  ClearSelectionSet(kHatchBoundarySet);
  ForEachFiltered(s.filter, [&s](TEntityRecord& r) {
    // Journalled before the generator stores header and families on the entity, so undo brings
    // back the state without them, or with the former hatch.
    JournalEntityBeforeChange(r);
    return AddBoundaryEntity(s, r, false);
  });
  ShowCollectedCount(s);
  HatchCollectionAssociative(s);
  EndUndoStep(kHatchUndoLabel);
}

void CollectSelected(THatchMenuState& s) {
  if (s.hatchDone) ResetHatchCollection(s);
  ClearSelectionSet(kScratchSet);
  // Adds to what is already collected, so several selections can form one boundary. Nothing is
  // hatched until key 19.
  ForEachFiltered(s.filter, [&s](TEntityRecord& r) { return AddBoundaryEntity(s, r, true); });
  ShowCollectedCount(s);
}

// What the three main pages share: a selection goes to the page's own step, F8..F10 switch pages
// and, with the setting keys, Shift+F1..Shift+F4 open the setting pages. Any other key's index is
// left to the page; 0 when handled.
int MainPageAnswered(THatchMenuState& s, void (*selected)(THatchMenuState&), bool settingKeys) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind == kSelectionMade) {
    selected(s);
    return 0;
  }
  if (SwitchPage(s, b.resultKey)) return 0;
  const int key = FunctionKeyIndex(b.resultKey);
  // On a page without setting keys, 11 to 14 are returned like any other key and the page decides.
  if (!settingKeys || key < 11 || key > 14) return key;
  OpenSettingPage(s, key);
  return 0;
}

void RemovePageAnswered(THatchMenuState& s) {
  if (MainPageAnswered(s, RemoveSelected, false) == 20) s.page = kPageLeave;
}

void AssociativePageAnswered(THatchMenuState& s) {
  switch (MainPageAnswered(s, HatchSelectedAssociative, true)) {
    case 15:
      if (HatchStyle() != 4) return;
      // The key works as a switch: a chosen colour goes back to 0, the entity's own, and otherwise
      // the colour question opens with the current drawing colour preset.
      if (s.hatchColour != 0) {
        s.hatchColour = 0;
        ShowInfoMessage(kColourCleared);
      } else {
        s.hatchColour = CurrentEntityStyle().color;
        s.page = kPageColour;
      }
      return;
    case 16:
      SetHatchOutlineHidden(false);
      ShowInfoMessage(kOutlineShownMessage);
      return;
    case 17:
      SetHatchOutlineHidden(true);
      ShowInfoMessage(kOutlineHiddenMessage);
      return;
    case 18:
      s.restart = 1;
      s.page = kPageStoredPolygon;
      return;
    case 20: s.page = kPageLeave; return;
    default: return;
  }
}

void ExplodedPageAnswered(THatchMenuState& s) {
  const int key = MainPageAnswered(s, CollectSelected, true);
  switch (key) {
    case 15:
    case 16:
    case 17:
      // Key 15 means style 1 with message 0, key 17 means style 3 with message 2.
      SetHatchStyle(static_cast<std::int16_t>(key - 14));
      ShowInfoMessage(kStyleMessages[key - 15]);
      return;
    case 18:
      s.restart = 1;
      s.page = kPageLinePolygon;
      return;
    case 19:
      // The label is shown only while something is collected, but the key can be pressed at any
      // time, so the count is tested again.
      if (s.pendingCount <= 0) return;
      // One step around all families of the pattern, so a single undo takes back the whole hatch.
      BeginUndoStep();
      HatchCollectionWithLines(s);
      EndUndoStep(kHatchUndoLabel);
      return;
    case 20:
      // With a collection present, the key drops that collection and stays on the page; pressed
      // again, it leaves.
      if (s.pendingCount <= 0) {
        s.page = kPageLeave;
        return;
      }
      // The highlight is redrawn while the set still holds its entities; the clearing follows.
      RedrawSelectionHighlight(true, true);
      ClearSelectionSet(kHatchBoundarySet);
      s.collectionReset = true;
      s.pendingCount = 0;
      s.setCount = 0;
      s.highlightDrawn = false;
      s.hatchDone = false;
      return;
    default: return;
  }
}

// ---- Answers of the side pages ----------------------------------------------------------------

void PatternChosen(THatchMenuState& s, std::string_view name) {
  // Takes off the padding of names from the list: "ANSI31" comes in with two blanks behind it.
  SetHatchPatternName(TrimRightSpaces(name));
  SetKeyMenuMode(0);
  ShowMessageAnd(kPatternShown, HatchPatternName());
  s.page = s.returnPage;
}

void PatternPageAnswered(THatchMenuState& s) {
  const TStringRequest& b = s.stringBlock;
  // Anything but a function key means that a name was typed and confirmed.
  if (b.resultKind != kInputKeyEnded) {
    if (OpenAndFindPatternByName(TrimSpaces(s.editBuffer.View()))) {
      PatternChosen(s, s.editBuffer.View());
    } else {
      // Puts back the pattern that was current when the list was opened. The page does not change,
      // so the list is shown again.
      SetHatchPatternName(s.savedName.View());
      ShowInfoMessage(kPatternMissing);
    }
    return;
  }
  const int n = FunctionKeyIndex(b.endKey);
  // Key n stands for names[listPosition + n - 1]: at position 15, key 3 picks index 17. The test
  // against nameCount turns away keys that have no name on the last page.
  if (n >= 1 && n <= kPatternKeys && s.listPosition + n <= s.nameCount) {
    PatternChosen(s, std::string_view(s.names[s.listPosition + n - 1], kHatchNameMax));
  } else if ((n == 16 || b.endKey == kPgUp) && s.moreAbove) {
    // Moves by a whole page of 15, from 30 to 15 for instance. As moves start at 0 and moreAbove
    // is required, the position does not drop below zero.
    s.listPosition = static_cast<std::int16_t>(s.listPosition - kPatternKeys);
  } else if ((n == 17 || b.endKey == kPgDn) && s.moreBelow) {
    s.listPosition = static_cast<std::int16_t>(s.listPosition + kPatternKeys);
  } else if (n == 20) {
    SetKeyMenuMode(0);
    ShowMessageAnd(kPatternShown, HatchPatternName());
    s.page = s.returnPage;
  }
}

TEntityRecord PolygonOfPath(const THatchMenuState& s) {
  const TDrawingSettings& d = DrawingSettings();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polyline);
  // The record only points at the entered vertices. They still belong to the menu until the entity
  // has been stored.
  r.firstVertex = s.pathHead;
  r.lastVertex = s.pathTail;
  r.pclos = s.closed != 0;
  r.base = d.DefaultBase();
  r.hite = d.DefaultHeight();
  return r;
}

// The path has an owner now, or is gone: the next polygon starts a new one.
void PathTaken(THatchMenuState& s, bool taken) {
  // If storing failed, no entity took over the vertices, so they are released here.
  if (!taken) FreePathChain(DrawingStore(), s.pathHead, s.pathTail);
  // Forgets the path, so a later DropPolygonPath cannot free vertices that now belong to an
  // entity.
  SetNilAddress(s.pathHead);
  SetNilAddress(s.pathTail);
  s.restart = 1;
}

void LinePolygonFinished(THatchMenuState& s) {
  TEntityRecord r = PolygonOfPath(s);
  // Goes to the temporary layer, so the polygon serves as a boundary and disappears with the menu.
  // No undo step is opened for it.
  const bool added = AddEntity(r, CurrentEntityStyle(), s.temporaryLayer);
  PathTaken(s, added);
  if (!added) {
    ReportEntityNotStored();
    return;
  }
  // The line type is changed on a copy for drawing; the stored polygon and the record collected
  // below keep theirs.
  TEntityRecord echo = r;
  echo.linetype = kEchoLineType;
  EditDisplayPort().DrawEntity(echo, kEchoDrawMode);
  if (s.hatchDone) ResetHatchCollection(s);
  AddBoundaryEntity(s, r, false);
}

void StoredPolygonFinished(THatchMenuState& s) {
  BeginUndoStep();
  TEntityRecord r = PolygonOfPath(s);
  // In contrast to the exploded page's polygon, this one lies on the current layer and stays in
  // the drawing. It shares an undo step with its hatch, so both are taken back together.
  const bool added = AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer());
  PathTaken(s, added);
  if (added) {
    AddBoundaryEntity(s, r, false);
    JournalEntityCreated(r);
  } else {
    ReportEntityNotStored();
  }
  HatchCollectionAssociative(s);
  EndUndoStep(kHatchPolygonLabel);
}

void PolygonPageAnswered(THatchMenuState& s, std::int16_t backPage) {
  const TPointSequenceRequest& b = s.sequenceBlock;
  // A finished outline counts only with both path ends present; otherwise it is dropped below and
  // the same page asks again.
  if (b.resultKind == kOutlineFinished && !IsNilAddress(s.pathHead) && !IsNilAddress(s.pathTail)) {
    if (s.page == kPageLinePolygon)
      LinePolygonFinished(s);
    else
      StoredPolygonFinished(s);
    return;
  }
  if (b.resultKind != kOutlineKeyEnded) {
    DropPolygonPath(s);
    return;
  }
  if (b.functionKey == 19) {
    DropPolygonPath(s);
    // Set here as well, because DropPolygonPath returns early when there is no path and leaves the
    // flag as it was.
    s.restart = 1;
  } else if (b.functionKey == 20) {
    DropPolygonPath(s);
    s.page = backPage;
  }
}

void Answer(THatchMenuState& s) {
  switch (s.page) {
    case kPageRemove: RemovePageAnswered(s); return;
    case kPageAssociative: AssociativePageAnswered(s); return;
    case kPageExploded: ExplodedPageAnswered(s); return;
    case kPageScale: {
      // An input of 0 would shrink the pattern to nothing and is taken as 1. Negative scales such
      // as -2 are kept.
      const float scale = std::fabs(s.realInput) < kTinyScale ? 1.0f : s.realInput;
      SetHatchScale(scale);
      ShowMessageAndReal(kScaleShown, scale);
      s.page = s.returnPage;
      return;
    }
    case kPageAngle:
      SetHatchAngle(s.angleInput);
      // Stored in radians but shown in degrees: 0.5236 is reported as about 30.
      ShowMessageAndReal(kAngleShown, s.angleInput * kDegreesPerRadian);
      s.page = s.returnPage;
      return;
    case kPageOrigin:
      // A point is stored and the page left; the back key leaves without a change; any other end
      // asks again.
      if (s.pointBlock.kind == kPointGiven) {
        SetHatchOrigin(MakeVec(s.pointBlock.point[0], s.pointBlock.point[1], s.pointBlock.point[2]));
        ShowInfoMessage(kOriginShown);
        s.page = s.returnPage;
      } else if (s.pointBlock.key == kBackKey) {
        s.page = s.returnPage;
      }
      return;
    case kPagePattern: PatternPageAnswered(s); return;
    case kPageColour: {
      TShortString name;
      GetColourNameText(s.hatchColour, true, name);
      ShowMessageAnd(kColourShown, name.View());
      // A fixed return, because the associative page is the only one that opens the colour
      // question.
      s.page = kPageAssociative;
      return;
    }
    case kPageLinePolygon: PolygonPageAnswered(s, kPageExploded); return;
    case kPageStoredPolygon: PolygonPageAnswered(s, kPageAssociative); return;
    default: s.page = kPageLeave; return;
  }
}

std::int16_t Step(THatchMenuState& s) {
  // The answer must be handled first: it reads the blocks of the page that asked, and Ask fills
  // them anew for whichever page comes next.
  Answer(s);
  return Ask(s);
}

std::int16_t Enter(THatchMenuState& s) {
  TDrawingSettings& d = DrawingSettings();
  // Saved before the first step that can fail, since the clean-up writes this value back on that
  // way out too.
  s.savedHatchDisplay = d.Byte(settings_at::kHatchingSwitch);
  d.SetByte(settings_at::kHatchingSwitch, 1);
  TLayerRecord layer;
  if (!CreateLayerRecord(layer)) {
    ShowFileErrorText(kLayerFileError, "");
    LeaveHatchMenu(s);
    return kModeLeave;
  }
  s.temporaryLayer = layer.addr;
  s.restart = 1;
  s.highlightDrawn = false;
  s.listPosition = 0;
  s.moreBelow = true;
  s.moreAbove = false;
  s.hatchColour = 0;
  ResetHatchCollection(s);
  const std::int16_t style = HatchStyle();
  // The menu opens on the page that fits the style last used: 1 to 3 exploded, anything else
  // associative.
  s.page = style >= 1 && style <= 3 ? kPageExploded : kPageAssociative;
  return Ask(s);
}

void Cancel(THatchMenuState& s) { LeaveHatchMenu(s); }

// ---- Mode 350 -----------------------------------------------------------------------------------

struct THatchWorkerState {};

std::int16_t RunHatchWorker(THatchWorkerState&, THatchRequest* block) {
  // Filter, family and attributes are needed by the run, so without one of them the mode ends with
  // nothing done. The break word may be absent.
  if (block == nullptr || block->filter == nullptr || block->family == nullptr || block->attributes == nullptr)
    return kModeLeave;
  // A local word stands in for the caller's, so the run has one to write to even if none was
  // given. It is copied back at the end when the caller supplied one.
  std::int16_t breakStatus = block->breakStatus != nullptr ? *block->breakStatus : 0;
  THatchRun run;
  run.attributes = *block->attributes;
  run.filter = block->filter;
  run.family = block->family;
  run.draw = block->draw != 0;
  run.breakWord = &breakStatus;
  run.checkBreak = block->checkBreak != 0;
  run.boxMax = block->boxMax;
  run.boxMin = block->boxMin;
  run.layer = block->layer;
  run.style = block->style;
  run.colour = block->colour;
  run.outline = block->outline != 0;
  run.scale = block->scale;
  run.angle = block->angle;
  run.origin = block->origin;
  run.zEnd = block->zEnd;
  run.zStart = block->zStart;
  HatchWithPatternLine(run);
  if (block->breakStatus != nullptr) *block->breakStatus = breakStatus;
  // The whole run happens in this one call, so the mode ends at once and needs no step of its own.
  return kModeLeave;
}

}  // namespace hatch_modes
}  // namespace

void RequestMode350(const TVec3& boxMin, const TVec3& boxMax, TDrawAttributes* attributes, TEntityFilter* filter,
                    THatchFamily* family, std::int16_t style, float zStart, float zEnd, TEntityAddress layer,
                    const TVec3& origin, float angle, float scale, std::uint8_t outline, std::uint8_t checkBreak,
                    std::int16_t* breakStatus, std::uint8_t draw, THatchRequest& block, std::int16_t& result) {
  // Attributes, filter, family and break status are passed on as pointers and read when the worker
  // runs, so the caller must keep them alive until then. Box, origin and the plain values are
  // copied into the block.
  THatchRequest& b = AimModeRequest(block, kHatchWorkerMode, result);
  b.boxMin = boxMin;
  b.boxMax = boxMax;
  b.attributes = attributes;
  b.filter = filter;
  b.family = family;
  b.style = style;
  b.zStart = zStart;
  b.zEnd = zEnd;
  b.layer = layer;
  b.origin = origin;
  b.angle = angle;
  b.scale = scale;
  b.outline = outline;
  b.checkBreak = checkBreak;
  b.breakStatus = breakStatus;
  b.draw = draw;
  // Callers cannot pass a colour. It is set explicitly so that a block used before does not carry
  // an old one over.
  b.colour = 0;
}

void RegisterHatchModes() {
  using namespace hatch_modes;
  RegisterMode(kHatchMenuMode, DefineMode<THatchMenuState, void>(Enter, Step, Cancel));
  RegisterMode(kHatchWorkerMode,
               DefineMode<THatchWorkerState, THatchRequest*>(RunHatchWorker,
                                                             [](THatchWorkerState&, THatchRequest*) { return kModeLeave; }));
}

}  // namespace kv
