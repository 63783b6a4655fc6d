/*
 * Builds view records from angles, point pairs or a plane and makes them current through
 * ActivateView. A typical builder starts from the current or stored view, moves a reference point
 * to the origin, turns about z and then about x, moves the point back and passes the matrix to
 * SetViewTransform. Each matrix call acts on the result of the earlier ones, so their order
 * matters. The last functions build no view: they read or change the layer's grid origin and the
 * stored reference height.
 */
#include "render/views/view_builders.h"

#include <cmath>

#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/layers/layers.h"
#include "display/pipeline/view_window.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/planes.h"
#include "model3d/views/named_views_mode.h"
#include "render/views/view_setups.h"

namespace kv {
namespace {

constexpr double kNoNormal = 1e-6;

TVec3 ExtentsCentre(bool recompute) {
  TVec3 min, max, centre;
  GetDrawingExtents(min, max, centre, recompute);
  return centre;
}

// The halves are summed in double and narrowed to float once at the end; z is 0, which
// PlanPointsMatrix relies on to bring its observer to depth 0.
TVec3 ViewWindowCentre() {
  const TViewWindow& w = ViewWindow();
  return TVec3{static_cast<float>((double{w.xmin} + w.xmax) / 2), static_cast<float>((double{w.ymin} + w.ymax) / 2),
               0};
}

// The current display, switched to the parallel kind, as a record; a parallel view never defined
// starts at the extents centre with the plan's scale.
TViewRecord NewParallelRecord() {
  SwitchViewKind(1, false);
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  view.kind = 1;
  if (ViewState().ViewKindUndefined(1)) {
    view.camera1 = ExtentsCentre(false);
    CopyPlanViewScale(view);
  }
  return view;
}

// Aligns the depth with a throwaway reference, for a caller that sets the record's camera1 itself.
void DepthOnly(TMat4& m) {
  TVec3 unused{};
  AlignDepthAndReference(m, unused);
}

// The observer on the window centre, looking horizontally towards B.
TMat4 PlanPointsMatrix(const TVec3& a, const TVec3& b, TVec3& reference) {
  // Turns the direction from A to B onto +y: with B due east the angle is 0 and the yaw 90
  // degrees, with B due north the yaw is 0. The quarter turn about x that follows lays +y into the
  // screen and stands +z upright.
  const float yaw = static_cast<float>(HalfPi - DirectionAngle(a, b));
  const TVec3 off = SubVec(a, ViewWindowCentre());
  TMat4 m = MakeTranslation(-a.x, -a.y, -a.z);
  RotateMatrix(m, 2, yaw);
  RotateMatrix(m, 0, -HalfPi);
  TranslateMatrix(m, a.x, a.y, a.z);
  // The previous step put A back at its own place; taking off its distance from the window centre
  // leaves it at (centre.x, centre.y, 0).
  TranslateMatrix(m, -off.x, -off.y, -off.z);
  reference = a;
  AlignDepthAndReference(m, reference);
  return m;
}

}  // namespace

void SetGlobeParallelView(float azimuth, float tilt) {
  TViewRecord view = NewParallelRecord();
  const TVec3 r = view.camera1;
  TMat4 m = MakeTranslation(-r.x, -r.y, -r.z);
  // An azimuth of -135 degrees gives 360 + 135 - 90 = 405, the same turn as the 45 degrees of
  // SetIsometricView.
  RotateMatrix(m, 2, static_cast<float>(TwoPi - azimuth - HalfPi));
  RotateMatrix(m, 0, tilt);
  TranslateMatrix(m, r.x, r.y, r.z);
  AlignDepthAndReference(m, view.camera1);
  SetViewTransform(view, m);
  ActivateView(view, true);
}

void SetGlobePerspectiveView(const TVec3& target, const TVec3& eye, float turn, float tilt) {
  TViewRecord view;
  InitViewRecord(view);
  ReadViewOfKind(view, 3);
  view.kind = 3;
  const TVec3 v = SubVec(target, eye);
  const float d = VecLength(v);
  const double h = std::hypot(double{v.x}, double{v.y});
  // The centre borrows the target's height so that the later shift by target minus centre moves x
  // and y and leaves z alone.
  TVec3 c = ViewWindowCentre();
  c.z = target.z;
  TMat4 m = MakeTranslation(-target.x, -target.y, -target.z);
  // The sight line's own heading and pitch are turned out, so with turn and tilt both 0 it runs
  // along +y. The caller's angles are added on the same two axes.
  RotateMatrix(m, 2, static_cast<float>(HalfPi - ArcTan2(v.y, v.x) + turn));
  RotateMatrix(m, 0, static_cast<float>(-ArcTan2(v.z, h) + tilt));
  TranslateMatrix(m, 0, 0, -d);
  // The record holds two matrices here: the first turns the model and sets it back by the eye
  // distance d, the second undoes that shift, adds the projection for d and brings the target onto
  // the window centre.
  TMat4 p = MakeTranslation(0, 0, d);
  ComposeProjectionTerm(p, d);
  TranslateMatrix(p, target.x, target.y, target.z);
  const TVec3 off = SubVec(target, c);
  TranslateMatrix(p, -off.x, -off.y, -off.z);
  view.parallel = m;
  view.perspective = p;
  view.perspectiveOn = false;
  view.camera1 = target;
  view.camera2 = eye;
  view.cameraValue = d;
  ActivateView(view, true);
}

void SetIsometricView() {
  // The extents are recomputed here, and this centre replaces the camera1 that NewParallelRecord
  // supplied.
  const TVec3 c = ExtentsCentre(true);
  TViewRecord view = NewParallelRecord();
  TMat4 m = MakeTranslation(-c.x, -c.y, -c.z);
  RotateMatrix(m, 2, Pi / 4);
  RotateMatrix(m, 0, -kIsometricTilt);
  TranslateMatrix(m, c.x, c.y, c.z);
  DepthOnly(m);
  view.camera1 = c;
  SetViewTransform(view, m);
  ActivateView(view, true);
}

void ResetParallelView() {
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  view.kind = 1;
  if (ViewState().ViewKindUndefined(1)) view.camera1 = ExtentsCentre(false);
  // Unlike NewParallelRecord, the plan's scale is copied even when a parallel view was already
  // defined.
  CopyPlanViewScale(view);
  SetViewTransform(view, MakeTranslation(0, 0, 0));
  view.parallel = view.perspective = view.effective = view.inverse = MakeTranslation(0, 0, 0);
  ActivateView(view, true);
}

void SetViewFromPlanPoints(const TVec3& a, const TVec3& b) {
  TViewRecord view;
  InitViewRecord(view);
  ReadViewOfKind(view, 1);
  view.kind = 1;
  // Besides returning the matrix, the call writes camera1, so it has to run before the record is
  // activated.
  const TMat4 m = PlanPointsMatrix(a, b, view.camera1);
  CopyPlanViewScale(view);
  SetViewTransform(view, m);
  ActivateView(view, true);
}

void SetViewFromViewPoints(const TVec3& a, const TVec3& b) {
  SwitchViewKind(1, false);
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  view.kind = 1;
  const TMat4 turn = PlanPointsMatrix(a, b, view.camera1);
  TMat4 m;
  // The points were picked in a view that may already be turned, so the new turn is multiplied
  // with that view's effective matrix instead of replacing it.
  MulMatrix(view.effective, turn, m);
  SetViewTransform(view, m);
  ActivateView(view, true);
}

bool SetViewToPlane(const TVec3& p1, const TVec3& p2, const TVec3& p3) {
  const TVec3 n = TriangleNormal(p1, p2, p3);
  // Collinear or coinciding points give a normal near zero on all three axes. The test stands
  // ahead of the view switch so that a refusal leaves the view and layer as they were.
  if (std::fabs(n.x) < kNoNormal && std::fabs(n.y) < kNoNormal && std::fabs(n.z) < kNoNormal) return false;
  const bool undefined = ViewState().ViewKindUndefined(1);
  SwitchViewKind(1, false);
  TViewRecord view;
  InitViewRecord(view);
  CaptureCurrentView(view);
  view.kind = 1;
  const TPlane plane = PlaneThroughPoints(p2, p1, p3);
  const TVec3 centre = ViewWindowCentre();
  TMat4 m = MakeTranslation(-p1.x, -p1.y, -p1.z);
  PostMulMatrix(m, NormalToZRotation(plane.a, plane.b, plane.c));
  TranslateMatrix(m, p1.x, p1.y, p1.z);
  TranslateMatrix(m, -(p1.x - centre.x), -(p1.y - centre.y), -p1.z);
  TVec3 q1 = TransformPoint(p1, m), q2 = TransformPoint(p2, m), q3 = TransformPoint(p3, m);
  RotateMatrix(m, 2, DirectionAngle(q1, q2));
  // A half turn about x reverses the y order on the screen, so three points that run one way round
  // end up running the other way. Both windings thus finish with the same orientation.
  if (Orientation2D(q1, q2, q3) > 0) RotateMatrix(m, 0, Pi);
  // The corners are transformed again because the turns above have made the earlier results stale.
  q1 = TransformPoint(p1, m);
  q2 = TransformPoint(p2, m);
  q3 = TransformPoint(p3, m);
  // Takes x between the first two points and y between the first and third: (0,0), (10,0), (2,-6)
  // give (5,-3). That spot goes to the window centre and the plane to depth 0.
  const TVec3 mid{static_cast<float>((double{q1.x} + q2.x) / 2), static_cast<float>((double{q1.y} + q3.y) / 2), q1.z};
  TranslateMatrix(m, -(mid.x - centre.x), -(mid.y - centre.y), -mid.z);
  SetViewTransform(view, m);
  view.camera1 = p1;
  TLayerRecord layer;
  if (ReadCurrentLayer(layer)) {
    layer.gridorg = p1;
    WriteLayer(layer);
  }
  if (undefined) CopyPlanViewScale(view);
  ActivateView(view, true);
  return true;
}

void SaveNamedView(std::string_view name) { StoreCurrentViewAs(name); }

void SetGridOriginFromView(const TVec3& p) {
  TViewRecord view;
  InitViewRecord(view);
  CaptureView(view);
  TMat4 inverse;
  // A view matrix without an inverse, or an unreadable current layer, ends the call with the grid
  // origin unchanged.
  if (!InvertMatrix(view.effective, inverse)) return;
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer)) return;
  layer.gridorg = TransformPoint(p, inverse);
  WriteLayer(layer);
}

TVec3 ReadParallelReference() {
  TViewRecord view;
  InitViewRecord(view);
  // Without a stored parallel view the reference reads as the origin.
  return ReadViewOfKind(view, 1) ? view.camera1 : TVec3{};
}

void WriteParallelReferenceHeight(float z) {
  TViewRecord view;
  InitViewRecord(view);
  // With no stored parallel view there is nothing to change, and the height is dropped without a
  // message.
  if (!ReadViewOfKind(view, 1)) return;
  view.camera1.z = z;
  StoreViewOfKind(view, 1, false);
}

}  // namespace kv
