/*
 * Runs the auxiliary-line command as a small state machine and does the drawing work behind it.
 * Enter sets the defaults and asks the first question; after that Step reads each answer according
 * to the current step, changes the state and calls Ask, which puts the next question. Points and
 * picked lines end up in AddAuxLine, wrapped in an undo step. The layer for new lines lives
 * outside the command state, so it outlasts a single command, while the layer chooser's settings
 * are borrowed and must be put back on leaving or cancelling.
 */
#include "commands2d/geometry/auxiliary_lines.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "commands2d/geometry/geometry_settings.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/view_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/hit_tests.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/distances.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace auxiliary_lines {

constexpr std::int16_t kMenuNumber = 1004;
constexpr std::int16_t kAlongPrompt = Msg(2646);
constexpr std::int16_t kParallelPrompt = Msg(2647);
constexpr std::int16_t kTwoPointsPrompt = Msg(2648);
constexpr std::int16_t kSecondPointPrompt = Msg(2649);
constexpr std::int16_t kThroughPrompt = Msg(2650);
constexpr std::int16_t kReleasedMessage = Msg(2651);
constexpr std::int16_t kChooserPrompt = Msg(2652);
constexpr std::int16_t kChosenBefore = Msg(2653);
constexpr std::int16_t kChosenAfter = Msg(2654);
constexpr std::int16_t kLayerNameProposal = Msg(2722);
constexpr std::int16_t kChooserPattern = Msg(2723);
constexpr std::int16_t kCoordinatesLabel = Msg(4499);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kParallelLabel = Msg(6076);
constexpr std::int16_t kAlongLabel = Msg(6077);
constexpr std::int16_t kLayerLabel = Msg(6078);
constexpr std::int16_t kTwoPointsLabel = Msg(6080);
constexpr std::int16_t kThroughLabel = Msg(6081);
constexpr std::int16_t kDistancePrompt = Msg(6082);
constexpr std::int16_t kDistanceLabel = Msg(6083);
constexpr std::int16_t kTurnLabel = Msg(6084);
constexpr std::int16_t kDistanceInfo = Msg(6085);
// These key numbers are used both where AskMenu labels the keys and where MenuKey matches them, as
// are the plain numbers 1 to 4, 7, 8 and 10. Change both places together.
constexpr int kAllLayersKey = 6;
constexpr int kDeleteKey = 18;
constexpr int kBackMenuKey = 20;

// Names the question that is open. Step uses it to interpret the answer, and Ask uses the value
// Step leaves behind to choose the next request, so changing the step is how control moves on.
enum TAuxStep : std::int16_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepThrough = 2,
  kStepSecondPoint = 3,
  kStepSecondGlobal = 4,
  kStepLayer = 5,
  kStepDistance = 6,
  kStepMenuGlobal = 7,
};

enum TAuxWay : std::int16_t {
  kWayParallel = 1,
  kWayTwoPoints = 2,
  kWayAlong = 3,
};

// Held in the context rather than in the command state, so Enter does not reset it.
struct TAuxLayerHolder {
  TEntityAddress layer = NilAddress();
};

TVec3 PointOf(const TPointRequest& b) { return MakeVec(b.point[0], b.point[1], b.point[2]); }

bool PlanView() { return !IsProjectedView(ViewState().ViewKind()); }

// A point of the view in the drawing. The plan is the drawing itself; typed coordinates are taken
// as they are.
TVec3 ViewToWorld(const TAuxiliaryLineState& s, const TVec3& p) {
  if (s.coordinates || PlanView()) return p;
  TMat4 view, inverse;
  CurrentViewMatrices(view, inverse);
  return TransformPoint(p, inverse);
}

// The 8-character upper-case form of a message, padded with blanks.
void FixedName(std::int16_t message, char (&name)[kLayerNameSize]) {
  TShortString text;
  AssignMessageText(text, 255, message);
  const std::string_view v = text.View();
  for (int i = 0; i < kLayerNameSize; ++i) {
    const char c = i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : ' ';
    // Only a to z are raised; other bytes pass unchanged. No terminating zero is written, so the
    // result must be used with its length: "Aux" becomes "AUX" and five blanks.
    name[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

// Drops the result of AddAuxLine, which has already reported a refusal by then. The undo step is
// closed in either case.
void AddAuxStep(const TVec3& a, const TVec3& b) {
  BeginUndoStep();
  AddAuxLine(a, b);
  EndUndoStep(kAuxiliaryLineLabel);
}

// ---- The ways -----------------------------------------------------------------------------------

void ParallelAtDistance(const TAuxiliaryLineState& s, const TVec3& p) {
  TVec3 a, b;
  if (!PickLineForAux(p, a, b)) return;
  const double vx = double{a.x} - b.x, vy = double{a.y} - b.y;
  const double lengthSq = vx * vx + vy * vy;
  // A line shorter than the tolerance has no usable direction, and the divisions below need a
  // length above zero. The negated form also turns away a length that is not a number.
  if (!(lengthSq > PointToleranceSq())) return;
  const double length = std::sqrt(lengthSq);
  // Unit normal of the picked line; its dot product with the vector from A to the point tells the
  // side. Example: A (0,0), B (10,0) gives the normal (0,-1), and the point (3,4) gives side -4.
  // With distance 2, d is -2 and both ends move to y = 2, towards the point.
  const double nx = -vy / length, ny = vx / length;
  const double side = (double{p.x} - a.x) * nx + (double{p.y} - a.y) * ny;
  // The stored distance carries no side of its own; the sign comes from where the user pointed. A
  // point exactly on the line counts as the negative side.
  const double d = side > 0 ? s.distance : -double{s.distance};
  a.x = static_cast<float>(a.x + d * nx);
  a.y = static_cast<float>(a.y + d * ny);
  b.x = static_cast<float>(b.x + d * nx);
  b.y = static_cast<float>(b.y + d * ny);
  AddAuxStep(a, b);
}

// Carries the vector from A to B over to the given point: A (0,0), B (4,2) and the point (10,10)
// give a line from (10,10) to (14,12). A and B stay as they are, so further points give more
// parallels of the same direction.
void ThroughPoint(const TAuxiliaryLineState& s, const TVec3& p) {
  const TVec3 from = ViewToWorld(s, p);
  const TVec3 to = MakeVec(from.x + (s.b.x - s.a.x), from.y + (s.b.y - s.a.y), from.z + (s.b.z - s.a.z));
  AddAuxStep(from, to);
}

// B turned about A by 90 degrees as the view shows them.
void TurnDirection(TAuxiliaryLineState& s) {
  TMat4 view, inverse;
  CurrentViewMatrices(view, inverse);
  const bool plan = PlanView();
  const TVec3 a = plan ? s.a : TransformPoint(s.a, view);
  const TVec3 b = plan ? s.b : TransformPoint(s.b, view);
  const TVec3 v = MakeVec(b.x - a.x, b.y - a.y, b.z - a.z);
  // Quarter turn of the vector (x, y) to (-y, x), with z kept: A (1,1) and B (4,1) put the turned
  // point at (1,4). Outside the plan this happens in view coordinates, so the angle is right on
  // the screen, and the points are then taken back to the drawing.
  const TVec3 turned = MakeVec(a.x - v.y, a.y + v.x, a.z + v.z);
  s.a = plan ? a : TransformPoint(a, inverse);
  s.b = plan ? turned : TransformPoint(turned, inverse);
}

void PointInMenu(TAuxiliaryLineState& s, const TVec3& p) {
  switch (s.way) {
    case kWayParallel:
      // A distance of zero stands for the through-points variant. Any other distance makes the
      // line at once and stays in the menu, ready for the next pick.
      if (s.distance != 0) {
        ParallelAtDistance(s, p);
      } else if (PickLineForAux(p, s.a, s.b)) {
        // Reached only when the pick succeeded, with A and B now holding the reference direction.
        // After a failed pick the step is unchanged and the menu is asked again.
        s.step = kStepThrough;
      }
      return;
    case kWayTwoPoints:
      // Stored in drawing coordinates, as the second point will be, so both ends can go straight
      // into the entity.
      s.a = ViewToWorld(s, p);
      s.step = kStepSecondPoint;
      return;
    case kWayAlong: {
      TVec3 a, b;
      if (PickLineForAux(p, a, b)) AddAuxStep(a, b);
      return;
    }
    default: return;
  }
}

// ---- The layer ----------------------------------------------------------------------------------

void ReleaseLayer() {
  TEntityAddress& aux = AuxiliaryLineLayer();
  ShowInfoMessage(kReleasedMessage);
  TLayerRecord layer;
  // The layer is hidden in its record first and then erased from the display. If the record can't
  // be read, both are skipped and the layer is still forgotten below.
  if (ReadLayer(aux, layer)) {
    layer.Visible = false;
    WriteLayer(layer);
    RedrawLayer(layer, kDrawErase);
  }
  aux = NilAddress();
}

void SaveChooser(TAuxiliaryLineState& s) {
  TDrawingSettings& settings = DrawingSettings();
  // Saves only once per borrowing. The chooser can be opened several times in one command, and a
  // second save would store this command's own pattern as if it were the user's.
  if (!s.chooserSaved) {
    settings.LayerPattern(s.savedChooserName);
    s.savedChooserFlag = settings.LayerPatternOn() ? 1 : 0;
    s.chooserSaved = 1;
  }
  // FixedName takes a reference to an array of kLayerNameSize characters, so this compiles only
  // while the two lengths are equal.
  char pattern[kLayerPatternLength];
  FixedName(kChooserPattern, pattern);
  settings.SetLayerPattern(pattern);
  settings.SetLayerPatternOn(true);
}

// Clearing the mark makes a repeated call harmless, and a command that did not open the chooser
// leaves the settings alone.
void RestoreChooser(TAuxiliaryLineState& s) {
  if (!s.chooserSaved) return;
  DrawingSettings().SetLayerPattern(s.savedChooserName);
  DrawingSettings().SetLayerPatternOn(s.savedChooserFlag != 0);
  s.chooserSaved = 0;
}

// The proposed layer is made when the drawing has none of that name.
void ProposeLayer() {
  char name[kLayerNameSize];
  FixedName(kLayerNameProposal, name);
  TEntityAddress found;
  if (FindLayerByName(std::string_view(name, kLayerNameSize), found)) return;
  TLayerRecord layer;
  if (!CreateLayerRecord(layer)) return;
  std::memcpy(layer.name, name, kLayerNameSize);
  // The layer joins the list only once its record has been written, so a failed write leaves no
  // entry for it.
  if (WriteLayer(layer)) AppendLayer(layer);
}

void LayerChosen(const TAuxiliaryLineState& s) {
  // Any other result of the chooser leaves the auxiliary-line layer as it was.
  if (s.layerBlock.resultKind != kLayerChosen) return;
  TLayerRecord layer;
  if (!ReadLayer(s.layerBlock.layer, layer)) return;
  AuxiliaryLineLayer() = layer.addr;
  TShortString shown;
  GetLayerDisplayName(layer, shown);
  // The trailing blanks go, so that the closing part of the message follows the name directly.
  std::string name(shown.View());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  TShortString text;
  AssignMessageText(text, 255, kChosenBefore);
  AppendText(text, 255, name);
  AppendMessageText(text, 255, kChosenAfter);
  ShowInfoText(text.View());
  // New lines should be seen, so a hidden layer is switched on and written before it is redrawn.
  layer.Visible = true;
  WriteLayer(layer);
  RedrawLayer(layer, kDrawDraw);
}

// ---- Asking -------------------------------------------------------------------------------------

std::int16_t AskPoint(TAuxiliaryLineState& s, bool coordinates) {
  std::int16_t result = kModeLeave;
  // Starts from an empty request so that no point or key of the previous answer remains in it.
  s.request = TPointRequest{};
  if (coordinates)
    RequestCoordinateSystemMode(s.request, result);
  else
    RequestGetPoint(kKeepDisplayMode, s.request, result);
  return result;
}

std::int16_t AskMenu(TAuxiliaryLineState& s) {
  // Comes before the labels are set, because the label of key 10 depends on whether a layer is
  // still chosen.
  CheckAuxLayer();
  ResetCursorEcho();
  // Typed coordinates belong to the two-points way alone. Clearing the flag here means that
  // switching to another way and back starts with pointing again.
  if (s.way != kWayTwoPoints) s.coordinates = 0;
  const bool parallel = s.way == kWayParallel;
  ClearKeyMenu();
  SetToggleKeyLabel(1, kParallelLabel, parallel, true);
  SetToggleKeyLabel(2, kAlongLabel, s.way == kWayAlong, true);
  SetToggleKeyLabel(3, kTwoPointsLabel, s.way == kWayTwoPoints, true);
  SetToggleKeyLabel(4, kCoordinatesLabel, s.coordinates != 0, s.way == kWayTwoPoints);
  SetToggleKeyLabel(kAllLayersKey, kAllLayersLabel, CommandsOnAllLayers(), true);
  SetToggleKeyLabel(7, kThroughLabel, s.distance == 0, parallel);
  SetToggleKeyLabel(8, kDistanceLabel, s.distance != 0, parallel);
  SetToggleKeyLabel(10, kLayerLabel, !IsNilAddress(AuxiliaryLineLayer()), true);
  SetKeyLabel(kDeleteKey, kDeleteAuxLinesLabel, true);
  ShowExitKey();
  SetMenuNumber(kMenuNumber);
  // With a distance set, the input line shows its value in place of the prompt.
  if (parallel && s.distance != 0) {
    TShortString text;
    AssignMessageText(text, 255, kDistanceInfo);
    AppendLength(text, 255, s.distance);
    ShowInputLine(text.View());
  } else {
    ShowPromptMessage(parallel ? kParallelPrompt : s.way == kWayTwoPoints ? kTwoPointsPrompt : kAlongPrompt);
  }
  return AskPoint(s, s.coordinates != 0);
}

std::int16_t Ask(TAuxiliaryLineState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepMenu: return AskMenu(s);
    case kStepThrough:
      ClearKeyMenu();
      SetKeyLabel(2, kTurnLabel, true);
      ShowExitKey();
      // Set on each pass because TurnDirection may have changed B since the last question; the
      // echo then follows the new direction.
      SetEchoParallelLine(s.a, s.b);
      ShowPromptMessage(kThroughPrompt);
      return AskPoint(s, false);
    case kStepSecondPoint:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(kSecondPointPrompt);
      if (s.coordinates) {
        SetRubberLineFrom(s.a);
        return AskPoint(s, true);
      }
      SetEchoConstructionLine(s.a);
      return AskPoint(s, false);
    case kStepSecondGlobal:
    case kStepMenuGlobal:
      RequestGlobalCommand(s.key, s.key, result);
      return result;
    case kStepLayer:
      SaveChooser(s);
      RequestMode521(kChooserPrompt, nullptr, s.layerBlock, result);
      return result;
    case kStepDistance:
      // The request is given the address of the distance itself, which is why Step copies nothing
      // afterwards and just returns to the menu.
      RequestGetLength(&s.distance, kDistancePrompt, 1, s.lengthBlock, result);
      return result;
    default:
      // Any step without a question of its own ends the command here, so the cursor echo and the
      // borrowed chooser settings are cleaned up before leaving.
      ResetCursorEcho();
      RestoreChooser(s);
      return kModeLeave;
  }
}

// ---- Answers ------------------------------------------------------------------------------------

void MenuKey(TAuxiliaryLineState& s, const TPointRequest& b) {
  // Only changes state or acts at once; the menu is not touched here, as the Ask that follows in
  // Step rebuilds it from the state.
  switch (b.functionKey) {
    case 1: s.way = kWayParallel; return;
    case 2: s.way = kWayAlong; return;
    case 3: s.way = kWayTwoPoints; return;
    case 4: s.coordinates = s.coordinates ? 0 : 1; return;
    case kAllLayersKey: ToggleCommandsOnAllLayers(); return;
    case 7:
      if (s.way == kWayParallel) s.distance = 0;
      return;
    case 8:
      if (s.way == kWayParallel) s.step = kStepDistance;
      return;
    case 10:
      // Without this check a layer deleted meanwhile would count as chosen, and the key would
      // release it instead of opening the chooser.
      CheckAuxLayer();
      if (IsNilAddress(AuxiliaryLineLayer())) {
        // Must precede the chooser, whose pattern is set in Ask, so that the proposed layer can
        // already exist when the chooser opens.
        ProposeLayer();
        s.step = kStepLayer;
      } else {
        ReleaseLayer();
      }
      return;
    case kDeleteKey:
      BeginUndoStep();
      DeleteAuxLines();
      EndUndoStep(kDeleteAuxLinesLabel);
      return;
    case kBackMenuKey: s.step = kStepLeave; return;
    default:
      // A key the menu does not know is handed on as a global command; kStepMenuGlobal then leads
      // back to the menu with way and distance kept.
      s.key = b.key;
      s.step = kStepMenuGlobal;
      return;
  }
}

std::int16_t Step(TAuxiliaryLineState& s) {
  // This refers to the request inside the state, which AskPoint empties. The answer must therefore
  // be used up before the call of Ask at the end.
  const TPointRequest& b = s.request;
  switch (s.step) {
    case kStepMenu:
      // An answer of any other kind changes nothing, and the same question is put again.
      if (b.kind == kPointKeyEnded)
        MenuKey(s, b);
      else if (b.kind == kPointGiven)
        PointInMenu(s, PointOf(b));
      break;
    case kStepThrough:
      if (b.kind == kPointKeyEnded) {
        // Stays in this step, so the key can be pressed repeatedly, each time adding a quarter
        // turn. Keys other than this one and the back key are ignored here, whereas the
        // second-point step passes them on.
        if (b.functionKey == 2) TurnDirection(s);
        if (b.functionKey == kBackMenuKey) s.step = kStepMenu;
      } else if (b.kind == kPointGiven) {
        ThroughPoint(s, PointOf(b));
      }
      break;
    case kStepSecondPoint:
      if (b.kind == kPointKeyEnded) {
        if (b.functionKey == kBackMenuKey) {
          s.step = kStepMenu;
        } else {
          s.key = b.key;
          s.step = kStepSecondGlobal;
        }
      } else if (b.kind == kPointGiven) {
        // A is already in drawing coordinates. Once the line is made the menu returns, so each
        // two-point line starts with a new first point.
        s.b = ViewToWorld(s, PointOf(b));
        AddAuxStep(s.a, s.b);
        s.step = kStepMenu;
      }
      break;
    // The first point survives the global command, and only the second is asked again.
    case kStepSecondGlobal: s.step = kStepSecondPoint; break;
    case kStepLayer:
      LayerChosen(s);
      s.step = kStepMenu;
      break;
    case kStepDistance:
    case kStepMenuGlobal: s.step = kStepMenu; break;
    default: s.step = kStepLeave; break;
  }
  return Ask(s);
}

// Each start returns to parallel lines through points, whatever was set last time. The chosen
// layer is not reset.
std::int16_t Enter(TAuxiliaryLineState& s) {
  s.step = kStepMenu;
  s.coordinates = 0;
  s.way = kWayParallel;
  s.distance = 0;
  return Ask(s);
}

// Does the same clean-up as the leaving branch of Ask, since a cancelled command does not pass
// through it.
void Cancel(TAuxiliaryLineState& s) {
  ResetCursorEcho();
  RestoreChooser(s);
  s.step = kStepLeave;
}

}  // namespace auxiliary_lines
}  // namespace

TEntityAddress& AuxiliaryLineLayer() { return Ctx().State<auxiliary_lines::TAuxLayerHolder>().layer; }

void CheckAuxLayer() {
  TEntityAddress& aux = AuxiliaryLineLayer();
  if (IsNilAddress(aux)) return;
  TLayerRecord layer;
  // The list is asked first, so the record of a layer that is no longer listed is not read.
  if (LayerListPosition(aux) <= 0 || !ReadLayer(aux, layer)) {
    aux = NilAddress();
    return;
  }
  // An already visible layer is left unwritten. When one is switched on here, only the record
  // changes; nothing is redrawn.
  if (layer.Visible) return;
  layer.Visible = true;
  WriteLayer(layer);
}

bool AddAuxLine(const TVec3& a, const TVec3& b) {
  CheckAuxLayer();
  const TEntityAddress aux = AuxiliaryLineLayer();
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::auxline);
  line.pt1 = a;
  line.pt2 = b;
  // The entity must be stored before it is drawn and journalled; a refused line leaves neither a
  // picture nor a journal entry. The undo step itself is opened by the caller, as AddAuxStep does.
  if (!AddEntity(line, CurrentEntityStyle(), IsNilAddress(aux) ? DrawingSettings().CurrentLayer() : aux)) {
    ReportEntityNotStored();
    return false;
  }
  EditDisplayPort().DrawEntity(line, kDrawDraw);
  JournalEntityCreated(line);
  return true;
}

// Opens no undo step of its own; MenuKey puts one round the call so that all the lines come back
// together.
void DeleteAuxLines() {
  CheckAuxLayer();
  TEntityFilter filter;
  if (CommandsOnAllLayers()) {
    InitConstructionPickFilter(filter);
  } else {
    InitEntityFilter(filter);
    const TEntityAddress aux = AuxiliaryLineLayer();
    SetFilterLayer(filter, IsNilAddress(aux) ? DrawingSettings().CurrentLayer() : aux);
  }
  FilterAllowType(filter, static_cast<int>(TEntityType::auxline));
  // Gathered first: the walk must not step from an entity that is gone.
  std::vector<TEntityAddress> found;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); !IsNilAddress(a) && ReadEntity(r, a);
       a = NextFilteredEntity(r, filter)) {
    found.push_back(a);
  }
  for (TEntityAddress a : found) {
    // The record is read again because the walk above left only its last entity in it. An address
    // that no longer reads is skipped.
    if (!ReadEntity(r, a)) continue;
    // Journalled and erased while the record is still complete; the deletion comes last.
    JournalEntityDeletion(r);
    EditDisplayPort().DrawEntity(r, kDrawErase);
    DeleteEntity(r);
  }
}

bool PickLineForAux(const TVec3& point, TVec3& a, TVec3& b) {
  using namespace auxiliary_lines;
  const bool plan = PlanView();
  TEntityFilter filter;
  InitConstructionPickFilter(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::auxline));
  if (plan) FilterAllowType(filter, static_cast<int>(TEntityType::line));
  TEntityRecord r;
  if (PickNearestEntity(r, point, filter, false)) {
    a = r.pt1;
    b = r.pt2;
    // Levels the second end to the height of the first, so a sloping line gives a flat reference:
    // heights 2 and 5 become 2 and 2. Auxiliary lines keep both heights.
    if (r.type == TEntityType::line) b.z = a.z;
    return true;
  }
  // A segment of anything else drawn there; lines stay out, so that a view other than the plan
  // does not give them back this way.
  TEntityFilter drawn;
  InitEntityFilter(drawn);
  SetFilterScope(drawn, kFilterScopeVisibleLayers);
  for (int t = 2; t < kFilterTypeCount; ++t) FilterAllowType(drawn, t);
  return FindNearestSegment(drawn, point, a, b);
}

void RegisterAuxiliaryLineMode() {
  using namespace auxiliary_lines;
  RegisterMode(kAuxiliaryLineMode, DefineMode<TAuxiliaryLineState, void>(Enter, Step, Cancel));
}

}  // namespace kv
