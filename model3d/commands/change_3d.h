#pragma once
// The change of 3D properties (1031): switched-on changes of the style (colour, line type, width,
// overshoot, line-type factor) and of the curved solids' and surfaces' segment counts, closed flag
// and contour stiffness, given to one selection after another, each as one undo step.
#include <cstdint>
#include <span>

#include "database/records/entity_record.h"

namespace kv {

inline constexpr std::int16_t kChange3DMode = 1031;

// The changes in the order an entity gets them.
enum class TChange3D : std::uint8_t {
  colour,
  lineType,
  width,
  overshoot,
  factor,
  division1,
  division2,
  closed,
  stiffness,
};
inline constexpr int kChange3DCount = 9;

struct TChange3DValues {
  std::int16_t colour = 0, lineType = 0, width = 0;
  float factor = 0, overshoot = 0;
  std::int16_t division1 = 0, division2 = 0;
  float stiffness = 0;
  bool closed = false;
};

// Where a type keeps what the 3D changes set: its first and second segment count (null when it has
// none), whether it has the closed flag and the contour stiffness. Types not in the table have
// none of them; every type has the style.
struct TChange3DFields {
  TEntityType type;
  std::int16_t TEntityRecord::*division1;
  std::int16_t TEntityRecord::*division2;
  bool closed;
  bool stiffness;
};
std::span<const TChange3DFields> Change3DFieldTable();
// The type's row, nullptr when it has none.
const TChange3DFields* Change3DFieldsOf(TEntityType type);
// The change given to the record; false (the record as it was) when its type has no such field.
bool ApplyChange3D(TEntityRecord& record, TChange3D change, const TChange3DValues& values);

void RegisterChange3DMode();

}  // namespace kv
