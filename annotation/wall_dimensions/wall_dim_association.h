#pragma once
// How a wall dimension (type 35) stays bound to its wall: it names the wall by layer name and
// number, the wall carries a link item (type 37) naming it back, and whenever an undo step that
// changed the wall ends, the wall dimension's two point chains are built again from the wall's
// junctions (inner chain) and openings (parts chain) of the dimensioned stretch. A point made again
// for the same item (matched by item number) keeps its hand-placed texts.
//
// The stretch is bounded by two junction items, named by number in the inner chain's end record
// (0: the wall's own start or end); when one of them has gone the wall dimension goes too.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/records/wall_dim_subs.h"

namespace kv {

// The operations of a pending update (kDimUpdate... of database/ports/walls.h).
inline constexpr std::int16_t kWallDimInnerAppendError = 91;
inline constexpr std::int16_t kWallDimPartsAppendError = 92;
inline constexpr std::int16_t kWallDimNewChainError = 79;  // 79..81: the chains of a new one
inline constexpr std::int16_t kWallDimWallUnreadable = 82;
inline constexpr std::int16_t kWallDimNotAdded = 84;

// b lies in the closed range between a and c, in either order.
bool Between(float b, float a, float c);

// The wall dimension with the number on the named layer (walking it from its first entity); false
// for number 0, a missing layer or when the walk ends first.
bool FindWallDimByLink(TEntityRecord& record, const char (&layerName)[kLayerNameLength], std::int32_t number);
// The wall the wall dimension names; false when it has gone.
bool FindWallDimWall(const TEntityRecord& dimension, TEntityRecord& wall);
// The record store's pending update: 0 journals and deletes the wall dimension, 1 journals,
// erases, rebuilds and draws it, 2 the same without the journal, 3 only rebuilds. A wall
// dimension on a layer that may not be edited is left alone. True when it was found and rebuilt
// (false for operation 0 too). A wall dimension that cannot be rebuilt is drawn again unchanged.
bool UpdateLinkedWallDimension(const char (&layerName)[kLayerNameLength], std::int32_t number,
                               std::int16_t operation);
// Rebuilds the chains from the wall (its axis narrowed to the stretch); deletes the wall
// dimension (journalled) when an item bounding the stretch has gone. False, nothing changed, when
// the wall or the inner chain's end record cannot be read.
bool UpdateWallDimension(TEntityRecord& dimension, bool& deleted);

// The point record a wall item gets when it had none: shown, default texts, the item's number.
void InitWallDimPoint(TWallDimSub& point, std::int32_t itemNumber);
// Completes the point for a junction (kinds 1 and 4 that JunctionCounts accepts) or an opening
// lying within the stretch and inserts it into its chain; false when the item gets no point.
bool AddJunctionPoint(TEntityRecord& dimension, const TEntityRecord& junction, TWallDimSub& point);
bool AddOpeningPoint(TEntityRecord& dimension, const TEntityRecord& opening, TWallDimSub& point);
// Whether the junction takes part in the inner row; shift is what its along range moves by where
// the rows run askew across the wall (tan of the skew times the wall's width).
bool JunctionCounts(const TEntityRecord& junction, const TEntityRecord& dimension, float& shift);
// The angle at which the junction's partner wall meets the wall, -pi..pi; false when the partner
// cannot be found.
bool JunctionAngle(const TEntityRecord& junction, float& angle);

// What the wall dimensioning command gives a new wall dimension: the picked side, the stretch's
// bounding junctions (0 for the wall's ends), whether sill texts are on, and a record holding the
// style fields (Typ, MidType, ExtDIN, the row types and distances, ExtType, DelimType, TextType,
// WallAlign, colours, text settings, delimiter sizes, ManAngle, ExtensionGap, WinFont, the texts).
struct TWallDimRequest {
  bool plusSide = true;
  std::int32_t startItem = 0, endItem = 0;
  bool sillTexts = true;
  TEntityRecord style;
};
// In the caller's undo step: the wall dimension added to the current layer, numbered, styled,
// oriented, its chains built from the wall, journalled as created, and linked from the wall.
bool CreateWallDimension(TEntityRecord& wall, const TWallDimRequest& request, TEntityRecord& dimension);

}  // namespace kv
