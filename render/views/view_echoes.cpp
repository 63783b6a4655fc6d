/*
 * Draws the figures that follow the cursor while a view command waits for a point. Registration
 * ties four drawers to their echo numbers, and a drawer reads the base point and the window afresh
 * on every call. Apart from the circle, the figures are laid out along the direction from the base
 * point to the cursor. The strokes are exclusive-or, so a second call with the same cursor, window
 * and settings erases the first.
 */
#include "render/views/view_echoes.h"

#include <algorithm>
#include <cmath>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "display/pipeline/view_window.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "geometry/angles.h"
#include "render/views/view_setups.h"

namespace kv {
namespace {

constexpr double kSame = 1e-6;
constexpr double kObserverShare = 0.025;
constexpr double kArrowShare = 1.0 / 40;
constexpr int kBaseHeightAt = 196, kHeightAt = 200;  // the working plane's base and height

TVec3 Anchor() {
  const TSystemVariables& s = Sys();
  return TVec3{s.basePoint[0], s.basePoint[1], 0};
}

double WindowWidth() {
  const TViewWindow& w = ViewWindow();
  return std::fabs(double{w.xmax} - w.xmin);
}

double WindowDiagonal() {
  const TViewWindow& w = ViewWindow();
  return std::hypot(double{w.xmax} - w.xmin, double{w.ymax} - w.ymin);
}

// Points given along +x from the origin `a`, turned about it by the angle.
struct TTurned {
  TVec3 a;
  double c, s;
  TTurned(const TVec3& origin, double angle) : a(origin), c(std::cos(angle)), s(std::sin(angle)) {}
  // x runs along the direction and y to its left: with an angle of pi/2, At(2, 0) lies 2 above the
  // origin.
  TVec3 At(double x, double y) const {
    return TVec3{static_cast<float>(a.x + x * c - y * s), static_cast<float>(a.y + x * s + y * c), 0};
  }
};

void Line(const TVec3& p, const TVec3& q) { DrawXorLine(p, q); }

bool SamePlace(const TVec3& a, const TVec3& c) {
  return std::fabs(double{c.x} - a.x) < kSame && std::fabs(double{c.y} - a.y) < kSame;
}

}  // namespace

TConeEchoSettings& ConeEchoSettings() { return Ctx().State<TConeEchoSettings>(); }

// While the cursor is on the anchor there is no direction to turn the figure to, so nothing is
// drawn.
void DrawCameraEcho(const TVec3& cursor) {
  const TVec3 a = Anchor();
  if (SamePlace(a, cursor)) return;
  const double w = WindowWidth();
  // A window 400 wide gives an arrowhead 10 long that reaches 5 to either side.
  const double s = kObserverShare * w, h = s / 2;
  const double d = std::hypot(double{cursor.x} - a.x, double{cursor.y} - a.y);
  // Twice the diagonal to either side carries the picture line past the window's edges from an
  // anchor anywhere inside it.
  const double l = 2 * WindowDiagonal();
  const double b = DrawingSettings().Real(kBaseHeightAt), t = DrawingSettings().Real(kHeightAt);
  const TTurned r(a, DirectionAngle(a, cursor));
  Line(r.At(0, 0), r.At(d - s, 0));
  Line(r.At(d, 0), r.At(d - s, h));
  Line(r.At(d - s, h), r.At(d - s, -h));
  Line(r.At(d - s, -h), r.At(d, 0));
  Line(r.At(0, l), r.At(0, -l));
  // Heights are laid off backwards in drawing units: base 0 and height 300 give a line from the
  // anchor to 300 behind it.
  Line(r.At(-b, 0), r.At(-t, 0));
  Line(r.At(-b, h), r.At(-b, -h));
  Line(r.At(-t, h), r.At(-t, -h));
}

// The fitted form moves the picture line to the distance found for the angle; the other form
// leaves it at the target, as wide as the window, and uses the angle just as a check.
void DrawPerspectiveCone(const TVec3& eye, const TVec3& target, bool fitted, float angle) {
  const TVec3 e{eye.x, eye.y, 0};
  TVec3 t{target.x, target.y, 0};
  const double yaw = DirectionAngle(e, t);
  const double width = WindowWidth();
  TVec3 end1, end2;
  if (fitted) {
    if (std::hypot(double{t.x} - e.x, double{t.y} - e.y) <= kSame) return;
    double w = 0;
    if (!FittedDistance(width, angle, w)) return;
    t = PointTowards(e, t, static_cast<float>(w));
    const TTurned r(e, yaw);
    const double half = std::tan(angle / 2.0) * w;
    end1 = r.At(w, half);
    end2 = r.At(w, -half);
  } else {
    if (!(angle > kMinViewAngle)) return;
    const TTurned r(t, yaw);
    end1 = r.At(0, width / 2);
    end2 = r.At(0, -width / 2);
  }
  // Doubles the stretch from the eye, so an edge runs as far beyond the picture line as before it:
  // eye (0, 0) and end (3, 4) give (6, 8).
  const auto ray = [&e](const TVec3& p) { return TVec3{2 * p.x - e.x, 2 * p.y - e.y, 0}; };
  Line(e, t);
  Line(e, ray(end1));
  Line(e, ray(end2));
  Line(end1, end2);
}

void DrawConeEcho(const TVec3& cursor) {
  const TConeEchoSettings& c = ConeEchoSettings();
  DrawPerspectiveCone(Anchor(), cursor, c.fitted, c.viewAngle);
}

void DrawObliqueEcho(const TVec3& cursor) {
  const TVec3 a = Anchor();
  if (SamePlace(a, cursor)) return;
  const double reach = WindowDiagonal();
  const double len = WindowWidth() * kArrowShare, half = len / 4;
  const double d = std::hypot(double{cursor.x} - a.x, double{cursor.y} - a.y);
  const TTurned r(a, DirectionAngle(a, cursor));
  Line(r.At(0, reach), r.At(0, -reach));
  Line(r.At(0, 0), r.At(d - len, 0));
  Line(r.At(d, 0), r.At(d - len, half));
  Line(r.At(d - len, half), r.At(d - len, -half));
  Line(r.At(d - len, -half), r.At(d, 0));
}

void DrawGlobeCircleEcho(const TVec3& cursor) {
  const TVec3 a = Anchor();
  const double radius = std::hypot(double{cursor.x} - a.x, double{cursor.y} - a.y);
  DrawEchoPointMark(a);
  // A circle needs at least 3 chords, and 36 bounds the strokes per cursor move: a division of 0
  // gives 3, one of 100 gives 36.
  const int n = std::clamp<int>(ViewState().CurveDivision(), 3, 36);
  TVec3 prev{static_cast<float>(a.x + radius), a.y, 0};
  for (int i = 1; i <= n; ++i) {
    const double angle = 2 * 3.14159265358979 * i / n;
    const TVec3 next{static_cast<float>(a.x + radius * std::cos(angle)), static_cast<float>(a.y + radius * std::sin(angle)),
                     0};
    Line(prev, next);
    prev = next;
  }
}

void RegisterViewEchoes() {
  RegisterEchoDrawer(kEchoObserver, DrawCameraEcho);
  RegisterEchoDrawer(kEchoViewCone, DrawConeEcho);
  RegisterEchoDrawer(kEchoObliqueDirection, DrawObliqueEcho);
  RegisterEchoDrawer(kEchoGlobeCircle, DrawGlobeCircleEcho);
}

}  // namespace kv
