#pragma once
// The 3D settings menu (1024): the switches and values the 3D commands and the 3D display read.
// The developers' 3D debug settings (1035) and the test of the point-in-contour classification on
// a picked polyline (1038), both reached under the 3D test switch.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kSettings3DMode = 1024;
inline constexpr std::int16_t kDebug3DMode = 1035;
inline constexpr std::int16_t kTest3DMode = 1038;

// The control nets (net) or the control points (else) of every Bezier surface of the layers the
// commands walk, drawn (on) or erased, without the surfaces themselves.
void RedrawSurfaceMarks(bool net, bool on);
// Every slab as the slab option had it erased (or, switched on, drawn again) and drawn as it now is.
void RedrawSlabs(bool oldOption, bool newOption);

void RegisterSettings3DMode();
void RegisterDebug3DModes();

}  // namespace kv
