/*
 * Runs the angular dimension as a small state machine: Enter clears the state and asks for the
 * first edge, then Step reads the answer to the last request, moves the state on and lets Ask put
 * the next question. Two picked edges give the vertex and two directions, the arc point gives the
 * radius and sweep, and the edited value gives the text width and the possible gap in the arc.
 * Store then turns that state into entities, and the mode starts again at the first edge. The
 * functions after the inner namespaces hold the geometry and read the current drawing settings.
 */
#include "annotation/dimensions/angular_dimension.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "annotation/dimensions/dimension_parameters.h"
#include "annotation/dimensions/dimension_primitives.h"
#include "annotation/dimensions/dimension_texts.h"
#include "annotation/fonts/vector_fonts.h"
#include "commands2d/constructions/construction_echoes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/annotation.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/lines.h"

namespace kv {
namespace {
namespace angular_dimension {

namespace at = settings_at;

constexpr std::int16_t kFirstEdgePrompt = Msg(514);
constexpr std::int16_t kSecondEdgePrompt = Msg(515);
constexpr std::int16_t kParallelEdges = Msg(516);
constexpr std::int16_t kArcPointPrompt = Msg(747);
constexpr std::int16_t kValuePrompt = Msg(748);
constexpr std::int16_t kTextInGapPrompt = Msg(749);
constexpr std::int16_t kTextPrompt = Msg(757);
constexpr std::int16_t kNoStraightEdge = Msg(6511);
constexpr std::int16_t kEditMax = 132;  // the value text as edited
constexpr int kMenu = 56;

// The normal round runs from kStepFirstEdge to kStepText and back to kStepFirstEdge. The three
// parameter steps branch off from the first edge and return to it through the default case of
// Step.
enum TAngularStep : std::int32_t {
  kStepLeave = 0,
  kStepFirstEdge = 1,
  kStepSecondEdge = 2,
  kStepArcPoint = 3,
  kStepValue = 4,
  kStepText = 5,
  kStepTextParameters = 6,
  kStepLineParameters = 7,
  kStepArrowParameters = 8,
};

// Everything one run of the mode carries between calls. The request blocks live here because Ask
// returns before they are answered and Step reads them on its next call.
struct TAngularDimensionState {
  std::int32_t state;
  TEntityRecord arc;  // the dimension arc, shown while the text is placed
  TEntityRecord edges[2];  // highlighted while the angle is asked
  std::int32_t highlighted;
  float textWidth, blankWidth;
  // The crossings give each edge's direction from the vertex; the ends are where extension lines
  // may start.
  TVec3 end1, end2, crossing1, crossing2;
  TVec3 textPoint, pick1, pick2, vertex, middle;
  // The arc breaks off at gap[0] and resumes at gap[1], counted from startAngle; both mean
  // something only while textInGap is set.
  TVec3 gap[2];
  TVec3 edge1[2], edge2[2];
  // The arc runs counter-clockwise from startAngle to endAngle, and sweep is that turn in radians.
  // direction1 and direction2 belong to the first and second edge and do not depend on the side
  // chosen.
  float sweep, radius, direction2, direction1, startAngle, endAngle;
  std::uint8_t textInGap;
  TShortString edit, text;
  std::int16_t savedAngleUnit, savedTickKind;
  TPointRequest input;
  TStringRequest stringBlock;
  TRubberBandPointRequest textBlock;
  TMode305Request textParameters;
  TMode306Request lineParameters;
  TMode307Request arrowParameters;
};
// Adding a field with a destructor of its own, such as a std::string, stops the build here.
static_assert(std::is_trivially_destructible_v<TAngularDimensionState>);

TDrawingSettings& Settings() { return DrawingSettings(); }
TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

// The point at the distance and angle from another one, keeping that point's z. The sum is formed
// in double and narrowed to float only at the end.
TVec3 Polar(const TVec3& from, double angle, double distance) {
  return MakeVec(static_cast<float>(from.x + distance * std::cos(angle)),
                 static_cast<float>(from.y + distance * std::sin(angle)), from.z);
}

// Measured in plan: z plays no part.
double Distance(const TVec3& a, const TVec3& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); }

// How far apart two directions lie round the circle: 0 to pi.
double DirectionDifference(double a, double b) {
  // Directions 3.1 and -3.1 differ by 6.2, which is more than pi, so the result is 2 pi - 6.2,
  // about 0.08.
  const double d = std::fmod(std::fabs(a - b), 2 * double{Pi});
  return d > Pi ? 2 * double{Pi} - d : d;
}

// The arrow size is a factor on the text size, and the ratio stretches it to a length: size 0.5,
// text 4 and ratio 3 give 6.
float ArrowLength() {
  const TDrawingSettings& d = Settings();
  return d.Real(at::kDimArrowSize) * d.Real(at::kDimTextSize) * d.Real(at::kDimArrowRatio);
}

// ---- Edges ----

void ForgetEdges(TAngularDimensionState& s) {
  // Only the first `highlighted` records were filled by PickEdge, so the count bounds the loop,
  // and clearing it makes a second call harmless.
  for (int i = 0; i < s.highlighted; ++i) DrawEntityHighlight(false, s.edges[i], false, true);
  s.highlighted = 0;
}

// Finds the entity nearest to the point on any layer and hands back its straight side. On false
// neither the edge nor the highlights have changed, so the caller can simply ask again.
bool PickEdge(TAngularDimensionState& s, const TVec3& point, TVec3 (&edge)[2]) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  TEntityRecord record;
  if (!PickNearestEntity(record, point, filter, true)) return false;
  if (!PickStraightEdge(record, point)) {
    ShowInfoMessage(kNoStraightEdge);
    return false;
  }
  // The count is also the index of the next free place, so this test keeps it inside the
  // two-element array.
  if (s.highlighted < 2) {
    s.edges[s.highlighted] = record;
    DrawEntityHighlight(true, s.edges[s.highlighted], false, false);
    ++s.highlighted;
  }
  // After PickStraightEdge has succeeded, pt1 and pt2 are read as the ends of the picked side,
  // whatever kind of entity it came from.
  edge[0] = record.pt1;
  edge[1] = record.pt2;
  return true;
}

// Where the line through the two picks crosses the edge; the pick's foot on it when that line gives
// no crossing.
TVec3 Crossing(const TAngularDimensionState& s, const TVec3 (&edge)[2], const TVec3& pick) {
  TVec3 crossing{};
  if (IntersectLineLine(s.pick1, s.pick2, edge[0], edge[1], crossing)) return crossing;
  return ProjectPointOnSegmentCopy(edge[0], edge[1], pick);
}

// After the second edge: the vertex, the ends on the dimension's side and the two directions.
bool EdgesTaken(TAngularDimensionState& s) {
  const float pixel = ScreenPixelLength();
  // The intersection comes first because it also fills in the vertex that all later steps measure
  // from. The second test refuses lines that do cross but are parallel within a tolerance of one
  // screen pixel squared.
  if (!IntersectLineLine(s.edge1[0], s.edge1[1], s.edge2[0], s.edge2[1], s.vertex) ||
      LinesParallel(s.edge1[0], s.edge1[1], s.edge2[0], s.edge2[1], pixel * pixel)) {
    ShowInfoMessage(kParallelEdges);
    return false;
  }
  CloseLayerGroup(Settings().CurrentLayer());
  // Both picks are needed for either crossing, which is why the first edge is not worked out when
  // it is picked. The ends and directions below depend in turn on the vertex and the crossings.
  s.crossing1 = Crossing(s, s.edge1, s.pick1);
  s.crossing2 = Crossing(s, s.edge2, s.pick2);
  s.end1 = ChooseLineEndOnSide(s.vertex, s.crossing1, s.edge1[0], s.edge1[1]);
  s.end2 = ChooseLineEndOnSide(s.vertex, s.crossing2, s.edge2[0], s.edge2[1]);
  s.direction2 = DirectionAngle(s.vertex, s.crossing2);
  s.direction1 = DirectionAngle(s.vertex, s.crossing1);
  return true;
}

// The arc's radius and side from the point: the sweep from direction 2 to direction 1
// counter-clockwise when the point lies on it, else the other one.
void ArcPointGiven(TAngularDimensionState& s, const TVec3& point) {
  const std::int16_t unit = DrawingAngleUnit();
  if (unit == 1 || unit == 2) SetDrawingAngleUnit(0);  // bearings are no angles; state 1 puts it back
  const float c = DirectionAngle(s.vertex, point);
  // Take direction1 = 0 and direction2 = 90 degrees. A point at 45 degrees is not on the turn from
  // 90 round to 0, so the arc runs from 0 to 90. A point at 225 degrees is on it, so the arc runs
  // from 90 to 0 and the sweep of -90 becomes 270 below.
  if (AngleInSweep(c, s.direction2, s.direction1)) {
    s.startAngle = s.direction2;
    s.endAngle = s.direction1;
  } else {
    s.startAngle = s.direction1;
    s.endAngle = s.direction2;
  }
  s.sweep = s.endAngle - s.startAngle;
  if (s.sweep < 0) s.sweep += TwoPi;
  s.radius = static_cast<float>(Distance(point, s.vertex));
}

// ---- The text and the arc ----

float MeasureWidth(const TShortString& text, const TDimensionTextStyle& style) {
  const TDrawingSettings& d = Settings();
  // FindVectorFont takes its name by reference and may rewrite it, so it gets a local copy. A null
  // font pointer in the call below selects measuring by the vector font.
  TShortString font = d.String(at::kDimFont, kSettingsFontNameMax);
  return TextMeasurePort().MeasureTextWidth(text, FindVectorFont(font), style.windowsFont ? &style.logFont : nullptr,
                                            d.Real(at::kDimTextAspect), d.Real(at::kDimTextSize));
}

// Fills the shared arc record, which serves both the preview and each stored arc, so a call
// overwrites what was there. The centre takes the vertex in plan and the default base as its
// height.
void BuildArc(TAngularDimensionState& s, float start, float end) {
  const TDrawingSettings& d = Settings();
  InitEntityRecord(s.arc, TEntityType::arc);
  s.arc.Center = MakeVec(s.vertex.x, s.vertex.y, d.DefaultBase());
  s.arc.Radius = s.radius;
  s.arc.Startang = start;
  s.arc.Endang = end;
  s.arc.base = d.DefaultBase();
  s.arc.hite = d.DefaultHeight();
}

// An arc of the dimension about the vertex, stored, drawn and journalled.
void StoreArc(TAngularDimensionState& s, float start, float end, const TEntityStyle& style) {
  // The angles are parameters by value, so normalising them leaves the caller's and the state's
  // angles alone.
  NormaliseArcAngles(start, end);
  BuildArc(s, start, end);
  TEntityRecord arc = s.arc;
  // When the arc cannot be added, it is neither drawn nor journalled.
  if (!AddEntity(arc, style, Settings().CurrentLayer())) return;
  EditDisplayPort().DrawEntity(arc, kDrawDraw);
  JournalEntityCreatedNote(arc);
}

// Fixes the text and its width, looks for room in the arc and shows the preview. The width must
// include any tolerance text before the gap is sought, or the gap would be too narrow for what
// Store writes.
void ValueTaken(TAngularDimensionState& s) {
  const TDrawingSettings& d = Settings();
  s.text = s.edit;
  const TDimensionTextStyle style = DimensionValueTextStyle();
  s.textWidth = MeasureWidth(s.text, style);
  s.blankWidth = MeasureWidth(TShortString(" "), style);
  const float tolPlus = d.Real(at::kDimAngleTolPlus), tolMinus = d.Real(at::kDimAngleTolMinus);
  if (d.Flag(at::kDimTolerance) && (tolPlus > 0 || tolMinus > 0)) {
    TShortString font = d.String(at::kDimFont, kSettingsFontNameMax);
    WidenForToleranceText(s.textWidth, font, true, style.windowsFont ? &style.logFont : nullptr, s.blankWidth,
                          tolMinus, tolPlus, d.Real(at::kDimTextAspect), d.Real(at::kDimTextSize));
  }
  double sum = double{s.startAngle} + s.endAngle;
  // Keeps the middle on the arc when it passes through angle 0. From 270 to 90 degrees the sum 360
  // grows to 720 and its half is 360, the right side; without the turn it would be 180, opposite
  // the arc.
  if (s.startAngle >= s.endAngle) sum += TwoPi;
  s.middle = Polar(s.vertex, sum / 2, s.radius);
  // The gap must hold the text plus one blank. FindArcTextGap takes the end angle before the start
  // angle, and as both are floats a swap would compile.
  s.textInGap = FindArcTextGap(s.vertex, s.middle, s.sweep, s.textWidth + s.blankWidth, s.radius, s.endAngle,
                               s.startAngle, s.gap[0], s.gap[1]);
  NormaliseArcAngles(s.startAngle, s.endAngle);
  BuildArc(s, s.startAngle, s.endAngle);
  s.arc.color = CurrentEntityStyle().color;
  EditDisplayPort().DrawEntity(s.arc, kDrawDraw);  // the preview while the text is placed
}

// Replaces the preview by the finished dimension. The undo step encloses every stored part, so
// that one undo takes the dimension back as a whole.
void Store(TAngularDimensionState& s) {
  const TDrawingSettings& d = Settings();
  const TDimensionTextStyle style = DimensionValueTextStyle();
  const TEntityStyle& entity = style.entity;
  const bool arrows = d.Real(at::kDimArrowSize) != 0;
  BeginUndoStep();
  // The preview has to be erased before the first StoreArc, because BuildArc reuses the same
  // record and its old angles would be lost.
  EditDisplayPort().DrawEntity(s.arc, kDrawErase);
  StoreAngularExtensionLine(s.vertex, s.end1, entity, s.radius);
  StoreAngularExtensionLine(s.vertex, s.end2, entity, s.radius);
  const TVec3 startPoint = Polar(s.vertex, s.startAngle, s.radius);
  const TVec3 endPoint = Polar(s.vertex, s.endAngle, s.radius);
  // The chord measures the room well only up to half a turn. A sweep of 270 degrees has the same
  // chord as one of 90 but three times the arc, so sweeps beyond pi count as roomy whatever the
  // chord.
  if (ArrowsFitOnArc(s.vertex, s.direction2, s.direction1, s.radius) || s.sweep > Pi) {
    if (s.textInGap) {
      StoreArc(s, s.startAngle, DirectionAngle(s.vertex, s.gap[0]), entity);
      StoreArc(s, DirectionAngle(s.vertex, s.gap[1]), s.endAngle, entity);
    } else {
      StoreArc(s, s.startAngle, s.endAngle, entity);
    }
    if (arrows) {
      // Inside arrows point away from the arc: against the counter-clockwise tangent at the start
      // and along it at the end. The outside arrows further down are turned by pi and point at
      // each other.
      AddArcTerminator(startPoint, s.vertex, entity, s.radius, s.startAngle - HalfPi);
      AddArcTerminator(endPoint, s.vertex, entity, s.radius, s.endAngle + HalfPi);
    }
  } else {
    StoreArc(s, s.startAngle, s.endAngle, entity);
    // An arc length divided by the radius is an angle in radians, so each outer arc is one arrow
    // long. The limit on the radius avoids a division by nearly zero.
    const float beyond = s.radius > 1e-6f ? ArrowLength() / s.radius : 0.0f;
    float start = s.startAngle;
    // Keeps the start of the outer arc from going negative: with start 0 and beyond 0.1 it runs
    // from about 6.18 to 6.28.
    if (start < beyond) start += TwoPi;
    StoreArc(s, start - beyond, start, entity);
    StoreArc(s, s.endAngle, s.endAngle + beyond, entity);
    if (arrows) {
      AddArcTerminator(startPoint, s.vertex, entity, s.radius, s.startAngle + HalfPi);
      AddArcTerminator(endPoint, s.vertex, entity, s.radius, s.endAngle - HalfPi);
    }
  }
  TVec3 at = s.textPoint;
  // In the gap, textPoint is the middle of the arc, so the text origin moves left by half the
  // width and down by half the slanted text height. A point given by the user is taken as it is.
  if (s.textInGap) {
    at.x = static_cast<float>(at.x - s.textWidth / 2.0);
    at.y = static_cast<float>(at.y - std::cos(double{d.Real(at::kDimTextSlant)}) * d.Real(at::kDimTextSize) *
                                        d.Real(at::kDimTextAspect) * 0.5);
  }
  at.z = d.DefaultBase();
  TEntityRecord textTemplate;
  InitDimensionTextTemplate(textTemplate);
  Settings().SetReal(at::kTextAngle, 0);
  AddDimensionValueTexts(s.text.View(), at, style, "", s.sweep, true, s.blankWidth, textTemplate, 0);
  CloseLayerGroup(d.CurrentLayer());
  EndUndoStep(Msg(3303));
}

// ---- Requests ----

std::int16_t AskPoint(TAngularDimensionState& s) {
  std::int16_t result = kModeLeave;
  // Clears the previous answer, so that Step cannot take an old point or key for the new one.
  s.input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

// Sets up keys, prompt and echo for the current state and starts its request. The result is
// kModeLeave unless a request replaces it.
std::int16_t Ask(TAngularDimensionState& s) {
  std::int16_t result = kModeLeave;
  SetMenuNumber(kMenu);
  switch (s.state) {
    case kStepFirstEdge:
      // Every round ends here, be it after storing, after a key back or after parallel edges, so
      // this is where the highlights go and the user's angle unit returns.
      ForgetEdges(s);
      SetDrawingAngleUnit(s.savedAngleUnit);
      ClearKeyMenu();
      SetToggleKeyLabel(6, Msg(3262), CommandsOnAllLayers(), true);
      SetKeyLabel(8, Msg(3616), true);
      SetKeyLabel(9, Msg(3617), true);
      SetKeyLabel(10, Msg(3618), true);
      ShowExitKey();
      ShowPromptMessage(kFirstEdgePrompt);
      return AskPoint(s);
    case kStepSecondEdge:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(kSecondEdgePrompt);
      return AskPoint(s);
    case kStepArcPoint:
      ClearKeyMenu();
      ShowExitKey();
      SetRubberBandArcSweep(s.vertex, s.direction1, s.direction2);
      ShowPromptMessage(kArcPointPrompt);
      return AskPoint(s);
    case kStepValue:
      // The offered value is formatted from the sweep while ArcPointGiven's angle unit is in
      // force.
      FormatDimensionValue(s.edit, true, s.sweep);
      ShowPromptMessage(kValuePrompt);
      s.stringBlock = TStringRequest{};
      RequestEditString(&s.edit, kEditMax, s.stringBlock, result);
      return result;
    case kStepText:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(s.textInGap ? kTextInGapPrompt : kTextPrompt);
      s.textBlock = TRubberBandPointRequest{};
      RequestRubberBandPoint(s.textWidth, 0, s.textBlock, result);
      return result;
    case kStepTextParameters: RequestMode305(kAngularDimensionKind, s.textParameters, result); return result;
    case kStepLineParameters: RequestMode306(kAngularDimensionKind, s.lineParameters, result); return result;
    case kStepArrowParameters: RequestMode307(kAngularDimensionKind, s.arrowParameters, result); return result;
    default: return kModeLeave;
  }
}

void FirstEdgeKey(TAngularDimensionState& s, int key) {
  switch (key) {
    case 6: {
      bool on = CommandsOnAllLayers();
      ToggleWithMessage(on, Msg(542), Msg(543));
      SetCommandsOnAllLayers(on);
      break;
    }
    case 8: s.state = kStepTextParameters; break;
    case 9: s.state = kStepLineParameters; break;
    case 10: s.state = kStepArrowParameters; break;
    case 20: s.state = kStepLeave; break;
    default: break;
  }
}

void ArcPointStep(TAngularDimensionState& s) {
  const TPointRequest& b = s.input;
  if (b.kind == kPointKeyEnded) {
    if (b.functionKey == 20) s.state = kStepFirstEdge;
    return;
  }
  if (b.kind != kPointGiven) return;
  // The point is tested before ArcPointGiven changes anything; a refused one leaves the state at
  // kStepArcPoint, and Step asks again.
  const TVec3 point = PointOf(b.point);
  // A point on the vertex makes no arc: it is asked again.
  if (!(Distance(point, s.vertex) > ScreenPixelLength())) return;
  ArcPointGiven(s, point);
  s.state = kStepValue;
}

void TextStep(TAngularDimensionState& s) {
  const TRubberBandPointRequest& b = s.textBlock;
  // Kind 0 carries a point for the text, which leaves the arc whole even if a gap was found.
  // Otherwise the text goes to the arc's middle, and textInGap keeps what ValueTaken decided.
  if (b.resultKind == 0) {
    s.textPoint = PointOf(b.point);
    s.textInGap = 0;
  } else {
    s.textPoint = s.middle;
  }
  Store(s);
  s.state = kStepFirstEdge;
}

// Shared by the normal way out and Cancel. It puts back the two settings saved by Enter, so a
// further setting changed by this mode belongs here as well.
void Leave(TAngularDimensionState& s) {
  ForgetEdges(s);
  ResetCursorEcho();
  SetDrawingAngleUnit(s.savedAngleUnit);
  Settings().SetShort(at::kDimTickKind, s.savedTickKind);
  s.state = kStepLeave;
}

// Handles the answer belonging to the current state, then either leaves or asks for whatever state
// resulted. An answer that changes nothing therefore repeats the same question.
std::int16_t Step(TAngularDimensionState& s) {
  const TPointRequest& b = s.input;
  switch (s.state) {
    case kStepFirstEdge:
      if (b.kind == kPointKeyEnded) {
        FirstEdgeKey(s, b.functionKey);
      } else if (b.kind == kPointGiven) {
        s.pick1 = PointOf(b.point);
        if (PickEdge(s, s.pick1, s.edge1)) s.state = kStepSecondEdge;
      }
      break;
    case kStepSecondEdge:
      if (b.kind == kPointKeyEnded) {
        if (b.functionKey == 20) s.state = kStepFirstEdge;
      } else if (b.kind == kPointGiven) {
        s.pick2 = PointOf(b.point);
        if (PickEdge(s, s.pick2, s.edge2)) s.state = EdgesTaken(s) ? kStepArcPoint : kStepFirstEdge;
      }
      break;
    case kStepArcPoint:
      // Takes down the arc band set by Ask before the answer is looked at; if the point is
      // refused, Ask sets it again.
      ResetCursorEcho();
      ArcPointStep(s);
      break;
    case kStepValue:
      ValueTaken(s);
      s.state = kStepText;
      break;
    case kStepText: TextStep(s); break;
    case kStepLeave: break;
    default: s.state = kStepFirstEdge; break;  // back from a parameter menu
  }
  if (s.state == kStepLeave) {
    Leave(s);
    return kModeLeave;
  }
  return Ask(s);
}

std::int16_t Enter(TAngularDimensionState& s) {
  // Zeroes the highlight count before Ask runs ForgetEdges, which would otherwise loop over unset
  // records.
  s = TAngularDimensionState{};
  s.savedAngleUnit = DrawingAngleUnit();
  s.savedTickKind = Settings().Short(at::kDimTickKind);
  // The old kind is saved first. AddArcTerminator draws nothing unless the kind is 0.
  Settings().SetShort(at::kDimTickKind, 0);  // arrows, whatever the linear dimensions use
  s.state = kStepFirstEdge;
  return Ask(s);
}

void Cancel(TAngularDimensionState& s) { Leave(s); }

}  // namespace angular_dimension
}  // namespace

TVec3 ChooseLineEndOnSide(const TVec3& vertex, const TVec3& crossing, const TVec3& a, const TVec3& b) {
  using angular_dimension::DirectionDifference;
  const double towards = DirectionAngle(vertex, crossing);
  const double da = DirectionDifference(DirectionAngle(vertex, a), towards);
  const double db = DirectionDifference(DirectionAngle(vertex, b), towards);
  if (da < db) return a;
  if (db < da) return b;
  // With the vertex at the origin, a crossing at (0, 300) and ends at (0, 100) and (0, 500), both
  // differences are 0 and the end at 500 wins.
  return angular_dimension::Distance(b, vertex) > angular_dimension::Distance(a, vertex) ? b : a;
}

bool StoreAngularExtensionLine(const TVec3& vertex, const TVec3& end, const TEntityStyle& style, float radius) {
  const TDrawingSettings& d = DrawingSettings();
  const double length = angular_dimension::Distance(end, vertex);
  // For an end 400 from the vertex, a radius of 452 gets a line and one of 212 gets none, as the
  // arc then already meets the edge.
  if (!(radius > length)) return false;
  const double b = DirectionAngle(vertex, end);
  return StoreDimensionLine(angular_dimension::Polar(end, b, d.Real(settings_at::kDimExtOffset)),
                            angular_dimension::Polar(vertex, b, double{radius} + d.Real(settings_at::kDimExtBeyond)),
                            style);
}

void AddArcTerminator(const TVec3& tip, const TVec3& vertex, const TEntityStyle& style, float radius, float tangent) {
  const TDrawingSettings& d = DrawingSettings();
  if (d.Short(settings_at::kDimTickKind) != 0) return;
  TEntityStyle own = style;
  const std::int16_t colour = d.Short(settings_at::kDimTickColour);
  // A tick colour from 1 to 15 replaces the style's colour; any other value keeps it.
  if (colour >= 1 && colour <= 15) own.color = colour;
  const double s = HalfTerminatorSize();
  const double dx = s * std::cos(double{tangent}), dy = s * std::sin(double{tangent});
  const double ratio = d.Real(settings_at::kDimArrowRatio);
  const TVec3 base = MakeVec(static_cast<float>(tip.x - ratio * dx), static_cast<float>(tip.y - ratio * dy), tip.z);
  // The base is first stepped straight back along the tangent, which leaves the arc, and is then
  // pulled onto the radius so that the head follows the curve.
  const TVec3 onArc = angular_dimension::Polar(vertex, DirectionAngle(vertex, base), radius);
  const auto beside = [&](double k) {
    // Steps sideways from the base, at right angles to the tangent. For tangent 0 and half size s
    // the two corners lie s above and s below the base, each joined to the tip.
    return MakeVec(static_cast<float>(onArc.x + k * dy), static_cast<float>(onArc.y - k * dx), tip.z);
  };
  StoreDimensionLine(tip, beside(-1), own);
  StoreDimensionLine(tip, beside(1), own);
}

bool ArrowsFitOnArc(const TVec3& vertex, float direction2, float direction1, float radius) {
  const TVec3 a = angular_dimension::Polar(vertex, direction2, radius);
  const TVec3 b = angular_dimension::Polar(vertex, direction1, radius);
  return angular_dimension::Distance(a, b) > 2 * angular_dimension::ArrowLength();
}

bool FindArcTextGap(const TVec3& vertex, const TVec3& middle, float sweep, float width, float radius, float endAngle,
                    float startAngle, TVec3& nearStart, TVec3& nearEnd) {
  using angular_dimension::Distance;
  const TDrawingSettings& d = DrawingSettings();
  const float halfWidth = width / 2;
  // The box reaches one slanted text height to either side of the middle, and two when limits are
  // on.
  const float halfHeight = std::cos(d.Real(settings_at::kDimTextSlant)) * d.Real(settings_at::kDimTextSize) *
                           (d.Flag(settings_at::kDimLimits) ? 2.0f : 1.0f);
  const float tangent = DirectionAngle(vertex, middle) + HalfPi;
  const TVec3& m = middle;
  TVec3 h[2], v[2];
  // Cuts the tangent with the box's top and bottom, then with its sides. A tangent parallel to one
  // pair gives no crossing there, and the other pair serves alone.
  const bool horizontal = IntersectRays(m, tangent, MakeVec(m.x, m.y + halfHeight, 0), 0, h[0]) &&
                          IntersectRays(m, tangent, MakeVec(m.x, m.y - halfHeight, 0), 0, h[1]);
  const bool vertical = IntersectRays(m, tangent, MakeVec(m.x + halfWidth, m.y, 0), HalfPi, v[0]) &&
                        IntersectRays(m, tangent, MakeVec(m.x - halfWidth, m.y, 0), HalfPi, v[1]);
  if (!horizontal && !vertical) return false;
  const TVec3* pair = horizontal ? h : v;
  // The closer pair is where the tangent leaves the box. For a tangent at 45 degrees, half width
  // 20 and half height 10, top and bottom are cut about 28 apart and the sides about 57, so the
  // first pair is taken.
  if (horizontal && vertical && Distance(v[0], v[1]) < Distance(h[0], h[1])) pair = v;
  const TVec3 start = angular_dimension::Polar(vertex, startAngle, radius);
  const TVec3 end = angular_dimension::Polar(vertex, endAngle, radius);
  // From half a turn on, the chord shrinks although the arc grows, so the radius stands for the
  // room instead.
  const double available = sweep < Pi ? Distance(start, end) : double{radius};
  if (available <= Distance(pair[0], pair[1]) || radius <= width / 2) return false;
  // Sorted by distance from the arc's start, so that Store can draw from the start to the first
  // point and from the second to the end.
  const bool firstNearer = Distance(pair[0], start) <= Distance(pair[1], start);
  nearStart = firstNearer ? pair[0] : pair[1];
  nearEnd = firstNearer ? pair[1] : pair[0];
  return true;
}

void RegisterAngularDimensionMode() {
  using namespace angular_dimension;
  // Enter, Step and Cancel are handed over in this order, with TAngularDimensionState as the
  // mode's state.
  RegisterMode(kAngularDimensionMode, DefineMode<TAngularDimensionState, void>(Enter, Step, Cancel));
}

}  // namespace kv
