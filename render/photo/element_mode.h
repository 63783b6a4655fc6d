#pragma once
// 3D elements measured on the photographs (mode 1096): points, lines, polylines, arcs and circles
// through three points, polygons and slabs, and texts on the plane of three points. Each point is
// picked on several photographs at once or on one photograph with an image plane (the pick modes);
// the element goes to the photo layer in the building and, as lines, onto every photograph on which
// its points were picked.
#include <cstdint>

#include "render/photo/photo_settings.h"

namespace kv {

inline constexpr std::int16_t kPhotoElementMode = 1096;

// What the photo menu hands the command: its single-photograph flag (written back when the command
// ends) and its selected-slot mask.
struct TPhotoElementRequest {
  std::uint8_t single = 0;
  std::uint16_t mask = 0;
};

void RegisterPhotoElementMode();

}  // namespace kv
