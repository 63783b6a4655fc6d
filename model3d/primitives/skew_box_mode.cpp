/*
 * Asks for the corners of a skew box in plan and stores it as one 3D entity, with heights taken
 * from the view's settings. Enter puts the first question; each Step then takes in the last
 * answer, moves TBoxState::step on and, unless the mode is leaving, lets Ask put the next
 * question. Shape, vertical edge, height mode and thickness live in ViewState, so they carry over
 * from one box to the next. DrawBoxBand runs apart from the steps and reads a copy of the corners
 * that StartBand fills before it sets the echo mode.
 */
#include <cmath>
#include <type_traits>

#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/records/entity_init.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/tolerance.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/primitive_modes.h"

namespace kv {
namespace {
namespace skew_box_mode {

// Steps 1 to 5 ask for points; 6 to 8 are detours that go back to savedStep when they are done.
// kLeave is 0, so a state still at its initial value leaves if it is stepped before Enter.
enum TBoxStep : std::int32_t {
  kLeave = 0,
  kFirstCorner = 1,
  kRectangleCorner = 2,
  kSecondCorner = 3,
  kThirdCorner = 4,
  kFourthEdge = 5,
  kViewDefinition = 6,
  kGlobalCommand = 7,
  kThickness = 8,
};

constexpr std::int16_t kMenuNumber = -68;
constexpr std::int16_t kRectangleKey = 1;
constexpr std::int16_t kParallelogramKey = 2;
constexpr std::int16_t kVerticalEdgeKey = 4;
constexpr std::int16_t kFirstHeightKey = 6;  // 6, 7, 8: height modes 0, 1, 2
constexpr std::int16_t kThicknessKey = 9;

constexpr std::int16_t kRectangleMessage = Msg(5387);
constexpr std::int16_t kParallelogramMessage = Msg(5388);
constexpr std::int16_t kVerticalOn = Msg(5081);
constexpr std::int16_t kVerticalOff = Msg(5082);
constexpr std::int16_t kThicknessPrompt = Msg(5456);
constexpr std::int16_t kBaseText = Msg(5744);
constexpr std::int16_t kTopText = Msg(5745);
constexpr std::int16_t kThicknessText = Msg(5746);
constexpr std::int16_t kAreaText = Msg(6153);
constexpr std::int16_t kVolumeText = Msg(6154);

// The echo drawer is handed nothing but the cursor, so the corners it needs are copied here. A
// later change in TBoxState does not show until StartBand copies again.
struct TBoxEcho {
  std::int32_t band = 0;  // 1 the base, 2 the box with its fourth edge to the pointer
  TVec3 p1{}, p2{}, p3{};
  float base = 0, top = 0;
};

// p1 to p4 are plan points with z at 0; StoreBox gives them their heights. typedThickness is a
// working copy that reaches the view only through Step. The point request is kept here because its
// answer is read in the next Step, after Ask has returned.
struct TBoxState {
  std::int32_t step = 0, savedStep = 0;
  TVec3 p1{}, p2{}, p3{}, p4{};
  float typedThickness = 0;
  std::int16_t globalKey = 0;
  TPointRequest point;
  TLengthRequest length;
};
// Keeps members that need a destructor, such as a std::string, from being added to the state.
static_assert(std::is_trivially_destructible_v<TBoxState>);

TBoxEcho& CurrentEcho() { return Ctx().State<TBoxEcho>(); }

TVec3 PlanPick(const float (&p)[3]) { return MakeVec(p[0], p[1], 0); }

bool Parallelogram() { return ViewState().BoxShape() == 1; }

void EchoOff() { ResetCursorEcho(); }

// The base in plan; with band 2 also the fourth edge to the pointer and the top face.
void DrawBoxBand(const TVec3& cursor) {
  const TBoxEcho& e = CurrentEcho();
  const std::int16_t colour = CurrentStyleColour();
  if (e.band == 1) {
    // The corner opposite p1 is p2 moved by cursor - p1. With p1 (0,0), p2 (1000,0) and the cursor
    // at (300,400) it is (1300,400). The order runs round the outline, so the closed polygon does
    // not cross itself.
    const TVec3 c[4] = {e.p1, e.p2, AddVec(e.p2, SubVec(cursor, e.p1)), cursor};
    DrawEchoPolygon(colour, c, 4, true);
    return;
  }
  // The top face is the base moved by this one vector, so all four side edges stay parallel and
  // the edge from p1 ends at the cursor.
  const TVec3 d = SubVec(cursor, e.p1);
  const TVec3 c3 = AddVec(e.p2, SubVec(e.p3, e.p1));
  const TVec3 bottom[4] = {e.p1, e.p2, c3, e.p3};
  TVec3 top[4];
  for (int i = 0; i < 4; ++i) top[i] = AddVec(bottom[i], d);
  DrawEchoPolygon(colour, bottom, 4, true);
  DrawEchoPolygon(colour, top, 4, true);
  for (int i = 0; i < 4; ++i) DrawEchoStroke(colour, bottom[i], top[i]);
}

void StartBand(std::int32_t band, const TBoxState& s) {
  // The rubber line starts from p1 even when the band is switched off; only the drawn outline
  // depends on that setting.
  SetRubberLineFrom(s.p1);
  if (!DrawingSettings().RubberBandOn()) return;
  TBoxEcho& e = CurrentEcho();
  e.band = band;
  e.p1 = s.p1;
  e.p2 = s.p2;
  e.p3 = s.p3;
  SetEchoMode(kEchoSkewBox, false);
}

// The heights of the current height mode on the input line.
void ShowHeightsLine() {
  const TWorkingHeights h = WorkingHeights();
  const float t = ViewState().SolidThickness();
  TShortString text;
  // Modes 0 and 1 name one height and the thickness measured from it. Mode 2 names two heights,
  // since the thickness plays no part there.
  switch (ViewState().BoxHeightMode()) {
    case 0:
      AppendMessageText(text, kShortStringMax, kBaseText);
      AppendLength(text, kShortStringMax, h.base);
      AppendMessageText(text, kShortStringMax, kThicknessText);
      AppendLength(text, kShortStringMax, t);
      break;
    case 1:
      AppendMessageText(text, kShortStringMax, kTopText);
      AppendLength(text, kShortStringMax, h.top);
      AppendMessageText(text, kShortStringMax, kThicknessText);
      AppendLength(text, kShortStringMax, t);
      break;
    default:
      AppendMessageText(text, kShortStringMax, kLowestHeightText);
      AppendLength(text, kShortStringMax, h.base);
      AppendMessageText(text, kShortStringMax, kHighestHeightText);
      AppendLength(text, kShortStringMax, h.top);
      break;
  }
  ShowInfoText(text.View());
}

// Runs before each point question, so a toggle that HandleKey has just changed shows its new state
// without a call of its own.
void ShowKeys() {
  const TViewState& v = ViewState();
  ClearKeyMenu();
  SetToggleKeyLabel(kRectangleKey, kSkewBoxRectangleLabel, !Parallelogram(), true);
  SetToggleKeyLabel(kParallelogramKey, kSkewBoxParallelogramLabel, Parallelogram(), true);
  SetToggleKeyLabel(kVerticalEdgeKey, Msg(4753), v.VerticalEdge(), true);
  SetToggleKeyLabel(kFirstHeightKey, Msg(4819), v.BoxHeightMode() == 0, true);
  SetToggleKeyLabel(kFirstHeightKey + 1, Msg(4820), v.BoxHeightMode() == 1, true);
  SetToggleKeyLabel(kFirstHeightKey + 2, Msg(4821), v.BoxHeightMode() == 2, true);
  SetKeyLabel(kThicknessKey, Msg(4822), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// ---- Storing ------------------------------------------------------------------------------------

void StoreBox(TBoxState& s, std::int16_t label) {
  EchoOff();
  const TWorkingHeights h = WorkingHeights();
  const float t = ViewState().SolidThickness();
  // With base 100, top 3072 and thickness 300, mode 0 gives 100 to 400, mode 1 gives 3072 to 3372
  // and mode 2 gives 100 to 3072.
  float low = h.base, high = h.base + t;
  switch (ViewState().BoxHeightMode()) {
    case 1: low = h.top, high = h.top + t; break;
    case 2: low = h.base, high = h.top; break;
    default: break;
  }
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::skewbox);
  // Three base corners lie at the low height and the fourth point at the high one. The base corner
  // opposite the first is not stored, as it follows from the other three.
  r.spnt1 = MakeVec(s.p1.x, s.p1.y, low);
  r.spnt2 = MakeVec(s.p2.x, s.p2.y, low);
  r.spnt3 = MakeVec(s.p3.x, s.p3.y, low);
  r.spnt4 = MakeVec(s.p4.x, s.p4.y, high);
  // The heights are already in the points here, so plan position and height go through the view's
  // mapping together.
  const ProjectedPointMapping mapping;
  for (TVec3* p : {&r.spnt1, &r.spnt2, &r.spnt3, &r.spnt4}) *p = mapping.Point(*p);
  // Set before the checks, so a refused box, a failed store and a stored box all go on to the
  // first corner of the next one.
  s.step = kFirstCorner;
  for (const TVec3& p : {r.spnt2, r.spnt3, r.spnt4}) {
    // Each edge is measured from the first corner. An upright box of thickness 0 has its fourth
    // point on the first, giving length 0, and is refused.
    if (VecLength(SubVec(p, r.spnt1)) <= GeometryState().Tolerance) {
      ShowInfoMessage(kSkewBoxFlatMessage);
      return;
    }
  }
  if (!StoreNew3DEntity(r, label, false)) return;
  float surface = 0, volume = 0;
  SkewBoxMeasures(r, surface, volume);
  TShortString text;
  AppendMessageText(text, kShortStringMax, kAreaText);
  AppendReal(text, kShortStringMax, surface);
  AppendMessageText(text, kShortStringMax, kVolumeText);
  AppendReal(text, kShortStringMax, volume);
  ShowInfoText(text.View());
}

std::int16_t BoxLabel() { return Parallelogram() ? kSkewBoxParallelogramLabel : kSkewBoxRectangleLabel; }

// The base is complete: stored with the upright fourth edge, or the fourth point is asked.
void BaseComplete(TBoxState& s) {
  if (ViewState().VerticalEdge()) {
    // Sharing p1's plan position puts the fourth point straight above the first corner.
    s.p4 = s.p1;
    StoreBox(s, BoxLabel());
    return;
  }
  s.step = kFourthEdge;
}

void PointGiven(TBoxState& s, const TVec3& pick) {
  switch (s.step) {
    case kFirstCorner:
      s.p1 = pick;
      // The shape is read when the first corner is given; a change after that is put right by
      // HandleKey.
      s.step = Parallelogram() ? kSecondCorner : kRectangleCorner;
      return;
    case kRectangleCorner:
      // The pick is the corner opposite p1, and the two neighbours are made from it: p1 (0,0) and
      // a pick at (1000,500) give p2 (1000,0) and p3 (0,500).
      s.p2 = MakeVec(pick.x, s.p1.y, 0);
      s.p3 = MakeVec(s.p1.x, pick.y, 0);
      BaseComplete(s);
      return;
    case kSecondCorner:
      s.p2 = pick;
      s.step = kThirdCorner;
      return;
    case kThirdCorner:
      s.p3 = pick;
      BaseComplete(s);
      return;
    case kFourthEdge:
      s.p4 = pick;
      StoreBox(s, BoxLabel());
      return;
    default: return;
  }
}

// Each branch leaves in step the question that Ask puts next. A key that only changes a setting
// leaves step alone, so the same question is repeated with the new setting.
void HandleKey(TBoxState& s, const TPointRequest& b) {
  TViewState& v = ViewState();
  const std::int16_t key = FunctionKeyIndex(b.key);
  switch (key) {
    case kRectangleKey:
      v.SetBoxShape(0);
      ShowInfoMessage(kRectangleMessage);
      // p1 is kept. A second corner already given is dropped, because the rectangle's pick writes
      // both p2 and p3 anew.
      if (s.step == kSecondCorner || s.step == kThirdCorner) s.step = kRectangleCorner;
      return;
    case kParallelogramKey:
      v.SetBoxShape(1);
      ShowInfoMessage(kParallelogramMessage);
      if (s.step == kRectangleCorner) s.step = kSecondCorner;
      return;
    case kVerticalEdgeKey: {
      bool on = v.VerticalEdge();
      ToggleSwitch(on, kVerticalOn, kVerticalOff);
      v.SetVerticalEdge(on);
      // Switching the edge on while the fourth point is asked keeps that question; switching it
      // off there drops the base and starts again at the first corner.
      if (!on && s.step == kFourthEdge) {
        EchoOff();
        s.step = kFirstCorner;
      }
      return;
    }
    case kFirstHeightKey:
    case kFirstHeightKey + 1:
    case kFirstHeightKey + 2:
      v.SetBoxHeightMode(static_cast<std::int16_t>(key - kFirstHeightKey));
      ShowHeightsLine();
      return;
    case kThicknessKey:
      // The present thickness is the starting value, so a request that leaves it untouched changes
      // nothing.
      s.typedThickness = v.SolidThickness();
      s.savedStep = s.step;
      s.step = kThickness;
      return;
    case kViewDefinitionKey:
      s.savedStep = s.step;
      s.step = kViewDefinition;
      return;
    case kFrameBackKey:
      EchoOff();
      // Going back inside a box drops its corners and starts over; only at the first corner does
      // it leave the mode.
      s.step = s.step == kFirstCorner ? kLeave : kFirstCorner;
      return;
    default:
      // A function key without a use here is ignored and the question repeated. Anything below 1
      // is no function key and is passed on as a global command.
      if (key >= 1) return;
      s.savedStep = s.step;
      s.globalKey = b.key;
      s.step = kGlobalCommand;
      return;
  }
}

// ---- Asking -------------------------------------------------------------------------------------

std::int16_t AskPoint(TBoxState& s, std::int16_t prompt) {
  ShowKeys();
  SetMenuNumber(kMenuNumber);
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  // Cleared so that a key or pick from the last answer cannot be read again as the new one.
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t Ask(TBoxState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kFirstCorner: EchoOff(); return AskPoint(s, Msg(5054));
    case kRectangleCorner:
      EchoOff();
      // The engine's rubber rectangle from p1: its base point without the line.
      SetRubberLineFrom(s.p1);
      Sys().lineFromBase = 0;
      return AskPoint(s, Msg(5400));
    case kSecondCorner:
      EchoOff();
      SetRubberLineFrom(s.p1);
      return AskPoint(s, Msg(5055));
    case kThirdCorner:
      // StartBand sets no echo mode when the band is switched off, so the previous echo has to be
      // cleared here.
      EchoOff();
      StartBand(1, s);
      return AskPoint(s, Msg(5056));
    case kFourthEdge:
      EchoOff();
      StartBand(2, s);
      return AskPoint(s, Msg(5056));
    // The detours leave the echo as it is; the point question that follows them sets it up afresh.
    case kViewDefinition: CallViewDefinition(result); return result;
    case kGlobalCommand: CallGlobalCommand(s.globalKey, s.globalKey, result); return result;
    case kThickness:
      RequestGetLength(&s.typedThickness, kThicknessPrompt, 0, s.length, result);
      return result;
    default: EchoOff(); return kModeLeave;
  }
}

std::int16_t Step(TBoxState& s) {
  switch (s.step) {
    case kLeave: return kModeLeave;
    case kViewDefinition:
    // Nothing is taken from the detour; Ask below repeats the question it broke into.
    case kGlobalCommand: s.step = s.savedStep; break;
    case kThickness:
      // A thickness of nothing would make every box flat: the one there stays.
      if (std::fabs(s.typedThickness) > GeometryState().Tolerance) ViewState().SetSolidThickness(s.typedThickness);
      // Shown for a refused value too, so the line gives the thickness that is really in force.
      ShowHeightsLine();
      s.step = s.savedStep;
      break;
    default:
      // The same request ends with either a key or a point, and kind tells which. Any kind other
      // than a key is taken as a pick.
      if (s.point.kind == kPointKeyEnded) {
        HandleKey(s, s.point);
      } else {
        PointGiven(s, PlanPick(s.point.point));
      }
      break;
  }
  return Ask(s);
}

std::int16_t Enter(TBoxState& s) {
  s.step = kFirstCorner;
  return Ask(s);
}

// With step at kLeave, a Step that still follows returns at once without asking anything.
void Cancel(TBoxState& s) {
  EchoOff();
  s.step = kLeave;
}

}  // namespace skew_box_mode
}  // namespace

// Both registrations are needed: StartBand only names kEchoSkewBox, and DrawBoxBand is reached
// through that number.
void RegisterSkewBoxMode() {
  using namespace skew_box_mode;
  RegisterMode(kSkewBoxMode, DefineMode<TBoxState, void>(Enter, Step, Cancel));
  RegisterEchoDrawer(kEchoSkewBox, DrawBoxBand);
}

}  // namespace kv
