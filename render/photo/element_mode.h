#pragma once
// 3D elements measured on the photographs (mode 1096): points, lines, polylines, arcs and circles
// through three points, polygons and slabs, and texts on the plane of three points. Each point is
// picked on several photographs at once or on one photograph with an image plane (the pick modes);
// the element goes to the photo layer in the building and, as lines, onto every photograph on which
// its points were picked.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kPhotoElementMode = 1096;

// What the photo menu hands the command: its single-photograph flag (written back when the command
// ends) and its selected-slot mask.
struct TPhotoElementRequest {
  std::uint8_t single = 0;
  std::uint16_t mask = 0;
};

// The element keys' switches, kept for the session.
struct TPhotoElementSwitches {
  std::int16_t polylineShape = 0;  // 0 polygon, 1 tessellated, 2 closed 3D lines, 3 and 4 triangle faces
  std::int16_t arcForm = 0;        // 0 an arc, 1 a polygon, 2 3D lines
  std::int16_t polygonForm = 0;
  bool slab = false;
  float slabHeight = 0;
  std::uint8_t textSwitches = 0;  // values 1, 2, 4, 8
};
TPhotoElementSwitches& PhotoElementSwitches();

void RegisterPhotoElementMode();

}  // namespace kv
