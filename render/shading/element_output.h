#pragma once
// The 3D element output: the model of the current view handed, as a stream of coded records, to
// the record sink of the level-3 driver (Lev3RecordSend): an output window and its viewport, a
// camera, a light, and every entity's polygons with their vertex normals. Our driver KVSHADE32 has
// no sink, so the output reports itself unavailable (message 5804) and the first record fails.
#include <cstdint>

#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

// The output window's state: open, its number, id and a further value (-1 until given), its kind.
struct TLev3OutputState {
  bool open = false;
  std::int16_t window = -1;
  std::int32_t id = -1;
  std::int32_t value = -1;
  std::int16_t kind = 3;
  bool flag = false;
};

// The record codes.
namespace lev3rec {
inline constexpr std::int16_t kOpen = 1;
inline constexpr std::int16_t kViewport = 2;
inline constexpr std::int16_t kWindow = 3;
inline constexpr std::int16_t kAfterViewport = 5;
inline constexpr std::int16_t kBeginEntity = 6;
inline constexpr std::int16_t kPolygon = 7;
inline constexpr std::int16_t kEndEntity = 8;
inline constexpr std::int16_t kClose = 9;
inline constexpr std::int16_t kPlaceFirst = 10;
inline constexpr std::int16_t kPlaceSecond = 11;
inline constexpr std::int16_t kLight = 13;
inline constexpr std::int16_t kPlacementLight = 15;
inline constexpr std::int16_t kCamera = 41;
}  // namespace lev3rec

#pragma pack(push, 1)
struct TLev3EntityRecord {
  TEntityAddress entity;
  std::int16_t mode = 0;
};
struct TLev3CameraRecord {
  TVec3 eye{}, target{}, third{};
  float angle1 = 0, angle2 = 0;  // degrees
  std::int32_t number = 0;
  float scale = 0;
};
struct TLev3LightRecord {
  std::int32_t flags = 0;
  TVec3 from{}, to{};
  float value = 0;
};
struct TLev3PlacementRecord {
  std::int16_t values[3] = {};
  std::int32_t id = 0;
};
// One polygon: byte 0 of the attribute word the point count, byte 1 bit 4 smooth; 64 edge bits in
// four words, all set but those of hidden edges; the colour; per vertex the point and its normal.
struct TLev3PolygonRecord {
  std::uint8_t attributes[4] = {};
  std::uint16_t edges[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  std::int16_t colour = 0;
  TVec3 points[36][2] = {};
};
#pragma pack(pop)
static_assert(sizeof(TLev3PolygonRecord) <= 900);

// The whole output of the current view: 0 done, else the failing step (7 open, 6 viewport, 5 after
// the viewport, 4 camera, 2 light, 1 entities).
std::int16_t RunLev3Output(TEntityFilter& filter);
// The window placement: codes 3 and 2, the camera, the placement light, codes 10 and 11; 0 done,
// else the failing step (1..5).
std::int16_t Lev3PlaceWindow(TLev3OutputState& state);
// Code 9 for an open window; true when it went.
bool Lev3CloseWindow(TLev3OutputState& state);
// Each entity of the filter that generates edges: code 6, its polygons (code 7), code 8. False at
// the first record refused.
bool Lev3OutputEntities(TEntityFilter& filter, bool smooth);

}  // namespace kv
