/*
 * Turns a few picked points into a sloping, flat or upright polygon or slab, stores it and asks
 * for the next one. It runs as a state machine: Enter starts the remembered method, Ask issues the
 * request for the current step, and Step takes in the answer, moves the step and calls Ask again.
 * Methods 0 to 5 work in plan with z at 0 until StoreSlab adds the heights; method 6 keeps the
 * picks as given. Side requests such as thickness or slope park the pick step in savedStep and
 * return to it.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/records/entity_init.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/context.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/primitive_modes.h"

namespace kv {
namespace {
namespace slab_mode {

// Step number of each method's first pick; step minus this is the index of the pick. Method 2
// takes four picks and owns 9 to 12, method 5 takes two and owns 19 and 20, the others take three.
// The ranges must not overlap each other or the TSlabStep values.
constexpr int kFirstSteps[kSlabMethods] = {3, 6, 9, 13, 16, 19, 25};
constexpr std::int16_t kMenuNumbers[kSlabMethods] = {-71, -72, -78, -73, -74, -76, -77};

// Steps that are not picks, placed in the gaps of kFirstSteps: 21, 22 and 24 lie between method
// 5's last pick at 20 and method 6's first at 25, and 30 lies past method 6's last at 27. Ask and
// Step treat a value not listed here as a pick.
enum TSlabStep : std::int32_t {
  kLeave = 0,
  kViewDefinition = 21,
  kGlobalCommand = 22,
  kThickness = 24,
  kSlope = 30,
};

constexpr std::int16_t kThicknessPrompt = Msg(5177);
constexpr std::int16_t kSlopePrompt = Msg(6183);
constexpr std::int16_t kRiseText = Msg(2259);
constexpr std::int16_t kAngleText = Msg(2450);
constexpr std::int16_t kVerticalMessage = Msg(5411);
constexpr std::int16_t kAlongNormalMessage = Msg(5421);
constexpr std::int16_t kRestartMessage = Msg(2473);

// Menu keys.
constexpr std::int16_t kVerticalKey = 9;
constexpr std::int16_t kAlongNormalKey = 10;
constexpr std::int16_t kThicknessKey = 12;
constexpr std::int16_t kWorkingHeightKey = 14;
constexpr std::int16_t kSlopeKey = 15;

// Coincident plan points, and the share of the base's length within which a point lies on it.
constexpr double kCoincident = 1e-6;
// Relative to the base: on a length of 1000, a point within 0.001 of the line counts as on it.
// MeetingCorner uses the same number as its limit for parallel lines.
constexpr double kOnBaseShare = 1e-6;
// A normal shorter than this has no direction: the slab is thickened vertically.
constexpr double kShortNormal = 1e-6;

// What the drag band needs, copied by StartBand because the drawer receives the cursor and nothing
// else. The band is started again with each request that uses it, so a changed slope or height
// mode reaches it then.
struct TSlabEcho {
  std::uint8_t heightMode = 1;
  float slope = 0;
  float base = 0, top = 0;  // the working heights
  std::int32_t band = 0;  // 1 triangle, 2 parallelogram, 3 trapezoid, 4 quadrilateral
  TVec3 p1{}, p2{}, p3{};
};

struct TSlabState {
  std::uint8_t heightMode = 1;  // 1 far corners at the working height, 0 raised by the slope
  std::uint8_t mapPoints = 1;
  std::uint8_t worldPicked = 0;  // a point came from the 3D input in model coordinates
  float rise = 0, slope = 0, farDistance = 0;
  // savedStep is where a side request returns to. One slot is enough: keys are handled in pick
  // steps alone, so side requests do not nest.
  std::int32_t step = 0, savedStep = 0;
  // Picks in the order given, until FinishOutline rewrites them as corners running round the
  // outline.
  TVec3 p[4]{};
  std::int16_t corners = 4;
  std::int16_t method = 0;
  // Buffers whose addresses Ask hands to the length and angle requests; Step reads the answers
  // from here.
  float thickness = 0, slopeInput = 0;
  std::int16_t globalKey = 0;
  TPointRequest point;
  TLengthRequest length;
  TAngleRequest angle;
};
static_assert(std::is_trivially_destructible_v<TSlabState>);

TSlabEcho& CurrentEcho() { return Ctx().State<TSlabEcho>(); }

TVec3 PickOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

double PlanDistance(const TVec3& a, const TVec3& b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

TVec3 Plan(double x, double y) { return MakeVec(static_cast<float>(x), static_cast<float>(y), 0); }

// Signed distance of q from the line a-b in plan (positive to the left); 0 for a line of no length.
double LineDistance(const TVec3& a, const TVec3& b, const TVec3& q) {
  // Cross product over base length. With a (0, 0), b (1000, 0) and q (200, 500) it is 500000 /
  // 1000 = 500; q at (200, -500) gives -500.
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = std::hypot(dx, dy);
  if (len == 0) return 0;
  return (dx * (double(q.y) - a.y) - dy * (double(q.x) - a.x)) / len;
}

// Method 1's parts of p3 - p1: d along the base, e across it.
void TrapezoidParts(const TVec3& p1, const TVec3& p2, const TVec3& p3, double d[2], double e[2]) {
  const double bx = double(p2.x) - p1.x, by = double(p2.y) - p1.y, bb = bx * bx + by * by;
  const double vx = double(p3.x) - p1.x, vy = double(p3.y) - p1.y;
  // t is the foot of p3 on the base as a share of its length. For p1 (0, 0), p2 (1000, 0) and p3
  // (200, 500), t is 0.2, d is (200, 0) and e is (0, 500), so the mirrored corner p2 + e - d is
  // (800, 500).
  const double t = bb == 0 ? 0 : (vx * bx + vy * by) / bb;
  d[0] = t * bx;
  d[1] = t * by;
  e[0] = vx - d[0];
  e[1] = vy - d[1];
}

// Method 2's fourth corner: where the line through p3 parallel to p1p2 meets the line from p2
// through q. False when they are parallel.
bool MeetingCorner(const TVec3& p1, const TVec3& p2, const TVec3& p3, const TVec3& q, TVec3& p4) {
  const double ux = double(p2.x) - p1.x, uy = double(p2.y) - p1.y;
  const double wx = double(q.x) - p2.x, wy = double(q.y) - p2.y;
  const double den = ux * wy - uy * wx;
  const double scale = std::hypot(ux, uy) * std::hypot(wx, wy);
  // den / scale is the sine of the angle between the lines, so the limit does not depend on their
  // lengths. scale is 0 when p1 and p2, or p2 and q, coincide.
  if (scale == 0 || std::fabs(den) <= kOnBaseShare * scale) return false;
  // p3 + a u = p2 + b w
  const double rx = double(p2.x) - p3.x, ry = double(p2.y) - p3.y;
  // Crossing both sides with u removes a. For p1 (0, 0), p2 (1000, 0), p3 (200, 500) and q (900,
  // 300), den is 300000, r is (800, -500), b is 500000 / 300000 = 1.667 and p4 is (833.3, 500).
  const double b = -(ux * ry - uy * rx) / den;
  p4 = Plan(p2.x + b * wx, p2.y + b * wy);
  return std::isfinite(p4.x) && std::isfinite(p4.y);
}

// Whether the segments a-b and c-d meet, at or between their ends.
bool SegmentsMeet(const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& d) {
  const auto cross = [](const TVec3& o, const TVec3& p, const TVec3& q) {
    return (double(p.x) - o.x) * (double(q.y) - o.y) - (double(p.y) - o.y) * (double(q.x) - o.x);
  };
  const auto within = [](const TVec3& o, const TVec3& p, const TVec3& q) {
    return std::min(o.x, p.x) <= q.x && q.x <= std::max(o.x, p.x) && std::min(o.y, p.y) <= q.y &&
           q.y <= std::max(o.y, p.y);
  };
  // Each value tells on which side of one segment an end of the other lies. Opposite signs in both
  // pairs mean a proper crossing; a zero puts that end on the other's line, and within then
  // decides whether it lies on the segment itself.
  const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  return (d1 == 0 && within(c, d, a)) || (d2 == 0 && within(c, d, b)) || (d3 == 0 && within(a, b, c)) ||
         (d4 == 0 && within(a, b, d));
}

// Methods 1 and 2, with p4 the fourth corner before the corners are put in their stored order.
bool TrapezoidAccepted(const TSlabState& s, const TVec3& p1, const TVec3& p2, const TVec3& p3, const TVec3& p4) {
  const double base = PlanDistance(p1, p2);
  if (std::fabs(LineDistance(p1, p2, p3)) <= kOnBaseShare * base) {
    // A band on the base line stands upright when the far corners go to the working height, as
    // long as it does not fold back over itself.
    const double sx = double(p2.x) - p4.x, sy = double(p2.y) - p4.y, ss = sx * sx + sy * sy;
    const double along = ss == 0 ? 0 : ((double(p3.x) - p4.x) * sx + (double(p3.y) - p4.y) * sy) / ss;
    const double beyond = (double(p3.x) - p1.x) * (double(p2.x) - p1.x) + (double(p3.y) - p1.y) * (double(p2.y) - p1.y);
    const bool outside = along < 0 || along > 1;
    // In method 1 with a base from (0, 0) to (1000, 0), p3 at (300, 0) gives p4 (700, 0) and along
    // -1.33, which passes. p3 at (700, 0) gives p4 (300, 0) and along 0.57, so the band folds back
    // and is refused. The test on beyond turns away a p3 past p2.
    if (!(s.heightMode == 1 && outside && beyond <= base * base)) return false;
  }
  // The legs must not touch: on the same base, p3 at (700, 500) gives p4 (300, 500) and the legs
  // cross at x = 500.
  return !SegmentsMeet(p1, p3, p2, p4);
}

// The plan corners of a method from its picks (p3 is the last pick; q the fourth pick of method
// 2). False when the outline is refused.
bool PlanCorners(const TSlabState& s, int method, const TVec3& p1, const TVec3& p2, const TVec3& p3, const TVec3& q,
                 TVec3 (&c)[4], int& count, bool test) {
  count = 4;
  switch (method) {
    case 0:
      // p4 is p2 moved by p3 - p1, here (1200, 500) for p2 (1000, 0) and p3 (200, 500). It is
      // listed before p3 so that the corners run round the outline. There is no flatness test, so
      // a parallelogram on its own base line is accepted.
      c[0] = p1, c[1] = p2, c[2] = Plan(double(p2.x) + p3.x - p1.x, double(p2.y) + p3.y - p1.y), c[3] = p3;
      return true;
    case 1: {
      double d[2], e[2];
      TrapezoidParts(p1, p2, p3, d, e);
      const TVec3 p4 = Plan(p2.x + e[0] - d[0], p2.y + e[1] - d[1]);
      if (test && !TrapezoidAccepted(s, p1, p2, p3, p4)) return false;
      c[0] = p1, c[1] = p2, c[2] = p4, c[3] = p3;
      return true;
    }
    case 2: {
      TVec3 p4{};
      if (!MeetingCorner(p1, p2, p3, q, p4)) return false;
      if (test && !TrapezoidAccepted(s, p1, p2, p3, p4)) return false;
      c[0] = p1, c[1] = p2, c[2] = p4, c[3] = p3;
      return true;
    }
    default:
      count = 3;
      c[0] = p1, c[1] = p2, c[2] = p3;
      return true;
  }
}

// The sign of the distance is dropped, so a positive slope raises the far corners on either side
// of the base: 500 at 30 degrees gives about 288.7.
float Rise(const TSlabState& s, double distance) {
  const double a = s.slope;
  return std::cos(a) == 0 ? 0 : static_cast<float>(std::fabs(distance) * std::tan(a));
}

// ---- The echo -----------------------------------------------------------------------------------

// While the band is dragged: with a slope the rise it gives, then the slope; at the working height
// the slope of the plane through p1 at the base, p2 and the pointer at the top.
void ShowBandValues(const TSlabEcho& e, const TVec3& cursor) {
  TShortString text;
  double angle = e.slope;
  if (e.heightMode == 0) {
    const double a = e.slope;
    const double rise = std::cos(a) == 0 ? 0 : std::fabs(LineDistance(e.p1, e.p2, cursor)) * std::tan(a);
    AppendMessageText(text, kShortStringMax, kRiseText);
    AppendLength(text, kShortStringMax, static_cast<float>(rise));
  } else {
    const TVec3 a = MakeVec(e.p1.x, e.p1.y, e.base), b = MakeVec(e.p2.x, e.p2.y, e.top);
    const TVec3 c = MakeVec(cursor.x, cursor.y, e.top);
    const TVec3 n = CrossVec(SubVec(b, a), SubVec(c, a));
    const double len = VecLength(n);
    // The tilt of a plane equals the angle between its normal and the vertical. The cap at 1 keeps
    // rounding from pushing the ratio out of acos's range.
    angle = len == 0 ? 0 : std::acos(std::min(1.0, std::fabs(double(n.z)) / len));
  }
  AppendMessageText(text, kShortStringMax, kAngleText);
  AppendAngle(text, kShortStringMax, true, angle);
  SetInputLineText(text.View());
}

// Rebuilds the outline for the cursor with the formulas of PlanCorners but without
// TrapezoidAccepted, so the band can show an outline that the pick will then refuse.
void DrawSlabBand(const TVec3& cursor) {
  const TSlabEcho& e = CurrentEcho();
  TVec3 c[4]{};
  int count = 0;
  const std::int16_t colour = CurrentStyleColour();
  switch (e.band) {
    case 1:
      c[0] = e.p1, c[1] = e.p2, c[2] = cursor, count = 3;
      break;
    case 2:
      c[0] = e.p1, c[1] = e.p2, c[2] = Plan(double(e.p2.x) + cursor.x - e.p1.x, double(e.p2.y) + cursor.y - e.p1.y);
      c[3] = cursor, count = 4;
      break;
    case 3: {
      double d[2], g[2];
      TrapezoidParts(e.p1, e.p2, cursor, d, g);
      c[0] = e.p1, c[1] = e.p2, c[2] = Plan(e.p2.x + g[0] - d[0], e.p2.y + g[1] - d[1]), c[3] = cursor, count = 4;
      break;
    }
    case 4: {
      TVec3 p4{};
      if (!MeetingCorner(e.p1, e.p2, e.p3, cursor, p4)) {
        // This cursor position gives no fourth corner, so just the leg from p2 is drawn and the
        // value text is not updated.
        DrawEchoStroke(colour, e.p2, cursor);
        return;
      }
      c[0] = e.p1, c[1] = e.p2, c[2] = p4, c[3] = e.p3, count = 4;
      break;
    }
    default: return;
  }
  DrawEchoPolygon(colour, c, count, true);
  ShowBandValues(e, cursor);
}

void EchoOff() { ResetCursorEcho(); }

// The band of the last point of methods 0 to 4, or the line from p1 without the rubber band.
void StartBand(const TSlabState& s, std::int32_t band) {
  if (!DrawingSettings().RubberBandOn()) {
    SetRubberLineFrom(s.p[0]);
    return;
  }
  TSlabEcho& e = CurrentEcho();
  e.band = band;
  e.p1 = s.p[0];
  e.p2 = s.p[1];
  e.p3 = s.p[2];
  e.heightMode = s.heightMode;
  e.slope = s.slope;
  e.base = WorkingHeights().base;
  e.top = WorkingHeights().top;
  SetRubberLineFrom(s.p[0]);
  SetEchoMode(kEchoSlabBand, false);
}

// ---- Keys and menu ------------------------------------------------------------------------------

bool SlabKind() { return ViewState().PlaneKind() != 1; }

void ShowKeys(const TSlabState& s) {
  ClearKeyMenu();
  for (int m = 0; m < kSlabMethods; ++m) SetToggleKeyLabel(m + 1, kSlabMethodLabels[m], s.method == m, true);
  // Method 5 fixes its own heights and method 6 takes z from the picks, so neither offers this
  // choice.
  if (s.method <= 4) {
    SetToggleKeyLabel(kWorkingHeightKey, Msg(4498), s.heightMode == 1, true);
    SetToggleKeyLabel(kSlopeKey, Msg(4266), s.heightMode == 0, true);
  }
  if (SlabKind()) {
    SetToggleKeyLabel(kVerticalKey, Msg(4750), !ViewState().SlabAlongNormal(), true);
    SetToggleKeyLabel(kAlongNormalKey, Msg(4751), ViewState().SlabAlongNormal(), true);
  }
  // Method 5 needs the thickness even for a plain polygon, because its lower edge lies that far
  // below the upper one.
  if (SlabKind() || s.method == 5) SetKeyLabel(kThicknessKey, Msg(4708), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// Starts the method afresh (or only when it is not the current one).
void StartMethod(TSlabState& s, int method, bool force) {
  // Pressing the key of the current method must not throw away the picks made so far.
  if (!force && method == s.method) return;
  EchoOff();
  // The number can come from the view state, so one out of range closes the mode instead of
  // indexing past kFirstSteps.
  if (method < 0 || method >= kSlabMethods) {
    s.step = kLeave;
    return;
  }
  s.method = static_cast<std::int16_t>(method);
  ViewState().SetSlabMethod(s.method);
  s.step = kFirstSteps[method];
  s.worldPicked = 0;
}

void HandleKey(TSlabState& s, const TPointRequest& b) {
  const std::int16_t key = FunctionKeyIndex(b.key);
  if (key >= 1 && key <= kSlabMethods) {
    StartMethod(s, key - 1, false);
    return;
  }
  switch (key) {
    case kVerticalKey:
    case kAlongNormalKey:
      if (!SlabKind()) return;
      ViewState().SetSlabAlongNormal(key == kAlongNormalKey);
      ShowInfoMessage(key == kAlongNormalKey ? kAlongNormalMessage : kVerticalMessage);
      return;
    case kThicknessKey:
      if (!SlabKind() && s.method != 5) return;
      s.savedStep = s.step;
      s.step = kThickness;
      return;
    case kWorkingHeightKey: s.heightMode = 1; return;
    case kSlopeKey:
      s.heightMode = 0;
      s.savedStep = s.step;
      s.step = kSlope;
      return;
    case kViewDefinitionKey:
      s.savedStep = s.step;
      s.step = kViewDefinition;
      return;
    case kFrameBackKey:
      // At the first pick the key leaves the mode; later it drops the picks and starts the method
      // over.
      if (s.step == kFirstSteps[s.method]) {
        EchoOff();
        s.step = kLeave;
        return;
      }
      ShowInfoMessage(kRestartMessage);
      StartMethod(s, s.method, true);
      return;
    default:
      if (key >= 1) return;  // a function key without a meaning here
      s.savedStep = s.step;
      s.globalKey = b.key;
      s.step = kGlobalCommand;
      return;
  }
}

// ---- Storing ------------------------------------------------------------------------------------

void StoreSlab(TSlabState& s) {
  // The caller must have set s.p and, except for method 5's lower edge, its corners, as well as
  // s.corners and, for methods 0 to 4, s.farDistance.
  EchoOff();
  const TWorkingHeights h = WorkingHeights();
  const float t = ViewState().SolidThickness();
  const int n = s.corners;
  TVec3* p = s.p;
  switch (s.method) {
    case 4:
      // Method 4 is the reverse of methods 0 to 3: the picked edge is at the top and the third
      // point at the base, or raised from there by the slope.
      p[0].z = p[1].z = h.top;
      p[2].z = s.heightMode == 1 ? h.base : h.base + Rise(s, s.farDistance);
      break;
    case 5:
      // With heights 100 and 3072 and a thickness of 200, the z values round the outline are 100,
      // 3072, 2872 and -100.
      p[0].z = h.base;
      p[1].z = h.top;
      p[2] = MakeVec(p[1].x, p[1].y, h.top - t);
      p[3] = MakeVec(p[0].x, p[0].y, h.base - t);
      break;
    case 6: break;
    default: {
      // With base 100, a far distance of 500 and a slope of 30 degrees, far is about 388.7.
      const float far = s.heightMode == 1 ? h.top : h.base + Rise(s, s.farDistance);
      p[0].z = p[1].z = h.base;
      for (int i = 2; i < n; ++i) p[i].z = far;
      break;
    }
  }
  TEntityRecord r;
  const bool polygon = ViewState().PlaneKind() == 1;
  InitEntityRecord(r, polygon ? TEntityType::polygon : TEntityType::slab3d);
  r.npnts = static_cast<std::int16_t>(n);
  for (int i = 0; i < n; ++i) {
    r.poly[i] = p[i];
    r.isln[i] = true;
  }
  r.convex = false;
  r.firstHole = r.lastHole = NilAddress();
  r.slab = !polygon;
  r.thick = ZeroVec;
  if (!polygon) {
    TVec3 dir = MakeVec(0, 0, t);
    if (ViewState().SlabAlongNormal()) {
      const TVec3 u = SubVec(p[1], p[0]), v = SubVec(p[2], p[0]);
      // A base along x and far corners 500 across and 2972 up give a normal along (0, -2972, 500);
      // a thickness of 200 then makes dir about (0, -197.2, 33.2).
      double nx = double(u.y) * v.z - double(u.z) * v.y, ny = double(u.z) * v.x - double(u.x) * v.z,
             nz = double(u.x) * v.y - double(u.y) * v.x;
      const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
      if (len >= kShortNormal) {
        // Turned upwards, so the order of the picks does not choose the side. An upright plane has
        // nz 0 and keeps the side its corner order gives.
        if (nz < 0) nx = -nx, ny = -ny, nz = -nz;
        dir = MakeVec(static_cast<float>(nx / len * t), static_cast<float>(ny / len * t),
                      static_cast<float>(nz / len * t));
      }
    }
    // thick is a point, the first corner shifted by the thickness, and not an offset; that is why
    // it is mapped below like a corner.
    r.thick = AddVec(p[0], dir);
  }
  if (s.method == 6) s.mapPoints = 0;
  const ProjectedPointMapping mapping;
  // One point given in world coordinates switches the mapping off for the whole outline.
  if (mapping.Active() && s.mapPoints && !s.worldPicked) {
    mapping.Points(r.poly, n);
    if (!polygon) r.thick = mapping.Point(r.thick);
  }
  s.mapPoints = 1;
  StoreNew3DEntity(r, kSlabMethodLabels[s.method], true);
  s.step = kFirstSteps[s.method];
  s.worldPicked = 0;
}

// The outline of methods 0 to 3 once its last point is known; false when it is refused.
bool FinishOutline(TSlabState& s, const TVec3& q) {
  TVec3 c[4]{};
  int count = 0;
  // A refusal returns before the corners or the step change, so the last pick is asked again.
  if (!PlanCorners(s, s.method, s.p[0], s.p[1], s.p[2], q, c, count, true)) return false;
  // p[2] still holds the third pick here; the loop below puts the computed corner there in methods
  // 0 to 2. Both far corners lie on a line parallel to the base, so one distance serves both.
  s.farDistance = static_cast<float>(LineDistance(s.p[0], s.p[1], s.p[2]));
  for (int i = 0; i < count; ++i) s.p[i] = MakeVec(c[i].x, c[i].y, s.method == 6 ? c[i].z : 0);
  s.corners = static_cast<std::int16_t>(count);
  return true;
}

// Files a pick under its index and moves on, or completes the outline with the last one. Returning
// without touching s.step refuses the pick, since the Ask that follows requests it again.
void PointGiven(TSlabState& s, const TVec3& pick) {
  const int first = kFirstSteps[s.method];
  const int index = s.step - first;  // which pick of the method
  if (s.method == 6) {
    s.p[index] = pick;
    if (index < 2) {
      ++s.step;
      return;
    }
    s.corners = 3;
    StoreSlab(s);
    return;
  }
  const TVec3 plan = MakeVec(pick.x, pick.y, 0);
  // Keeps a base of no length out of the formulas that follow. Method 4 makes this check at its
  // third pick.
  if (index == 1 && s.method != 4 && PlanDistance(s.p[0], plan) < kCoincident) return;
  switch (s.method) {
    case 2:
      if (index < 3) {
        s.p[index] = plan;
        ++s.step;
        return;
      }
      // The fourth pick just aims the leg from p2, so it is passed on and not kept in s.p.
      if (FinishOutline(s, plan)) StoreSlab(s);
      return;
    case 4:
      if (index == 2 && PlanDistance(s.p[0], s.p[1]) < kCoincident) return;
      [[fallthrough]];
    case 0:
    case 1:
    case 3:
      if (index < 2) {
        s.p[index] = plan;
        ++s.step;
        return;
      }
      s.p[2] = plan;
      if (s.method == 4) {
        s.corners = 3;
        s.farDistance = static_cast<float>(LineDistance(s.p[0], s.p[1], s.p[2]));
        StoreSlab(s);
        return;
      }
      if (FinishOutline(s, plan)) StoreSlab(s);
      return;
    case 5:
      if (index == 0) {
        s.p[0] = plan;
        ++s.step;
        return;
      }
      s.p[1] = plan;
      s.corners = 4;
      StoreSlab(s);
      return;
    default: return;
  }
}

// ---- Asking -------------------------------------------------------------------------------------

std::int16_t PromptOf(const TSlabState& s) {
  static constexpr std::int16_t kPrompts[][4] = {
      {Msg(5059), Msg(5060), Msg(5061), 0},         {Msg(5059), Msg(5060), Msg(5061), 0},
      {Msg(5059), Msg(5060), Msg(5061), Msg(5062)}, {Msg(5059), Msg(5060), Msg(5061), 0},
      {Msg(5061), Msg(5062), Msg(5059), 0},         {Msg(5068), Msg(5069), 0, 0},
      {Msg(5605), Msg(5606), Msg(5607), 0},
  };
  return kPrompts[s.method][std::clamp(s.step - kFirstSteps[s.method], 0, 3)];
}

std::int16_t AskPoint(TSlabState& s) {
  const int index = s.step - kFirstSteps[s.method];
  EchoOff();
  if (s.method <= 4 && index >= 1) {
    const bool last = (s.method == 2 && index == 3) || (s.method != 2 && index == 2);
    if (last) {
      // Indexed by method; the entry for method 2 is not read, as its last pick uses band 4.
      static constexpr std::int32_t kBands[] = {2, 3, 1, 1, 1};
      StartBand(s, s.method == 2 ? 4 : kBands[s.method]);
    } else if (s.method == 2 && index == 2) {
      // Two corners are fixed and the fourth is still open, so a triangle is dragged for now.
      StartBand(s, 1);
    } else {
      SetRubberLineFrom(s.p[0]);
    }
  } else if (s.method == 5 && index == 1) {
    SetRubberLineFrom(s.p[0]);
  }
  ShowKeys(s);
  SetMenuNumber(kMenuNumbers[s.method]);
  ShowPromptMessage(PromptOf(s));
  std::int16_t result = kModeLeave;
  // Cleared so that Step cannot take an earlier answer for the new one.
  s.point = TPointRequest{};
  if (s.method == 6) {
    RequestCoordinateSystemMode(s.point, result);
  } else {
    RequestGetPoint(kKeepDisplayMode, s.point, result);
  }
  return result;
}

std::int16_t Ask(TSlabState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kLeave: EchoOff(); return kModeLeave;
    case kViewDefinition: CallViewDefinition(result); return result;
    case kGlobalCommand: CallGlobalCommand(s.globalKey, s.globalKey, result); return result;
    case kThickness:
      s.thickness = ViewState().SolidThickness();
      RequestGetLength(&s.thickness, kThicknessPrompt, 0, s.length, result);
      return result;
    case kSlope:
      s.slopeInput = s.slope;
      RequestGetAngle(&s.slopeInput, kSlopePrompt, 1, s.angle, result);
      return result;
    default: return AskPoint(s);
  }
}

// Above 89 degrees up to 180 the slope is 89; above 180 up to 271 it is -89; above 271 it counts
// back from the full turn. A negative angle is its mirror, so that the slope always stays within
// -89 to 89 degrees (a typed -100 would otherwise raise the far corners).
double FoldSlope(double deg) {
  if (deg > 89 && deg <= 180) return 89;
  if (deg > 180 && deg <= 271) return -89;
  // 300 gives -60 and 365 gives 5. The upper clamp matters past 449: 450 would give 90 and is held
  // at 89.
  if (deg > 271) return std::max(-89.0, std::min(89.0, deg - 360));
  return deg;
}

float NormalisedSlope(float radians) {
  const double deg = double(radians) * 180 / std::numbers::pi;
  // Folding the positive value and negating it turns -300 into 60 and -100 into -89.
  const double out = deg < 0 ? -FoldSlope(-deg) : FoldSlope(deg);
  return static_cast<float>(out * std::numbers::pi / 180);
}

// s.step still names the request that Ask issued, so it decides what the answer means; once that
// is dealt with, the next request goes out.
std::int16_t Step(TSlabState& s) {
  switch (s.step) {
    case kLeave: return kModeLeave;
    case kThickness:
      ViewState().SetSolidThickness(s.thickness);
      s.step = s.savedStep;
      break;
    case kSlope: {
      s.slope = NormalisedSlope(s.slopeInput);
      TShortString text;
      AppendMessageText(text, kShortStringMax, kAngleText);
      AppendAngle(text, kShortStringMax, true, s.slope);
      ShowInfoText(text.View());
      s.step = s.savedStep;
      break;
    }
    case kViewDefinition:
    case kGlobalCommand: s.step = s.savedStep; break;
    default:
      if (s.point.kind == kPointKeyEnded) {
        HandleKey(s, s.point);
      } else {
        // Set before PointGiven, because the last pick stores the slab in there and StoreSlab
        // reads and then clears the flag.
        if (s.point.worldPoint == 1) s.worldPicked = 1;
        PointGiven(s, PickOf(s.point.point));
      }
      break;
  }
  return Ask(s);
}

std::int16_t Enter(TSlabState& s) {
  s.step = 1;
  s.heightMode = 1;
  s.mapPoints = 1;
  s.slope = 0;
  // Forced, because a fresh state already has method 0: a remembered method 0 would otherwise
  // return early and leave the step at 1, which is no pick.
  StartMethod(s, ViewState().SlabMethod(), true);
  return Ask(s);
}

void Cancel(TSlabState& s) {
  EchoOff();
  s.step = kLeave;
}

}  // namespace slab_mode
}  // namespace

void RegisterSlabMode() {
  using namespace slab_mode;
  RegisterMode(kSlabMode, DefineMode<TSlabState, void>(Enter, Step, Cancel));
  // The drawer gets its outline from the TSlabEcho that StartBand fills before it switches this
  // echo mode on.
  RegisterEchoDrawer(kEchoSlabBand, DrawSlabBand);
}

}  // namespace kv
