/*
 * Runs two interactive commands that dimension a picked circle or arc, one by its diameter and one
 * by its radius, as a step machine over a single state struct. Enter prepares the state and Ask
 * issues the request that belongs to the current step; Step then reads the answer, chooses the
 * next step and asks again until the state is kStepLeave. A pick leads to an editor for the value
 * text, after which ValueTaken either stores the dimension with its text in the middle or has the
 * user asked for a text point, which PlaceAtPoint turns into a leader. The direction, text and
 * widths found in one step stay in the state for the following ones. Each stored dimension is one
 * undo step, opened by the placing function and ended by Finish.
 */
#include "annotation/dimensions/round_dimensions.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "annotation/dimensions/dimension_parameters.h"
#include "annotation/dimensions/dimension_primitives.h"
#include "annotation/dimensions/dimension_texts.h"
#include "annotation/fonts/vector_fonts.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/annotation.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/angle_format.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"

namespace kv {
namespace {
namespace round_dimensions {

namespace at = settings_at;

constexpr std::int16_t kPickPrompt = Msg(746);
constexpr std::int16_t kDiameterValuePrompt = Msg(750);
constexpr std::int16_t kRadiusValuePrompt = Msg(745);
constexpr std::int16_t kTextPointPrompt = Msg(752);
constexpr std::int16_t kNoArcFound = Msg(731);
constexpr std::int16_t kNotRound = Msg(6496);
constexpr std::int16_t kShortLineLabel = Msg(6508);
constexpr std::int16_t kShortLinePrompt = Msg(6509);
constexpr std::int16_t kShortLineUnset = Msg(6510);
constexpr std::int16_t kDiameterSignMessage = Msg(1317);
constexpr std::int16_t kEditMax = 132;        // the value text as edited
constexpr float kLandingZone = 0.261799387f;  // 15 degrees either side of the horizontal

// Steps 4 to 6 open the parameter menus. Step has no case of their own for them: its default
// branch leads back to the pick.
enum TRoundStep : std::int32_t {
  kStepLeave = 0,
  kStepPick = 1,
  kStepValue = 2,
  kStepTextPoint = 3,
  kStepTextParameters = 4,
  kStepLineParameters = 5,
  kStepArrowParameters = 6,
  kStepShortLength = 7,
};

// The request blocks are members, not locals, because a request is issued in Ask and its answer is
// read in a later call of Step.
struct TRoundDimensionState {
  std::int32_t state;
  std::int16_t kind;  // kDiameterDimensionKind or kRadiusDimensionKind
  std::uint8_t shortLine;
  std::uint8_t turned;  // the radius runs from the opposite side, through the centre
  float shortLength;
  TShortString prefix;
  TEntityRecord picked;
  TVec3 centre;
  float radius, startAngle, endAngle;
  float value, blankWidth, textWidth, arrowRoom, direction;
  // The anchor is where the middle of the text goes when it is placed inside: the centre for a
  // diameter, half-way between centre and circle for a radius.
  TVec3 circlePoint, oppositePoint, anchor;
  // The two points between which the dimension line is interrupted for the text. Which one is
  // nearer to circlePoint is settled only in PlaceInside.
  TVec3 gap[2];
  // `edit` is the buffer the editor works on, prefix included; `text` is its content once taken.
  TShortString edit, text;
  TPointRequest input;
  TStringRequest stringBlock;
  TLengthRequest lengthBlock;
  TMode305Request textParameters;
  TMode306Request lineParameters;
  TMode307Request arrowParameters;
};
// Keeps members that own memory, such as a std::string, out of the state.
static_assert(std::is_trivially_destructible_v<TRoundDimensionState>);

TDrawingSettings& Settings() { return DrawingSettings(); }
bool Diameter(const TRoundDimensionState& s) { return s.kind == kDiameterDimensionKind; }
TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

TVec3 Polar(const TVec3& from, double angle, double distance) {
  return MakeVec(static_cast<float>(from.x + distance * std::cos(angle)),
                 static_cast<float>(from.y + distance * std::sin(angle)), from.z);
}

double Distance(const TVec3& a, const TVec3& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); }

// DimArrowSize x DimTextSize x DimArrowRatio: the length of one arrow.
float ArrowLength() {
  const TDrawingSettings& d = Settings();
  return d.Real(at::kDimArrowSize) * d.Real(at::kDimTextSize) * d.Real(at::kDimArrowRatio);
}

// With an arrow size of 0 ArrowLength is 0 too, so the text needs no room for arrows and the
// leader has no minimum length.
bool Terminators() { return Settings().Real(at::kDimArrowSize) != 0; }

// ---- The geometry of the pick ----

// The direction from the centre to the point; the radius turns it by pi when only the opposite
// direction lies on the arc.
void TakeDirection(TRoundDimensionState& s, const TVec3& point) {
  float a = DirectionAngle(s.centre, point);
  s.turned = 0;
  // Take an arc from 0 to 90 degrees. A point at 225 degrees is off the arc but its opposite, 45,
  // is on it, so the direction becomes 45 and turned is set. At 135 degrees neither side is on the
  // arc and the direction stays. A diameter is not turned, as it uses both sides anyway.
  if (!Diameter(s) && s.picked.type == TEntityType::arc && !AngleInSweep(a, s.startAngle, s.endAngle)) {
    float opposite = a + Pi;
    WrapAngle(opposite);
    if (AngleInSweep(opposite, s.startAngle, s.endAngle)) {
      a = opposite;
      s.turned = 1;
    }
  }
  s.direction = a;
  // In the turned case circlePoint lies on the arc and oppositePoint is on the side the user
  // pointed at.
  s.circlePoint = Polar(s.centre, a, s.radius);
  s.oppositePoint = Polar(s.centre, a, -s.radius);
}

// The state is written only after both tests have passed, so a failed pick leaves it as it was and
// Step asks for another one.
bool Pick(TRoundDimensionState& s, const TVec3& point) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  TEntityRecord record;
  if (!PickNearestEntity(record, point, filter, true)) return false;
  if (!PickRoundEdge(record, point)) {
    if (Diameter(s)) ShowInfoMessage(kNoArcFound);
    ShowInfoMessage(kNotRound);
    return false;
  }
  // The pick's marks go.
  if (!Diameter(s) && !IsNilAddress(record.addr)) EditDisplayPort().DrawEntity(record, kDrawDraw);
  s.picked = record;
  s.centre = record.Center;
  s.radius = record.Radius;
  // A circle gets the sweep 0..2pi.
  s.startAngle = record.type == TEntityType::arc ? record.Startang : 0;
  s.endAngle = record.type == TEntityType::arc ? record.Endang : TwoPi;
  // Needs the picked record, centre, radius and sweep set above.
  TakeDirection(s, point);
  s.value = Diameter(s) ? 2 * s.radius : s.radius;
  return true;
}

// ---- The text ----

float MeasureWidth(const TShortString& text, const TDimensionTextStyle& style) {
  const TDrawingSettings& d = Settings();
  TShortString font = d.String(at::kDimFont, kSettingsFontNameMax);
  return TextMeasurePort().MeasureTextWidth(text, FindVectorFont(font), style.windowsFont ? &style.logFont : nullptr,
                                            d.Real(at::kDimTextAspect), d.Real(at::kDimTextSize));
}

// Measures s.text, so the edited text must be in place before the call. The blank's width has to
// be known before the tolerance text is allowed for, because that step takes it.
void MeasureText(TRoundDimensionState& s, const TDimensionTextStyle& style) {
  const TDrawingSettings& d = Settings();
  s.textWidth = MeasureWidth(s.text, style);
  s.blankWidth = MeasureWidth(TShortString(" "), style);
  const float tolPlus = d.Real(at::kDimTolPlus), tolMinus = d.Real(at::kDimTolMinus);
  if (d.Flag(at::kDimTolerance) && (tolPlus > 0 || tolMinus > 0)) {
    TShortString font = d.String(at::kDimFont, kSettingsFontNameMax);
    WidenForLengthToleranceText(s.textWidth, font, style.windowsFont ? &style.logFont : nullptr, s.blankWidth,
                                tolMinus, tolPlus, d.Real(at::kDimTextAspect), d.Real(at::kDimTextSize));
  }
}

bool FindTextGap(TRoundDimensionState& s) {
  return FindLineTextGap(s.circlePoint, s.direction, s.anchor, s.textWidth, s.gap[0], s.gap[1]);
}

void StoreTexts(TRoundDimensionState& s, const TVec3& point, const TDimensionTextStyle& style) {
  // The value is written level whatever the direction of the dimension line, so the angle is set
  // before the template is made.
  Settings().SetReal(at::kTextAngle, 0);
  TEntityRecord textTemplate;
  InitDimensionTextTemplate(textTemplate);
  // Callers pass a z of 0; the drawing's base z is put in here.
  const TVec3 at = MakeVec(point.x, point.y, Settings().DefaultBase());
  AddDimensionValueTexts(s.text.View(), at, style, s.prefix.View(), s.value, false, s.blankWidth, textTemplate, 0);
}

// The counterpart of the BeginUndoStep in PlaceInside and PlaceAtPoint; the layer's group is
// closed before the undo step ends.
void Finish(const TRoundDimensionState& s) {
  CloseLayerGroup(Settings().CurrentLayer());
  EndUndoStep(Diameter(s) ? Msg(3304) : Msg(3535));
}

// The length of the radius's short line: the one asked, but at least two pixels and never past
// the centre.
float ShortLineLength(const TRoundDimensionState& s) {
  const float twoPixels = 2 * ScreenPixelLength();
  // The radius is applied last and therefore wins. With two pixels worth 2 and a radius of 30, a
  // wish of 0.5 gives 2 and a wish of 50 gives 30; a radius of 1 gives 1.
  return std::min(std::max(s.shortLength, twoPixels), s.radius);
}

// The dimension with its text in the middle, when it fits there.
void PlaceInside(TRoundDimensionState& s, const TDimensionTextStyle& style) {
  const TDrawingSettings& d = Settings();
  const TEntityStyle& entity = style.entity;
  BeginUndoStep();
  // FindLineTextGap returns its points in a fixed order, upper or right one first, whatever the
  // direction. For a circle point on the left the first is the far one, and without the swap the
  // lines would run across the text.
  if (Distance(s.gap[1], s.circlePoint) < Distance(s.gap[0], s.circlePoint)) std::swap(s.gap[0], s.gap[1]);
  const double slant = d.Real(at::kDimTextSlant), size = d.Real(at::kDimTextSize);
  TVec3 textPoint;
  if (Diameter(s)) {
    StoreDimensionLine(s.gap[0], s.circlePoint, entity);
    if (Terminators()) AddDimensionTerminator(s.circlePoint, s.direction, entity);
    StoreDimensionLine(s.gap[1], s.oppositePoint, entity);
    // The extra pi turns the second terminator round, so that both point away from the centre.
    if (Terminators()) AddDimensionTerminator(s.oppositePoint, s.direction + Pi, entity);
    // The text starts half its width to the left of the centre: a centre at x 100 and a width of
    // 40 give 80.
    textPoint = MakeVec(static_cast<float>(s.centre.x - s.textWidth / 2.0),
                        static_cast<float>(s.centre.y - std::cos(slant) * size * d.Real(at::kDimTextAspect) * 0.5), 0);
  } else {
    // The short form keeps just a piece of line at the circle; neither the part to the centre nor
    // the centre mark is stored.
    if (s.shortLine) {
      ShortenTowards(s.gap[0], s.circlePoint, s.anchor, ShortLineLength(s));
      StoreDimensionLine(s.gap[0], s.circlePoint, entity);
    } else {
      StoreDimensionLine(s.gap[0], s.circlePoint, entity);
      StoreDimensionLine(s.gap[1], s.centre, entity);
    }
    if (Terminators()) AddDimensionTerminator(s.circlePoint, s.direction, entity);
    if (!s.shortLine) AddCentreMark(s.centre, s.radius, entity);
    textPoint = MakeVec(static_cast<float>(s.anchor.x - s.textWidth / 2.0),
                        static_cast<float>(s.anchor.y - std::cos(slant) * size * 0.5), 0);
  }
  StoreTexts(s, textPoint, style);
  Finish(s);
}

// The edited value taken: placed in the middle, or the user asked where the text goes.
void ValueTaken(TRoundDimensionState& s) {
  const TDrawingSettings& d = Settings();
  s.text = s.edit;
  const TDimensionTextStyle style = DimensionValueTextStyle();
  if (Diameter(s)) CloseLayerGroup(d.CurrentLayer());
  // The order matters from here on: the widths depend on the text, and the gap depends on both the
  // width and the anchor.
  MeasureText(s, style);
  s.anchor = Diameter(s) ? s.centre : MidPoint(s.centre, s.circlePoint);
  s.arrowRoom = 2 * ArrowLength();
  // A line that misses the box on both pairs of sides leaves no gap to place by: the user places
  // the text.
  if (!FindTextGap(s)) {
    s.state = kStepTextPoint;
    return;
  }
  // The arrows and the gap together must be shorter than the measured value. With arrows of 15 and
  // a gap of 60 the room is 90: a value of 80 sends the text outside, one of 100 keeps it inside
  // if the text is narrower than that and automatic placing is on.
  const float room = static_cast<float>(s.arrowRoom + Distance(s.gap[0], s.gap[1]));
  if (room >= s.value || s.value <= s.textWidth || !d.Flag(at::kDimAutoTextPlace)) {
    s.state = kStepTextPoint;
    return;
  }
  PlaceInside(s, style);
  s.state = kStepPick;
}

// The text placed at the point, with its leader from the circle and its landing.
void PlaceAtPoint(TRoundDimensionState& s, const TVec3& point) {
  const TDrawingSettings& d = Settings();
  const TDimensionTextStyle style = DimensionValueTextStyle();
  const TEntityStyle& entity = style.entity;
  BeginUndoStep();
  // The direction now follows the text point instead of the pick, so a radius may become turned,
  // or stop being so, at this step.
  TakeDirection(s, point);
  const double a = s.direction;
  const float arrow = ArrowLength();
  // The length of the leader beyond the circle. For a radius of 100, a point 160 from the centre
  // gives 60. A point 40 from the centre gives -60, which the next line raises to one arrow
  // length, so the leader still ends outside.
  double leader = Diameter(s) ? Distance(point, s.circlePoint) : Distance(point, s.centre) - s.radius;
  leader = std::max(leader, double{arrow});
  // When turned, the direction points to the arc and the user's side lies behind the centre, so
  // the leader goes on from oppositePoint with a negative distance. With radius 100 and leader 60
  // it ends 160 behind the centre.
  TVec3 end = s.turned ? Polar(s.oppositePoint, a, -leader) : Polar(s.circlePoint, a, leader);
  if (Diameter(s)) {
    // Two arrows of 15 do not fit into a diameter of 20. The line then stays outside the circle
    // and its one arrow is turned by pi to point inwards; otherwise the line crosses the whole
    // circle with an arrow at either end.
    if (2 * arrow > s.value) {
      StoreDimensionLine(s.circlePoint, end, entity);
      if (Terminators()) AddDimensionTerminator(s.circlePoint, s.direction + Pi, entity);
    } else {
      StoreDimensionLine(s.oppositePoint, end, entity);
      if (Terminators()) {
        AddDimensionTerminator(s.circlePoint, s.direction, entity);
        AddDimensionTerminator(s.oppositePoint, s.direction + Pi, entity);
      }
    }
  } else if (arrow > s.radius) {
    StoreDimensionLine(end, s.turned ? s.oppositePoint : s.circlePoint, entity);
    if (Terminators()) {
      // Both branches make the arrow point inwards from outside. At oppositePoint the stored
      // direction already leads to the centre, at circlePoint it has to be turned by pi.
      if (s.turned)
        AddDimensionTerminator(s.oppositePoint, s.direction, entity);
      else
        AddDimensionTerminator(s.circlePoint, s.direction + Pi, entity);
    }
  } else {
    // When turned, the line starts on the arc and passes through the centre before it leaves the
    // circle on the user's side.
    StoreDimensionLine(s.turned ? s.circlePoint : s.centre, end, entity);
    if (Terminators()) AddDimensionTerminator(s.circlePoint, s.direction, entity);
  }
  // Near the horizontal the leader carries the text itself; otherwise a landing turns it level.
  const TVec3& landing = s.turned ? s.oppositePoint : s.circlePoint;
  const bool right = landing.x > s.centre.x;
  // The remainder by pi lies within a quarter turn of 0, so left and right are treated alike: 170
  // degrees gives -10, within the 15 degrees, and needs no landing, while 60 degrees stays 60 and
  // gets one.
  const double fromHorizontal = std::fabs(std::remainder(a, double{Pi}));
  float textSide = right ? 0.0f : Pi;
  if (!(fromHorizontal <= kLandingZone)) {
    // The landing is half an arrow long and runs away from the centre, to the right or to the
    // left.
    const TVec3 landed =
        MakeVec(static_cast<float>(end.x + (right ? 1 : -1) * arrow / 2.0), end.y, end.z);
    StoreDimensionLine(end, landed, entity);
    end = landed;
  }
  // textSide is either 0 or pi, so this asks whether the text goes to the right. There it starts
  // one blank after the line's end. On the left it starts a full text width earlier, so an end at
  // x 500 and a width of 40 give 460.
  if (textSide < HalfPi || textSide > 3 * HalfPi) {
    float blank = s.blankWidth;
    if (!Diameter(s)) {
      TShortString font = d.String(at::kDimFont, kSettingsFontNameMax);
      blank = TextWidthOf(TShortString(" "), FindVectorFont(font), d.Real(at::kDimTextSize),
                          d.Real(at::kDimTextAspect));
    }
    end.x += blank;
  } else {
    end.x -= s.textWidth;
  }
  const double slant = d.Real(at::kDimTextSlant), size = d.Real(at::kDimTextSize);
  // Lowers the start by half the text's height, so that the leader meets the text at mid-height.
  // The sine term moves a slanted text sideways to match; with slant 0 it changes nothing.
  const TVec3 textPoint = MakeVec(static_cast<float>(end.x + std::sin(-slant) * size * 0.5),
                                  static_cast<float>(end.y - std::cos(-slant) * size * 0.5), 0);
  StoreTexts(s, textPoint, style);
  AddCentreMark(s.centre, s.radius, entity);
  Finish(s);
}

// ---- Requests ----

std::int16_t AskPoint(TRoundDimensionState& s) {
  // The mode ends unless the request puts another result here.
  std::int16_t result = kModeLeave;
  s.input = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

std::int16_t AskPick(TRoundDimensionState& s) {
  SetMenuNumber(Diameter(s) ? 57 : 288);
  ClearKeyMenu();
  // The key numbers set here must match the cases in PickKey. The menu is built anew at each
  // return to the pick, which brings the toggle labels up to date.
  SetToggleKeyLabel(6, Msg(3262), CommandsOnAllLayers(), true);
  SetKeyLabel(8, Msg(3616), true);
  SetKeyLabel(9, Msg(3617), true);
  SetKeyLabel(10, Msg(3618), true);
  if (!Diameter(s)) SetToggleKeyLabel(11, kShortLineLabel, s.shortLine, true);
  ShowExitKey();
  ShowPromptMessage(kPickPrompt);
  return AskPoint(s);
}

std::int16_t Ask(TRoundDimensionState& s) {
  std::int16_t result = kModeLeave;
  switch (s.state) {
    case kStepPick: return AskPick(s);
    case kStepValue: {
      TShortString value;
      FormatCurrentLength(value, s.value);
      // The editor starts with prefix and value joined, such as "R" and "1.00 m" giving "R1.00 m".
      // The text is rebuilt at each request, so an edit that was not taken is lost.
      s.edit = s.prefix;
      AppendText(s.edit, kEditMax, value.View());
      ShowPromptMessage(Diameter(s) ? kDiameterValuePrompt : kRadiusValuePrompt);
      s.stringBlock = TStringRequest{};
      RequestEditString(&s.edit, kEditMax, s.stringBlock, result);
      return result;
    }
    case kStepTextPoint:
      ClearKeyMenu();
      ShowExitKey();
      ShowPromptMessage(kTextPointPrompt);
      // The line follows the cursor from the centre until ResetCursorEcho, which Step calls as
      // soon as this request is answered and Leave calls on a cancel.
      SetRubberLineFrom(s.centre);
      Sys().lineFromBase = 1;
      return AskPoint(s);
    case kStepTextParameters: RequestMode305(s.kind, s.textParameters, result); return result;
    case kStepLineParameters: RequestMode306(s.kind, s.lineParameters, result); return result;
    case kStepArrowParameters: RequestMode307(s.kind, s.arrowParameters, result); return result;
    case kStepShortLength:
      s.lengthBlock = TLengthRequest{};
      RequestGetLength(&s.shortLength, kShortLinePrompt, 1, s.lengthBlock, result);
      return result;
    default: return kModeLeave;
  }
}

void ShowShortLength(const TRoundDimensionState& s) {
  // Catches zero, negative values and not-a-number. ShortLineLength still yields a usable line for
  // zero and negative lengths, as it raises them to two pixels.
  if (!(s.shortLength > 0)) {
    ShowInfoMessage(kShortLineUnset);
    return;
  }
  TShortString info, length;
  AssignMessageText(info, kShortStringMax, kShortLinePrompt);
  FormatCurrentLength(length, s.shortLength);
  AppendText(info, kShortStringMax, length.View());
  ShowInfoText(info.View());
}

void PickKey(TRoundDimensionState& s, int key) {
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
    case 11:
      if (Diameter(s)) break;
      // Only switching on leads to the question for the length; switching off returns straight to
      // the pick. The length itself is kept for as long as the command runs.
      s.shortLine = !s.shortLine;
      if (s.shortLine) s.state = kStepShortLength;
      break;
    case 20: s.state = kStepLeave; break;
    default: break;
  }
}

void BuildPrefix(TRoundDimensionState& s) {
  s.prefix = TShortString();
  if (!Diameter(s)) {
    s.prefix = TShortString("R");
    return;
  }
  const char sign = AngleUnitChar(kDiameterSignMessage);
  // The length of 1 is given explicitly because a single char has no terminating zero. Without a
  // sign the prefix stays empty.
  if (sign != 0) s.prefix = TShortString(std::string_view(&sign, 1));
}

// The back key counts as accepting the text. With other endings the state remains at kStepValue,
// and Step opens the editor again.
bool EditorTaken(const TStringRequest& b) {
  return b.resultKind == kInputDone || (b.resultKind == kInputKeyEnded && b.endKey == kBackKey);
}

// Shared by the normal end and by Cancel, which can come while the rubber line from the centre is
// still shown.
void Leave(TRoundDimensionState& s) {
  s.state = kStepLeave;
  ResetCursorEcho();
}

std::int16_t Step(TRoundDimensionState& s) {
  // A reference into the state: AskPoint overwrites this block, so the answer has to be used
  // before Ask is called at the end.
  const TPointRequest& b = s.input;
  switch (s.state) {
    case kStepPick:
      if (b.kind == kPointKeyEnded) {
        PickKey(s, b.functionKey);
      } else if (b.kind == kPointGiven) {
        ClearKeyMenu();
        ShowExitKey();
        BuildPrefix(s);
        // A pick that fails keeps the state at kStepPick, and the user is asked again.
        if (Pick(s, PointOf(b.point))) s.state = kStepValue;
      }
      break;
    case kStepValue:
      if (EditorTaken(s.stringBlock)) ValueTaken(s);
      break;
    case kStepTextPoint:
      ResetCursorEcho();
      // Without a point nothing is stored and the edited value is dropped; either way the command
      // goes on with the next pick.
      if (b.kind == kPointGiven) PlaceAtPoint(s, PointOf(b.point));
      s.state = kStepPick;
      break;
    case kStepShortLength:
      ShowShortLength(s);
      s.state = kStepPick;
      break;
    case kStepLeave: break;
    default: s.state = kStepPick; break;  // back from a parameter menu
  }
  // Tested after the switch because PickKey may have just chosen to leave.
  if (s.state == kStepLeave) {
    Leave(s);
    return kModeLeave;
  }
  return Ask(s);
}

std::int16_t Enter(TRoundDimensionState& s, std::int16_t kind) {
  // Clears what an earlier run left behind, so each run starts with the short line off and the
  // default length.
  s = TRoundDimensionState{};
  s.kind = kind;
  s.shortLength = kDefaultShortLineLength;
  s.state = kStepPick;
  return Ask(s);
}

std::int16_t DiameterEnter(TRoundDimensionState& s) { return Enter(s, kDiameterDimensionKind); }
std::int16_t RadiusEnter(TRoundDimensionState& s) { return Enter(s, kRadiusDimensionKind); }
void Cancel(TRoundDimensionState& s) { Leave(s); }

}  // namespace round_dimensions
}  // namespace

// Finds where the dimension line enters and leaves a box around the anchor. The line is cut with
// the box's top and bottom and with its sides, and the closer pair is the true crossing. With a
// width of 40, a half height of 15 and a line at 45 degrees through the anchor, the pairs are
// about 42.4 and 56.6 apart, so top and bottom win. If it returns false, first and second are
// untouched.
bool FindLineTextGap(const TVec3& point, float direction, const TVec3& anchor, float width, TVec3& first,
                     TVec3& second) {
  using round_dimensions::Distance;
  const TDrawingSettings& d = DrawingSettings();
  const float halfWidth = width / 2;
  // The box is taller than the text: for size 10 without slant it reaches 15 above and below the
  // anchor, or 20 with limits on.
  const float halfHeight = std::cos(d.Real(settings_at::kDimTextSlant)) * d.Real(settings_at::kDimTextSize) *
                           (d.Flag(settings_at::kDimLimits) ? 2.0f : 1.5f);
  const TVec3& c = anchor;
  TVec3 h[2], v[2];
  // A pair counts only if both of its crossings exist. A level line has none with top and bottom,
  // so it is the sides that decide.
  const bool horizontal = IntersectRays(point, direction, MakeVec(c.x, c.y + halfHeight, 0), 0, h[0]) &&
                          IntersectRays(point, direction, MakeVec(c.x, c.y - halfHeight, 0), 0, h[1]);
  const bool vertical = IntersectRays(point, direction, MakeVec(c.x + halfWidth, c.y, 0), HalfPi, v[0]) &&
                        IntersectRays(point, direction, MakeVec(c.x - halfWidth, c.y, 0), HalfPi, v[1]);
  if (!horizontal && !vertical) return false;
  const TVec3* pair = horizontal ? h : v;
  if (horizontal && vertical && Distance(v[0], v[1]) < Distance(h[0], h[1])) pair = v;
  first = pair[0];
  second = pair[1];
  return true;
}

void RegisterRoundDimensionModes() {
  using namespace round_dimensions;
  // Both modes share the state type, Step and Cancel; the kind that their enter functions store is
  // what tells them apart.
  RegisterMode(kDiameterDimensionMode, DefineMode<TRoundDimensionState, void>(DiameterEnter, Step, Cancel));
  RegisterMode(kRadiusDimensionMode, DefineMode<TRoundDimensionState, void>(RadiusEnter, Step, Cancel));
}

}  // namespace kv
