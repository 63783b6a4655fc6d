// Modes 1069 and 1070: a line or a plane for a 3D construction, given in one of three ways. The
// requester's block carries the answer and the step the input ended in, so that a requester that
// handled a key the input returned can send the user back to where they were.
#include "model3d/inputs/edge_plane_input.h"

#include <cmath>
#include <type_traits>

#include "database/access/display_context.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/access/entity_access.h"
#include "display/pipeline/styled_segments.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/distances.h"
#include "geometry/matrices.h"
#include "geometry/planes.h"
#include "geometry/tolerance.h"
#include "model3d/commands/command_frame.h"

namespace kv {
namespace {
namespace edge_plane_input {

constexpr std::int16_t kPickDisplayMode = 4;   // the line input's picks
constexpr std::int16_t kPlanePickDisplayMode = 5;
constexpr std::int16_t kMethods = 3;
// Serves two tests: the length a line must exceed, and the size below which the coefficients of a
// plane count as zero.
constexpr float kLeast = 1e-6f;
constexpr std::int16_t kCoincident = Msg(5615);
constexpr std::int16_t kCollinear = Msg(5614);
constexpr std::int16_t kNothingFound = Msg(5130);

// Line input steps: two typed points, a drawn edge, a 3D line entity.
enum TEdgeStep : std::int16_t { kEdgeLeave = 0, kFirstPoint = 1, kSecondPoint = 2, kDrawnEdge = 3, kLineEntity = 4 };
// Indexed by method. The entries must rise, because ResumeStep ends a method's steps just before
// the next entry: method 0 has steps 1 and 2, method 1 has step 3 and method 2 has step 4.
constexpr std::int16_t kEdgeFirstSteps[kMethods] = {kFirstPoint, kDrawnEdge, kLineEntity};
// Indexed by step; entry 0 fills the place of the leave step, which asks nothing.
constexpr std::int16_t kEdgePrompts[5] = {0, Msg(5612), Msg(5613), Msg(5618), Msg(5619)};
constexpr std::int16_t kEdgeLabels[kMethods] = {Msg(3609), Msg(4346), Msg(4367)};

// Plane input steps: three typed points, a polygon face, a slab.
enum TPlaneStep : std::int16_t { kPlaneLeave = 0, kPlaneP1 = 1, kPlaneP2 = 2, kPlaneP3 = 3, kPolygon = 4, kSlab = 5 };
constexpr std::int16_t kPlaneFirstSteps[kMethods] = {kPlaneP1, kPolygon, kSlab};
constexpr std::int16_t kPlanePrompts[6] = {0, Msg(5609), Msg(5610), Msg(5611), Msg(5619), Msg(5620)};
constexpr std::int16_t kPlaneLabels[kMethods] = {Msg(4595), Msg(4368), Msg(4427)};

// first carries the first typed point over to the step that takes the second.
struct TEdgeState {
  std::int16_t step = 0, savedStep = 0;
  TVec3 pick{};
  TVec3 first{};
  TPointRequest point;
};
static_assert(std::is_trivially_destructible_v<TEdgeState>);

// Only the first two points are stored here; the third is used straight from the answer.
struct TPlaneState {
  std::int16_t step = 0, savedStep = 0;
  TVec3 points[3]{};
  TPointRequest point;
};
static_assert(std::is_trivially_destructible_v<TPlaneState>);

TVec3 PointOf(const TPointRequest& b) { return MakeVec(b.point[0], b.point[1], b.point[2]); }

// The requester can add a message of its own after the prompt of the step; 0 adds none.
void Prompt(std::int16_t stepPrompt, std::int16_t promptWord) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, stepPrompt);
  if (promptWord != 0) AppendMessageText(text, kShortStringMax, Msg(promptWord));
  ShowInputLine(text.View());
}

// The method toggles and the back label over the requester's menu.
void ShowMethodKeys(const std::int16_t (&labels)[kMethods], std::int16_t method) {
  // Method i sits on key i + 1; the step functions take the 1 off again when they read the key.
  for (int i = 0; i < kMethods; ++i) SetToggleKeyLabel(1 + i, labels[i], method == i, true);
  ShowExitKey();
  RefreshKeyMenu();
}

// The method is kept in the view state, outside this input. A value that is not 0, 1 or 2 becomes
// 0, so the result can index the tables of steps and labels.
std::int16_t ValidMethod(std::int16_t method) { return method >= 0 && method < kMethods ? method : 0; }

// A step the input can resume at: one of the method's own steps, else the method's first.
template <std::size_t N>
std::int16_t ResumeStep(std::int16_t remembered, std::int16_t method, const std::int16_t (&firstSteps)[N],
                        std::int16_t lastStep) {
  // For the plane, method 0 runs from step 1 to 4 - 1 = 3: a remembered 2 is kept and a remembered
  // 5 gives 1. The last method has no entry after it, so lastStep closes its range.
  const std::int16_t first = firstSteps[method];
  const std::int16_t end = method + 1 < static_cast<int>(N) ? firstSteps[method + 1] - 1 : lastStep;
  return remembered >= first && remembered <= end ? remembered : first;
}

// The key that ended a point input. True when the input leaves with the key in the block.
template <class Block>
bool ReturnKey(const TPointRequest& b, Block& io, std::int16_t step) {
  // The back key is reported as kBackKey and asks for a fresh start next time. Another function
  // key is passed on unchanged with restart at 0, so the next entry resumes at the remembered
  // step. A key that is no function key returns false, and the caller asks again.
  const std::int16_t index = FunctionKeyIndex(b.key);
  if (index < 1) return false;
  io.resultKind = kEdgePlaneKey;
  io.rememberedStep = step;
  if (index == kFrameBackKey) {
    io.key = kBackKey;
    io.restart = 1;
  } else {
    io.key = b.key;
    io.restart = 0;
  }
  return true;
}

// Setting restart makes the next request with this block begin at the first step of its method
// instead of resuming at the end of this one.
template <class Block>
void Finish(Block& io, std::int16_t step) {
  io.resultKind = kEdgePlaneGiven;
  io.key = 0;
  io.restart = 1;
  io.rememberedStep = step;
}

// The nearest entity of one type on every layer.
bool PickOfType(TEntityRecord& r, const TVec3& point, TEntityType type) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  FilterAllowType(filter, static_cast<int>(type));
  return PickNearestEntity(r, point, filter, false) && r.type == type;
}

// ---- The line --------------------------------------------------------------------------------------

std::int16_t AskEdge(TEdgeState& s, TEdgeInputRequest& io) {
  std::int16_t result = kModeLeave;
  const std::int16_t method = ValidMethod(ViewState().EdgeInputMethod());
  ShowMethodKeys(kEdgeLabels, method);
  Prompt(kEdgePrompts[s.step], io.promptWord);
  s.point = TPointRequest{};
  // Typed points go through the coordinate input; the two picking methods take a plain point in
  // the pick display mode.
  if (s.step == kFirstPoint || s.step == kSecondPoint) {
    RequestCoordinateSystemMode(s.point, result);
  } else {
    RequestGetPoint(kPickDisplayMode, s.point, result);
  }
  return result;
}

// A line longer than the least length ends the input; a shorter one is refused.
bool TakeLine(TEdgeInputRequest& io, std::int16_t step, const TVec3& a, const TVec3& b) {
  // Written as a negated comparison, so that a length that is not a number is refused as well as
  // one that is too short.
  if (!(std::sqrt(double{DistSq3D(a, b)}) > kLeast)) {
    ShowInfoMessage(kCoincident);
    return false;
  }
  io.first[0] = a.x, io.first[1] = a.y, io.first[2] = a.z;
  io.second[0] = b.x, io.second[1] = b.y, io.second[2] = b.z;
  Finish(io, step);
  return true;
}

// Leaves once the block holds a line or a key for the requester; otherwise it asks again, at the
// same step or a new one.
std::int16_t EdgeStep(TEdgeState& s, TEdgeInputRequest& io) {
  if (s.step == kEdgeLeave) return kModeLeave;
  const TPointRequest& b = s.point;
  if (b.kind == kPointKeyEnded) {
    const std::int16_t index = FunctionKeyIndex(b.key);
    if (index >= 1 && index <= kMethods) {
      // The key of the method already in use changes nothing, so a first point that was given is
      // kept. Another method begins at its own first step.
      if (ValidMethod(ViewState().EdgeInputMethod()) != index - 1) {
        ViewState().SetEdgeInputMethod(static_cast<std::int16_t>(index - 1));
        s.step = kEdgeFirstSteps[index - 1];
      }
    } else if (ReturnKey(b, io, s.step)) {
      return kModeLeave;
    }
    return AskEdge(s, io);
  }
  const TVec3 p = PointOf(b);
  switch (s.step) {
    case kFirstPoint:
      // Kept in the block too: a request that resumes at the second point finds it there.
      s.first = p;
      io.first[0] = p.x, io.first[1] = p.y, io.first[2] = p.z;
      s.step = kSecondPoint;
      break;
    case kSecondPoint:
      if (TakeLine(io, s.step, s.first, p)) return kModeLeave;
      // Two coincident points discard the first one too, and the line is asked for from the start.
      s.step = kFirstPoint;
      break;
    case kDrawnEdge: {
      // The pick is a place in the view, so its depth is dropped. When nothing is found or the
      // edge is too short, the step stays and another pick is asked for.
      s.pick = MakeVec(p.x, p.y, 0);
      TVec3 from{}, to{};
      if (!FindNearestEdge(s.pick, from, to)) {
        ShowInfoMessage(kNothingFound);
      } else if (TakeLine(io, s.step, from, to)) {
        return kModeLeave;
      }
      break;
    }
    default: {
      s.pick = MakeVec(p.x, p.y, 0);
      TEntityRecord r;
      if (!PickOfType(r, s.pick, TEntityType::line3)) {
        ShowInfoMessage(kNothingFound);
      } else if (TakeLine(io, s.step, r.pt1, r.pt2)) {
        return kModeLeave;
      }
      break;
    }
  }
  return AskEdge(s, io);
}

std::int16_t EdgeEnter(TEdgeState& s, TEdgeInputRequest& io) {
  const std::int16_t method = ValidMethod(ViewState().EdgeInputMethod());
  if (io.restart != 0) {
    // Cleared as soon as it is read, so that a later entry resumes unless Finish or the back key
    // has set it again.
    io.restart = 0;
    s.step = kEdgeFirstSteps[method];
  } else {
    s.step = ResumeStep(io.rememberedStep, method, kEdgeFirstSteps, kLineEntity);
    // The state is separate from the block, so the first point has to be fetched back before the
    // second can complete the line.
    if (s.step == kSecondPoint) s.first = MakeVec(io.first[0], io.first[1], io.first[2]);
  }
  return AskEdge(s, io);
}

void EdgeCancel(TEdgeState& s, TEdgeInputRequest& io) {
  // Saved before the step is cleared, so that an entry without restart can resume where the input
  // was broken off.
  io.rememberedStep = s.step;
  s.step = kEdgeLeave;
}

// ---- The plane -------------------------------------------------------------------------------------

std::int16_t AskPlane(TPlaneState& s, TPlaneInputRequest& io) {
  std::int16_t result = kModeLeave;
  ShowMethodKeys(kPlaneLabels, ValidMethod(ViewState().PlaneInputMethod()));
  Prompt(kPlanePrompts[s.step], io.promptWord);
  s.point = TPointRequest{};
  // Steps 1 to 3 are typed points, steps 4 and 5 are picks of an entity.
  if (s.step <= kPlaneP3) {
    RequestCoordinateSystemMode(s.point, result);
  } else {
    RequestGetPoint(kPlanePickDisplayMode, s.point, result);
  }
  return result;
}

void GivePlane(TPlaneInputRequest& io, std::int16_t step, const TPlane& e) {
  io.plane[0] = e.a, io.plane[1] = e.b, io.plane[2] = e.c, io.plane[3] = e.d;
  Finish(io, step);
}

// The plane of the nearest polygon face or slab: the entity drawn afresh, so that the user sees
// which one was taken.
bool TakeOutlinePlane(TPlaneInputRequest& io, std::int16_t step, const TVec3& p, TEntityType type) {
  TEntityRecord r;
  // An outline without vertices gives no plane, so it is treated like a pick that found nothing.
  if (!PickOfType(r, MakeVec(p.x, p.y, 0), type) || r.npnts < 1) {
    ShowInfoMessage(kNothingFound);
    return false;
  }
  EditDisplayPort().DrawEntity(r, kDrawErase);
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  // Keeps the count handed on with r.poly from exceeding kMaxPolygonVertices.
  const int n = r.npnts < kMaxPolygonVertices ? r.npnts : kMaxPolygonVertices;
  GivePlane(io, step, OutlinePlane(r.poly, n));
  return true;
}

// Follows the same course as EdgeStep: method keys first, then keys for the requester, then the
// point for the current step.
std::int16_t PlaneStep(TPlaneState& s, TPlaneInputRequest& io) {
  if (s.step == kPlaneLeave) return kModeLeave;
  const TPointRequest& b = s.point;
  if (b.kind == kPointKeyEnded) {
    const std::int16_t index = FunctionKeyIndex(b.key);
    if (index >= 1 && index <= kMethods) {
      if (ValidMethod(ViewState().PlaneInputMethod()) != index - 1) {
        ViewState().SetPlaneInputMethod(static_cast<std::int16_t>(index - 1));
        s.step = kPlaneFirstSteps[index - 1];
      }
    } else if (ReturnKey(b, io, s.step)) {
      return kModeLeave;
    }
    return AskPlane(s, io);
  }
  const TVec3 p = PointOf(b);
  switch (s.step) {
    case kPlaneP1:
    case kPlaneP2:
      // The step number is also the point number: step 1 fills points[0] and step 2 fills
      // points[1].
      s.points[s.step - 1] = p;
      ++s.step;
      break;
    case kPlaneP3: {
      const TPlane e = PlaneThroughPoints(s.points[0], s.points[1], p);
      // Three points on one line give no plane, which shows as four coefficients all near zero.
      // One coefficient of at least kLeast is enough to accept the plane; otherwise all three
      // points are asked for again.
      if (std::fabs(e.a) >= kLeast || std::fabs(e.b) >= kLeast || std::fabs(e.c) >= kLeast ||
          std::fabs(e.d) >= kLeast) {
        GivePlane(io, s.step, e);
        return kModeLeave;
      }
      ShowInfoMessage(kCollinear);
      s.step = kPlaneP1;
      break;
    }
    case kPolygon:
      if (TakeOutlinePlane(io, s.step, p, TEntityType::polygon)) return kModeLeave;
      break;
    default:
      if (TakeOutlinePlane(io, s.step, p, TEntityType::slab3d)) return kModeLeave;
      break;
  }
  return AskPlane(s, io);
}

std::int16_t PlaneEnter(TPlaneState& s, TPlaneInputRequest& io) {
  const std::int16_t method = ValidMethod(ViewState().PlaneInputMethod());
  if (io.restart != 0) {
    io.restart = 0;
    s.step = kPlaneFirstSteps[method];
  } else {
    // A remembered 4 or 5 resumes as it is, if it belongs to the current method.
    s.step = ResumeStep(io.rememberedStep, method, kPlaneFirstSteps, kSlab);
    // The block has no room for the points already given: the plane starts again at its first.
    if (s.step == kPlaneP2 || s.step == kPlaneP3) s.step = kPlaneP1;
  }
  return AskPlane(s, io);
}

void PlaneCancel(TPlaneState& s, TPlaneInputRequest& io) {
  io.rememberedStep = s.step;
  s.step = kPlaneLeave;
}

}  // namespace edge_plane_input
}  // namespace

// Runs each entity that the filter yields through the vectoriser and lets the callback keep the
// segment nearest to the pick. The ends come back in model coordinates; with nothing in reach,
// from and to are left untouched and the result is false.
bool FindNearestEdge(const TVec3& picked, TVec3& from, TVec3& to) {
  TDisplayContext context;
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::pick);
  // The aperture is scaled by the size of a pixel and then squared, because the distances below
  // are squared: aperture 5 at pixel size 1 gives a limit of 25.
  const double reach = double{PickAperture()} * GeometryState().WorldPixelSize;
  const float limit = static_cast<float>(reach * reach);
  const TVec3 at = MakeVec(picked.x, picked.y, 0);
  bool found = false;
  float best = 0;
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  // Stays on for the whole walk and is switched off after it, so a return added to the loop would
  // leave it on. The returns in the callback skip just one segment.
  SetGaugeHighlight(true);
  TEntityRecord record;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(record, a);
       a = NextFilteredEntity(record, filter)) {
    VectoriserPort().VectoriseEntity(context, record, [&](const TVec3& p, const TVec3& q, const TMat4& m) {
      // The segment in the model, then where the view shows it.
      const TVec3 mp = TransformPoint(p, m), mq = TransformPoint(q, m);
      TVec3 vp = mp, vq = mq;
      if (!ClipSegmentForView(context, vp, vq, false, context.viewMatrix)) return;
      const float d = DistSqPointSegment(vp, vq, at);
      // A segment exactly at the limit still counts. Of two equally near, the one met first stays,
      // since a later one must be strictly nearer.
      if (d > limit || (found && !(d < best))) return;
      found = true;
      best = d;
      // Gives back the whole segment in the model, not the part that was clipped to the view for
      // measuring.
      from = mp;
      to = mq;
    });
  }
  SetGaugeHighlight(false);
  return found;
}

void RegisterEdgePlaneInputModes() {
  using namespace edge_plane_input;
  // The second type is the requester's block, through which the answer, the key and the remembered
  // step travel.
  RegisterMode(kEdgeInputMode, DefineMode<TEdgeState, TEdgeInputRequest>(EdgeEnter, EdgeStep, EdgeCancel));
  RegisterMode(kPlaneInputMode, DefineMode<TPlaneState, TPlaneInputRequest>(PlaneEnter, PlaneStep, PlaneCancel));
}

}  // namespace kv
