#pragma once
// The requests with which the architecture menu starts the building commands that live in the
// walls' own folder or come later: the wall work mode (1140) by its number alone, the 2D and the 3D
// generation (1135, 1141) with the caller's request block, which they read as their parameters.
#include <cstdint>

#include "foundation/modes/mode_requests.h"

namespace kv {

inline constexpr std::int16_t kWallWorkMode = 1140;
inline constexpr std::int16_t kGenerate2DMode = 1135;
inline constexpr std::int16_t kGenerate3DMode = 1141;

void SetNextMode1140(std::int16_t& result);
void RequestMode1135(TKeyOrPointRequest& block, std::int16_t& result);
void RequestMode1141(TKeyOrPointRequest& block, std::int16_t& result);

}  // namespace kv
