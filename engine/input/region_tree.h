#pragma once
// The region tree of the screen-element layer: sibling lists kept front to back, the hit test, and
// the fixed tree the layer builds at start-up, whose rectangles follow their sources (the screen
// areas, the bird's-eye and pixel-zoom windows, the macro dialog box and the image slots).
#include <array>
#include <cstdint>

#include "engine/input/event_region.h"
#include "engine/ports/render.h"

namespace kv {

// `list` is the head of the node's sibling list: the parent's first child, or the root list.
void AppendRegion(TEventRegion* parent, TEventRegion*& list, TEventRegion& node);
void InsertRegionBefore(TEventRegion* parent, TEventRegion*& list, TEventRegion& node);
void UnlinkRegion(TEventRegion*& list, TEventRegion& node);
void BringRegionToFront(TEventRegion*& list, TEventRegion& node);
void SendRegionToBack(TEventRegion*& list, TEventRegion& node);
// The head of the sibling list the node is in.
TEventRegion*& SiblingListOf(TEventRegion*& roots, TEventRegion& node);
// The frontmost visible node under the point, descending into the children of each hit.
TEventRegion* RegionAt(TEventRegion* list, int x, int y);

// Regions 1 to 12 and one per image slot; they never move in memory, so nodes may point at each
// other and events may carry them.
inline constexpr int kRegionCount = 12 + kImageSlotCount;

struct TRegionTree {
  std::array<TEventRegion, kRegionCount> nodes;  // region id n at index n - 1
  TItemElementData itemAreaItems;
  TItemElementData dialogItems;
  TEventRegion* roots = nullptr;  // the front of the top-level list

  TEventRegion& Node(std::int16_t id) { return nodes[static_cast<std::size_t>(id - 1)]; }
};

// Lays the tree out (kinds, masks, links); the rectangles stay empty until UpdateRegionRects.
void BuildRegionTree(TRegionTree& tree);
// Takes every rectangle from its source and brings regions 1, 9 and 12 to the front when shown.
void UpdateRegionRects(TRegionTree& tree);

}  // namespace kv
