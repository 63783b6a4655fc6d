/*
 * Keeps a direction globe on the screen and turns clicks in it into angles. Its place is held as
 * fractions in the view state, and GlobeGeometry converts them to window units through the visible
 * area, whose right edge is a stored snapshot. Drawing is exclusive-or, so whatever shapes the
 * figure (window, edge, globe, view kind, colour) must be the same when it is erased as when it
 * was drawn. Callers therefore hide the globe, change things, and show it again.
 */
#include "render/views/view_globe.h"

#include <cmath>

#include "database/drawing/drawing_state.h"
#include "display/pipeline/view_window.h"
#include "engine/feedback/echo_strokes.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "geometry/angles.h"
#include "geometry/constants.h"

namespace kv {
namespace {

constexpr int kGlobeSegments = 20;
constexpr double kCrossReach = 1.1;
constexpr double kMarkerArm = 0.1;
constexpr std::int16_t kParallelMarkerColour = 10, kPerspectiveMarkerColour = 11;
constexpr double kCentreHit = 1e-6;

bool IsParallelKind(int kind) { return kind == 1 || (kind >= 5 && kind <= 8); }

// A stored edge that is not to the right of xmin counts as unset, and the window's own edge is
// used: with xmin 0 and xmax 800, a stored 600 gives 600 and a stored 0 gives 800.
float Right(const TViewWindow& w) {
  const float stored = ViewGlobe().rightEdge;
  return stored > w.xmin ? stored : w.xmax;
}

void DrawCircle(std::int16_t colour, double cx, double cy, double r) {
  TVec3 prev{static_cast<float>(cx + r), static_cast<float>(cy), 0};
  for (int i = 1; i <= kGlobeSegments; ++i) {
    const double a = TwoPi * i / kGlobeSegments;
    const TVec3 next{static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a)), 0};
    DrawEchoStroke(colour, prev, next);
    prev = next;
  }
}

void DrawMarker(const TGlobeMarker& marker, std::int16_t colour, double radius) {
  if (!(marker.point.x > 0)) return;
  const TVec3 m = DenormaliseFromDrawingArea(marker.point);
  const double arm = radius * kMarkerArm;
  DrawEchoStroke(colour, TVec3{static_cast<float>(m.x - arm), m.y, 0}, TVec3{static_cast<float>(m.x + arm), m.y, 0});
  DrawEchoStroke(colour, TVec3{m.x, static_cast<float>(m.y - arm), 0}, TVec3{m.x, static_cast<float>(m.y + arm), 0});
}

// The marker put where its offsets place it relative to the current globe.
void FollowGlobe(TGlobeMarker& marker) {
  // The radius is a divisor below, so a marker without offsets stays where it is.
  if (!(marker.point.x > 0) || !(marker.radius > 0)) return;
  const TViewState& v = ViewState();
  const float fr = v.GlobeRadius();
  // The offset scales with the globe: dx 0.03 taken at radius 0.12, with the globe now at x 0.5
  // and radius 0.24, gives 0.5 + 0.24 * 0.03 / 0.12 = 0.56. The offsets stay as they were, so a
  // repeated call gives the same point.
  marker.point.x = v.GlobeCentreX() + fr * marker.dx / marker.radius;
  marker.point.y = v.GlobeCentreY() + fr * marker.dy / marker.radius;
}

}  // namespace

TViewGlobeState& ViewGlobe() { return Ctx().State<TViewGlobeState>(); }

TDrawingArea VisibleDrawingArea() {
  const TViewWindow& w = ViewWindow();
  return TDrawingArea{w.xmin, w.ymin, Right(w), w.ymax};
}

TVec3 NormaliseToDrawingArea(const TVec3& p) {
  const TDrawingArea a = VisibleDrawingArea();
  const double w = double{a.xmax} - a.xmin, h = double{a.ymax} - a.ymin;
  // An area without extent gives the zero point, which a marker reads as none.
  if (w == 0 || h == 0) return TVec3{};
  return TVec3{static_cast<float>((p.x - a.xmin) / w), static_cast<float>((p.y - a.ymin) / h), 0};
}

TVec3 DenormaliseFromDrawingArea(const TVec3& f) {
  const TDrawingArea a = VisibleDrawingArea();
  return TVec3{static_cast<float>(a.xmin + (double{a.xmax} - a.xmin) * f.x),
               static_cast<float>(a.ymin + (double{a.ymax} - a.ymin) * f.y), 0};
}

void StoreVisibleRightEdge() {
  const TViewWindow& w = ViewWindow();
  ViewGlobe().rightEdge = Sys().sidePanelShown && w.xmaxBesidePanel > w.xmin ? w.xmaxBesidePanel : w.xmax;
}

// The radius is a fraction of the width in both directions, which keeps the circle round. In an
// area of 800 by 600 from (0, 0), the default globe has its centre at (140, 480) and radius 96.
void GlobeGeometry(double& cx, double& cy, double& radius) {
  const TDrawingArea a = VisibleDrawingArea();
  const TViewState& v = ViewState();
  const double w = double{a.xmax} - a.xmin;
  cx = a.xmin + w * v.GlobeCentreX();
  cy = a.ymin + (double{a.ymax} - a.ymin) * v.GlobeCentreY();
  radius = w * v.GlobeRadius();
}

bool ViewGlobeHit(const TVec3& p, float& azimuth, float& tilt) {
  double cx, cy, r;
  GlobeGeometry(cx, cy, r);
  const double g = std::hypot(p.x - cx, p.y - cy);
  if (!(g < r)) return false;
  // At the centre there is no direction to measure, so both angles are set to 0.
  if (g >= kCentreHit) {
    azimuth = DirectionAngle(TVec3{static_cast<float>(cx), static_cast<float>(cy), 0}, p);
    // Linear in the distance: with r = 100, a click 25 from the centre gives -pi/4, one at 50
    // gives -pi/2, and one near the rim approaches -pi.
    tilt = static_cast<float>((r / 2 - g) / (r / 2) * HalfPi - HalfPi);
  } else {
    azimuth = 0;
    tilt = 0;
  }
  return true;
}

void DrawViewGlobe() {
  double cx, cy, r;
  GlobeGeometry(cx, cy, r);
  const std::int16_t colour = ViewState().Short(view_at::kGlobeColour);
  DrawCircle(colour, cx, cy, r);
  DrawCircle(colour, cx, cy, r / 2);
  const float x = static_cast<float>(cx), y = static_cast<float>(cy);
  DrawEchoStroke(colour, TVec3{static_cast<float>(cx - kCrossReach * r), y, 0},
                 TVec3{static_cast<float>(cx + kCrossReach * r), y, 0});
  DrawEchoStroke(colour, TVec3{x, static_cast<float>(cy - kCrossReach * r), 0},
                 TVec3{x, static_cast<float>(cy + kCrossReach * r), 0});
  const int kind = ViewState().ViewKind();
  TViewGlobeState& g = ViewGlobe();
  if (IsParallelKind(kind)) {
    FollowGlobe(g.parallel);
    DrawMarker(g.parallel, kParallelMarkerColour, r);
  } else if (kind == 3) {
    FollowGlobe(g.perspective);
    DrawMarker(g.perspective, kPerspectiveMarkerColour, r);
  }
}

void ShowViewGlobe(bool on) {
  TViewState& v = ViewState();
  const bool visible = v.Flag(view_at::kGlobeVisible);
  if (on && !visible) {
    v.SetFlag(view_at::kGlobeVisible, true);
    // The colour is kept for the erasing call, which must use the same one even if the current
    // style has changed by then.
    v.SetShort(view_at::kGlobeColour, CurrentStyleColour());
    DrawViewGlobe();
  } else if (!on && visible) {
    v.SetFlag(view_at::kGlobeVisible, false);
    DrawViewGlobe();
  }
}

void SetViewGlobe(float fx, float fy, float fr) {
  const bool visible = ViewState().Flag(view_at::kGlobeVisible);
  // The old figure has to be erased before the globe changes, while its geometry can still be
  // computed.
  ShowViewGlobe(false);
  ViewState().SetGlobe(fx, fy, fr);
  if (visible) ShowViewGlobe(true);
}

void ResetViewGlobe() { SetViewGlobe(kGlobeDefaultX, kGlobeDefaultY, kGlobeDefaultRadius); }

void TakeMarkerOffsets() {
  TViewGlobeState& g = ViewGlobe();
  for (TGlobeMarker* m : {&g.parallel, &g.perspective}) {
    if (m->point.x > 0) SetGlobeMarker(*m, m->point);
  }
}

void SetGlobeMarker(TGlobeMarker& marker, const TVec3& fractions) {
  const TViewState& v = ViewState();
  // TakeMarkerOffsets passes the marker's own point as the fractions; the assignment then changes
  // nothing and the offsets still come out right.
  marker.point = fractions;
  marker.dx = fractions.x - v.GlobeCentreX();
  marker.dy = fractions.y - v.GlobeCentreY();
  marker.radius = v.GlobeRadius();
}

}  // namespace kv
