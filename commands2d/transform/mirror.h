#pragma once
// Mirroring the selection about an axis through two points of the plan (mode 518), in place or as
// copies. Arcs keep running counter-clockwise, ellipses keep their parameter range and texts still
// read from left to right (turned upright with the readable-texts switch); openings move into the
// wall found at their mirrored place. The last axis is kept in the view state and F5 reuses it.
#include <cstdint>

#include "foundation/text/message_numbers.h"
#include "geometry/matrices.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;
struct TEntityRecord;

inline constexpr std::int16_t kMirrorMode = 518;
inline constexpr std::int16_t kMirrorLabel = Msg(3275);
inline constexpr std::int16_t kMirrorCopiesSet = 15;

namespace mirror_at {
inline constexpr int kReadableTexts = 79;   // drawing settings, byte (the one transforms read)
inline constexpr int kCopyOnMirror = 705;   // view state, byte
}  // namespace mirror_at

bool CopyOnMirror();
void SetCopyOnMirror(bool on);
bool ReadableMirroredTexts();
void SetReadableMirroredTexts(bool on);

// The axis from its first point a to its second b: the direction from b to a and the plan length.
struct TMirrorAxis {
  TVec3 a{}, b{};
  float angle = 0;
  float length = 0;
  TMat4 matrix{};
};

// Stores the axis as the last one and fills angle, length and the reflection matrix.
void BuildMirrorMatrix(TMirrorAxis& axis, const TVec3& a, const TVec3& b);
// True when the stored last axis has two distinct points; they are given back (z 0).
bool HasStoredMirrorAxis(TVec3& a, TVec3& b);
// x and y reflected about the axis; a result that is no finite number becomes 0.
void ReflectPoint2D(float& x, float& y, const TMirrorAxis& axis);
// Below 2 pi; an angle in (pi/2, 3 pi/2] is turned by pi (true).
bool MakeReadableAngle(float& angle);

// The record's geometry reflected (left for the caller to store).
void MirrorEntityGeometry(TEntityRecord& record, const TMirrorAxis& axis);
// Mirrors (or copies mirrored) every entity of the filter in one undo step; stops at a refused copy
// or an opening without a wall at its new place. The number of entities visited.
std::int32_t MirrorSelection(const TEntityFilter& filter, const TMirrorAxis& axis);

// Called by RegisterEnlargeMirrorModes (enlarge.h).
void RegisterMirrorMode();

}  // namespace kv
