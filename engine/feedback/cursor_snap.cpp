#include "engine/feedback/cursor_snap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "engine/ports/display.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "geometry/grid_frame.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

struct TCursorPreferences {
  TCursorSettings settings{.orthoSwitch = true, .crosshairPixels = 10};
};

// A step below this is no step: the grid does not snap, an ortho length is not rounded.
constexpr double kLeastSnapStep = 1e-6;
constexpr int kPlainOrthoCount = 4;

// The stored count indexes the direction table, so it must lie within it whatever a layer record
// or the ortho command left there.
int CursorDirectionCount(int n) {
  if (n <= 0) return kPlainOrthoCount;
  return std::min(n, kOrthoDirectionSlots);
}

float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

TMat4 CursorGridMatrix(const float (&m)[16]) {
  TMat4 out;
  std::copy(std::begin(m), std::end(m), out.m);
  return out;
}

// Rounded in double and without a bound on the quotient, so a fine grid snaps far from its origin.
double RoundToStep(double value, double step) { return std::nearbyint(value / step) * step; }

void SnapToCursorGrid(TSystemVariables& s) {
  const TMat4 toFrame = CursorGridMatrix(s.gridInverse);
  const TMat4 toWorld = CursorGridMatrix(s.gridMatrix);
  const float z = s.cursorPoint[2];
  // The frame rounds to positive spacings only; a negative step snaps to the same nodes.
  const TVec3 p = SnapToGridFrame({s.cursorPoint[0], s.cursorPoint[1], z}, std::fabs(s.gridStep[0]),
                                  std::fabs(s.gridStep[1]), toFrame, toWorld);
  s.cursorPoint[0] = p.x;
  s.cursorPoint[1] = p.y;
}

void ApplySlopeLock(TSystemVariables& s) {
  const double k = s.slopeFactor;
  if (!std::isfinite(k)) return;
  const double dx = double(s.cursorPoint[0]) - s.basePoint[0];
  const double dy = double(s.cursorPoint[1]) - s.basePoint[1];
  // A factor of 0 is the vertical through the base point.
  if (k != 0 && std::fabs(dx - dx / k) <= std::fabs(dy - dy * k)) {
    s.cursorPoint[1] = static_cast<float>((dy < 0 ? -1 : 1) * std::fabs(dx / k) + s.basePoint[1]);
  } else {
    s.cursorPoint[0] = static_cast<float>((dx < 0 ? -1 : 1) * std::fabs(dy * k) + s.basePoint[0]);
  }
}

void ApplyOrtho(TSystemVariables& s) {
  const double dx = double(s.cursorPoint[0]) - s.basePoint[0];
  const double dy = double(s.cursorPoint[1]) - s.basePoint[1];
  if (s.simpleOrtho != 0) {
    if (std::fabs(dx) >= std::fabs(dy)) {
      s.cursorPoint[1] = s.basePoint[1];
    } else {
      s.cursorPoint[0] = s.basePoint[0];
    }
    return;
  }
  const int count = CursorDirectionCount(s.directionCount);
  double turns = std::nearbyint((std::atan2(dy, dx) - s.orthoOriginAngle) / s.orthoStepAngle);
  if (!std::isfinite(turns)) turns = 0;
  // A true modulo: a large origin angle gives a negative quotient.
  double index = std::fmod(turns, count);
  if (index < 0) index += count;
  const int i = std::clamp(static_cast<int>(index), 0, count - 1);
  const double c = s.directionTable[i][0];
  const double sn = s.directionTable[i][1];
  double length = c * dx + sn * dy;
  if (s.snapToGrid != 0 && std::fabs(s.gridStep[0]) >= kLeastSnapStep) length = RoundToStep(length, s.gridStep[0]);
  s.cursorPoint[0] = static_cast<float>(s.basePoint[0] + length * c);
  s.cursorPoint[1] = static_cast<float>(s.basePoint[1] + length * sn);
}

}  // namespace

void SetOrthoDirections(int n) {
  TSystemVariables& s = Sys();
  const int count = CursorDirectionCount(n);
  s.directionCount = static_cast<std::int16_t>(count);
  for (int i = 0; i < count; ++i) {
    const double angle = double(s.orthoOriginAngle) + i * double(s.orthoStepAngle);
    s.directionTable[i][0] = static_cast<float>(std::cos(angle));
    s.directionTable[i][1] = static_cast<float>(std::sin(angle));
  }
}

void SetCrosshairDirection(float length, float angle) {
  const double arm = double(length) * CursorViewPort().CursorView().pixelSize;
  Sys().crosshairVector[0] = static_cast<float>(arm * std::cos(angle));
  Sys().crosshairVector[1] = static_cast<float>(arm * std::sin(angle));
}

void PrepareCursorSnap(const TCursorSettings& settings) {
  TSystemVariables& s = Sys();
  s.cursorPoint[2] = 0;
  s.echoPoint[2] = 0;
  s.rawEcho = settings.rawEcho ? 1 : 0;
  float gridAngle = 0;
  if (s.gridOn != 0) {
    // A layer that cannot be read leaves the defaults of a new one: no snap, four directions.
    TLayerRecord layer;
    ReadCurrentLayer(layer);
    const TVec3 origin{FiniteOrZero(layer.gridorg.x), FiniteOrZero(layer.gridorg.y), FiniteOrZero(layer.gridorg.z)};
    const float stepX = layer.snapdivs.x;
    const float stepY = layer.snapdivs.y;
    s.snapToGrid = settings.snapSwitch && layer.snapgrid && std::fabs(stepX) >= kLeastSnapStep &&
                   std::fabs(stepY) >= kLeastSnapStep;
    int count = 0;
    if (s.fixedOrtho != 0) {
      gridAngle = FiniteOrZero(s.fixedOrthoAngle);
      count = CursorDirectionCount(s.fixedOrthoCount);
    } else {
      gridAngle = FiniteOrZero(layer.gridRotation);
      count = CursorDirectionCount(layer.angleSteps);
    }
    s.orthoOriginAngle = gridAngle;
    s.orthoStepAngle = static_cast<float>(2 * std::numbers::pi / count);
    // Decided afresh for the fixed ortho too, or a plain layer read before would leave it on.
    s.simpleOrtho = std::fabs(gridAngle) < kLeastSnapStep && count == kPlainOrthoCount;
    SetOrthoDirections(count);
    if (IsProjectedView(ViewState().ViewKind())) CursorViewPort().SetProjectedGridOrigin(origin);
    s.orthoOn = settings.orthoSwitch && (s.lineFromBase != 0 || s.echoKind == 7 || s.echoKind < 0);
    TMat4 toWorld, toFrame;
    BuildPlaneRotation(origin, gridAngle, toWorld, toFrame);
    std::copy(std::begin(toWorld.m), std::end(toWorld.m), s.gridMatrix);
    std::copy(std::begin(toFrame.m), std::end(toFrame.m), s.gridInverse);
    s.gridStep[0] = s.snapToGrid ? stepX : 0;
    s.gridStep[1] = s.snapToGrid ? stepY : 0;
    s.gridStep[2] = 0;
  } else {
    s.snapToGrid = 0;
    std::fill(std::begin(s.gridStep), std::end(s.gridStep), 0.0f);
  }
  SetCrosshairDirection(settings.fullScreenCrosshair ? kFullScreenCrosshairPixels : settings.crosshairPixels,
                        gridAngle);
}

void SnapCursorPoint() {
  TSystemVariables& s = Sys();
  const float x = s.rawPoint[0];
  const float y = s.rawPoint[1];
  if (s.tabletMode != 0 || s.calibrationRunning != 0) {
    s.cursorInView = 1;
    s.cursorBeyond = 0;
  } else {
    const TCursorView view = CursorViewPort().CursorView();
    s.cursorInView = x >= view.xmin && x <= view.xmax && y >= view.ymin && y <= view.ymax;
    s.cursorBeyond = s.sideAreaSwitch != 0 && x > view.xmaxBesidePanel;
  }
  std::copy(std::begin(s.rawPoint), std::end(s.rawPoint), s.cursorPoint);
  if (s.gridOn != 0) {
    const bool snapping = s.cursorInView != 0 && s.cursorBeyond == 0;
    if (s.snapToGrid != 0 && snapping) SnapToCursorGrid(s);
    if (s.slopeLock != 0) ApplySlopeLock(s);
    if (s.orthoOn != 0 && snapping) ApplyOrtho(s);
  }
  const float(&echo)[3] = s.rawEcho != 0 ? s.rawPoint : s.cursorPoint;
  std::copy(std::begin(echo), std::end(echo), s.echoPoint);
}

TCursorSettings& CursorPreferences() { return Ctx().State<TCursorPreferences>().settings; }

}  // namespace kv
