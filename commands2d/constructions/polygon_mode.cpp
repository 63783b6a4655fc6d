/*
 * Runs a command as a step machine over one TPolygonState. Enter chooses the first step, Ask puts
 * the question that belongs to s.step, and Step reads the answer, moves s.step and ends in Ask
 * again. Two answered points reach StorePolygon, which lays out the figure and stores its entities
 * inside one undo step. The switches and the side count live in the drawing settings, so they
 * outlast a run, while the echo fields of the system variables are set for the second point and
 * must be cleared when that question ends.
 */
#include "commands2d/constructions/polygon_mode.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "commands2d/constructions/construction_echoes.h"
#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace polygon_mode {

// The same numbers label the menu and are compared with the key of an answer. kCircumradiusKey is
// also the upper bound of the keys PointStepAnswered passes on, so a polygon switch with a higher
// number needs that test widened.
constexpr std::int16_t kSidesKey = 1;
constexpr std::int16_t kRubberBandKey = 3;
constexpr std::int16_t kCentrePointKey = 4;
constexpr std::int16_t kVertexDirectionKey = 5;
constexpr std::int16_t kDiameterKey = 6;
constexpr std::int16_t kCircumradiusKey = 7;
constexpr std::int16_t kRectangleKey = 10;
constexpr std::int16_t kBackMenuKey = 20;

constexpr std::int16_t kSidesPrompt = Msg(473);
constexpr std::int16_t kSidesDigits = 3;
constexpr std::int16_t kTooFewSidesMessage = Msg(477);
constexpr std::int16_t kEqualPointsMessage = Msg(442);
constexpr std::int16_t kRectanglePrompt = Msg(444);
constexpr std::int16_t kFirstPointPrompt = Msg(475);
constexpr std::int16_t kSecondPointPrompt = Msg(476);
constexpr std::int16_t kZonePrompt = Msg(3105);
constexpr std::int16_t kRectangleOnMessage = Msg(1336);
constexpr std::int16_t kRectangleOffMessage = Msg(1337);

// The rectangle takes two steps: kStepRectangleWait stays in the mode for one event after the
// prompt, then kStepRectangle starts mode 574 and is still the current step when that mode
// returns.
enum TPolygonStep : std::int32_t {
  kStepLeave = 0,
  kStepFirstPoint = 1,
  kStepRectangleWait = 2,
  kStepSecondPoint = 3,
  kStepSides = 4,
  kStepRectangle = 5,
  kStepZone = 10,
};

// The frame of mode 539: plain data, dropped without a destructor.
struct TPolygonState {
  std::int32_t savedStep;  // where the sides input returns to
  // Names the open question: Ask reads it to put the question, Step reads it to know whose answer
  // has come.
  std::int32_t step;
  TEntityStyle style;
  // first survives a refused second point and a detour to the sides input, so it need not be given
  // again.
  TVec3 first, second;
  TShortString lastZone;
  // The request blocks stay in the frame because the answer arrives after Ask has returned.
  TPointRequest pointBlock;
  std::int16_t sides;  // the integer input
  // kSidesPrompt, or its negative once an entry was refused.
  std::int16_t sidesPrompt;
  TIntegerRequest integerBlock;
  TZoneLayerRequest zoneBlock;
  char layerKind[kLayerKindLength];
  TPolygonEcho echo;
};
// A member that owns memory would leak when the frame is dropped, so such a member stops the build
// here.
static_assert(std::is_trivially_destructible_v<TPolygonState>);

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

// Undoes the three fields the second point's question sets. It runs on storing, on returning to
// the first point, on leaving and on cancelling.
void EchoOff() {
  TSystemVariables& sys = Sys();
  sys.echoKind = 0;
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
}

void ToggleKey(int n, std::int16_t label, bool on) { SetToggleKeyLabel(n, label, on, true); }

// Ask calls this at both point questions, so the menu shows the new state after a switch was
// flipped. The old menu is cleared first because the rectangle's has fewer keys and would leave
// polygon labels standing.
void SetPolygonKeys() {
  const TDrawingSettings& d = DrawingSettings();
  ClearKeyMenu();
  if (d.RectangleInsteadOfPolygon()) {
    ToggleKey(kCentrePointKey, Msg(3602), d.PolygonCentrePoint());
  } else {
    SetKeyLabel(kSidesKey, Msg(3306), true);
    ToggleKey(kRubberBandKey, Msg(4860), d.RubberBandOn());
    ToggleKey(kCentrePointKey, Msg(3602), d.PolygonCentrePoint());
    ToggleKey(kVertexDirectionKey, Msg(3845), d.PolygonVertexDirection());
    ToggleKey(kDiameterKey, Msg(3846), d.PolygonDiameter());
    ToggleKey(kCircumradiusKey, Msg(3847), d.PolygonCircumradius());
  }
  ToggleKey(kRectangleKey, Msg(3280), d.RectangleInsteadOfPolygon());
  ShowExitKey();
}

// A byte switch of the drawing settings flipped and its new state told.
template <class Get, class Set>
void FlipSwitch(Get get, Set set, std::int16_t on, std::int16_t off) {
  TDrawingSettings& d = DrawingSettings();
  // The setting is reached through a getter and a setter, so a local copy is flipped and then
  // written back.
  bool value = (d.*get)();
  ToggleWithMessage(value, on, off);
  (d.*set)(value);
}

void HandlePolygonKey(TPolygonState& s, std::int16_t key) {
  // With the rectangle on, the keys its menu does not show do nothing.
  const bool rectangle = DrawingSettings().RectangleInsteadOfPolygon();
  switch (key) {
    case kSidesKey:
      if (rectangle) return;
      // Either point step can be open here. After an accepted count SidesAnswered goes back to it.
      s.savedStep = s.step;
      s.sidesPrompt = kSidesPrompt;
      ShowPromptMessage(kSidesPrompt);
      s.step = kStepSides;
      return;
    case kRubberBandKey:
      FlipSwitch(&TDrawingSettings::RubberBandOn, &TDrawingSettings::SetRubberBandOn, Msg(1271), Msg(1272));
      return;
    case kCentrePointKey:
      FlipSwitch(&TDrawingSettings::PolygonCentrePoint, &TDrawingSettings::SetPolygonCentrePoint, Msg(807),
                 Msg(808));
      return;
    case kVertexDirectionKey:
      if (!rectangle)
        FlipSwitch(&TDrawingSettings::PolygonVertexDirection, &TDrawingSettings::SetPolygonVertexDirection,
                   Msg(1263), Msg(1264));
      return;
    case kDiameterKey:
      if (!rectangle)
        FlipSwitch(&TDrawingSettings::PolygonDiameter, &TDrawingSettings::SetPolygonDiameter, Msg(1265), Msg(1266));
      return;
    case kCircumradiusKey:
      if (!rectangle)
        FlipSwitch(&TDrawingSettings::PolygonCircumradius, &TDrawingSettings::SetPolygonCircumradius, Msg(1267),
                   Msg(1268));
      return;
    default: return;
  }
}

// ---- Storing -----------------------------------------------------------------------------------

// Adds the entity on the current layer with the style; a stored one is numbered, drawn, given the
// drawing's database link when new entities get one, and journalled. False when it was refused.
bool AddPolygonEntity(TEntityRecord& r, const TEntityStyle& style) {
  // A refused entity returns before it is numbered, drawn or journalled.
  if (!AddEntity(r, style, DrawingSettings().CurrentLayer())) return false;
  EnsureEntityNumber(r);
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  // The link is copied to the stored entity, so the record is read again before it goes to the
  // journal.
  if (ViewState().LinkNewEntities() && CopyDefaultDbLinkToEntity(r)) ReadEntity(r, r.addr);
  JournalEntityCreatedNote(r);
  return true;
}

// Compares x and y alone: (0, 0, 0) and (0, 0, 5) count as the same point.
bool SamePlanPoint(const TVec3& a, const TVec3& b) {
  return std::hypot(double(a.x) - b.x, double(a.y) - b.y) < 1e-6;
}

// The second point is given; true when the polygon went to the drawing (what of it could be
// stored), false when it was refused and the second point is asked again.
bool StorePolygon(TPolygonState& s) {
  // When the points or the count are refused, the step stays at the second point and Ask turns the
  // echo on again.
  EchoOff();
  TDrawingSettings& d = DrawingSettings();
  // Widened to int before abs: -3 gives 3, and -32768 gives 32768, which the cap brings to 32767
  // so that it fits the setting. The result is written back before the test below, so a refused -2
  // is kept as 2.
  const int n = std::min(std::abs(int{d.PolygonSides()}), int{INT16_MAX});
  d.SetPolygonSides(static_cast<std::int16_t>(n));
  if (n <= 2) {
    ShowInfoMessage(kTooFewSidesMessage);
    return false;
  }
  if (SamePlanPoint(s.first, s.second)) {
    ShowInfoMessage(kEqualPointsMessage);
    return false;
  }
  // Opened after both refusals, so they leave no empty undo step. From here the code runs through
  // to EndUndoStep.
  BeginUndoStep();
  s.style = CurrentEntityStyle();
  const TRegularPolygon polygon = RegularPolygonFrom(s.first, s.second, n, d.PolygonVertexDirection(),
                                                     d.PolygonDiameter(), d.PolygonCircumradius());
  const TEntityAddress layer = d.CurrentLayer();
  // Closed before and after storing, so the polygon joins neither the entities before it nor those
  // that follow.
  CloseLayerGroup(layer);
  const float base = d.DefaultBase(), height = d.DefaultHeight();
  bool stored = true;
  // The centre goes first. If it is refused, stored is false and the loop over the sides does not
  // start.
  if (d.PolygonCentrePoint()) {
    TEntityRecord point;
    InitEntityRecord(point, TEntityType::pt);
    point.mrkpnt = MakeVec(polygon.centre.x, polygon.centre.y, base);
    stored = AddPolygonEntity(point, s.style);
  }
  TEntityStyle sideStyle = s.style;
  sideStyle.attr = kPolygonSideAttribute;
  TVec3 from = RegularPolygonVertex(polygon, 0);
  // For n = 4 the sides run 0-1, 1-2, 2-3 and 3-0. Each starts from the very point the one before
  // ended on, and a refused side stops the loop.
  for (int k = 1; stored && k <= n; ++k) {
    // The last side ends on vertex 0 itself, so the outline closes exactly.
    const TVec3 to = RegularPolygonVertex(polygon, k % n);
    TEntityRecord side;
    InitEntityRecord(side, TEntityType::line);
    side.pt1 = MakeVec(from.x, from.y, base);
    side.pt2 = MakeVec(to.x, to.y, height);
    stored = AddPolygonEntity(side, sideStyle);
    from = to;
  }
  // A refused entity (a locked layer, a full drawing) ends the polygon; the user is told once.
  if (!stored) ReportEntityNotStored();
  // Also reached after a refusal: sides stored before it stay in the drawing, and one undo takes
  // them back.
  CloseLayerGroup(layer);
  EndUndoStep(kPolygonLabel);
  return true;
}

// ---- Asking ------------------------------------------------------------------------------------

std::int16_t AskPoint(TPolygonState& s) {
  std::int16_t result = kModeLeave;
  // A fresh block, so that no kind or key of the previous answer is left in it.
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

// The returned word tells the mode system what runs next: leave, stay, or the mode a request has
// started. It begins as kModeLeave and the request calls fill it in.
std::int16_t Ask(TPolygonState& s) {
  SetMenuNumber(kPolygonMenuNumber);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepFirstPoint:
      SetPolygonKeys();
      EchoOff();
      // Tested each time the first point is asked, so a flip of the rectangle key takes effect at
      // the next question.
      if (DrawingSettings().RectangleInsteadOfPolygon()) {
        ShowPromptMessage(kRectanglePrompt);
        s.step = kStepRectangleWait;
        SetStayInMode(result);
        return result;
      }
      ShowPromptMessage(kFirstPointPrompt);
      return AskPoint(s);
    case kStepRectangleWait:
      SetStayInMode(result);
      return result;
    case kStepSecondPoint: {
      TSystemVariables& sys = Sys();
      // Set again whenever the second point is asked, because a refused attempt went through
      // EchoOff.
      for (int i = 0; i < 3; ++i) {
        const float v = i == 0 ? s.first.x : i == 1 ? s.first.y : s.first.z;
        sys.basePoint[i] = v;
        sys.referencePoint[i] = v;
      }
      SetPolygonKeys();
      ShowPromptMessage(kSecondPointPrompt);
      if (DrawingSettings().RubberBandOn()) {
        s.echo.first = s.first;
        MakePolygonEchoCurrent(s.echo);
      } else {
        // The band may have been switched off while it was shown.
        sys.echoKind = 0;
      }
      // Set with the band on or off: without the band the line from the first point is still
      // drawn.
      sys.basePointSet = 1;
      sys.lineFromBase = 1;
      return AskPoint(s);
    }
    case kStepSides:
      // Preset with the stored count, so a refused entry does not come back as the preset: after
      // typing 2 over 4, the input starts from 4 again.
      s.sides = DrawingSettings().PolygonSides();
      RequestGetInteger(&s.sides, kSidesDigits, s.sidesPrompt, 0, s.integerBlock, result);
      return result;
    case kStepRectangle:
      SetNextMode574(result);
      return result;
    case kStepZone:
      ShowPromptMessage(kZonePrompt);
      std::memcpy(s.layerKind, LayerKindCON().data(), kLayerKindLength);
      RequestZoneLayerMode(s.zoneBlock, result);
      s.zoneBlock.create = 1;
      std::memcpy(s.zoneBlock.kind, s.layerKind, kLayerKindLength);
      return result;
    default:
      EchoOff();
      return kModeLeave;
  }
}

// ---- Answers -----------------------------------------------------------------------------------

void PointStepAnswered(TPolygonState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    const std::int16_t key = b.functionKey;
    if (key == kBackMenuKey) {
      // One level back: from the second point to the first, from the first out of the command.
      s.step = s.step == kStepFirstPoint ? kStepLeave : kStepFirstPoint;
    } else if (key == kRectangleKey && s.step == kStepFirstPoint) {
      // Flipped at the first point alone. At the second point key 10 lies outside the range 1 to 7
      // and is ignored.
      FlipSwitch(&TDrawingSettings::RectangleInsteadOfPolygon, &TDrawingSettings::SetRectangleInsteadOfPolygon,
                 kRectangleOnMessage, kRectangleOffMessage);
    } else if (key >= 1 && key <= kCircumradiusKey) {
      HandlePolygonKey(s, key);
    }
    return;
  }
  if (s.step == kStepFirstPoint) {
    s.first = PointOf(b.point);
    s.step = kStepSecondPoint;
    return;
  }
  s.second = PointOf(b.point);
  // On false the step stays, and the second point is asked again with the same first one.
  if (StorePolygon(s)) s.step = kStepFirstPoint;
}

void SidesAnswered(TPolygonState& s) {
  // Stricter than StorePolygon, which takes the absolute value: a typed -3 is refused here. The
  // step stays at the sides, so the question is repeated with the negated prompt.
  if (s.sides < 3) {
    ShowInfoMessage(kTooFewSidesMessage);
    s.sidesPrompt = static_cast<std::int16_t>(-kSidesPrompt);
    return;
  }
  DrawingSettings().SetPolygonSides(s.sides);
  ShowSideCount();
  s.step = s.savedStep;
}

void ZoneAnswered(TPolygonState& s) {
  if (s.zoneBlock.resultKind == kZoneKeyEnded) {
    s.step = kStepLeave;
    return;
  }
  // When the layer cannot be activated the step stays, and the zone is asked for again.
  if (!ActivateZoneConstructionLayer(s.zoneBlock.zone.View())) return;
  SwitchZoneLayers(true);
  ActivateCurrentZoneLayer(LayerKindCON());
  s.step = kStepFirstPoint;
}

std::int16_t Step(TPolygonState& s) {
  switch (s.step) {
    case kStepFirstPoint:
    case kStepSecondPoint: PointStepAnswered(s); break;
    case kStepRectangleWait: s.step = kStepRectangle; break;
    case kStepSides: SidesAnswered(s); break;
    case kStepRectangle:
      // Mode 574 has returned. If the switch is still on, the rectangle is finished and so is this
      // command; if it was turned off meanwhile, the polygon takes over at its first point.
      if (DrawingSettings().RectangleInsteadOfPolygon()) {
        s.step = kStepLeave;
      } else {
        ShowInfoMessage(kRectangleOffMessage);
        s.step = kStepFirstPoint;
      }
      break;
    case kStepZone: ZoneAnswered(s); break;
    default: s.step = kStepLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TPolygonState& s) {
  ShowSideCount();
  s.lastZone = TShortString();
  const bool needZone = DrawingSettings().DoubleLineMode() == 1 && ViewState().BuildingMode();
  // The zone is synchronised only when one is needed. With force, each such start takes the
  // layer's base and height again, even when the zone is the same as before.
  s.step = needZone && !SyncZoneConstruction(s.lastZone, true) ? kStepZone : kStepFirstPoint;
  return Ask(s);
}

void Cancel(TPolygonState& s) {
  EchoOff();
  s.step = kStepLeave;
}

}  // namespace polygon_mode
}  // namespace

// ---- Helpers -----------------------------------------------------------------------------------

void SetNextMode574(std::int16_t& result) { result = kRectangleMode; }

void ShowSideCount() {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(474));
  AppendInteger(text, kShortStringMax, DrawingSettings().PolygonSides());
  ShowInfoText(text.View());
}

bool SyncZoneConstruction(TShortString& lastZone, bool force) {
  TShortString zone, kind;
  const bool found = GetCurrentZone(zone, kind) && zone.Length() > 0;
  // A missing zone counts as a change, so the early return below is reached with found true.
  const bool changed = !found || force || !(zone == lastZone);
  lastZone = zone;
  if (!changed) return found;
  const bool activated = ActivateZoneConstructionLayer(zone.View());
  if (activated) {
    TLayerRecord layer;
    float base = 0, top = 0;
    // If the layer or its workspace cannot be read, the base and height stay as they were, but the
    // result still reports the activation.
    if (ReadLayer(DrawingSettings().CurrentLayer(), layer) && GetLayerWorkspace(layer, base, top)) {
      DrawingSettings().SetDefaultBase(base);
      DrawingSettings().SetDefaultHeight(top);
    }
  }
  return activated;
}

void RegisterPolygonModes() {
  using namespace polygon_mode;
  RegisterMode(kRegularPolygonMode, DefineMode<TPolygonState, void>(Enter, Step, Cancel));
}

}  // namespace kv
