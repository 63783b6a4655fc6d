// Mode 1012: a flat polygon face or slab drawn point by point on a plane parallel to the view.
// The polygon being drawn is a real entity of the drawing (the carrier) from its first point on,
// rewritten after every point, so that every view shows it grow. Points are checked in plan: none
// may repeat another, no edge may cross another, and at most 36 are taken. The carrier of the
// next polygon is only added with that polygon's first point: a drawing never holds a face
// without vertices, whatever saves it while the command waits.
#include <algorithm>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"
#include "model3d/commands/command_frame.h"
#include "model3d/inputs/ordinal_prompt.h"
#include "model3d/primitives/plane_heights.h"
#include "model3d/primitives/primitive_modes.h"

namespace kv {
namespace {
namespace polygon_input {

enum TPolygonStep : std::int32_t {
  kLeave = 0,
  kPointStep = 1,
  kViewDefinition = 2,
  kGlobalCommand = 3,
  kLength = 4,  // a thickness or a working height typed
};

constexpr std::int16_t kFacePlaneKind = 1;
constexpr int kMaxPoints = kMaxPolygonVertices;
// The point is asked in plan, coming back from a 3D view to the one remembered.
constexpr std::int16_t kPolygonDisplayMode = 4;
// Points closer than this count as one even when the drawing's coincidence tolerance is nothing.
constexpr std::int16_t kDropPointKey = 17;
constexpr std::int16_t kRestartKey = 18;
// Events that go to the global commands only while no carrier is in the drawing.
constexpr std::int16_t kCarrierFreeEvents[] = {520, 521};

constexpr std::int16_t kCrossingEdge = Msg(5039);
constexpr std::int16_t kRepeatedPoint = Msg(5042);
constexpr std::int16_t kFullPolygon = Msg(5043);
constexpr std::int16_t kClosedOnFirst = Msg(5338);

struct TPolygonState {
  std::int32_t step = 0, savedStep = 0;
  std::int16_t count = 0;
  TVec3 points[kMaxPoints]{};  // in view coordinates
  TEntityRecord carrier;        // its address nil while it is not in the drawing
  std::int16_t globalKey = 0;
  THeightKey typedHeight = THeightKey::none;
  float typed = 0;
  TPointRequest point;
  TLengthRequest length;
};
static_assert(std::is_trivially_destructible_v<TPolygonState>);

bool Slabs() { return ViewState().PlaneKind() != kFacePlaneKind; }
bool CarrierStored(const TPolygonState& s) { return !IsNilAddress(s.carrier.addr); }

void FreshCarrier(TPolygonState& s) {
  InitEntityRecord(s.carrier, TEntityType::polygon);
  s.carrier.addr = NilAddress();
}

// ---- The carrier --------------------------------------------------------------------------------

// The carrier rewritten from the points with `edges` on every edge and `closing` on the edge back
// to the first point: erased, rebuilt through the inverse of the view matrix, stored (added when
// it is not in the drawing, deleted when no point is left) and drawn.
void BuildCarrier(TPolygonState& s, bool edges, bool closing) {
  TEntityRecord& r = s.carrier;
  if (CarrierStored(s)) {
    EditDisplayPort().DrawEntity(r, kDrawErase);
    if (!ReadEntity(r, r.addr)) r.addr = NilAddress();
  }
  const bool slab = Slabs();
  r.type = slab ? TEntityType::slab3d : TEntityType::polygon;
  r.slab = slab;
  float z = PlaneFaceHeight(), lift = 0;
  if (slab) {
    const TSlabExtent e = SlabExtent(true);
    z = e.z;
    lift = e.thickness;
  }
  TViewMatrices m;
  ViewDisplayPort().GetViewMatrices(m);
  const int n = std::clamp<int>(s.count, 0, kMaxPoints);
  for (int i = 0; i < n; ++i) {
    r.poly[i] = TransformPoint(MakeVec(s.points[i].x, s.points[i].y, z), m.inverse);
    r.isln[i] = edges;
  }
  for (int i = n; i < kMaxPoints; ++i) r.isln[i] = false;
  if (n > 0) {
    r.thick = TransformPoint(MakeVec(s.points[0].x, s.points[0].y, z + lift), m.inverse);
    r.isln[n - 1] = closing;
  }
  r.npnts = static_cast<std::int16_t>(n);
  r.convex = true;
  if (n == 0) {
    if (CarrierStored(s)) DeleteEntity(r);
    r.addr = NilAddress();
    return;
  }
  if (CarrierStored(s)) {
    ApplyEntityStyle(CurrentEntityStyle(), r);
    if (!UpdateEntity(r)) ReportEntityNotStored();
  } else if (!AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
    r.addr = NilAddress();
    ReportEntityNotStored();
    return;
  }
  EditDisplayPort().DrawEntity(r, kDrawDraw);
}

// The polygon done, as one undo step; the carrier of the next one comes with its first point.
// False when the carrier could not be stored (nothing is journalled then).
bool Finish(TPolygonState& s) {
  BeginUndoStep();
  BuildCarrier(s, true, true);
  const bool stored = CarrierStored(s);
  if (stored) {
    if (ViewState().LinkNewEntities() && CopyDefaultDbLinkToEntity(s.carrier)) ReadEntity(s.carrier, s.carrier.addr);
    JournalEntityCreatedNote(s.carrier);
    CloseLayerGroup(DrawingSettings().CurrentLayer());
  }
  EndUndoStep(kPolygonInputLabel);
  s.count = 0;
  FreshCarrier(s);
  return stored;
}

// Leaving: an unfinished polygon goes from the drawing.
void DropCarrier(TPolygonState& s) {
  if (CarrierStored(s)) {
    EditDisplayPort().DrawEntity(s.carrier, kDrawErase);
    TEntityRecord now;
    if (ReadEntity(now, s.carrier.addr)) DeleteEntity(now);
  }
  s.count = 0;
  FreshCarrier(s);
}

// ---- Checks -------------------------------------------------------------------------------------

bool Same(const TVec3& a, const TVec3& b) {
  return SamePoint2D(a, b, std::max(ViewState().CoincidenceTolerance(), GeometryState().Tolerance));
}

bool CrossesEdges(const TPolygonState& s, const TVec3& from, const TVec3& to, int first, int last) {
  for (int k = first; k <= last; ++k) {
    TVec3 at;
    if (IntersectSegments(from, to, s.points[k], s.points[k + 1], at)) return true;
  }
  return false;
}

// The closing edge against the edges that share no point with it.
bool ClosingEdgeCrosses(const TPolygonState& s) {
  const int n = s.count;
  return n >= 4 && CrossesEdges(s, s.points[n - 1], s.points[0], 1, n - 3);
}

void LeaveAfterFailedFinish(TPolygonState& s, bool finished) {
  if (!finished) s.step = kLeave;
}

void AddPoint(TPolygonState& s, const TVec3& p) {
  if (s.count >= kMaxPoints) {
    ShowInfoMessage(kCrossingEdge);
    return;
  }
  const int i = s.count;
  s.points[i] = p;
  s.count = static_cast<std::int16_t>(i + 1);
  if (i == 0) return;
  if (i == 2 && Same(p, s.points[0]) && !Same(p, s.points[1])) {
    s.count = 2;
    ShowInfoMessage(kClosedOnFirst);
    LeaveAfterFailedFinish(s, Finish(s));
    return;
  }
  for (int k = 0; k < i; ++k) {
    if (Same(p, s.points[k])) {
      s.count = static_cast<std::int16_t>(i);
      ShowInfoMessage(kRepeatedPoint);
      return;
    }
  }
  if (i >= 3 && CrossesEdges(s, s.points[i - 1], p, 0, i - 3)) {
    s.count = static_cast<std::int16_t>(i);
    ShowInfoMessage(kCrossingEdge);
    return;
  }
  if (i + 1 == kMaxPoints) {
    if (ClosingEdgeCrosses(s)) {
      s.count = static_cast<std::int16_t>(i);
      ShowInfoMessage(kCrossingEdge);
      return;
    }
    ShowInfoMessage(kFullPolygon);
    LeaveAfterFailedFinish(s, Finish(s));
  }
}

// ---- Keys ---------------------------------------------------------------------------------------

void ShowKeys(const TPolygonState& s) {
  ClearKeyMenu();
  static constexpr std::int16_t kFaceLabels[4] = {Msg(4840), Msg(4842), Msg(4843), Msg(4841)};
  static constexpr std::int16_t kSlabLabels[3] = {Msg(4826), Msg(4827), Msg(4828)};
  ShowPlaneHeightKeys(Slabs(), kFaceLabels, kSlabLabels);
  if (s.count >= 1) SetKeyLabel(kDropPointKey, Msg(4383), true);
  if (s.count >= 3) SetKeyLabel(kRestartKey, Msg(3478), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  SetKeyLabel(kFrameBackKey, s.count >= 3 ? Msg(3504) : Msg(3480), true);
  RefreshKeyMenu();
}

void HandleKey(TPolygonState& s, const TPointRequest& b) {
  const std::int16_t key = FunctionKeyIndex(b.key);
  if (const THeightKey k = PlaneHeightKey(key, Slabs()); k != THeightKey::none) {
    if (k != THeightKey::picked) {
      s.savedStep = s.step;
      s.step = kLength;
      s.typedHeight = k;
    }
    return;
  }
  switch (key) {
    case kDropPointKey:
      if (s.count > 0) --s.count;
      if (s.count > 0) {
        const TVec3& last = s.points[s.count - 1];
        const float p[3] = {last.x, last.y, last.z};
        std::copy(p, p + 3, Sys().referencePoint);
      }
      return;
    case kRestartKey:
      if (s.count >= 2) s.count = 0;
      return;
    case kViewDefinitionKey:
      s.savedStep = s.step;
      s.step = kViewDefinition;
      return;
    case kFrameBackKey:
      if (s.count == 0) {
        s.step = kLeave;
      } else if (s.count < 3) {
        s.count = 0;
      } else if (s.count == 3 || !ClosingEdgeCrosses(s)) {
        ShowElementHeights(s.carrier);
        Finish(s);
      } else {
        ShowInfoMessage(kCrossingEdge);
      }
      return;
    default:
      if (key >= 1) return;
      if (CarrierStored(s) && std::find(std::begin(kCarrierFreeEvents), std::end(kCarrierFreeEvents), b.key) !=
                                  std::end(kCarrierFreeEvents))
        return;
      s.savedStep = s.step;
      s.globalKey = b.key;
      s.step = kGlobalCommand;
      return;
  }
}

// ---- Asking -------------------------------------------------------------------------------------

std::int16_t AskPoint(TPolygonState& s) {
  BuildCarrier(s, true, false);
  ResetCursorEcho();
  const bool slab = Slabs();
  SetMenuNumber(slab ? -99 : -40);
  ShowKeys(s);
  OrdinalPointPrompt(s.count + 1, slab ? Msg(5180) : Msg(5089));
  if (s.count >= 1) SetRubberLineFrom(s.points[s.count - 1]);
  std::int16_t result = kModeLeave;
  s.point = TPointRequest{};
  RequestGetPoint(kPolygonDisplayMode, s.point, result);
  return result;
}

void Leave(TPolygonState& s) {
  ResetCursorEcho();
  DropCarrier(s);
  s.step = kLeave;
}

std::int16_t Ask(TPolygonState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kPointStep: return AskPoint(s);
    case kViewDefinition:
      // Nothing of the polygon stands in the way of the view being set.
      BuildCarrier(s, false, false);
      CallViewDefinition(result);
      return result;
    case kGlobalCommand:
      BuildCarrier(s, true, true);
      CallGlobalCommand(s.globalKey, s.globalKey, result);
      return result;
    case kLength:
      if (s.typedHeight == THeightKey::thickness) SetMenuNumber(-99);
      AskTypedHeight(s.typedHeight, s.typed, s.length, result);
      return result;
    default: Leave(s); return kModeLeave;
  }
}

std::int16_t Step(TPolygonState& s) {
  switch (s.step) {
    case kLeave: Leave(s); return kModeLeave;
    case kViewDefinition:
    case kGlobalCommand: s.step = s.savedStep; break;
    case kLength:
      StoreTypedHeight(s.typedHeight, s.typed);
      ShowPlaneHeightsInfo(Slabs());
      s.step = s.savedStep;
      break;
    default:
      if (s.point.kind == kPointKeyEnded) {
        HandleKey(s, s.point);
      } else {
        AddPoint(s, MakeVec(s.point.point[0], s.point.point[1], 0));
      }
      break;
  }
  return Ask(s);
}

std::int16_t Enter(TPolygonState& s) {
  s.step = kPointStep;
  s.count = 0;
  FreshCarrier(s);
  return Ask(s);
}

void Cancel(TPolygonState& s) { Leave(s); }

}  // namespace polygon_input
}  // namespace

void RegisterPolygonInputMode() {
  using namespace polygon_input;
  RegisterMode(kPolygonInputMode, DefineMode<TPolygonState, void>(Enter, Step, Cancel));
}

}  // namespace kv
