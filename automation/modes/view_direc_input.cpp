#include "automation/modes/view_direc_input.h"

#include <cmath>
#include <type_traits>

#include "automation/modes/selection_mode.h"
#include "automation/objects/value_objects.h"
#include "automation/server/cad_id.h"
#include "automation/server/conn_info.h"
#include "automation/server/event_functions.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/records/path_chains.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
namespace view_direc_input {

constexpr std::int16_t kMenuTitle = Msg(6845);
constexpr std::int16_t kFirstPointPrompt = Msg(7477);
constexpr std::int16_t kSecondPointPrompt = Msg(7478);
constexpr std::int16_t kPlacePrompt = Msg(6844);
constexpr std::int16_t kLengthText = Msg(7479);
constexpr std::int16_t kPlanDisplayMode = 0;
// The key the placing variant posts to itself once the arrow is final, so that it ends at once.
constexpr std::int16_t kFinishKey = 117;
constexpr std::string_view kCancelled = "CANCELLED";

enum TVariant : std::int16_t {
  kVariantNone = 0,
  kVariantTwoPoint = 1,
  kVariantPlace = 2,
};

struct TViewDirecInput {
  std::uint8_t Pending;
  std::int32_t Step;
  TEntityRecord Arrow;
  TVec3 FirstPoint, SecondPoint;
  TVec3 PlacedFirst, PlacedSecond;
  TVec3 ThirdPoint;
  TVec3 LengthPoint;
  TVec3 Offset;
  TPointRequest Request;
  TInputEvent Event;  // the input event that advances the steps after the arrow was drawn
  // The client's input mode when the input began: a later call of the client does not switch a
  // running input to the other variant.
  std::int16_t Variant;
  std::uint8_t Stored;   // the current layer took the arrow
  std::int32_t Asked;    // the step whose request was made last: a step entered anew builds its arrow
};
static_assert(std::is_trivially_destructible_v<TViewDirecInput>);

// What the echo of kind 120 draws: it is called with the cursor alone, so the drag lives here.
struct TDragHolder {
  TVec3 base{};
  TDisplayContext context;
};
TDragHolder& DragHolder() { return Ctx().State<TDragHolder>(); }

TVec3 PointOf(const TPointRequest& r) { return MakeVec(r.point[0], r.point[1], r.point[2]); }

void ShowStepMenu(std::int16_t prompt) {
  ShowMenuTitle(kMenuTitle);
  ShowPromptMessage(prompt);
  ClearKeyMenu();
  ShowExitKey();
}

std::int16_t AskPoint(TViewDirecInput& s, std::int16_t displayMode) {
  std::int16_t result = kModeLeave;
  s.Request = TPointRequest{};
  RequestGetPoint(displayMode, s.Request, result);
  return result;
}

std::int16_t AwaitEvent(TViewDirecInput& s) {
  std::int16_t result = kModeLeave;
  RequestInputEvent(s.Event, 0, result);
  return result;
}

void MarkPoint(const TVec3& p) { DrawSnapMarkerCross(p.x, p.y); }

void FreshArrow(TViewDirecInput& s) {
  InitEntityRecord(s.Arrow, TEntityType::polyline);
  s.Stored = 0;
}

// The arrow goes onto the current layer; a refused one leaves no vertices behind.
bool AddArrow(TViewDirecInput& s, const TEntityStyle& style) {
  if (AddEntity(s.Arrow, style, DrawingSettings().CurrentLayer())) {
    s.Stored = 1;
    EditDisplayPort().DrawEntity(s.Arrow, kDrawDraw);
    return true;
  }
  FreePathChain(DrawingStore(), s.Arrow.firstVertex, s.Arrow.lastVertex);
  ReportEntityNotStored();
  return false;
}

// The client's colour where it names one of the sixteen; any other number keeps the style's.
bool ClientColour(std::int16_t& colour) {
  const std::int16_t c = ComConnInfo().ViewDirecColour;
  if (c < 0 || c > 15) return false;
  colour = c;
  return true;
}

TEntityStyle ClientStyle() {
  TEntityStyle style = CurrentEntityStyle();
  ClientColour(style.color);
  return style;
}

std::string ArrowCadId(const TViewDirecInput& s) { return s.Stored ? CadIdFromEntity(s.Arrow) : std::string(); }

// A point request answered: the point, or Shift+F10 leaving; any other key asks again.
bool TakePoint(TViewDirecInput& s, TVec3& target) {
  if (s.Request.kind == kPointGiven) {
    target = PointOf(s.Request);
    MarkPoint(target);
    return true;
  }
  if (s.Request.kind == kPointKeyEnded && s.Request.key == kBackKey) s.Step = 0;
  return false;
}

std::int16_t Leave(TViewDirecInput& s) {
  if (s.Pending && EventSinkConnected()) SendViewDirecDefined(s.FirstPoint, s.SecondPoint, kCancelled);
  s.Pending = 0;
  // The drag and the arrow echo follow the cursor only while this input runs.
  const std::int16_t echo = static_cast<std::int16_t>(std::abs(Sys().echoKind));
  if (echo == kEchoDraggedSet || echo == kEchoArrowToTarget) SetEchoMode(0, false);
  return kModeLeave;
}

// ---- Input mode 1: the arrow a metre long, its tip moved onto the first point -------------------

void TwoPointEvent(TViewDirecInput& s) {
  switch (s.Step) {
    case 1:
      if (TakePoint(s, s.FirstPoint)) s.Step = 2;
      break;
    case 2:
      if (TakePoint(s, s.SecondPoint)) s.Step = 3;
      break;
    case 3: {
      s.ThirdPoint = s.FirstPoint;
      const TVec3 tip = PointTowards(s.FirstPoint, s.SecondPoint, kViewArrowLength);
      s.Offset = SubVec(s.FirstPoint, tip);
      s.Step = 4;
      break;
    }
    case 4:
      if (s.Stored) {
        EditDisplayPort().DrawEntity(s.Arrow, kDrawErase);
        if (MoveEntity(s.Arrow, s.Offset)) UpdateEntity(s.Arrow);
        EditDisplayPort().DrawEntity(s.Arrow, kDrawDraw);
      }
      ClearSelectionSet(kClientSelectionSet);
      s.Step = 0;
      break;
    default: s.Step = 0; break;
  }
}

std::int16_t TwoPointAsk(TViewDirecInput& s) {
  s.Asked = s.Step;
  switch (s.Step) {
    case 1: ShowStepMenu(kFirstPointPrompt); return AskPoint(s, kPlanDisplayMode);
    case 2: ShowStepMenu(kSecondPointPrompt); return AskPoint(s, kPlanDisplayMode);
    case 3:
      ShowStepMenu(kPlacePrompt);
      ClearSelectionSet(kClientSelectionSet);
      FreshArrow(s);
      if (BuildArrowPolyline(true, s.FirstPoint, s.SecondPoint, s.Arrow, kViewArrowLength) &&
          AddArrow(s, ClientStyle())) {
        EnsureEntityNumber(s.Arrow);
        UpdateEntity(s.Arrow);
        AddToSelectionSet(kClientSelectionSet, s.Arrow);
      }
      s.Pending = 0;
      return AwaitEvent(s);
    case 4:
      if (EventSinkConnected()) SendViewDirecDefined(s.FirstPoint, s.SecondPoint, ArrowCadId(s));
      return AwaitEvent(s);
    default: return Leave(s);
  }
}

// ---- Input mode 2: the arrow placed with a third click, its length given with a fourth ----------

void StartDrag(const TVec3& base) {
  TDragHolder& drag = DragHolder();
  drag.base = MakeVec(base.x, base.y, 0);
  drag.context = TDisplayContext{};
  VectoriserPort().InitDisplayContext(drag.context, TDisplayContextKind::echo);
  SetEchoMode(kEchoDraggedSet, false);
}

void PlaceEvent(TViewDirecInput& s) {
  switch (s.Step) {
    case 1:
      if (TakePoint(s, s.FirstPoint)) s.Step = 2;
      break;
    case 2:
      if (TakePoint(s, s.SecondPoint)) s.Step = 3;
      break;
    case 3: {
      TVec3 place{};
      if (!TakePoint(s, place)) break;
      s.ThirdPoint = place;
      s.Offset = SubVec(place, s.FirstPoint);
      s.PlacedFirst = place;
      s.PlacedSecond = AddVec(s.SecondPoint, s.Offset);
      TSystemVariables& sys = Sys();
      sys.basePoint[0] = place.x;
      sys.basePoint[1] = place.y;
      sys.basePoint[2] = place.z;
      sys.arrowTarget[0] = s.PlacedSecond.x;
      sys.arrowTarget[1] = s.PlacedSecond.y;
      sys.arrowTarget[2] = s.PlacedSecond.z;
      SetEchoMode(kEchoArrowToTarget, false);
      s.Step = 4;
      break;
    }
    case 4:
      if (TakePoint(s, s.LengthPoint)) s.Step = 5;
      break;
    case 5:
      SetEchoMode(0, false);
      s.Step = 0;
      break;
    default: s.Step = 0; break;
  }
}

// The arrow of the drag is replaced by the final one: closed, at its place, as long as asked.
void FinishPlacedArrow(TViewDirecInput& s) {
  if (!s.Stored) return;
  const float length = VecLength(SubVec(s.LengthPoint, s.ThirdPoint));
  EditDisplayPort().DrawEntity(s.Arrow, kDrawErase);
  TEntityAddress oldFirst = s.Arrow.firstVertex, oldLast = s.Arrow.lastVertex;
  // Without a new chain the open arrow keeps its own.
  const bool rebuilt = BuildArrowPolyline(true, s.PlacedFirst, s.PlacedSecond, s.Arrow, length);
  TEntityAddress newFirst = s.Arrow.firstVertex, newLast = s.Arrow.lastVertex;
  ClientColour(s.Arrow.color);
  EnsureEntityNumber(s.Arrow);
  if (UpdateEntity(s.Arrow)) {
    // The chain of the drag belongs to nobody now.
    if (rebuilt) FreePathChain(DrawingStore(), oldFirst, oldLast);
  } else if (rebuilt) {
    // The stored arrow still holds the dragged chain (the record was read back): the new one goes.
    FreePathChain(DrawingStore(), newFirst, newLast);
  }
  EditDisplayPort().DrawEntity(s.Arrow, kDrawDraw);
}

std::int16_t PlaceAsk(TViewDirecInput& s) {
  const std::int32_t before = s.Asked;
  s.Asked = s.Step;
  switch (s.Step) {
    case 1: ShowStepMenu(kFirstPointPrompt); return AskPoint(s, kPlanDisplayMode);
    case 2: ShowStepMenu(kSecondPointPrompt); return AskPoint(s, kPlanDisplayMode);
    case 3:
      if (before == 2) {
        // The open arrow that the user drags to its place.
        ClearSelectionSet(kClientSelectionSet);
        FreshArrow(s);
        if (BuildArrowPolyline(false, s.FirstPoint, s.SecondPoint, s.Arrow, kViewArrowLength) &&
            AddArrow(s, CurrentEntityStyle()))
          AddToSelectionSet(kClientSelectionSet, s.Arrow);
        StartDrag(s.FirstPoint);
      }
      ShowStepMenu(kPlacePrompt);
      return AskPoint(s, kPlanDisplayMode);
    case 4:
      // The keys of the placing stay: only the line tells what the click gives now.
      ShowPromptMessage(kLengthText);
      return AskPoint(s, kKeepDisplayMode);
    case 5:
      if (before == 4) {
        s.Pending = 0;
        FinishPlacedArrow(s);
        if (TEventLayer* layer = EventLayer(); layer != nullptr && layer->gate != nullptr)
          layer->gate->PushKeyCode(kFinishKey);
        if (EventSinkConnected()) {
          TMeasureConv::ToClientPoint(s.FirstPoint);
          TMeasureConv::ToClientPoint(s.SecondPoint);
          SendViewDirecDefined(s.FirstPoint, s.SecondPoint, ArrowCadId(s));
        }
      }
      return AwaitEvent(s);
    default: return Leave(s);
  }
}

// ---- The mode -----------------------------------------------------------------------------------

std::int16_t Ask(TViewDirecInput& s) {
  switch (s.Variant) {
    case kVariantTwoPoint: return TwoPointAsk(s);
    case kVariantPlace: return PlaceAsk(s);
    default: return kModeLeave;
  }
}

std::int16_t Enter(TViewDirecInput& s) {
  s.Variant = ComConnInfo().ViewDirecInputMode;
  if (s.Variant != kVariantTwoPoint && s.Variant != kVariantPlace) return kModeLeave;
  s.Step = 1;
  s.Pending = 1;
  s.FirstPoint = s.SecondPoint = s.PlacedFirst = s.PlacedSecond = s.ThirdPoint = s.Offset = MakeVec(0, 0, 0);
  FreshArrow(s);
  ClearSelectionSet(kClientSelectionSet);
  return Ask(s);
}

std::int16_t Step(TViewDirecInput& s) {
  if (s.Variant == kVariantTwoPoint)
    TwoPointEvent(s);
  else
    PlaceEvent(s);
  return Ask(s);
}

void Cancel(TViewDirecInput& s) {
  s.Step = 0;
  Ask(s);
}

}  // namespace view_direc_input
}  // namespace

bool AppendStraightVertex(const TVec3& a, const TVec3& b, TEntityAddress& first, TEntityAddress& last) {
  if (!IsNilAddress(last)) {
    TPathCursor tail;
    if (ReadPathVertex(tail, last, first)) {
      tail.kind = kSegmentStraight;
      tail.bulge = 0;
      WritePathVertex(tail);
    }
  }
  TPathCursor v;
  InitPathCursor(v);
  v.pnt = a;
  v.nextPnt = b;
  v.kind = kSegmentStraight;
  v.bulge = 0;
  return AppendPathVertex(v, first, last);
}

bool BuildArrowPolyline(bool closed, const TVec3& start, TVec3 end, TEntityRecord& arrow, float length) {
  end.z = start.z;
  TVec3 tip = PointTowards(start, end, length);
  tip.z = start.z;
  const double a = std::atan2(double(start.y) - tip.y, double(start.x) - tip.x);
  const double r = 0.1 * length;
  const double c = r * std::cos(a), s = r * std::sin(a);
  const double mx = tip.x + 4 * c, my = tip.y + 4 * s;
  const TVec3 barb1 = MakeVec(static_cast<float>(mx - s), static_cast<float>(my + c), tip.z);
  const TVec3 barb2 = MakeVec(static_cast<float>(mx + s), static_cast<float>(my - c), tip.z);
  TEntityAddress first, last;
  SetNilAddress(first);
  SetNilAddress(last);
  const bool built = AppendStraightVertex(start, tip, first, last) && AppendStraightVertex(tip, barb1, first, last) &&
                     AppendStraightVertex(barb1, barb2, first, last) &&
                     AppendStraightVertex(barb2, tip, first, last) && AppendStraightVertex(tip, start, first, last);
  if (!built) {
    FreePathChain(DrawingStore(), first, last);
    return false;
  }
  arrow.pclos = closed;
  arrow.firstVertex = first;
  arrow.lastVertex = last;
  arrow.base = start.z;
  arrow.hite = start.z;
  return true;
}

void CreateArrowEntity(const TVec3& p1, TVec3 p2, std::int16_t colour, std::string& cadId) {
  cadId.clear();
  p2.z = p1.z;
  TEntityRecord arrow;
  InitEntityRecord(arrow, TEntityType::polyline);
  const float length = VecLength(SubVec(p2, p1));
  if (!BuildArrowPolyline(true, p1, p2, arrow, length)) return;
  TEntityStyle style = CurrentEntityStyle();
  if (colour >= 0 && colour <= 15) style.color = colour;
  // A layer that refuses the arrow gets nothing numbered or written, and the client an empty CADID.
  if (!AddEntity(arrow, style, DrawingSettings().CurrentLayer())) {
    FreePathChain(DrawingStore(), arrow.firstVertex, arrow.lastVertex);
    return;
  }
  EnsureEntityNumber(arrow);
  UpdateEntity(arrow);
  cadId = CadIdFromEntity(arrow);
}

void DrawDraggedSet(const TVec3& cursor) {
  using namespace view_direc_input;
  const TDragHolder& drag = DragHolder();
  TDisplayContext context = drag.context;
  ++context.nestDepth;
  const TMat4 shift = MakeTranslation(cursor.x - drag.base.x, cursor.y - drag.base.y, 0);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kClientSelectionSet);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter))
    DrawEchoEntity(context, r, r.color, &shift);
}

void RegisterViewDirecInputMode() {
  using namespace view_direc_input;
  RegisterMode(kViewDirecInputMode, DefineMode<TViewDirecInput, void>(Enter, Step, Cancel));
  RegisterEchoDrawer(kEchoDraggedSet, DrawDraggedSet);
}

}  // namespace kv
