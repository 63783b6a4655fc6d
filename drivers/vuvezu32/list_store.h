#pragma once
// The display lists of VUVEZU32: primitives in list coordinates (polylines, polygons, markers),
// each under the layer and the pick id it was recorded with, in recording order. A grid over the
// list space finds what lies under a pick box without looking at everything.
//
// All lists of the driver share one budget of bytes (DEVICE2EMS + DEVICE2HD kilobytes): a
// primitive that would exceed it is not kept, and its list remembers that it is incomplete.
//
// A pick id recorded again replaces what was kept under it: an entity drawn anew (moved,
// highlighted, recoloured) is replayed as it was drawn last, and a list that records the same
// drawing again does not grow.
//
// Recording must cost little next to drawing: a segment or polyline that continues the polyline
// recorded just before it (same colour, layer and pick id, starting where that one ended) lengthens
// it instead of becoming a primitive of its own, so a polyline is kept as its segments one by one
// would be (near the end of the budget it is taken segment by segment), the pick ids are found through a flat table, and the pick grid
// is built only when a pick asks for it (what was recorded since is looked at one by one until
// there is enough of it to build the grid again).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_set>
#include <vector>

#include "platform/system/large_memory.h"

namespace kv::vuvezu {

struct TBudget {
  std::int64_t capacity = 0;  // bytes
  std::int64_t used = 0;
};

enum class TShape : std::uint8_t { polyline, polygon, marker };

// Corners in list coordinates, inclusive.
struct TBox {
  std::int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};

// One primitive as a replay or a layer operation sees it: points as (x, y) pairs; rings only for
// a polygon; markerKind only for a marker.
struct TShapeView {
  TShape shape;
  std::int16_t colour;
  std::int16_t markerKind;
  std::int32_t pickId;
  std::span<const std::int32_t> points;
  std::span<const std::int32_t> rings;
  TBox box;  // of the points
};

class TDisplayList {
 public:
  TDisplayList(TBudget& budget, std::int32_t layerLimit);
  ~TDisplayList();
  TDisplayList(const TDisplayList&) = delete;
  TDisplayList& operator=(const TDisplayList&) = delete;
  TDisplayList(TDisplayList&&) = delete;
  TDisplayList& operator=(TDisplayList&&) = delete;

  // False when the budget does not hold it; the list is then incomplete.
  bool Add(TShape shape, std::int16_t colour, std::int16_t markerKind, std::int32_t layer, std::int32_t pickId,
           std::span<const std::int32_t> points, std::span<const std::int32_t> rings);
  // A polyline as the system sends it, kept as Add keeps it.
  bool AddPolyline(std::int16_t colour, std::int32_t layer, std::int32_t pickId, std::span<const std::int16_t> points);
  // Drops what was recorded under a pick id (-1, no entity, is never dropped).
  void Drop(std::int32_t pickId);
  // The same for a pick id whose primitives are about to be recorded again: its place in the pick
  // table is kept for them.
  void Restart(std::int32_t pickId);
  void Clear();

  // Every kept primitive of the shown layers in recording order; stops when visit answers false.
  // (A template: a replay visits every primitive of the drawing, and the visit is inlined.)
  template <class Visit>
  void Replay(Visit&& visit) const {
    const bool anyHidden = !hidden_.empty();
    for (const TItem& item : items_) {
      if (item.dead || (anyHidden && hidden_.contains(item.layer))) continue;
      if (!visit(View(item))) return;
    }
  }
  // The same for the indices from .. to - 1 of recording order, with each primitive's index.
  // Indices stand until the list is cleared or swept of what was dropped.
  template <class Visit>
  void ReplayIndexed(std::size_t from, std::size_t to, Visit&& visit) const {
    const bool anyHidden = !hidden_.empty();
    for (std::size_t index = from; index < std::min(to, items_.size()); ++index) {
      const TItem& item = items_[index];
      if (item.dead || (anyHidden && hidden_.contains(item.layer))) continue;
      if (!visit(index, View(item))) return;
    }
  }
  std::size_t Size() const { return items_.size(); }
  // The primitive at an index, kept or dropped: only the last one recorded can still grow (a
  // polyline lengthened), the others stay as they are until Generation changes.
  TShapeView At(std::size_t index) const { return View(items_[index]); }
  TBox BoxAt(std::size_t index) const { return items_[index].box; }
  bool Kept(std::size_t index) const { return !items_[index].dead; }
  // Counts what changes more than one primitive: the list cleared or swept, a layer hidden or shown.
  std::uint64_t Generation() const { return generation_; }
  // Every kept primitive of one layer, hidden or not.
  void ForLayer(std::int32_t layer, const std::function<void(const TShapeView&)>& visit) const;
  // The pick ids of the shown primitives that touch the box, each once, in recording order.
  std::vector<std::int32_t> Pick(const TBox& box) const;

  // A layer is held once it has been recorded (START_LAYER) since the last Clear; only a held layer
  // can be shown or hidden by the list itself, any other must be drawn by the system.
  void NoteLayer(std::int32_t layer) { held_.insert(layer); }
  bool Holds(std::int32_t layer) const { return held_.contains(layer); }
  // False when no more layers can be hidden (the list's layer limit).
  bool Hide(std::int32_t layer);
  void Show(std::int32_t layer);

  std::int64_t Count() const { return liveCount_; }
  bool Incomplete() const { return incomplete_; }

 private:
  // The last item recorded under each pick id; the items of one id are chained by
  // TItem::samePick. A pick id that is a record address of the drawing's store (a block below
  // kDirectBlocks, a slot-aligned offset within it) has its place in a row of heads kept for its
  // block: no search, the rows handed out in the order the recording reaches their blocks (so a
  // drawing recorded in its store's order walks through them), and a clearing only starts a new
  // round of rows instead of writing the whole table. Other ids go to linear probing over keys,
  // -1 (no entity, never kept here) marking a free slot.
  class TPickTable {
   public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t Find(std::int32_t id) const;
    // The slot's value, kNone when the id is new.
    std::uint32_t& Slot(std::int32_t id);
    // The same, without a search when the id is the one Slot was last asked for and still holds
    // its slot: the primitives of an entity follow its pick id.
    std::uint32_t& SlotOfLast(std::int32_t id);
    void Erase(std::int32_t id);
    void Clear();

   private:
    static constexpr std::uint32_t kDirectBlocks = 4096;
    static constexpr std::uint32_t kSlotBytes = 32;
    static constexpr std::uint32_t kRowSize = 128;  // the slots of a 4096-byte block
    // A block's row of heads, valid in the round it was handed out.
    struct TRow {
      std::uint32_t round = 0;
      std::uint32_t first = 0;  // into heads_
    };
    static bool Direct(std::int32_t id) {
      const auto bits = static_cast<std::uint32_t>(id);
      return (bits & 0xFFFFu) < kDirectBlocks && (bits >> 16) < kRowSize * kSlotBytes && (bits >> 16) % kSlotBytes == 0;
    }
    std::uint32_t* DirectFind(std::int32_t id) const;
    std::uint32_t& DirectSlot(std::int32_t id);
    // A key beside its value: a look-up reads one cache line, not two.
    struct TSlot {
      std::int32_t key = -1;
      std::uint32_t value = kNone;
    };
    std::size_t Home(std::int32_t id) const;
    void Grow();
    std::vector<TRow> rows_;
    std::vector<std::uint32_t> heads_;
    std::size_t headsUsed_ = 0;
    std::uint32_t round_ = 1;
    std::vector<TSlot> slots_;
    std::size_t used_ = 0;
    std::size_t last_ = 0;
    std::int32_t lastId_ = -1;
    // The direct id DirectSlot was last asked for in this round and its head's place (-1: none;
    // never a direct id).
    std::int32_t directId_ = -1;
    std::size_t directHead_ = 0;
  };

  struct TItem {
    std::uint32_t first = 0;  // into coords_
    std::uint32_t count = 0;  // points
    std::uint32_t ringFirst = 0;
    std::uint32_t ringCount = 0;
    std::int32_t layer = 0;
    std::int32_t pickId = 0;
    std::uint32_t samePick = TPickTable::kNone;  // the item recorded before it under its pick id
    TBox box;
    std::int16_t colour = 0;
    std::int16_t markerKind = 0;
    TShape shape = TShape::polyline;
    bool dead = false;
    std::uint8_t gridCells = 0;  // the grid entries box costs, at most kMaxCellsPerItem + 1 (in the padding)
  };

  template <class T>
  bool AddPoints(TShape shape, std::int16_t colour, std::int16_t markerKind, std::int32_t layer, std::int32_t pickId,
                 std::span<const T> points, std::span<const std::int32_t> rings);
  bool BudgetHolds(std::size_t pointCount) const;
  template <class T>
  bool Lengthen(std::int16_t colour, std::int32_t layer, std::int32_t pickId, std::span<const T> points);
  TShapeView View(const TItem& item) const {
    return {item.shape,
            item.colour,
            item.markerKind,
            item.pickId,
            std::span<const std::int32_t>(coords_).subspan(item.first, 2 * item.count),
            std::span<const std::int32_t>(rings_).subspan(item.ringFirst, item.ringCount),
            item.box};
  }
  bool Touches(const TItem& item, const TBox& box) const;
  void NotePickId(std::uint32_t index);
  void BuildGrid() const;
  // What an item costs of the budget: its record, its points and rings, its grid entries.
  static std::int64_t Bytes(const TItem& item);
  template <class T>
  void AppendCoords(const T* from, std::size_t n);
  void Release(TItem& item);
  void Compact();

  TBudget& budget_;
  std::size_t layerLimit_;
  // The items' and points' room is taken at once (see the constructor) and only what a recording
  // writes is ever touched: their elements are left unset as they grow, not zeroed ahead of use.
  template <class T>
  using TRoomVector = std::vector<T, platform::TLargeAllocator<T>>;
  TRoomVector<TItem> items_;
  TRoomVector<std::int32_t> coords_;
  std::size_t coordsUsed_ = 0;  // coords_ past this are spare
  std::vector<std::int32_t> rings_;
  // The pick grid over items_[0, gridItems_): item indices by cell, cell c's from cellStart_[c] to
  // cellStart_[c + 1]; items spanning many cells are kept once, in wide_.
  mutable std::vector<std::uint32_t> cellStart_;
  mutable std::vector<std::uint32_t> cellItems_;
  mutable std::vector<std::uint32_t> wide_;
  mutable std::size_t gridItems_ = 0;
  TPickTable byPickId_;
  std::unordered_set<std::int32_t> hidden_;
  std::unordered_set<std::int32_t> held_;
  std::int64_t liveCount_ = 0;
  std::int64_t liveBytes_ = 0;  // what the live items cost of the budget
  std::int64_t deadCount_ = 0;
  bool incomplete_ = false;
  std::uint64_t generation_ = 0;
};

}  // namespace kv::vuvezu
