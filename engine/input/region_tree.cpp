/*
 * Keeps event regions in doubly linked sibling lists with the front node at the head, finds the
 * region under a point, and lays out and refreshes the fixed tree. The links sit in the nodes
 * themselves, so reordering changes pointers and allocates nothing. List heads are passed by
 * reference, so a new front node reaches the parent or the root pointer directly. BuildRegionTree
 * has to run before UpdateRegionRects, which relinks top-level nodes.
 */
#include "engine/input/region_tree.h"

#include "engine/input/event_queue.h"
#include "engine/ports/display.h"
#include "engine/ports/macro.h"
#include "engine/ports/shell.h"

namespace kv {

// Walks to the tail and overwrites the node's old links, so the node has to be out of any list
// first. `parent` must be the owner of `list`; this is not checked.
void AppendRegion(TEventRegion* parent, TEventRegion*& list, TEventRegion& node) {
  node.parent = parent;
  node.next = nullptr;
  TEventRegion* last = list;
  while (last != nullptr && last->next != nullptr) last = last->next;
  node.previous = last;
  if (last == nullptr) {
    list = &node;
  } else {
    last->next = &node;
  }
}

void InsertRegionBefore(TEventRegion* parent, TEventRegion*& list, TEventRegion& node) {
  node.parent = parent;
  node.previous = nullptr;
  node.next = list;
  if (list != nullptr) list->previous = &node;
  list = &node;
}

// Clearing both links makes a second call harmless: the node then has no neighbours and is not the
// head. The parent link is kept.
void UnlinkRegion(TEventRegion*& list, TEventRegion& node) {
  if (node.previous != nullptr) {
    node.previous->next = node.next;
  } else if (list == &node) {
    list = node.next;
  }
  if (node.next != nullptr) node.next->previous = node.previous;
  node.next = nullptr;
  node.previous = nullptr;
}

void BringRegionToFront(TEventRegion*& list, TEventRegion& node) {
  if (list == &node) return;
  TEventRegion* parent = node.parent;
  UnlinkRegion(list, node);
  InsertRegionBefore(parent, list, node);
}

void SendRegionToBack(TEventRegion*& list, TEventRegion& node) {
  TEventRegion* parent = node.parent;
  UnlinkRegion(list, node);
  AppendRegion(parent, list, node);
}

TEventRegion*& SiblingListOf(TEventRegion*& roots, TEventRegion& node) {
  return node.parent != nullptr ? node.parent->firstChild : roots;
}

// A hit commits the search to that node: if no child contains the point, the node itself is
// returned and siblings behind it are not tried. A hidden or missed node leaves out its whole
// subtree. The same x and y serve at all depths, so child rectangles are not relative to their
// parent.
TEventRegion* RegionAt(TEventRegion* list, int x, int y) {
  TEventRegion* hit = nullptr;
  for (TEventRegion* node = list; node != nullptr;) {
    if ((node->state & kRegionVisible) && RegionContains(*node, x, y)) {
      hit = node;
      node = node->firstChild;
    } else {
      node = node->next;
    }
  }
  return hit;
}

namespace {

// Resets links and children too, so it has to come before the node is linked or given items.
void SetupRegionNode(TEventRegion& node, std::int16_t id, std::uint8_t kind, std::uint16_t mask) {
  node = TEventRegion{};
  node.id = id;
  node.kind = kind;
  node.classMask = mask;
}

void SetRegionRect(TEventRegion& node, const TIntRect& rect) {
  node.x = rect.x;
  node.y = rect.y;
  node.width = rect.width;
  node.height = rect.height;
}

void SetRegionVisible(TEventRegion& node, bool visible) {
  if (visible) {
    node.state |= kRegionVisible;
  } else {
    node.state &= static_cast<std::uint16_t>(~kRegionVisible);
  }
}

constexpr std::uint16_t kRegionAreaMask = kEventClassPointer | kEventClassMove | kEventClassRegion;

}  // namespace

// The top level runs 1, 9, 10, 11, 12 from the front; region 1 holds 2 and 5 to 8, region 2 holds
// 3 and 4, region 3 the image slots. A parent is set up before its children are linked, since
// resetting it later would drop them.
void BuildRegionTree(TRegionTree& tree) {
  tree.roots = nullptr;
  tree.itemAreaItems = {};
  tree.dialogItems = {};
  auto& n = tree;
  SetupRegionNode(n.Node(1), 1, 2, kRegionAreaMask | kEventClassButton | kEventClassTimer);
  // Points into this same tree, so a copy of the tree would still refer to the items of the first
  // one.
  n.Node(1).items = &tree.itemAreaItems;
  AppendRegion(nullptr, tree.roots, n.Node(1));
  SetupRegionNode(n.Node(2), 2, 2, 0);
  AppendRegion(&n.Node(1), n.Node(1).firstChild, n.Node(2));
  SetupRegionNode(n.Node(3), 3, 1, kRegionAreaMask);
  AppendRegion(&n.Node(2), n.Node(2).firstChild, n.Node(3));
  // From the last slot down, so that slot 1 ends up in front.
  for (int slot = kImageSlotCount; slot >= 1; --slot) {
    const auto id = static_cast<std::int16_t>(12 + slot);
    SetupRegionNode(n.Node(id), id, 1, kRegionAreaMask | kEventClassKey);
    InsertRegionBefore(&n.Node(3), n.Node(3).firstChild, n.Node(id));
  }
  SetupRegionNode(n.Node(4), 4, 1, kRegionAreaMask);
  AppendRegion(&n.Node(2), n.Node(2).firstChild, n.Node(4));
  for (std::int16_t id = 5; id <= 8; ++id) {
    SetupRegionNode(n.Node(id), id, 1, 0);
    AppendRegion(&n.Node(1), n.Node(1).firstChild, n.Node(id));
  }
  SetupRegionNode(n.Node(9), 9, 2, kRegionAreaMask);
  AppendRegion(nullptr, tree.roots, n.Node(9));
  SetupRegionNode(n.Node(10), 10, 2, kEventClassPointer);
  AppendRegion(nullptr, tree.roots, n.Node(10));
  SetupRegionNode(n.Node(11), 11, 2, kRegionAreaMask);
  AppendRegion(nullptr, tree.roots, n.Node(11));
  SetupRegionNode(n.Node(12), 12, 2, kRegionAreaMask | kEventClassButton);
  n.Node(12).items = &tree.dialogItems;
  n.Node(12).extraOptions = 1;
  AppendRegion(nullptr, tree.roots, n.Node(12));
}

void UpdateRegionRects(TRegionTree& tree) {
  TScreenLayoutPort& layout = ScreenLayoutPort();
  // The areas go first because the slots below are placed from the drawing area's new origin.
  for (std::int16_t area = 0; area <= 3; ++area) {
    static constexpr std::int16_t kRegionOfArea[] = {1, 2, 3, 4};
    SetRegionRect(tree.Node(kRegionOfArea[area]), layout.ScreenAreaRect(area));
  }
  TEventRegion& drawing = tree.Node(kRegionDrawingArea);
  for (int slot = 1; slot <= kImageSlotCount; ++slot) {
    TEventRegion& node = tree.Node(static_cast<std::int16_t>(12 + slot));
    TIntRect rect{0, 0, 0, 0};
    const bool shows = ImageSlotAreaPort().ImageSlotArea(slot, rect);
    // With the drawing area at 100, 40 a slot reported at 10, 5 is stored at 110, 45.
    rect.x += drawing.x;
    rect.y += drawing.y;
    SetRegionRect(node, shows ? rect : TIntRect{0, 0, 0, 0});
    SetRegionVisible(node, shows);
  }
  TIntRect rect{0, 0, 0, 0};
  const bool birdsEye = BirdsEyeWindowPort().BirdsEyeArea(rect);
  // Without the window the rectangle becomes empty but the visible bit stays as it was, unlike for
  // the slots and the zoom.
  SetRegionRect(tree.Node(kRegionBirdsEye), birdsEye ? rect : TIntRect{0, 0, 0, 0});
  rect = {0, 0, 0, 0};
  const bool zoom = layout.PixelZoomArea(rect);
  TEventRegion& zoomNode = tree.Node(kRegionPixelZoom);
  // Widened by 2 on all sides: x 50 and width 80 become 48 and 84.
  SetRegionRect(zoomNode, zoom ? TIntRect{rect.x - 2, rect.y - 2, rect.width + 4, rect.height + 4}
                               : TIntRect{0, 0, 0, 0});
  SetRegionVisible(zoomNode, zoom);
  rect = {0, 0, 0, 0};
  const bool dialog = MacroDialogAreaPort().MacroDialogArea(rect);
  SetRegionRect(tree.Node(kRegionMacroDialog), dialog ? rect : TIntRect{0, 0, 0, 0});

  const TEventRegion& screen = tree.Node(kRegionItemArea);
  // The last region moved ends in front: from the built order, with all three shown, the result is
  // 12, 9, 1, 10, 11. One that is not shown is not moved back.
  if (screen.width > 0 && screen.height > 0) BringRegionToFront(tree.roots, tree.Node(kRegionItemArea));
  if (birdsEye) BringRegionToFront(tree.roots, tree.Node(kRegionBirdsEye));
  if (dialog) BringRegionToFront(tree.roots, tree.Node(kRegionMacroDialog));
}

}  // namespace kv
