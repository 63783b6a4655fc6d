/*
 * Fills a view record from a centre, a scale index and either angles or an eye and a target. Each
 * set-up settles the index, wipes the old geometry with InitViewSetup, builds any matrices it
 * needs, then lets FinishSetup store the index and place the window. The order within a matrix
 * matters: the pivot goes to the origin, the rotations act there, and a last move brings the pivot
 * back under the window's centre. What can be refused is checked before the wipe.
 */
#include "render/views/view_setups.h"

#include <algorithm>
#include <cmath>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "foundation/core/system_variables.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

constexpr double kThinRectangle = 0.001;
constexpr double kFlatDistance = 1e-6;

TMat4 IdentityOf() {
  TMat4 m;
  SetIdentity(m);
  return m;
}

// Keeps 0, which stands for the zoom in force, along with the table's steps: 0 stays 0, while 19
// and -3 become 9.
std::int16_t SoundIndex(std::int16_t index) {
  return index >= 0 && index <= kZoomSteps ? index : kDefaultSetupIndex;
}

// The comparison also turns down a NaN factor; falling back to 1 keeps the callers' divisions by
// the zoom finite.
float ZoomFor(std::int16_t index) {
  const TZoomTable& table = ZoomTable();
  const float z = TZoomTable::IsStep(index) ? table.Factor(index) : table.CurrentFactor();
  return z > 0 ? z : 1.0f;
}

void FinishSetup(TViewRecord& view, const TVec3& centre, std::int16_t index) {
  view.scaleIndex = index;
  WindowOriginForScale(centre, index, view.originX, view.originY, view.zoom);
}

double PlanDistance(const TVec3& a, const TVec3& b) { return std::hypot(double{b.x} - a.x, double{b.y} - a.y); }

}  // namespace

void InitViewSetup(TViewRecord& view, std::int16_t kind) {
  view.kind = kind;
  view.parallel = view.perspective = view.effective = view.inverse = IdentityOf();
  // The section box's corners are the record's two auxiliary points, which a new geometry empties;
  // its switch goes off with them, as a box of no size switched on would clip the whole drawing away.
  view.camera1 = view.camera2 = view.boxMin = view.boxMax = TVec3{};
  view.boxOn = false;
  view.cameraValue = 0;
  view.fitted = false;
  view.perspectiveOn = false;
}

void WindowOriginForScale(const TVec3& centre, std::int16_t index, float& originX, float& originY, float& zoom) {
  zoom = ZoomFor(index);
  // Half the window in pixels over the zoom gives drawing units: 800 pixels at zoom 0.5 reach 800
  // units to each side, so centre x 100 gives origin -700.
  originX = static_cast<float>(centre.x - Sys().viewportWidth * 0.5 / zoom);
  originY = static_cast<float>(centre.y - Sys().viewportHeight * 0.5 / zoom);
}

void WindowCornersForScale(const TVec3& centre, std::int16_t index, TVec3& lowerLeft, TVec3& upperRight) {
  const double zoom = ZoomFor(index);
  const double hw = Sys().viewportWidth * 0.5 / zoom, hh = Sys().viewportHeight * 0.5 / zoom;
  lowerLeft = TVec3{static_cast<float>(centre.x - hw), static_cast<float>(centre.y - hh), 0};
  upperRight = TVec3{static_cast<float>(centre.x + hw), static_cast<float>(centre.y + hh), 0};
}

// Call it once the rotation and the move back are in `m`, as the depth is measured with that
// matrix. Without a current layer the grid origin counts as zero.
void AlignDepthAndReference(TMat4& m, TVec3& reference) {
  TLayerRecord layer;
  const TVec3 g = ReadCurrentLayer(layer) ? layer.gridorg : TVec3{};
  const TVec3 moved = TransformPoint(g, m);
  TranslateMatrix(m, 0, 0, -moved.z);
  const TVec3 n = VecLength(reference) <= kFlatDistance ? TVec3{} : NormaliseVec(reference);
  // Reference (0,0,10) with grid origin (0,0,50) has n = (0,0,1) and an offset of -40 along it, so
  // it moves to (0,0,50). Near zero length there is no direction: n is zero and the point stays.
  reference = SubVec(reference, ScaleVec(n, DotVec(SubVec(reference, g), n)));
}

bool FittedDistance(double width, double viewAngle, double& distance) {
  // Written as negated conditions so that a NaN angle or width is refused too.
  if (!(viewAngle > kMinViewAngle && viewAngle < Pi - kMinViewAngle) || !(width > 0)) return false;
  distance = width / (2 * std::tan(viewAngle * 0.5));
  return std::isfinite(distance) && distance > 0;
}

void SetPlanViewSetup(TViewRecord& view, const TVec3& centre, std::int16_t index) {
  // Stricter than SoundIndex: 0 also becomes the default here instead of the zoom in force.
  if (index < 1 || index > kZoomSteps) index = kDefaultSetupIndex;
  InitViewSetup(view, 0);
  FinishSetup(view, centre, index);
}

void SetRotatedViewSetup(TViewRecord& view, const TVec3& centre, std::int16_t index, float azimuth, float elevation) {
  index = SoundIndex(index);
  InitViewSetup(view, 1);
  TMat4 m = MakeTranslation(-centre.x, -centre.y, -centre.z);
  // Azimuth -pi/2 with elevation pi/2 makes both rotations zero, which leaves the view from above.
  RotateMatrix(m, 2, static_cast<float>(-azimuth - HalfPi));
  RotateMatrix(m, 0, static_cast<float>(elevation - HalfPi));
  TranslateMatrix(m, centre.x, centre.y, centre.z);
  view.camera1 = centre;
  AlignDepthAndReference(m, view.camera1);
  view.parallel = m;
  FinishSetup(view, centre, index);
}

void SetTiltedViewSetup(TViewRecord& view, const TVec3& centre, std::int16_t form, float turn, float angle,
                        float factor, std::int16_t index) {
  index = SoundIndex(index);
  InitViewSetup(view, 2);
  TMat4 m = MakeTranslation(-centre.x, -centre.y, -centre.z);
  if (form == 0) {
    RotateMatrix(m, 2, angle);
    ObliqueShearMatrix(m, static_cast<float>(HalfPi), factor);
  } else {
    RotateMatrix(m, 2, turn);
    RotateMatrix(m, 0, static_cast<float>(-HalfPi));
    ObliqueShearMatrix(m, static_cast<float>(angle - HalfPi), factor);
  }
  TranslateMatrix(m, centre.x, centre.y, centre.z);
  view.parallel = m;
  view.camera1 = centre;
  FinishSetup(view, centre, index);
}

bool SetTwoPointViewSetup(TViewRecord& view, const TVec3& eye, TVec3& target, float viewAngle, const TVec3& centre,
                          std::int16_t index) {
  index = SoundIndex(index);
  const double h = PlanDistance(eye, target);
  if (h <= kFlatDistance) return false;
  TVec3 lowerLeft, upperRight;
  WindowCornersForScale(centre, index, lowerLeft, upperRight);
  double d = 0;
  if (!FittedDistance(double{upperRight.x} - lowerLeft.x, viewAngle, d)) return false;
  InitViewSetup(view, 3);
  const double a = DirectionAngle(eye, target);
  // The pitch pairs h with the height of the original target, so it must be taken before the
  // target moves.
  const double e = ArcTan2(double{target.z} - eye.z, h);
  const float distance = static_cast<float>(d);
  target = PointTowards(eye, target, distance);
  // Measured from the moved target, so that target plus `off` in the perspective matrix comes to
  // the centre.
  const TVec3 off = SubVec(centre, target);
  TMat4 m = MakeTranslation(-target.x, -target.y, -target.z);
  // Turning by pi/2 - a brings the viewing direction onto the y axis in plan; the tilt then turns
  // it into depth, and the shift puts the target at depth -distance.
  RotateMatrix(m, 2, static_cast<float>(HalfPi - a));
  RotateMatrix(m, 0, static_cast<float>(-e - HalfPi));
  TranslateMatrix(m, 0, 0, -distance);
  // Takes the depth shift back first, so that the projection term is composed with the target at
  // depth 0.
  TMat4 p = MakeTranslation(0, 0, distance);
  ComposeProjectionTerm(p, distance);
  TranslateMatrix(p, target.x, target.y, target.z);
  TranslateMatrix(p, off.x, off.y, off.z);
  view.parallel = m;
  view.perspective = p;
  view.camera1 = target;
  view.camera2 = eye;
  view.cameraValue = distance;
  view.fitted = true;
  FinishSetup(view, centre, index);
  return true;
}

// Follows the same chain as SetTwoPointViewSetup, but moves no target, refuses nothing and leaves
// `fitted` false.
void SetEyeTargetViewSetup(TViewRecord& view, const TVec3& target, const TVec3& eye, float turn, float tilt,
                           const TVec3& centre, std::int16_t index, bool withTurn) {
  index = SoundIndex(index);
  InitViewSetup(view, 3);
  const TVec3 v = SubVec(target, eye);
  const float d = VecLength(v);
  const double h = PlanDistance(eye, target);
  const TVec3 u = SubVec(target, centre);
  TMat4 m = MakeTranslation(-target.x, -target.y, -target.z);
  RotateMatrix(m, 2, static_cast<float>(HalfPi - ArcTan2(v.y, v.x)));
  if (withTurn) RotateMatrix(m, 2, turn);
  RotateMatrix(m, 0, static_cast<float>(-ArcTan2(v.z, h) + tilt));
  TranslateMatrix(m, 0, 0, -d);
  TMat4 p = MakeTranslation(0, 0, d);
  ComposeProjectionTerm(p, d);
  TranslateMatrix(p, target.x, target.y, target.z);
  TranslateMatrix(p, -u.x, -u.y, -u.z);
  view.parallel = m;
  view.perspective = p;
  view.camera1 = target;
  view.camera2 = eye;
  view.cameraValue = d;
  FinishSetup(view, centre, index);
}

bool FitWindowToScale(const TVec3& corner1, const TVec3& corner2, float& originX, float& originY, float& zoom,
                      std::int16_t& index) {
  const double dx = std::fabs(double{corner2.x} - corner1.x), dy = std::fabs(double{corner2.y} - corner1.y);
  if (dx < kThinRectangle || dy < kThinRectangle) return false;
  const double w = Sys().viewportWidth, h = Sys().viewportHeight;
  // The proportionally tighter side decides: a 100 by 50 rectangle in an 800 by 600 window has 2 >
  // 1.33, so the width counts and a factor fits when 800 / f > 100.
  const bool byWidth = h > 0 && dx / dy > w / h;
  const double p = byWidth ? w : h, extent = byWidth ? dx : dy;
  const int inUse = std::clamp<int>(DrawingSettings().Short(settings_at::kZoomEntries), 1, kZoomSteps);
  int i = 1;
  for (; i <= inUse; ++i) {
    const double f = ZoomTable().Factor(i);
    if (f > 0 && p / f > extent) break;
  }
  // When no step fits, the last one in use is taken and the call still succeeds.
  if (i > inUse) i = inUse;
  index = static_cast<std::int16_t>(i);
  const TVec3 centre{static_cast<float>((double{corner1.x} + corner2.x) / 2),
                     static_cast<float>((double{corner1.y} + corner2.y) / 2), 0};
  WindowOriginForScale(centre, index, originX, originY, zoom);
  return true;
}

}  // namespace kv
