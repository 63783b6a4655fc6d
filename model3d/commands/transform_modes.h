#pragma once
// The 3D editing commands: move (1027) and copy with its arrays (1028) by a vector, rotate (1029)
// and enlarge (1030) about a centre, mirror (1044) about the plane through a line perpendicular to
// the screen, and erase (1026). Each asks for its vector, centre or line first and then for one
// selection after another, each changed as one undo step (transform_run.h).
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kErase3DMode = 1026;
inline constexpr std::int16_t kMove3DMode = 1027;
inline constexpr std::int16_t kCopy3DMode = 1028;
inline constexpr std::int16_t kRotate3DMode = 1029;
inline constexpr std::int16_t kEnlarge3DMode = 1030;
inline constexpr std::int16_t kMirror3DMode = 1044;

void RegisterMoveCopy3DModes();
void RegisterRotateEnlarge3DModes();
void RegisterMirrorErase3DModes();
// All six, the 3D stretch (1045), the vertex editor (1052, with the empty 1051), the change of 3D
// properties (1031), the 3D explode (1032), the 3D settings (1024) and the debug modes (1035, 1038).
void RegisterTransform3DModes();

}  // namespace kv
