#pragma once
// The wall dimensioning command (mode 1123): a click on a wall side makes the wall dimension of
// the stretch between the junctions around the click, or of a chain of up to 20 walls on one line;
// a click on a wall dimension restyles it (a straight one with its whole group) with the current
// settings; single texts can be moved and turned by hand, and wall dimensions exploded into plain
// entities. The settings live in menus and travel with the drawing (wall_dim_defaults.h).
#include <cstdint>

#include "annotation/wall_dimensions/wall_dim_defaults.h"
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kWallDimensioningMode = 1123;
inline constexpr int kWallDimChainMax = 20;

// The style fields a wall dimension gets from the settings (Typ, MidType, ExtDIN, ExtType, the
// delimiters, text height mode, WallAlign, the row types and distances, colours, text values, the
// recess and sill strings). size is the record's Size; lineOffset the dimension line's distance
// from the side (0: the rows keep their set distances); chained: one of several walls on a line
// with rows along the wall; arc: the wall is an arc.
void WallDimStyleFromSettings(const TWallDimDefaults& d, TEntityRecord& dim, float size, float lineOffset, bool chained,
                              bool arc);
// The other way: a wall dimension's style taken into the settings (the distances and text values
// at its Size) and into the drawing's dimension settings it shares with the dimensions.
void WallDimSettingsFromStyle(const TEntityRecord& dim, TWallDimDefaults& d);

// The stretch of the wall at the picked point: its bounding junctions (0: the wall's own end) and
// along range, and the side (true: the side at plus half the width). False when the stretch is
// empty.
struct TWallDimStretch {
  std::int32_t startItem = 0, endItem = 0;
  float start = 0, end = 0;
  bool plusSide = true;
};
bool FindPickedStretch(const TEntityRecord& wall, const TVec3& point, TWallDimStretch& stretch);

void RegisterWallDimensioningMode();

}  // namespace kv
