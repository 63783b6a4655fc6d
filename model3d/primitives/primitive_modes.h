#pragma once
// The 3D primitive commands: the slab (1015), the skew box (1014), the 3D arc (1013), the
// truncated cone (1019), the upright and the lying cylinder (1016, 1017), the cone (1036), the
// torus (1020), the dome (1021), the surface of revolution (1072), the 3D line (1009), the
// horizontal and vertical planes (1010, 1011), the polygon face or slab drawn point by point
// (1012), the Bezier surface (1022), the contour (1041) and the 3D point marker (1064). Each repeats until the user backs out with Shift+F10 and stores every element as one
// undo step and a group of its own (model3d/commands/command_frame.h); the lines of one 3D line
// chain share a group.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kSlabMode = 1015;
inline constexpr std::int16_t kSkewBoxMode = 1014;
inline constexpr std::int16_t kArc3DMode = 1013;
inline constexpr std::int16_t kTruncConeMode = 1019;
inline constexpr std::int16_t kUprightCylinderMode = 1016;
inline constexpr std::int16_t kLyingCylinderMode = 1017;
inline constexpr std::int16_t kConeMode = 1036;
inline constexpr std::int16_t kTorusMode = 1020;
inline constexpr std::int16_t kDomeMode = 1021;
inline constexpr std::int16_t kRevolutionMode = 1072;
inline constexpr std::int16_t kLine3DMode = 1009;
inline constexpr std::int16_t kHorizontalPlaneMode = 1010;
inline constexpr std::int16_t kVerticalPlaneMode = 1011;
inline constexpr std::int16_t kPolygonInputMode = 1012;
inline constexpr std::int16_t kBezierSurfaceMode = 1022;
inline constexpr std::int16_t kContourCommandMode = 1041;
inline constexpr std::int16_t kPointMarkerMode = 1064;

// The rubber bands of the commands, drawn at the cursor: the slab's outline, the box, the cone's
// top arc.
inline constexpr std::int16_t kEchoSlabBand = 80;
inline constexpr std::int16_t kEchoSkewBox = 81;
inline constexpr std::int16_t kEchoConeTop = 82;
// The wall-like slab of the vertical plane command, from its first point to the cursor.
inline constexpr std::int16_t kEchoWallSlabBand = 90;

// The slab's input methods (0..6) and their labels, which are also their undo labels.
inline constexpr int kSlabMethods = 7;
inline constexpr std::int16_t kSlabMethodLabels[kSlabMethods] = {Msg(4399), Msg(4400), Msg(4406), Msg(4401),
                                                                 Msg(4402), Msg(4404), Msg(4405)};
inline constexpr std::int16_t kSkewBoxRectangleLabel = Msg(4752);
inline constexpr std::int16_t kSkewBoxParallelogramLabel = Msg(4379);
inline constexpr std::int16_t kArc3DLabel = Msg(4381);
inline constexpr std::int16_t kTruncConeLabel = Msg(4371);
inline constexpr std::int16_t kUprightCylinderLabel = Msg(4369);
inline constexpr std::int16_t kLyingCylinderLabel = Msg(4505);
inline constexpr std::int16_t kConeLabel = Msg(4370);
inline constexpr std::int16_t kTorusLabel = Msg(4373);
inline constexpr std::int16_t kDomeLabel = Msg(4372);
inline constexpr std::int16_t kRevolutionLabel = Msg(4375);
inline constexpr std::int16_t kLine3DLabel = Msg(4367);
inline constexpr std::int16_t kHorizontalPlaneLabel = Msg(4748);
inline constexpr std::int16_t kVerticalPlaneLabel = Msg(4597);
inline constexpr std::int16_t kPolygonInputLabel = Msg(4747);
// The Bezier surface point by point, as a grid and as a curtain; the contour.
inline constexpr std::int16_t kBezierSurfaceLabel = Msg(4374);
inline constexpr std::int16_t kBezierGridLabel = Msg(4457);
inline constexpr std::int16_t kBezierCurtainLabel = Msg(4458);
inline constexpr std::int16_t kContourLabel = Msg(4528);
// The 3D point marker's points.
inline constexpr std::int16_t kPointMarkerLabel = Msg(4582);
// The box's refusal of a flat edge.
inline constexpr std::int16_t kSkewBoxFlatMessage = Msg(5347);

void RegisterSlabMode();
void RegisterSkewBoxMode();
void RegisterArc3DMode();
void RegisterTruncConeMode();
void RegisterCylinderModes();
void RegisterConeMode();
void RegisterTorusDomeModes();
void RegisterRevolutionMode();
// The 3D line (1009).
void RegisterLine3DMode();
// The horizontal (1010) and the vertical plane (1011).
void RegisterPlaneModes();
// The polygon face and slab drawn point by point (1012).
void RegisterPolygonInputMode();
// The Bezier surface (1022) and the contour (1041).
void RegisterBezierSurfaceMode();
void RegisterContourMode();
// The 3D point marker (1064).
void RegisterPointMarkerMode();
// All of them and their echo drawers.
void RegisterPrimitiveModes();

}  // namespace kv
