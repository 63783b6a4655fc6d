/*
 * Runs the ceilings command as a small state machine: Enter loads the stored settings and
 * activates the zone's layer, Ask poses the question of the current step, and Step takes the
 * answer, acts on it, sets the next step and asks again. What must outlive a call sits in one
 * TCeilingState, since the requests fill it in between calls. A picked point becomes a ceiling
 * through CeilingAt, ApplyOffset and TakeCeiling, a typed outline through TypedCeiling, and the
 * hole steps work on the one ceiling held in selection set 9. Leave gives back the set, the search
 * flag and the typed path and saves the settings.
 */
#include "building/parts/ceilings_mode.h"

#include <cmath>
#include <type_traits>

#include "annotation/fields/text_slots.h"
#include "building/parts/component_data.h"
#include "building/parts/outline_offset.h"
#include "building/parts/part_steps.h"
#include "building/rooms/room_labels.h"
#include "commands2d/holes/polyline_holes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/measure.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/view_state.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/ports/catalogue.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/selection/selection_sets.h"
#include "database/store/entity_address.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/core/system_variables.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "walls/outline/outline_trace.h"

namespace kv {
namespace {
namespace ceilings_mode {

constexpr std::int16_t kTitle = Msg(2906);
constexpr std::int16_t kTypedLabel = Msg(5949);
constexpr std::int16_t kAddHolesLabel = Msg(5953);
constexpr std::int16_t kRemoveHoleLabel = Msg(4481);
constexpr std::int16_t kComponentMode = 592;
constexpr int kCeilingSet = 9;
// Lengths are kept in units of 0.79375 mm, so a metre is about 1259.84 units and the default
// thickness of 0.18 m becomes about 226.77.
constexpr float kMetre = static_cast<float>(1000.0 / 0.79375);

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

// The step names the question that is open: Ask poses it and Step reads the same value to know
// what the answer belongs to. A step left unchanged by Step is therefore simply asked again.
enum TStep : std::int16_t {
  kLeave = 0,
  kMain = 1,
  kGlobal = 2,
  kBottom = 3,
  kThickness = 4,
  kTyped = 5,
  kPickCeiling = 6,
  kAddHoles = 7,
  kRemoveHole = 8,
  kZone = 10,
  kOffset = 11,
  kComponent = 12,
};

// The requests and the length targets are handed out by address in Ask and read back in a later
// Step call, so they have to live here and not as locals. savedLineSearch means something only
// while lineSearchSaved is set, and returnStep only while the zone is being asked for.
struct TCeilingState {
  std::int16_t step;
  std::int16_t returnStep;
  TPartLinking linking;
  TCeilingSettings settings;
  float bottom, top;
  TVec3 point;
  TEntityAddress pathHead, pathTail;
  std::uint8_t closedFlag, restart;
  TEntityAddress created;
  TShortString componentText;
  std::int16_t holeMode;
  std::int16_t holeCount;
  std::uint8_t savedLineSearch;
  std::uint8_t lineSearchSaved;
  TEntityFilter selectFilter;
  TSelectionPolygon polygon;
  TPointRequest pointRequest;
  TLengthRequest lengthRequest;
  TSelectionMessageRequest selection;
  TZoneLayerRequest zone;
  TPointSequenceRequest sequence;
  std::int16_t globalWord;
  std::int16_t key;
};
// No destructor does any work for this state, so whatever it holds outside itself, such as the
// typed path, has to be given back by hand in Leave.
static_assert(std::is_trivially_destructible_v<TCeilingState>);

TVec3 PointOf(const TPointRequest& r) { return MakeVec(r.point[0], r.point[1], r.point[2]); }

void Draw(const TEntityRecord& r) { DrawRoom(r); }

// Reads into a local first, so a component without a readable thickness leaves the user's own
// value as it was.
void TakeComponentThickness(TCeilingState& s) {
  float thickness = 0;
  if (ReadCeilingComponentThickness(thickness)) s.settings.thickness = thickness;
}

// A negative thickness hangs the ceiling below its bottom: the bottom moves down instead.
void SettleHeights(TCeilingState& s) {
  // The component's thickness has to come in before the sign is looked at, as it replaces the
  // typed one. With a bottom of 3000 and a thickness of -200 the bottom becomes 2800, the
  // thickness 200 and the top 3000.
  TakeComponentThickness(s);
  if (s.settings.thickness < 0) {
    s.bottom += s.settings.thickness;
    s.settings.thickness = -s.settings.thickness;
  }
  s.top = s.bottom + s.settings.thickness;
}

// Clearing the flag makes a second call do nothing, so F5, CeilingAt and Leave can each call this
// without knowing whether the setting was changed.
void RestoreLineSearch(TCeilingState& s) {
  if (!s.lineSearchSaved) return;
  DrawingSettings().SetCommandsOnAllLayers(s.savedLineSearch != 0);
  s.lineSearchSaved = 0;
}

// The found or typed outline becomes the ceiling: its heights and kind, numbered, its group closed,
// linked, drawn and journalled as created.
void TakeCeiling(TCeilingState& s, TEntityRecord& ceiling) {
  ceiling.base = s.bottom;
  // The height field takes the absolute top, not the thickness.
  ceiling.hite = s.top;
  // TypedCeiling passes the same 2 to StoreTypedPart, so traced and typed ceilings carry one type
  // number; the two must change together.
  ceiling.Typ = 2;
  ceiling.Cover = true;
  ceiling.pclos = true;
  FinishNewPart(ceiling, kCeilingKindMessage, s.componentText);
  s.created = ceiling.addr;
}

// With the offset on, the found outline gives way to its offset; a failed offset keeps it.
void ApplyOffset(const TCeilingState& s, TEntityRecord& ceiling) {
  if (!s.settings.offsetOn) return;
  TEntityRecord offset;
  if (!OffsetPolyline(ceiling, offset, s.settings.offset)) return;
  // The found outline is already stored, so it has to be deleted once its offset exists. Handing
  // the new record back through the reference makes TakeCeiling finish the offset and not the
  // deleted outline. Both changes fall within the undo step the caller has opened.
  DeleteEntity(ceiling);
  ceiling = offset;
}

// Traces an outline around the point and stores it on the floor layer. By walls, the search is
// limited to the construction layer; by contour, it looks at lines, arcs, circles, polylines and
// walls on all layers. When a layer cannot be activated or no outline is found, no ceiling is made
// and the step stays, so the next point can be tried.
void CeilingAt(TCeilingState& s, const TVec3& p) {
  s.point = p;
  const TDrawingSettings& d = DrawingSettings();
  TEntityFilter filter;
  float length = 0, area = 0;
  TEntityRecord ceiling;
  if (s.settings.method == kCeilingByWalls) {
    if (!ActivateCurrentZoneLayer(LayerKindCON())) return;
    InitEntityFilter(filter);
    // The filter must take the current layer before the floor layer is activated below. The
    // construction layer is then the one searched, and the floor layer the one that receives the
    // outline.
    SetFilterLayer(filter, d.CurrentLayer());
    if (!ActivateCurrentZoneLayer(LayerKindFLO())) return;
    BeginUndoStep();
    if (CreateOutlineByWalls(p, filter, ceiling, length, area, d.CurrentLayer(), d.DefaultBase(),
                             d.DefaultHeight())) {
      ApplyOffset(s, ceiling);
      TakeCeiling(s, ceiling);
    }
    // The step is closed whether or not an outline was found, so that it always pairs with
    // BeginUndoStep.
    EndUndoStep(kTitle);
    return;
  }
  InitEntityFilterAllLayers(filter);
  for (const TEntityType t : {TEntityType::line, TEntityType::arc, TEntityType::circle, TEntityType::polyline,
                              TEntityType::wall}) {
    FilterAllowType(filter, static_cast<int>(t));
  }
  const bool flo = ActivateCurrentZoneLayer(LayerKindFLO());
  if (flo) {
    BeginUndoStep();
    // The boundary search reports 3097, 3028 or 3159 itself when it finds no closed outline.
    if (CreateOutlineByBoundary(p, filter, ceiling, length, area, d.CurrentLayer(), d.DefaultBase(),
                                d.DefaultHeight())) {
      ApplyOffset(s, ceiling);
      TakeCeiling(s, ceiling);
    }
    EndUndoStep(kTitle);
  }
  // The flag is put back after each contour search, and Ask turns it on again when it poses the
  // main question. The walls branch can return without this because F5 has already restored it.
  RestoreLineSearch(s);
}

// A typed polygon is taken as it is, never offset.
void TypedCeiling(TCeilingState& s) {
  const bool finished = s.sequence.resultKind == kOutlineFinished && !IsNilAddress(s.pathHead);
  if (!finished || !ActivateCurrentZoneLayer(LayerKindFLO())) {
    // An unfinished outline, or one whose layer cannot be activated, is dropped here so that its
    // chain does not linger. The back key leads to the main menu; after other endings the step
    // stays kTyped and Ask decides how to go on.
    FreeTypedPath(s.pathHead, s.pathTail);
    if (s.sequence.resultKind == kOutlineKeyEnded && s.sequence.key == kBackKey) s.step = kMain;
    return;
  }
  StoreTypedPart(s.pathHead, s.pathTail, s.closedFlag != 0, s.bottom, s.top, 2, kCeilingKindMessage, s.componentText,
                 kTypedLabel);
}

// ---- Holes --------------------------------------------------------------------------------------

void ReleaseCeilingSet() {
  RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kCeilingSet);
}

// The set is emptied before the ceiling is added, because SingleMember is what the hole steps
// later use to find it. A miss leaves the step alone, so Ask wants another pick. After a hit,
// holeMode leads to adding or removing, whichever was used last.
void CeilingPicked(TCeilingState& s, const TVec3& p) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  TEntityRecord ceiling;
  if (!PickNearestEntity(ceiling, p, filter, false) || ceiling.type != TEntityType::polyline) return;
  DrawEntityHighlight(true, ceiling, true, false);
  ClearSelectionSet(kCeilingSet);
  if (!AddToSelectionSet(kCeilingSet, ceiling)) return;
  s.step = s.holeMode == 0 ? kAddHoles : kRemoveHole;
}

// Handles the keys shared by both hole steps. An unknown key changes nothing and returns false;
// the callers ignore that result, and the same question comes up again.
bool HoleKey(TCeilingState& s, std::int16_t key) {
  if (key == F(7)) {
    s.holeMode = 0;
    s.step = kAddHoles;
  } else if (key == F(8)) {
    s.holeMode = 1;
    s.step = kRemoveHole;
  } else if (key == kBackKey) {
    ReleaseCeilingSet();
    s.step = kMain;
  } else {
    return false;
  }
  return true;
}

// One hole has a message of its own, while a larger count is put in front of message 5862, so 3
// shows as "3" followed by that text. Zero shows nothing.
void ShowHoleCount(int count) {
  if (count == 1) {
    ShowInfoMessage(Msg(5863));
  } else if (count > 1) {
    TShortString text = IntToText(count);
    AppendMessageText(text, kShortStringMax, Msg(5862));
    ShowInfoText(text.View());
  }
}

void HolesSelected(TCeilingState& s) {
  if (s.selection.resultKind == kSelectionKeyEnded) {
    HoleKey(s, s.selection.resultKey);
    return;
  }
  TEntityRecord ceiling;
  if (!SingleMember(kCeilingSet, ceiling)) {
    ShowInfoMessage(Msg(1602));
    return;
  }
  // The filter that guided the selection is narrowed to editable entities before it goes to
  // AddHolesFromSelection.
  SetFilterEditableOnly(s.selectFilter);
  BeginUndoStep();
  const int count = AddHolesFromSelection(ceiling, s.selectFilter, true);
  s.holeCount = static_cast<std::int16_t>(count);
  if (count > 0) ShowHoleCount(count);
  EndUndoStep(kAddHolesLabel);
}

// Takes one hole off the picked ceiling and leaves the step as it is, so further holes can be
// pointed at. Both failures return before the undo step is opened and therefore leave no empty
// step behind.
void HolePoint(const TVec3& p) {
  TEntityRecord ceiling;
  if (!SingleMember(kCeilingSet, ceiling)) {
    ShowInfoMessage(Msg(1602));
    return;
  }
  TEntityRecord hole;
  if (!FindHoleNear(ceiling, p, hole)) {
    ShowInfoMessage(Msg(5870));
    return;
  }
  BeginUndoStep();
  // The ceiling is erased from the screen while the record still describes its old shape. After
  // the removal the record is read again, because the length and area must be measured without the
  // hole, and once more after the texts are updated so that Draw gets the stored state.
  EraseRoom(ceiling);
  RemoveHole(ceiling, hole, true);
  ReadEntity(ceiling, ceiling.addr);
  float length = 0, area = 0;
  PolylineLength(ceiling, length, true);
  PolylineArea(ceiling, area, true);
  UpdateComputedTexts(ceiling, length, area);
  ReadEntity(ceiling, ceiling.addr);
  Draw(ceiling);
  EndUndoStep(kRemoveHoleLabel);
  ShowInfoMessage(Msg(5864));
}

// ---- The menus ----------------------------------------------------------------------------------

std::int16_t AskPoint(TCeilingState& s, std::int16_t prompt) { return AskPartPoint(s.pointRequest, prompt); }

// The target must be a field of the state: the request fills it after Ask has returned, and Step
// uses the field without copying a result.
std::int16_t AskLength(TCeilingState& s, float* target, std::int16_t prompt) {
  return AskPartLength(s.lengthRequest, target, prompt, 0);
}

// Ends the command both on the normal way out and from Cancel. The bottom height is not among the
// saved settings, so the next start takes it from the drawing again.
void Leave(TCeilingState& s) {
  ReleaseCeilingSet();
  RestoreLineSearch(s);
  FreeTypedPath(s.pathHead, s.pathTail);
  LeavePartLinking(s.linking);
  WriteCeilingSettings(s.settings);
  s.step = kLeave;
}

void HoleMenu(const TCeilingState& s) {
  ClearKeyMenu();
  SetToggleKeyLabel(7, Msg(5953), s.holeMode == 0, true);
  SetToggleKeyLabel(8, Msg(5954), s.holeMode == 1, true);
  ShowExitKey();
}

// Most steps return the mode or request that will fetch the answer. The loop is for steps that
// turn out to have nothing to ask: they set kMain and go round again, so the main question is
// posed in the same call.
std::int16_t Ask(TCeilingState& s) {
  ShowMenuTitle(kTitle);
  for (;;) {
    switch (s.step) {
      case kMain: {
        // Coming back to the main menu lets go of the picked ceiling, so it has to be picked anew
        // before holes are edited again.
        ReleaseCeilingSet();
        ClearKeyMenu();
        SetKeyLabel(1, Msg(5930), true);
        SetKeyLabel(2, Msg(5923), true);
        SetToggleKeyLabel(4, Msg(6399), s.settings.offsetOn != 0, true);
        SetToggleKeyLabel(5, Msg(5945), s.settings.method == kCeilingByWalls, true);
        SetToggleKeyLabel(6, Msg(5946), s.settings.method == kCeilingByContour, true);
        SetKeyLabel(7, Msg(5949), true);
        SetKeyLabel(9, Msg(5927), true);
        if (ViewState().LinkNewEntities()) SetKeyLabel(17, Msg(6064), true);
        ShowExitKey();
        TakeComponentThickness(s);
        ShowCeilingInfo(s.bottom, s.settings.thickness, s.top, s.settings.offsetOn != 0, s.settings.offset);
        // The flag check keeps the user's own value: this code runs at every return to the menu,
        // and saving a second time would store the "true" set here.
        if (s.settings.method == kCeilingByContour && !s.lineSearchSaved) {
          s.savedLineSearch = DrawingSettings().CommandsOnAllLayers() ? 1 : 0;
          s.lineSearchSaved = 1;
          DrawingSettings().SetCommandsOnAllLayers(true);
        }
        return AskPoint(s, Msg(5926));
      }
      case kGlobal: {
        std::int16_t result = kModeLeave;
        RequestGlobalCommand(s.key, s.globalWord, result);
        return result;
      }
      case kBottom: return AskLength(s, &s.bottom, Msg(5931));
      case kThickness: return AskLength(s, &s.settings.thickness, Msg(5924));
      case kOffset: return AskLength(s, &s.settings.offset, Msg(6400));
      case kTyped: {
        ClearKeyMenu();
        std::int16_t result = kModeLeave;
        if (AskTypedOutline(s.restart, s.closedFlag, s.pathHead, s.pathTail, s.sequence, result)) return result;
        s.step = kMain;
        continue;
      }
      case kPickCeiling:
        ClearKeyMenu();
        ShowExitKey();
        return AskPoint(s, Msg(5952));
      case kAddHoles: {
        HoleMenu(s);
        InitEntityFilter(s.selectFilter);
        FilterAllowType(s.selectFilter, static_cast<int>(TEntityType::polyline));
        // A fresh request keeps the result of an earlier selection from being taken for the new
        // answer.
        s.selection = TSelectionMessageRequest{};
        std::int16_t result = kModeLeave;
        RequestSelection(Msg(5955), &s.selectFilter, &s.polygon, s.selection, result);
        return result;
      }
      case kRemoveHole:
        HoleMenu(s);
        return AskPoint(s, Msg(5956));
      case kZone: {
        ShowPromptMessage(Msg(3105));
        std::int16_t result = kModeLeave;
        RequestZoneLayerMode(s.zone, result);
        return result;
      }
      case kComponent:
        if (!IsModeAvailable(kComponentMode)) {
          ReportUnknownMode(kComponentMode);
          // Makes the same call as Step does after the component mode has run, so both ways back
          // to the menu leave the same component kind selected.
          SelectComponentKindOf(kCeilingKindMessage);
          s.step = kMain;
          continue;
        }
        return kComponentMode;
      default:
        Leave(s);
        return kModeLeave;
    }
  }
}

// ---- The steps ----------------------------------------------------------------------------------

void MainKey(TCeilingState& s, std::int16_t key) {
  if (key == F(1)) {
    s.step = kBottom;
  } else if (key == F(2)) {
    s.step = kThickness;
  } else if (key == F(4)) {
    // Switching the offset on asks for its distance at once; switching it off keeps the stored
    // distance.
    s.settings.offsetOn = s.settings.offsetOn ? 0 : 1;
    if (s.settings.offsetOn) s.step = kOffset;
  } else if (key == F(5)) {
    s.settings.method = kCeilingByWalls;
    RestoreLineSearch(s);
    ShowInfoMessage(Msg(5947));
  } else if (key == F(6)) {
    s.settings.method = kCeilingByContour;
    ShowInfoMessage(Msg(5948));
  } else if (key == F(7)) {
    s.step = kTyped;
  } else if (key == F(9)) {
    s.step = kPickCeiling;
  } else if (key == F(17)) {
    if (CataloguePort().SelectComponentKind(MessageText(Msg(6065)))) s.step = kComponent;
  } else if (key == kBackKey) {
    s.step = kLeave;
  } else {
    // A key the menu does not use is kept for Ask, which passes it on as a global command.
    s.key = key;
    s.step = kGlobal;
  }
}

// There are three outcomes: a failure leaves the command, a chosen zone goes on to returnStep, and
// neither of them keeps kZone, so the zone is asked for again.
void ZoneChosen(TCeilingState& s) {
  bool chosen = false;
  if (!TakeChosenZone(s.zone, LayerKindFLO(), chosen)) {
    s.step = kLeave;
  } else if (chosen) {
    s.step = s.returnStep;
  }
}

std::int16_t Step(TCeilingState& s) {
  // A key of 0 means that a point was given, which is how the point steps tell the two answers
  // apart.
  const std::int16_t key = PointRequestKey(s.pointRequest);
  const TVec3 p = PointOf(s.pointRequest);
  switch (s.step) {
    case kMain:
      if (key != 0) {
        MainKey(s, key);
      } else {
        CeilingAt(s, p);
      }
      break;
    case kGlobal:
    case kBottom:
    case kThickness:
      // A global command ends here too, so the heights are settled again before the menu shows
      // them.
      SettleHeights(s);
      s.step = kMain;
      break;
    case kOffset: s.step = kMain; break;
    case kTyped: TypedCeiling(s); break;
    case kPickCeiling:
      if (key == kBackKey) {
        s.step = kMain;
      } else if (key == 0) {
        CeilingPicked(s, p);
      }
      break;
    case kAddHoles: HolesSelected(s); break;
    case kRemoveHole:
      if (key != 0) {
        HoleKey(s, key);
      } else {
        HolePoint(p);
      }
      break;
    case kZone: ZoneChosen(s); break;
    case kComponent:
      SelectComponentKindOf(kCeilingKindMessage);
      s.step = kMain;
      break;
    default: s.step = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TCeilingState& s) {
  EnterPartLinking(s.linking, kCeilingKindMessage);
  s.settings = ReadCeilingSettings();
  // The ceiling starts at the drawing's default height, which is where a column with default
  // heights ends.
  s.bottom = DrawingSettings().DefaultHeight();
  s.top = s.bottom + s.settings.thickness;
  s.componentText = TShortString();
  s.closedFlag = 1;
  s.holeMode = 0;
  SetNilAddress(s.pathHead);
  SetNilAddress(s.pathTail);
  SetNilAddress(s.created);
  s.step = kMain;
  if (ActivateZoneConstructionLayer("")) {
    ActivateCurrentZoneLayer(LayerKindFLO());
  } else {
    s.returnStep = kMain;
    s.step = kZone;
  }
  return Ask(s);
}

void Cancel(TCeilingState& s) {
  // Leave sets kLeave, so a command that has already ended is not cleaned up and saved a second
  // time.
  if (s.step != kLeave) Leave(s);
}

}  // namespace ceilings_mode
}  // namespace

TCeilingSettings ReadCeilingSettings() {
  TCeilingSettings s;
  TIdBlob<12> blob{};
  if (!ReadIdBlob13(blob)) {
    // The other fields keep the defaults of TCeilingSettings: by walls, offset off.
    s.thickness = 0.18f * ceilings_mode::kMetre;
    return s;
  }
  // The layout is the method in bytes 0 to 1, the thickness in 2 to 5, the offset in 6 to 9 and
  // the switch in byte 10; WriteCeilingSettings must match it. A method other than by contour is
  // read as by walls.
  s.method = LoadInt16(blob.data()) == kCeilingByContour ? kCeilingByContour : kCeilingByWalls;
  s.thickness = LoadSingle(blob.data() + 2);
  s.offset = LoadSingle(blob.data() + 6);
  s.offsetOn = blob[10];
  return s;
}

void WriteCeilingSettings(const TCeilingSettings& s) {
  // Zeroing the blob gives byte 11, which holds no setting, a fixed value.
  TIdBlob<12> blob{};
  StoreInt16(blob.data(), s.method);
  StoreSingle(blob.data() + 2, s.thickness);
  StoreSingle(blob.data() + 6, s.offset);
  blob[10] = s.offsetOn;
  WriteIdBlob13(blob);
}

TModeEntry CeilingsModeEntry() {
  using namespace ceilings_mode;
  return DefineMode<TCeilingState, void>(Enter, Step, Cancel);
}

}  // namespace kv
