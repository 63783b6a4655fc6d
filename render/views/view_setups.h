#pragma once
// View set-ups: a centre, a scale index, angles, an eye and a target turned into the geometry of a
// view record (kind, model and perspective matrices, reference and eye points, window origin and
// zoom). The record's reference point is `camera1`, its eye `camera2` and its distance
// `cameraValue`; a set-up leaves the record's links, name and layer set alone. A filled record is
// made current only by its caller (ActivateView).
//
// The set-ups read the zoom table, the drawing window's size in pixels (Sys().viewportWidth and
// viewportHeight) and the current layer's grid origin; they keep no state.
#include <cstdint>

#include "database/drawing/named_views.h"
#include "geometry/vectors.h"

namespace kv {

// The plan set-up's index for a step outside the zoom table.
inline constexpr std::int16_t kDefaultSetupIndex = 9;
// A viewing angle (radians) must lie strictly between these for a perspective to be fitted to it:
// at 0 or pi the fitted distance is infinite or zero.
inline constexpr double kMinViewAngle = 1e-6;

// The kind stored; the four matrices identity; reference, eye and the auxiliary points (the
// section box's corners) zero, the box switched off; distance 0; both flags 0. Window origin,
// zoom and scale index stay.
void InitViewSetup(TViewRecord& view, std::int16_t kind);
// The zoom of step `index` (the zoom in force for 0 and for any index outside 1..18, so that no
// caller reads past the table), and the lower-left corner that centres the window on `centre`.
void WindowOriginForScale(const TVec3& centre, std::int16_t index, float& originX, float& originY, float& zoom);
void WindowCornersForScale(const TVec3& centre, std::int16_t index, TVec3& lowerLeft, TVec3& upperRight);

// Each stores the index and centres the window on `centre` at its zoom. An index outside 0..18
// counts as kDefaultSetupIndex.
void SetPlanViewSetup(TViewRecord& view, const TVec3& centre, std::int16_t index);
void SetRotatedViewSetup(TViewRecord& view, const TVec3& centre, std::int16_t index, float azimuth, float elevation);
// form 0: a plan turned by `angle`, heights rising up the screen by `factor`; otherwise seen from
// the side `turn` with depth receding at `angle` from the vertical.
void SetTiltedViewSetup(TViewRecord& view, const TVec3& centre, std::int16_t form, float turn, float angle,
                        float factor, std::int16_t index);
// The distance fitted so that the window's width fills `viewAngle`; `target` is moved to that
// distance from the eye. False, with the record and the target unchanged, when eye and target
// share a plan position or the angle lies outside (kMinViewAngle, pi - kMinViewAngle).
bool SetTwoPointViewSetup(TViewRecord& view, const TVec3& eye, TVec3& target, float viewAngle, const TVec3& centre,
                          std::int16_t index);
// At the true eye distance; tilt -pi/2 without turn looks as SetTwoPointViewSetup does.
void SetEyeTargetViewSetup(TViewRecord& view, const TVec3& target, const TVec3& eye, float turn, float tilt,
                           const TVec3& centre, std::int16_t index, bool withTurn);
// The first step of the scales in use at which the rectangle fits the window, the window centred
// on it; false, nothing written, for a rectangle thinner than 0.001.
bool FitWindowToScale(const TVec3& corner1, const TVec3& corner2, float& originX, float& originY, float& zoom,
                      std::int16_t& index);

// The grid origin of the current layer at view depth 0 under `m`, and the reference point moved
// along its own direction to the grid origin's plane: what every parallel view does after its
// rotation.
void AlignDepthAndReference(TMat4& m, TVec3& reference);
// The distance at which the window width `width` fills `viewAngle`; false outside the sound angles.
bool FittedDistance(double width, double viewAngle, double& distance);

}  // namespace kv
