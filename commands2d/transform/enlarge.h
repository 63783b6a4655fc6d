#pragma once
// Enlarging the selection about a base point (mode 517): separate factors in x, y and, when its
// switch is on, z, and a multiplier of the line-type factor so that dashes may grow with the
// geometry or keep their length. With the copy switch the copies are scaled and the originals
// stay. The factors and the last base point are kept in the drawing settings for the next time.
//
// RegisterEnlargeMirrorModes registers this mode and the mirror (mode 518, mirror.h).
#include <cstdint>

#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

inline constexpr std::int16_t kEnlargeMode = 517;
inline constexpr std::int16_t kEnlargeLabel = Msg(3257);
// A work set, emptied when a run starts.
inline constexpr std::int16_t kEnlargeWorkSet = 14;

// Where the enlarge settings are kept: bytes no stored format names.
namespace enlarge_at {
inline constexpr int kFactorX = 1356;          // drawing settings, f32
inline constexpr int kFactorY = 1360;          // drawing settings, f32
inline constexpr int kFactorZ = 1364;          // drawing settings, f32
inline constexpr int kLineTypeMultiplier = 1368;  // drawing settings, f32
inline constexpr int kCopyOnEnlarge = 521;     // view state, byte
}  // namespace enlarge_at

struct TEnlargeFactors {
  float x = 1, y = 1, z = 1, lineType = 1;
};
TEnlargeFactors EnlargeFactors();
void SetEnlargeFactors(const TEnlargeFactors& f);
TVec3 LastEnlargeBase();
void SetLastEnlargeBase(const TVec3& p);
bool CopyOnEnlarge();
void SetCopyOnEnlarge(bool on);

// A factor that cannot scale (0, infinite, not a number) counts as 1.
float UsableFactor(float f);
// f := 1 / f; a factor or inverse that cannot scale gives 1.
void InvertFactor(float& f);

// Info line: the x and y factors, the z factor when it takes part, the line-type multiplier.
void ShowScaleFactors(bool withZ);

// Scales (or copies and scales) every entity of the filter about base in one undo step; without
// withZ heights stay as they are. Copies join the set the auto-selection word names. Set 15
// holds the originals afterwards. A break ends the walk. The number of entities visited.
std::int32_t ScaleSelection(const TEntityFilter& filter, const TVec3& base, bool withZ);

void RegisterEnlargeMirrorModes();

}  // namespace kv
