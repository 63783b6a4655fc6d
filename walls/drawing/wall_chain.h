#pragma once
// The chain of walls the draw-walls mode builds: each new wall is checked, moved across to the
// alignment the user chose, stored, linked to the catalogue and corner-joined to the wall before
// it; the last walls can be taken back one by one. The chain remembers its walls by layer name
// and number, never by address, so a wall deleted or renumbered behind the mode's back is simply
// not found again.
#include <cstdint>
#include <type_traits>

#include "database/records/entity_record.h"

namespace kv {

inline constexpr int kWallChainLength = 40;

struct TWallChainEntry {
  char layerName[kLayerNameLength];
  std::int32_t number;  // 0: the entry is empty
  TVec3 start;          // the chain's start point before the wall was added
};

// A ring of the newest walls; `index` names the newest. Plain data for a mode's state.
struct TWallChainHistory {
  TWallChainEntry entries[kWallChainLength];
  std::int16_t index;
};
static_assert(std::is_trivially_destructible_v<TWallChainHistory>);

// The zone whose construction layer the chain draws on, as last seen (blank-padded).
struct TWallZoneWatch {
  char zone[kLayerNameLength];
};

void ClearWallChain(TWallChainHistory& chain);
bool WallChainEmpty(const TWallChainHistory& chain);
// The newest wall of the chain as stored now; false when the chain is empty or the wall is gone.
bool ReadNewestChainWall(const TWallChainHistory& chain, TEntityRecord& wall);

// Reads the current layer's zone; when it changed since the watch last saw it (or with force),
// makes the zone's construction layer current and takes its working base and top for new walls.
// False when the current layer has no zone or its construction layer cannot be made current.
bool CheckWallZone(TWallZoneWatch& watch, bool force);

// Stores a prepared wall (axis and width set, not yet aligned) as the chain's newest, begun at
// `chainStart`, with the heights of new walls as they are after its zone check. False, the drawing unchanged, for a wall not longer than 1, one that turns
// straight back onto the previous wall (message 2724) or one outside a zone (message 3106); a wall
// the store refuses also empties the chain.
bool AddChainWall(TWallChainHistory& chain, TWallZoneWatch& zone, TEntityRecord& wall, const TVec3& chainStart);

// Takes the newest wall back (its own undo step) and gives the start point it began at; the wall
// before it loses the extension its corner join gave it. With the chain empty (or its wall gone)
// the current layer's last entity is taken instead when it is a wall (message 6 otherwise), and
// the start point stays.
void UndoLastChainWall(TWallChainHistory& chain, TVec3& startPoint);

// With component linking on, a wall width the drawing's wall component carries becomes the width
// of new walls; otherwise nothing changes.
void TakeWallWidthFromCatalogue();

}  // namespace kv
