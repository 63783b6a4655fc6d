/*
 * Measures contours and circles as a step machine: Enter sets up the state, Ask puts up the keys
 * and the request for s.step, and Step hands the answer to that step's handler, then asks again.
 * Entered points arrive in SequenceAnswered and picked figures in Pick; from there ComputeContour
 * or ComputeCircle sets or accumulates the totals and calls ShowResults. ShowResults builds the
 * three texts that PlaceText later puts into the drawing. Entry, computation and clean-up share
 * the addresses head and tail, and picked tells whether that chain is the mode's own to free.
 */
#include "commands2d/measure/area_volume.h"

#include <cmath>
#include <numbers>

#include "commands2d/parameters/unit_modes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/measure.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/display.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace area_volume {

constexpr std::int16_t kMenuNumber = 68;
constexpr std::int16_t kPickMenuNumber = 507;
constexpr std::int16_t kContourPrompt = Msg(1577);
constexpr std::int16_t kPickPrompt = Msg(383);
constexpr std::int16_t kUnitPrompt = Msg(1781);
constexpr std::int16_t kCentroidPrompt = Msg(1522);
constexpr std::int16_t kTextChoicePrompt = Msg(794);
constexpr std::int16_t kPlacePrompt = Msg(368);
constexpr std::int16_t kAreaWord = Msg(480);
constexpr std::int16_t kLengthWord = Msg(483);
constexpr std::int16_t kVolumeWord = Msg(1514);
constexpr std::int16_t kAreaLabel = Msg(3315);
constexpr std::int16_t kVolumeLabel = Msg(3837);
constexpr std::int16_t kCentroidLabel = Msg(3871);
constexpr std::int16_t kVerticesLabel = Msg(3872);
constexpr std::int16_t kCentroidPointLabel = Msg(3874);
// Index of the back key, as FunctionKeyIndex returns it and as the functionKey fields of the
// requests carry it.
constexpr int kBackMenuKey = 20;
constexpr double kPi = std::numbers::pi;

// The value of s.step names the question now open, so Step reads it to know what has been
// answered. Zero is the leaving step: Ask has no case for it and returns kModeLeave.
enum TStep : std::int32_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepTextChoice = 2,
  kStepPlace = 3,
  kStepParameter = 4,
  kStepCentroid = 10,
  kStepPick = 11,
  kStepUnit = 12,
};

// The metric systems, which have no area unit of their own to switch.
bool IsMetric(std::int16_t system) {
  return system == kUnitsMetres || system == kUnitsCentimetres || system == kUnitsMillimetres ||
         system == kUnitsAutoMetric;
}

// A picked chain belongs to a polyline of the drawing, so it is forgotten here but not freed.
// Clearing the addresses makes a second call harmless, as when Cancel follows a finished
// computation.
void DropEnteredChain(TAreaVolumeState& s) {
  if (!s.picked && !IsNilAddress(s.head)) FreePathChain(DrawingStore(), s.head, s.tail);
  s.head = NilAddress();
  s.tail = NilAddress();
  s.picked = 0;
}

// Rebuilds all three texts from the totals, then shows area and perimeter on the input line. Call
// it after any change to the totals, the output unit or the acres flag, because PlaceText and the
// volume key use the stored texts as they are.
void ShowResults(TAreaVolumeState& s) {
  TDrawingSettings& settings = DrawingSettings();
  const std::int16_t own = settings.LengthUnitSystem();
  // The formatters take their unit from the drawing settings, so the output unit is lent to the
  // drawing while the texts are built. Nothing may return before the drawing's own system is put
  // back below.
  settings.SetLengthUnitSystem(s.outputUnit);
  TShortString value;
  AssignMessageText(s.areaText, kShortStringMax, kAreaWord);
  FormatCurrentArea(value, static_cast<float>(s.totalArea));
  AppendText(s.areaText, kShortStringMax, value.View());
  AssignMessageText(s.lengthText, kShortStringMax, kLengthWord);
  AppendText(s.lengthText, kShortStringMax, " ");
  AppendLength(s.lengthText, kShortStringMax, static_cast<float>(s.totalLength));
  AssignMessageText(s.volumeText, kShortStringMax, kVolumeWord);
  FormatCurrentVolume(value, static_cast<float>(s.totalVolume));
  AppendText(s.volumeText, kShortStringMax, value.View());
  settings.SetLengthUnitSystem(own);
  TShortString line = s.areaText;
  AppendText(line, kShortStringMax, "   ");
  AppendText(line, kShortStringMax, s.lengthText.View());
  ShowInputLine(line.View());
  // The line now holds area and perimeter, so key 4 has to offer the volume again.
  s.volumeShown = 0;
}

// Signs are 1, -1 or 0, and the volume follows the area's sign. With areaSign 1, an area of 9
// added to a total of 4 gives 13; with -1, a further 4 brings it back to 9. A sign of 0 leaves its
// total as it was.
void Accumulate(TAreaVolumeState& s, double length, double area, double volume) {
  s.totalLength += s.lengthSign * length;
  s.totalArea += s.areaSign * area;
  s.totalVolume += s.areaSign * volume;
}

// Puts a point on each vertex of the chain at s.head, all in one undo step. The layer's group is
// closed before and after the points, so they join neither the records already there nor those
// that follow.
void MarkVertices(const TAreaVolumeState& s) {
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  BeginUndoStep();
  CloseLayerGroup(layer);
  TPathCursor cursor;
  InitPathCursor(cursor);
  TEntityAddress at = s.head;
  // The slot count bounds the walk, so a chain whose links run in a circle still ends. The regular
  // end is cursor.last, tested after its vertex has been marked.
  for (std::int32_t n = 0, bound = TotalSlotCount(); n < bound && ReadPathVertex(cursor, at, s.head); ++n) {
    if (!AddMarkPoint(cursor.pnt.x, cursor.pnt.y) || cursor.last) break;
    at = cursor.next;
  }
  CloseLayerGroup(layer);
  EndUndoStep(kVerticesLabel);
}

// Expects the chain in s.head and the heights in s.top and s.base. The polyline is null for an
// entered contour. Centroid and vertex marks need the chain, so DropEnteredChain must stay behind
// both.
void ComputeContour(TAreaVolumeState& s, const TEntityRecord* polyline) {
  float area = 0, length = 0;
  PathArea(s.head, area);
  PathLength(s.head, length);
  // The absolute value allows base and top in either order. A square of side 100 between 0 and 30
  // has area 10000 and volume 300000.
  const double height = std::fabs(double{s.base} - s.top);
  // With both signs off, each contour replaces the totals. As soon as one sign is on, the contour
  // goes into the running totals instead, and the quantity whose sign is off contributes 0.
  if (s.lengthSign == 0 && s.areaSign == 0) {
    s.totalLength = std::fabs(length);
    s.totalArea = std::fabs(area);
    s.totalVolume = height * s.totalArea;
  } else {
    double l = 0, a = 0;
    if (s.lengthSign != 0) {
      float withVoids = 0;
      // For a picked polyline the perimeter takes in its holes: an outline of side 1000 with a
      // hole of side 100 adds 4000 + 400. If that length can't be had, the path length computed
      // above serves.
      if (polyline != nullptr && PolylineLength(*polyline, withVoids, true))
        l = withVoids;
      else
        l = std::fabs(length);
    }
    if (s.areaSign != 0) a = std::fabs(area);
    Accumulate(s, l, a, height * a);
  }
  // The two flags follow areaSign: true and true without a sign, true and false when adding, false
  // and false when subtracting. The centroid stays in the state for the centroid step to mark or
  // place.
  PathCentroid(s.head, s.centroidArea, s.areaSign >= 0, s.areaSign == 0, s.centroid, s.moments);
  ShowResults(s);
  if (!s.picked && s.markVertices) MarkVertices(s);
  DropEnteredChain(s);
  s.hasResult = 1;
}

// Works like ComputeContour, with the totals taken straight from the radius. There is no chain to
// free and there are no vertices to mark.
void ComputeCircle(TAreaVolumeState& s, double r) {
  const double height = std::fabs(double{s.base} - s.top);
  const double circumference = 2 * kPi * r, area = kPi * r * r;
  if (s.lengthSign == 0 && s.areaSign == 0) {
    s.totalLength = circumference;
    s.totalArea = area;
    s.totalVolume = height * area;
  } else {
    Accumulate(s, s.lengthSign != 0 ? circumference : 0, s.areaSign != 0 ? area : 0,
               s.areaSign != 0 ? height * area : 0);
  }
  ShowResults(s);
  s.hasResult = 1;
}

void Pick(TAreaVolumeState& s, const TVec3& p) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  FilterAllowType(filter, static_cast<int>(TEntityType::circle));
  TEntityRecord e;
  // A miss leaves s.step at kStepPick, so the same question is asked again.
  if (!PickNearestEntity(e, p, filter, true)) return;
  EditDisplayPort().DrawEntity(e, kDrawErase);
  EditDisplayPort().DrawEntity(e, kDrawDraw);
  // The figure's own heights apply here; SequenceAnswered puts the drawing's defaults back for the
  // next entered contour.
  s.top = e.hite;
  s.base = e.base;
  if (e.type == TEntityType::circle) {
    ComputeCircle(s, e.Radius);
  } else {
    s.head = e.firstVertex;
    s.tail = e.lastVertex;
    // Must be set before ComputeContour, whose clean-up would otherwise free the vertices of the
    // drawing's polyline.
    s.picked = 1;
    ComputeContour(s, &e);
  }
  s.step = kStepMenu;
}

// Keys 13 and 14 add and subtract perimeters, 15 and 16 areas. The key of the sign in force
// switches it off, the opposite key changes it directly: with areaSign 1, key 16 gives -1, and key
// 16 again gives 0. The totals stay untouched until the next figure.
void ToggleSign(TAreaVolumeState& s, int key) {
  const bool perimeter = key == 13 || key == 14;
  const std::int16_t value = key == 13 || key == 15 ? 1 : -1;
  std::int16_t& sign = perimeter ? s.lengthSign : s.areaSign;
  sign = sign == value ? 0 : value;
  TShortString line;
  AssignMessageText(line, kShortStringMax, perimeter ? (sign ? Msg(1596) : Msg(1597)) : (sign ? Msg(1598) : Msg(1599)));
  AppendMessageText(line, kShortStringMax, value > 0 ? Msg(1600) : Msg(1601));
  ShowInputLine(line.View());
}

// Uses the texts as ShowResults last built them, thus in the output unit. Kind 5, the volume,
// falls to the default case. Afterwards the choice of text is offered again, so several can be
// placed in turn.
void PlaceText(TAreaVolumeState& s, const TVec3& at) {
  TShortString text;
  switch (s.textKind) {
    case 1: text = s.areaText; break;
    case 2: text = s.lengthText; break;
    case 3:
      text = s.areaText;
      AppendText(text, kShortStringMax, " ");
      AppendText(text, kShortStringMax, s.lengthText.View());
      break;
    default: text = s.volumeText; break;
  }
  PlaceResultText(text, at);
  s.step = kStepTextChoice;
}

// ---- Asking -------------------------------------------------------------------------------------

std::int16_t AskKeys(TAreaVolumeState& s) {
  std::int16_t result = kModeLeave;
  // Cleared before each request, so that KeysAnswered can't read the key of an earlier one.
  s.menu = TKeyOrPointRequest{};
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

// Puts up keys, menu and prompt for s.step and starts its request, whose outcome Step reads on the
// next call. The key numbers set here must agree with those tested in the answer handlers.
std::int16_t Ask(TAreaVolumeState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepMenu:
      ClearKeyMenu();
      // These keys act on a result, so they appear once there is one; MenuKey tests the same
      // condition.
      if (s.hasResult) {
        SetKeyLabel(4, s.volumeShown ? kAreaLabel : kVolumeLabel, true);
        SetKeyLabel(6, kPlaceTextLabel, true);
        SetKeyLabel(7, kCentroidLabel, true);
        SetToggleKeyLabel(13, Msg(3890), s.lengthSign > 0, true);
        SetToggleKeyLabel(14, Msg(3891), s.lengthSign < 0, true);
        SetToggleKeyLabel(15, Msg(3892), s.areaSign > 0, true);
        SetToggleKeyLabel(16, Msg(3893), s.areaSign < 0, true);
      }
      SetKeyLabel(8, Msg(3325), true);
      SetKeyLabel(9, Msg(4861), true);
      if (!IsMetric(s.outputUnit))
        SetToggleKeyLabel(11, Msg(3814), DrawingSettings().Flag(settings_at::kAreaInAcres), true);
      SetToggleKeyLabel(12, kVerticesLabel, s.markVertices != 0, true);
      ShowExitKey();
      SetMenuNumber(kMenuNumber);
      s.restart = 1;
      s.closed = 1;
      // The request works on the state through these pointers: the points entered become the chain
      // at s.head and s.tail, which from then on has to be released through DropEnteredChain.
      RequestPointSequence(kContourPrompt, 1, 0, &s.restart, &s.closed, &s.head, &s.tail, kKeepDisplayMode,
                           s.sequence, result);
      return result;
    case kStepPick:
      ClearKeyMenu();
      ShowExitKey();
      SetMenuNumber(kPickMenuNumber);
      ShowPromptMessage(kPickPrompt);
      s.request = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.request, result);
      return result;
    case kStepUnit:
      ClearKeyMenu();
      ShowUnitKeys(s.outputUnit);
      ShowExitKey();
      ShowPromptMessage(kUnitPrompt);
      return AskKeys(s);
    case kStepCentroid:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3873), true);
      SetKeyLabel(2, kCentroidPointLabel, true);
      ShowExitKey();
      ShowPromptMessage(kCentroidPrompt);
      return AskKeys(s);
    case kStepTextChoice:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3831), true);
      SetKeyLabel(2, Msg(3586), true);
      SetKeyLabel(3, Msg(3408), true);
      SetKeyLabel(5, kVolumeLabel, true);
      ShowExitKey();
      ShowPromptMessage(kTextChoicePrompt);
      return AskKeys(s);
    case kStepPlace:
      ClearKeyMenu();
      ShowTextParameterKeys();
      ShowExitKey();
      SetMenuNumber(kPlacementMenuNumber);
      ShowPromptMessage(kPlacePrompt);
      s.request = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.request, result);
      return result;
    case kStepParameter: return AskTextParameter(s.parameter.key, s.parameter);
    default: return kModeLeave;
  }
}

// ---- Answers ------------------------------------------------------------------------------------

void MenuKey(TAreaVolumeState& s, int key) {
  if (s.hasResult) {
    switch (key) {
      case 4:
        // ShowResults clears volumeShown, so the key alternates between the two lines.
        if (s.volumeShown) {
          ShowResults(s);
        } else {
          ShowInputLine(s.volumeText.View());
          s.volumeShown = 1;
        }
        return;
      case 6:
        ShowResults(s);
        s.step = kStepTextChoice;
        return;
      case 7: s.step = kStepCentroid; return;
      case 13:
      case 14:
      case 15:
      case 16: ToggleSign(s, key); return;
      default: break;
    }
  }
  switch (key) {
    case 8: s.step = kStepUnit; return;
    case 9: s.step = kStepPick; return;
    case 11: {
      // The switch needs a non-metric system both for the output and in the drawing itself;
      // otherwise the key does nothing.
      if (IsMetric(s.outputUnit) || IsMetric(DrawingSettings().LengthUnitSystem())) return;
      const bool on = !DrawingSettings().Flag(settings_at::kAreaInAcres);
      DrawingSettings().SetFlag(settings_at::kAreaInAcres, on);
      ShowInfoMessage(on ? Msg(1439) : Msg(1440));
      // While the volume is on display the line is left alone; keys 4 and 6 rebuild the texts
      // before area or perimeter is used.
      if (s.hasResult && !s.volumeShown) ShowResults(s);
      return;
    }
    case 12:
      s.markVertices = s.markVertices ? 0 : 1;
      ShowInfoMessage(s.markVertices ? Msg(1520) : Msg(1521));
      return;
    case kBackMenuKey: s.step = kStepLeave; return;
    default: return;
  }
}

// Either a function key ended the entry, or the points are finished and get measured. In the other
// cases the chain is released, the earlier result stays and the menu step asks anew.
void SequenceAnswered(TAreaVolumeState& s) {
  const TPointSequenceRequest& b = s.sequence;
  if (b.resultKind == kOutlineKeyEnded) {
    // Points given before the key are no contour.
    DropEnteredChain(s);
    MenuKey(s, b.functionKey);
    return;
  }
  // Fewer than three vertices enclose no area.
  if (b.resultKind != kOutlineFinished || IsNilAddress(s.head) || CountPathVertices(s.head) < 3) {
    DropEnteredChain(s);
    return;
  }
  s.picked = 0;
  // Entered points bring no heights of their own, so the volume uses the drawing's defaults.
  s.top = DrawingSettings().DefaultHeight();
  s.base = DrawingSettings().DefaultBase();
  ComputeContour(s, nullptr);
}

void KeysAnswered(TAreaVolumeState& s) {
  const int key = FunctionKeyIndex(s.menu.key);
  if (key == kBackMenuKey) {
    s.step = s.step == kStepTextChoice || s.step == kStepCentroid || s.step == kStepUnit ? kStepMenu : s.step;
    return;
  }
  switch (s.step) {
    case kStepUnit:
      // A negative system means that the key stands for no unit; the step then stays and asks
      // again.
      if (UnitSystemOfKey(key) >= 0) {
        s.outputUnit = UnitSystemOfKey(key);
        if (s.hasResult) ShowResults(s);
        s.step = kStepMenu;
      }
      return;
    case kStepCentroid:
      // Key 1 draws a marker without an undo step, while key 2 adds a point entity to the drawing.
      // Both stay in this step, so one can follow the other until the back key is pressed.
      if (key == 1) DrawReferenceMarker(s.centroid.x, s.centroid.y);
      if (key == 2) {
        const TEntityAddress layer = DrawingSettings().CurrentLayer();
        BeginUndoStep();
        CloseLayerGroup(layer);
        AddMarkPoint(s.centroid.x, s.centroid.y);
        CloseLayerGroup(layer);
        EndUndoStep(kCentroidPointLabel);
      }
      return;
    case kStepTextChoice:
      if (key == 1 || key == 2 || key == 3 || key == 5) {
        s.textKind = static_cast<std::int16_t>(key);
        s.step = kStepPlace;
      }
      return;
    default: return;
  }
}

void PlaceAnswered(TAreaVolumeState& s) {
  const TPointRequest& b = s.request;
  if (b.kind == kPointGiven) return PlaceText(s, MakeVec(b.point[0], b.point[1], b.point[2]));
  if (b.kind != kPointKeyEnded) return;
  if (b.functionKey == kBackMenuKey) {
    s.step = kStepTextChoice;
  } else if (b.functionKey >= 1 && b.functionKey <= 5) {
    // Keys 1 to 5 open a text parameter; once it is answered, Step returns to the placing of the
    // same text.
    s.parameter.key = b.functionKey;
    s.step = kStepParameter;
  }
}

// On entry s.step is still the step that was asked. The handler may move it on, and Ask then puts
// whichever question it names.
std::int16_t Step(TAreaVolumeState& s) {
  switch (s.step) {
    case kStepMenu: SequenceAnswered(s); break;
    case kStepPick:
      if (s.request.kind == kPointGiven)
        Pick(s, MakeVec(s.request.point[0], s.request.point[1], s.request.point[2]));
      else if (s.request.kind == kPointKeyEnded && s.request.functionKey == kBackMenuKey)
        s.step = kStepMenu;
      break;
    case kStepUnit:
    case kStepCentroid:
    case kStepTextChoice: KeysAnswered(s); break;
    case kStepPlace: PlaceAnswered(s); break;
    case kStepParameter:
      TextParameterAnswered(s.parameter);
      s.step = kStepPlace;
      break;
    default: s.step = kStepLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TAreaVolumeState& s) {
  // Clears the totals, signs and switches of an earlier run, so it has to come before the other
  // assignments.
  s = TAreaVolumeState{};
  s.step = kStepMenu;
  s.head = NilAddress();
  s.tail = NilAddress();
  s.top = DrawingSettings().DefaultHeight();
  s.base = DrawingSettings().DefaultBase();
  s.outputUnit = DrawingSettings().LengthUnitSystem();
  return Ask(s);
}

void Cancel(TAreaVolumeState& s) {
  // A cancel in the middle of a contour finds the points given so far in the chain, and they are
  // freed here.
  DropEnteredChain(s);
  s.step = kStepLeave;
}

}  // namespace area_volume
}  // namespace

void RegisterAreaVolumeMode() {
  using namespace area_volume;
  RegisterMode(kAreaVolumeMode, DefineMode<TAreaVolumeState, void>(Enter, Step, Cancel));
}

}  // namespace kv
