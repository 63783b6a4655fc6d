#pragma once
// The polygon fence input's block (mode 1058): what `RequestMode1058` fills, followed by the fence
// itself. The block lies in the requesting mode's state and lives as long as it, so that a later
// request may go on with the points already given. Mode 1058 reads every block it is handed as
// this one: a requester passes a TPolygonFenceRequest to `RequestMode1058`.
#include <cstdint>

#include "foundation/modes/sub_mode_requests.h"

namespace kv {

inline constexpr std::uint8_t kFenceCompleted = 0;
inline constexpr std::uint8_t kFenceKeyReturned = 2;
inline constexpr int kFenceMaxPoints = 36;

// `pointer` is the caller's new-fence byte (set: the fence starts empty, and the byte is cleared);
// `word` the prompt word naming the fence's use (0: `name` instead). Only x and y of the points take
// part in the fence's checks.
struct TPolygonFenceRequest : TMode1058Request {
  std::uint8_t resultKind = 0;  // out: kFenceCompleted or kFenceKeyReturned
  std::int16_t keyCode = 0;     // out: the key handed back with kFenceKeyReturned
  std::int16_t count = 0;       // in/out: the points held, 0..kFenceMaxPoints
  float points[kFenceMaxPoints][3] = {};  // in/out: x, y, z of the corners in input order
};

}  // namespace kv
