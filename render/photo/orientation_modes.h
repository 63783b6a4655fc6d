#pragma once
// Orienting the photographs of the image slots: mode 1087 places each photograph's station (from
// point list 1) and its reference points (from point list 2), each confirmed by a pick on the
// photograph, computes the rectifications and clears a photograph again; mode 3007 gives a
// photograph its image plane, from listed world points picked on it or from a 3D polygon of the
// drawing. Both take the caller's selected-slot mask: a slot's bit is cleared when its orientation
// changes and set when its rectification succeeds.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kOrientationMode = 1087;

void RegisterOrientationModes();

}  // namespace kv
