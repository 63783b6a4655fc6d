// Modes 1010 and 1011: a horizontal rectangle between two picked corners, and a vertical one
// standing on a picked base line, stored as a polygon face or as a slab by the plane kind the
// surface and slab sub-menus set. The vertical slab is wall-like: its thickness lies left of,
// centred on or right of the base line by the justification.
#include <cmath>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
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
#include "foundation/text/message_numbers.h"
#include "geometry/construction.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/plane_heights.h"
#include "model3d/primitives/primitive_modes.h"

namespace kv {
namespace {
namespace plane_modes {

// The step names the request the command is waiting for. Step acts on its answer and Ask sends the
// next one. The view definition, length and global command are detours from a point step, which
// savedStep remembers. A new step needs a case in both functions: by default Step would treat it
// as a point answer and Ask would leave the command.
enum TPlaneStep : std::int32_t {
  kLeave = 0,
  kFirstPoint = 1,
  kSecondPoint = 2,
  kViewDefinition = 3,
  kLength = 4,  // a thickness or a working height typed
  kGlobalCommand = 5,
};

constexpr std::int16_t kFacePlaneKind = 1;
constexpr std::int16_t kWork1Label = Msg(4438);
constexpr std::int16_t kWork2Label = Msg(4442);
// Ordered by plane height mode 0 to 3 (base, work height 1, work height 2, top), which is why the
// message numbers are not in sequence.
constexpr std::int16_t kHorizontalFaceLabels[4] = {Msg(4844), Msg(4846), Msg(4847), Msg(4845)};
constexpr std::int16_t kHorizontalSlabLabels[3] = {Msg(4544), Msg(4545), Msg(4709)};

struct TPlaneState {
  // Holds one level of return only: a detour is entered from a point step, never from another
  // detour.
  std::int32_t step = 0, savedStep = 0;
  // Plan points with z = 0; the heights are added when the element is stored.
  TVec3 p1{}, p2{};
  std::int16_t globalKey = 0;
  THeightKey typedHeight = THeightKey::none;
  // Lives in the state because the length request gets its address and the value is read in the
  // next step.
  float typed = 0;
  TPointRequest point;
  TLengthRequest length;
};
// Stops the build if a field that needs a destructor, such as a std::string, is added to the
// state.
static_assert(std::is_trivially_destructible_v<TPlaneState>);

// The wall-like slab's band at the cursor: the base line from the first point, widened by `left`
// to its left and `right` to its right.
struct TWallBand {
  TVec3 p1{};
  float left = 0, right = 0;
};
// Kept in the context and not in TPlaneState, because the echo drawer is handed nothing but the
// cursor position.
TWallBand& CurrentBand() { return Ctx().State<TWallBand>(); }

bool Slabs() { return ViewState().PlaneKind() != kFacePlaneKind; }
void CloseGroup() { CloseLayerGroup(DrawingSettings().CurrentLayer()); }

// The library gives the squared tolerance; the root makes it comparable with plain x and y
// differences.
float PointTolerance() {
  float sq = 0;
  GetPointToleranceSq(sq);
  return std::sqrt(sq);
}

// The unit normal to the left of the line a -> b in plan.
TVec3 LeftNormal(const TVec3& a, const TVec3& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  // With both points equal there is no direction. The zero vector avoids a division by zero and
  // collapses the band onto the base line.
  if (len <= 0) return MakeVec(0, 0, 0);
  return MakeVec(static_cast<float>(-dy / len), static_cast<float>(dx / len), 0);
}

void DrawWallBand(const TVec3& cursor) {
  const TWallBand& b = CurrentBand();
  const TVec3 n = LeftNormal(b.p1, cursor);
  // Runs along the left side to the cursor and back along the right, so the edges do not cross.
  // From (0, 0) to (100, 0) with left 10 and right 0 the corners are (0, 10), (100, 10), (100, 0)
  // and (0, 0).
  const TVec3 c[4] = {AddVec(b.p1, ScaleVec(n, b.left)), AddVec(cursor, ScaleVec(n, b.left)),
                      SubVec(cursor, ScaleVec(n, b.right)), SubVec(b.p1, ScaleVec(n, b.right))};
  DrawEchoPolygon(CurrentStyleColour(), c, 4, true);
}

// ---- Storing ------------------------------------------------------------------------------------

TEntityRecord PlaneRecord(bool slab, const TVec3 (&corners)[4]) {
  // Builds what faces and slabs have in common. The thickness point is left to the caller, who
  // must set it for a slab before StoreMapped maps it.
  TEntityRecord r;
  InitEntityRecord(r, slab ? TEntityType::slab3d : TEntityType::polygon);
  r.npnts = 4;
  r.slab = slab;
  r.convex = false;
  for (int i = 0; i < 4; ++i) {
    r.poly[i] = corners[i];
    r.isln[i] = true;
  }
  return r;
}

// A face keeps no thickness point; a slab's is mapped with its vertices.
void StoreMapped(TEntityRecord& r, std::int16_t label) {
  // Mapping comes last: the tolerance tests, offsets and heights are all worked out in the picked
  // plan coordinates. `thick` is a position, not a direction, so it is mapped as a point like the
  // vertices.
  const ProjectedPointMapping mapping;
  mapping.Points(r.poly, r.npnts);
  if (r.slab) r.thick = mapping.Point(r.thick);
  StoreNew3DEntity(r, label, true);
}

// False when the corners do not span a rectangle; nothing is stored then.
bool StoreHorizontal(const TPlaneState& s) {
  const float tol = PointTolerance();
  // Either extent being too small is enough to refuse: (100, 100) to (100, 600) has depth but no
  // width.
  if (std::fabs(s.p1.x - s.p2.x) < tol || std::fabs(s.p1.y - s.p2.y) < tol) return false;
  const bool slab = Slabs();
  float z = PlaneFaceHeight(), lift = 0;
  // A slab replaces the face height, because it follows the solid height mode instead of the plane
  // height mode.
  if (slab) {
    const TSlabExtent e = SlabExtent(false);
    z = e.z;
    lift = e.thickness;
  }
  const TVec3 c[4] = {MakeVec(s.p1.x, s.p1.y, z), MakeVec(s.p2.x, s.p1.y, z), MakeVec(s.p2.x, s.p2.y, z),
                      MakeVec(s.p1.x, s.p2.y, z)};
  TEntityRecord r = PlaneRecord(slab, c);
  // The thickness point stands over the first corner on the slab's other side: z 3072 with a lift
  // of -20 gives 3052.
  if (slab) r.thick = MakeVec(s.p1.x, s.p1.y, z + lift);
  StoreMapped(r, kHorizontalPlaneLabel);
  return true;
}

bool StoreVertical(const TPlaneState& s) {
  const float tol = PointTolerance();
  // Both differences must be small here, unlike for the rectangle, since a base line parallel to
  // an axis is valid.
  if (std::fabs(s.p1.x - s.p2.x) < tol && std::fabs(s.p1.y - s.p2.y) < tol) return false;
  const TWallHeights w = WallPlaneHeights();
  // `a` shifts the stored face to the right of the base line, and `b` is subtracted to reach the
  // opposite side on the left. Together they always add up to the thickness.
  TVec3 a = MakeVec(0, 0, 0), b = MakeVec(0, 0, 0);
  const bool slab = Slabs();
  if (slab) {
    // The normal to the right of the base line, as the justification counts its sides.
    const TVec3 right = ScaleVec(LeftNormal(s.p1, s.p2), -1);
    const float d = ViewState().SolidThickness();
    // For a line along +x and a thickness of 10, right is -y. Case 1 leaves the face at y = 0 and
    // puts the far side at 10; case 3 gives -10 and 0; the default gives -5 and 5.
    switch (ViewState().WallJustification()) {
      case 1: b = ScaleVec(right, d); break;
      case 3: a = ScaleVec(right, d); break;
      default: a = b = ScaleVec(right, d / 2); break;
    }
  }
  const TVec3 q1 = AddVec(s.p1, a), q2 = AddVec(s.p2, a);
  const TVec3 c[4] = {MakeVec(q1.x, q1.y, w.low), MakeVec(q2.x, q2.y, w.low), MakeVec(q2.x, q2.y, w.high),
                      MakeVec(q1.x, q1.y, w.high)};
  TEntityRecord r = PlaneRecord(slab, c);
  if (slab) {
    const TVec3 t = SubVec(s.p1, b);
    r.thick = MakeVec(t.x, t.y, w.low);
  }
  StoreMapped(r, kVerticalPlaneLabel);
  return true;
}

// ---- The two commands ---------------------------------------------------------------------------

struct TPlaneCommand {
  std::int16_t mode;
  bool vertical;
};
// Register's handlers keep a reference to these objects, so they need static storage; a local
// command would dangle once registration is over.
constexpr TPlaneCommand kHorizontal{kHorizontalPlaneMode, false};
constexpr TPlaneCommand kVertical{kVerticalPlaneMode, true};

void ShowInfo(const TPlaneCommand& c) {
  if (c.vertical) {
    ShowWallHeightsInfo();
  } else {
    ShowPlaneHeightsInfo(Slabs());
  }
}

void ShowKeys(const TPlaneCommand& c) {
  const TViewState& v = ViewState();
  const bool slab = Slabs();
  // Faces and slabs use different keys, so old labels have to go before the new set is written.
  // The numbers below must match those VerticalKey and PlaneHeightKey act on.
  ClearKeyMenu();
  if (!c.vertical) {
    ShowPlaneHeightKeys(slab, kHorizontalFaceLabels, kHorizontalSlabLabels);
  } else {
    const bool work = v.WallPlaneHeightMode() == 1;
    SetToggleKeyLabel(1, slab ? Msg(4837) : Msg(4835), !work, true);
    SetToggleKeyLabel(2, slab ? Msg(4838) : Msg(4836), work, true);
    SetKeyLabel(3, kWork1Label, true);
    SetKeyLabel(4, kWork2Label, true);
    if (slab) {
      static constexpr std::int16_t kLabels[3] = {Msg(4705), Msg(4706), Msg(4707)};
      for (int i = 0; i < 3; ++i) SetToggleKeyLabel(6 + i, kLabels[i], v.WallJustification() == i + 1, true);
      SetKeyLabel(9, Msg(4839), true);
      SetToggleKeyLabel(11, Msg(4590), v.WallSlabOption(), true);
    } else {
      SetToggleKeyLabel(6, Msg(4522), v.LineChain(), true);
    }
  }
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// Only notes the detour; the length request itself goes out when Step ends by calling Ask. The
// current step has to be saved before it is overwritten.
void AskLength(TPlaneState& s, THeightKey which) {
  s.savedStep = s.step;
  s.step = kLength;
  s.typedHeight = which;
}

// Returns false for a key it does not use, which passes it on to the keys both commands share. F6
// depends on the plane kind: the chain switch for faces, the first justification for slabs.
bool VerticalKey(TPlaneState& s, std::int16_t key) {
  TViewState& v = ViewState();
  const bool slab = Slabs();
  if (key == 1 || key == 2) {
    v.SetWallPlaneHeightMode(static_cast<std::int16_t>(key - 1));
    ShowWallHeightsInfo();
  } else if (key == 3 || key == 4) {
    AskLength(s, key == 3 ? THeightKey::workHeight1 : THeightKey::workHeight2);
  } else if (!slab && key == 6) {
    bool on = v.LineChain();
    ToggleSwitch(on, Msg(5385), Msg(5386));
    v.SetLineChain(on);
  } else if (slab && key >= 6 && key <= 8) {
    // F6 to F8 become justifications 1 to 3.
    v.SetWallJustification(static_cast<std::int16_t>(key - 5));
  } else if (slab && key == 9) {
    AskLength(s, THeightKey::thickness);
  } else if (slab && key == 11) {
    bool on = v.WallSlabOption();
    ToggleSwitch(on, Msg(5600), Msg(5601));
    v.SetWallSlabOption(on);
  } else {
    return false;
  }
  return true;
}

void HandleKey(const TPlaneCommand& c, TPlaneState& s, const TPointRequest& b) {
  const std::int16_t key = FunctionKeyIndex(b.key);
  if (c.vertical) {
    if (VerticalKey(s, key)) return;
  } else if (const THeightKey k = PlaneHeightKey(key, Slabs()); k != THeightKey::none) {
    // For `picked` the mode is already set and shown by PlaneHeightKey, so just the typed heights
    // need a further step.
    if (k != THeightKey::picked) AskLength(s, k);
    return;
  }
  switch (key) {
    case kViewDefinitionKey:
      s.savedStep = s.step;
      s.step = kViewDefinition;
      return;
    case kFrameBackKey:
      ResetCursorEcho();
      // From the second point this key closes the group and returns to the first point; from the
      // first point it leaves the command. That is why ending a chain and the command takes two
      // presses.
      if (s.step != kFirstPoint) CloseGroup();
      s.step = s.step == kFirstPoint ? kLeave : kFirstPoint;
      return;
    default:
      // An unassigned function key is ignored and the point is asked again. Anything below 1 is no
      // function key and goes out as a global command, with the raw key instead of the index.
      if (key >= 1) return;
      s.savedStep = s.step;
      s.globalKey = b.key;
      s.step = kGlobalCommand;
      return;
  }
}

void PointGiven(const TPlaneCommand& c, TPlaneState& s, const TVec3& p) {
  if (s.step == kFirstPoint) {
    s.p1 = p;
    // Each new base line starts a group of its own, whatever was stored before it.
    if (c.vertical) CloseGroup();
    s.step = kSecondPoint;
    return;
  }
  s.p2 = p;
  if (!c.vertical) {
    // A rectangle without width or depth is asked again.
    if (StoreHorizontal(s)) s.step = kFirstPoint;
    return;
  }
  // A refused base line leaves the step at the second point, so p1 is kept and only the end is
  // asked again.
  if (!StoreVertical(s)) return;
  s.p1 = s.p2;
  // Only faces chain: p2 has just become p1, so asking for a second point continues from the last
  // end. Slabs go back to a first point even with the chain switched on.
  s.step = !Slabs() && ViewState().LineChain() ? kSecondPoint : kFirstPoint;
}

// The echo of the second point: the horizontal plane's rectangle from the first corner; the
// vertical face's line; the wall-like slab's band when figures are echoed.
void StartEcho(const TPlaneCommand& c, const TPlaneState& s) {
  SetRubberLineFrom(s.p1);
  if (!c.vertical) {
    Sys().lineFromBase = 0;
    return;
  }
  // A vertical face, or a slab without echoed figures, keeps the plain rubber line set above.
  if (!Slabs() || !DrawingSettings().Flag(settings_at::kEchoFigures)) return;
  const float d = ViewState().SolidThickness();
  TWallBand& band = CurrentBand();
  band.p1 = s.p1;
  // The same split as in StoreVertical, so the dragged band lies where the slab will be stored. A
  // thickness of 10 gives left 10, right 0 or 5 on both sides.
  switch (ViewState().WallJustification()) {
    case 1: band.left = d, band.right = 0; break;
    case 3: band.left = 0, band.right = d; break;
    default: band.left = band.right = d / 2; break;
  }
  SetEchoMode(kEchoWallSlabBand, false);
}

std::int16_t AskPoint(const TPlaneCommand& c, TPlaneState& s) {
  // Clears the previous echo first; a new one is started only once there is a first point to draw
  // from.
  ResetCursorEcho();
  if (s.step == kSecondPoint) StartEcho(c, s);
  const bool slab = Slabs();
  ShowKeys(c);
  if (c.vertical) {
    SetMenuNumber(slab ? -261 : -150);
    ShowPromptMessage(s.step == kFirstPoint ? (slab ? Msg(5319) : Msg(5298)) : (slab ? Msg(5599) : Msg(5299)));
  } else {
    SetMenuNumber(slab ? -260 : -151);
    ShowPromptMessage(s.step == kFirstPoint ? (slab ? Msg(5596) : Msg(5302)) : (slab ? Msg(5597) : Msg(5303)));
  }
  std::int16_t result = kModeLeave;
  // A fresh request, so that no key or point from the last answer is carried over.
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// Shared by a normal exit, the default step and the mode's closing handler, so the echo and an
// open group are ended on each of these ways out.
void Leave(TPlaneState& s) {
  ResetCursorEcho();
  CloseGroup();
  s.step = kLeave;
}

std::int16_t Ask(const TPlaneCommand& c, TPlaneState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kFirstPoint:
    case kSecondPoint: return AskPoint(c, s);
    case kViewDefinition: CallViewDefinition(result); return result;
    case kGlobalCommand: CallGlobalCommand(s.globalKey, s.globalKey, result); return result;
    case kLength:
      if (!c.vertical) SetMenuNumber(-151);
      AskTypedHeight(s.typedHeight, s.typed, s.length, result);
      return result;
    default: Leave(s); return kModeLeave;
  }
}

std::int16_t Step(const TPlaneCommand& c, TPlaneState& s) {
  switch (s.step) {
    case kLeave: Leave(s); return kModeLeave;
    // The vertical plane starts over after the view definition.
    case kViewDefinition: s.step = c.vertical ? kFirstPoint : s.savedStep; break;
    case kGlobalCommand: s.step = s.savedStep; break;
    case kLength:
      // Stored before ShowInfo, so that the info line already shows the new value.
      StoreTypedHeight(s.typedHeight, s.typed);
      ShowInfo(c);
      s.step = s.savedStep;
      break;
    default:
      if (s.point.kind == kPointKeyEnded) {
        HandleKey(c, s, s.point);
      } else {
        // The picked z is dropped, because the heights come from the height modes alone.
        PointGiven(c, s, MakeVec(s.point.point[0], s.point.point[1], 0));
      }
      break;
  }
  return Ask(c, s);
}

void Register(const TPlaneCommand& c) {
  RegisterMode(c.mode, DefineMode<TPlaneState, void>(
                           [&c](TPlaneState& s) {
                             // The first step and the closed group come before the first request,
                             // so a new command does not add to a group left open earlier. The
                             // heights are shown once here and after that only when a key or typed
                             // value changes them.
                             s.step = kFirstPoint;
                             if (c.vertical) CloseGroup();
                             ShowInfo(c);
                             return Ask(c, s);
                           },
                           [&c](TPlaneState& s) { return Step(c, s); },
                           [](TPlaneState& s) { Leave(s); }));
}

}  // namespace plane_modes
}  // namespace

void RegisterPlaneModes() {
  using namespace plane_modes;
  Register(kHorizontal);
  Register(kVertical);
  // Connects DrawWallBand with the echo mode StartEcho selects; the band is dragged through this
  // registration alone, as nothing here calls the drawer directly.
  RegisterEchoDrawer(kEchoWallSlabBand, DrawWallBand);
}

}  // namespace kv
