#include "drivers/vuvezu32/list_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "drivers/vuvezu32/clip.h"

namespace kv::vuvezu {
namespace {

// The list space is 0..32767 on both axes (larger coordinates fall into the edge cells).
constexpr int kCellShift = 8;
constexpr int kCellsPerSide = 128;
// An item over more cells than this is looked at by every pick instead of filling the grid.
constexpr std::int64_t kMaxCellsPerItem = 16;
// Dropped items are swept out once there are this many and more than kept ones.
constexpr std::int64_t kCompactAfter = 1024;
// The most a list is given room for at once, in bytes of budget.
constexpr std::int64_t kMostReserved = std::int64_t{1} << 30;
// The points' storage at its first use, in coordinates.
constexpr std::size_t kFirstCoords = 1024;
// A pick looks at this many items recorded since the grid was built (or an eighth of all) one by
// one before it builds the grid again.
constexpr std::size_t kUngriddedItems = 1024;

// The items and points of a recording are written afresh at every frame, each frame over some
// megabytes: in pages of 2 MB where the system grants them (only the pages written are taken),
// their addresses need far fewer translations than in pages of 4 kB.
void AdviseLargePages(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1), end = (start + bytes) & ~(kLarge - 1);
  if (data && end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// Asked for at every primitive kept: inlined.
[[gnu::always_inline]] inline int CellOf(std::int32_t v) {
  return std::clamp(v, 0, kCellsPerSide * (1 << kCellShift) - 1) >> kCellShift;
}

bool Overlap(const TBox& a, const TBox& b) { return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2; }

bool PointIn(const TBox& box, double x, double y) { return x >= box.x1 && x <= box.x2 && y >= box.y1 && y <= box.y2; }

bool SegmentMeetsBox(const TBox& box, double x1, double y1, double x2, double y2) {
  return ClipSegment(box.x1, box.y1, box.x2, box.y2, x1, y1, x2, y2);
}

[[gnu::always_inline]] inline std::int64_t CellsOf(const TBox& box) {
  return std::int64_t{CellOf(box.x2) - CellOf(box.x1) + 1} * (CellOf(box.y2) - CellOf(box.y1) + 1);
}


template <class T>
void Grow(TBox& box, std::span<const T> points) {
  for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
    box.x1 = std::min<std::int32_t>(box.x1, points[i]);
    box.x2 = std::max<std::int32_t>(box.x2, points[i]);
    box.y1 = std::min<std::int32_t>(box.y1, points[i + 1]);
    box.y2 = std::max<std::int32_t>(box.y2, points[i + 1]);
  }
}

}  // namespace

// ---- pick ids -----------------------------------------------------------------------------------

// A pick id is a record address, its block in the low half and its byte offset in the high one.
// The records of one block get neighbouring slots, so a drawing recorded in its store's order
// walks through the table instead of jumping about it; blocks are scattered.
std::size_t TDisplayList::TPickTable::Home(std::int32_t id) const {
  const auto bits = static_cast<std::uint32_t>(id);
  return static_cast<std::size_t>((bits & 0xFFFFu) * 0x9E3779B1u + ((bits >> 16) >> 6)) & (slots_.size() - 1);
}

// The row of the id's block, when it was handed out in this round.
std::uint32_t* TDisplayList::TPickTable::DirectFind(std::int32_t id) const {
  const auto bits = static_cast<std::uint32_t>(id);
  if (rows_.empty()) return nullptr;
  const TRow& row = rows_[bits & 0xFFFFu];
  if (row.round != round_) return nullptr;
  return const_cast<std::uint32_t*>(heads_.data()) + row.first + (bits >> 16) / kSlotBytes;
}

// A block reached for the first time in this round gets the next row, all of it kNone.
std::uint32_t& TDisplayList::TPickTable::DirectSlot(std::int32_t id) {
  const auto bits = static_cast<std::uint32_t>(id);
  if (rows_.empty()) rows_.resize(kDirectBlocks);
  TRow& row = rows_[bits & 0xFFFFu];
  if (row.round != round_) {
    if (heads_.size() - headsUsed_ < kRowSize) {
      // Room for a row of every direct block at once (2 MB): the table never moves, and only the
      // rows handed out are ever written.
      if (heads_.capacity() == 0) heads_.reserve(std::size_t{kDirectBlocks} * kRowSize);
      heads_.resize(headsUsed_ + kRowSize);
    }
    row.round = round_;
    row.first = static_cast<std::uint32_t>(headsUsed_);
    std::fill_n(heads_.begin() + static_cast<std::ptrdiff_t>(headsUsed_), kRowSize, kNone);
    headsUsed_ += kRowSize;
  }
  directId_ = id;
  directHead_ = row.first + (bits >> 16) / kSlotBytes;
  return heads_[directHead_];
}

std::uint32_t TDisplayList::TPickTable::Find(std::int32_t id) const {
  if (Direct(id)) {
    const std::uint32_t* head = DirectFind(id);
    return head ? *head : kNone;
  }
  if (slots_.empty() || id == -1) return kNone;
  for (std::size_t i = Home(id);; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_[i].key == id) return slots_[i].value;
    if (slots_[i].key == -1) return kNone;
  }
}

std::uint32_t& TDisplayList::TPickTable::Slot(std::int32_t id) {
  if (Direct(id)) return DirectSlot(id);
  if (2 * (used_ + 1) > slots_.size()) Grow();
  std::size_t i = Home(id);
  while (slots_[i].key != id && slots_[i].key != -1) i = (i + 1) & (slots_.size() - 1);
  if (slots_[i].key == -1) {
    slots_[i] = {id, kNone};
    ++used_;
  }
  last_ = i;
  lastId_ = id;
  return slots_[i].value;
}

std::uint32_t& TDisplayList::TPickTable::SlotOfLast(std::int32_t id) {
  // The id an entity's SET_PICKID restarted: its head found then is the one its first primitive
  // gets (a new round forgets it).
  if (id == directId_) return heads_[directHead_];
  if (Direct(id)) return DirectSlot(id);
  return lastId_ == id && last_ < slots_.size() && slots_[last_].key == id ? slots_[last_].value : Slot(id);
}

// Backward shift: the entries after the freed slot that were displaced past it move up, so a probe
// never stops early at a hole.
void TDisplayList::TPickTable::Erase(std::int32_t id) {
  if (Direct(id)) {
    if (std::uint32_t* head = DirectFind(id)) *head = kNone;
    return;
  }
  if (slots_.empty() || id == -1) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = Home(id);
  while (slots_[i].key != id) {
    if (slots_[i].key == -1) return;
    i = (i + 1) & mask;
  }
  for (std::size_t j = (i + 1) & mask; slots_[j].key != -1; j = (j + 1) & mask) {
    const std::size_t home = Home(slots_[j].key);
    // j's entry may fill the hole at i when its home does not lie cyclically in (i, j].
    if (((j - home) & mask) >= ((j - i) & mask)) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i].key = -1;
  --used_;
}

// The table keeps its size: a list is cleared before every recording of the same drawing, which
// would otherwise grow it again step by step. The rows are handed out anew (a new round), and the
// probed part, which a drawing's own ids never reach, is written only when it holds any.
void TDisplayList::TPickTable::Clear() {
  headsUsed_ = 0;
  directId_ = -1;
  if (++round_ == 0) {
    for (TRow& row : rows_) row.round = 0;
    round_ = 1;
  }
  if (used_ == 0) return;
  for (TSlot& slot : slots_) slot.key = -1;
  used_ = 0;
}

void TDisplayList::TPickTable::Grow() {
  std::vector<TSlot> slots(std::max<std::size_t>(slots_.size() * 2, 1024));
  slots.swap(slots_);
  used_ = 0;
  for (const TSlot& slot : slots) {
    if (slot.key != -1) Slot(slot.key) = slot.value;
  }
}

// ---- the list -----------------------------------------------------------------------------------

namespace {

// The grid entries an item's box costs of the budget.
[[gnu::always_inline]] inline std::uint8_t GridCells(const TBox& box) {
  return static_cast<std::uint8_t>(std::min(CellsOf(box), kMaxCellsPerItem + 1));
}

}  // namespace

std::int64_t TDisplayList::Bytes(const TItem& item) {
  // What a list holds is counted as before the grid's cost moved into the item's padding.
  static_assert(sizeof(TItem) == 52);
  return static_cast<std::int64_t>(sizeof(TItem) + 8 * std::size_t{item.count} + 4 * std::size_t{item.ringCount}) +
         4 * std::int64_t{item.gridCells};
}

// The points' storage keeps its size from one recording to the next (only what is used counts),
// so an append mostly only writes the points.
template <class T>
[[gnu::always_inline]] inline void TDisplayList::AppendCoords(const T* from, std::size_t n) {
  if (coords_.size() - coordsUsed_ < n) {
    // Doubled, but not past the room given at once while the points still fit in it.
    std::size_t size = std::max(2 * coords_.size(), kFirstCoords);
    if (size > coords_.capacity() && coordsUsed_ + n <= coords_.capacity()) size = coords_.capacity();
    coords_.resize(std::max(size, coordsUsed_ + n));
  }
  std::int32_t* to = coords_.data() + coordsUsed_;
  for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  coordsUsed_ += n;
}

// No list holds more than the budget: its items and points are given room for that much at once
// (only the pages a recording writes are ever taken from the system), so a first recording does
// not move what it kept again and again as it grows.
TDisplayList::TDisplayList(TBudget& budget, std::int32_t layerLimit)
    : budget_(budget), layerLimit_(layerLimit > 0 ? static_cast<std::size_t>(layerLimit) : 0) {
  const auto most = static_cast<std::size_t>(std::clamp<std::int64_t>(budget.capacity, 0, kMostReserved));
  // An item costs at least its record, one point and one grid entry; a point 8 bytes.
  items_.reserve(most / (sizeof(TItem) + 8 + 4));
  coords_.reserve(most / 4);
  AdviseLargePages(items_.data(), items_.capacity() * sizeof(TItem));
  AdviseLargePages(coords_.data(), coords_.capacity() * sizeof(std::int32_t));
}

TDisplayList::~TDisplayList() { Clear(); }

bool TDisplayList::Add(TShape shape, std::int16_t colour, std::int16_t markerKind, std::int32_t layer,
                       std::int32_t pickId, std::span<const std::int32_t> points,
                       std::span<const std::int32_t> rings) {
  return AddPoints(shape, colour, markerKind, layer, pickId, points, rings);
}

// Every primitive of a recording comes here: what AddPoints does for a polyline of two points and
// more while the budget holds it whole, its points read once for their box, the lengthening of
// the last polyline and the new item worked out in place.
bool TDisplayList::AddPolyline(std::int16_t colour, std::int32_t layer, std::int32_t pickId,
                               std::span<const std::int16_t> points) {
  const std::size_t size = points.size();
  if (size < 4 || (size > 4 && !BudgetHolds(size / 2))) {
    return AddPoints(TShape::polyline, colour, 0, layer, pickId, points, {});
  }
  const std::size_t count = size / 2;
  const std::int16_t* p = points.data();
  TBox box{p[0], p[1], p[0], p[1]};
  for (std::size_t i = 1; i < count; ++i) {
    const std::int32_t x = p[2 * i], y = p[2 * i + 1];
    box.x1 = std::min(box.x1, x);
    box.x2 = std::max(box.x2, x);
    box.y1 = std::min(box.y1, y);
    box.y2 = std::max(box.y2, y);
  }
  // As Lengthen: the box of the longer polyline is the last one's and the points' together.
  if (items_.size() > gridItems_) {
    TItem& last = items_.back();
    if (!last.dead && last.shape == TShape::polyline && last.count >= 2 && last.colour == colour &&
        last.layer == layer && last.pickId == pickId && last.first + 2 * last.count == coordsUsed_ &&
        coords_[coordsUsed_ - 2] == p[0] && coords_[coordsUsed_ - 1] == p[1]) {
      const TBox longer{std::min(last.box.x1, box.x1), std::min(last.box.y1, box.y1), std::max(last.box.x2, box.x2),
                        std::max(last.box.y2, box.y2)};
      const std::uint8_t cells = GridCells(longer);
      const auto added = static_cast<std::uint32_t>(count - 1);
      const std::int64_t grown = 8 * std::int64_t{added} + 4 * (std::int64_t{cells} - last.gridCells);
      if (budget_.used + grown <= budget_.capacity) {
        AppendCoords(p + 2, 2 * std::size_t{added});
        budget_.used += grown;
        liveBytes_ += grown;
        last.box = longer;
        last.gridCells = cells;
        last.count += added;
        return true;
      }
    }
  }
  TItem item;
  item.layer = layer;
  item.pickId = pickId;
  item.count = static_cast<std::uint32_t>(count);
  item.box = box;
  item.colour = colour;
  item.gridCells = GridCells(box);
  const std::int64_t bytes = Bytes(item);
  if (budget_.used + bytes > budget_.capacity) {
    incomplete_ = true;
    return false;
  }
  item.first = static_cast<std::uint32_t>(coordsUsed_);
  AppendCoords(p, size);
  item.ringFirst = static_cast<std::uint32_t>(rings_.size());
  budget_.used += bytes;
  liveBytes_ += bytes;
  ++liveCount_;
  items_.push_back(item);
  NotePickId(static_cast<std::uint32_t>(items_.size() - 1));
  return true;
}

template <class T>
bool TDisplayList::AddPoints(TShape shape, std::int16_t colour, std::int16_t markerKind, std::int32_t layer,
                             std::int32_t pickId, std::span<const T> points, std::span<const std::int32_t> rings) {
  if (points.size() < 2) return false;
  if (shape == TShape::polygon) {
    std::int64_t total = 0;
    for (const std::int32_t size : rings) {
      if (size < 0) return false;
      total += size;
    }
    if (total != static_cast<std::int64_t>(points.size() / 2)) return false;
  }
  if (shape == TShape::polyline && points.size() > 4 && !BudgetHolds(points.size() / 2)) {
    // Near the end of the budget a polyline keeps what its segments one by one would keep.
    bool all = true;
    for (std::size_t i = 0; i + 3 < points.size(); i += 2) {
      all = AddPoints(shape, colour, markerKind, layer, pickId, points.subspan(i, 4), rings) && all;
    }
    return all;
  }
  if (shape == TShape::polyline && Lengthen(colour, layer, pickId, points)) return true;
  TItem item;
  item.shape = shape;
  item.colour = colour;
  item.markerKind = markerKind;
  item.layer = layer;
  item.pickId = pickId;
  item.count = static_cast<std::uint32_t>(points.size() / 2);
  item.box = {points[0], points[1], points[0], points[1]};
  Grow(item.box, points);
  item.gridCells = GridCells(item.box);
  item.ringCount = static_cast<std::uint32_t>(rings.size());
  const std::int64_t bytes = Bytes(item);
  if (budget_.used + bytes > budget_.capacity) {
    incomplete_ = true;
    return false;
  }
  item.first = static_cast<std::uint32_t>(coordsUsed_);
  AppendCoords(points.data(), 2 * std::size_t{item.count});
  item.ringFirst = static_cast<std::uint32_t>(rings_.size());
  if (!rings.empty()) rings_.insert(rings_.end(), rings.begin(), rings.end());
  budget_.used += bytes;
  liveBytes_ += bytes;
  ++liveCount_;
  items_.push_back(item);
  NotePickId(static_cast<std::uint32_t>(items_.size() - 1));
  return true;
}

// Whether the budget holds one more item of this many points, however it would be kept.
bool TDisplayList::BudgetHolds(std::size_t pointCount) const {
  const auto most = static_cast<std::int64_t>(sizeof(TItem) + 8 * pointCount) + 4 * (kMaxCellsPerItem + 1);
  return budget_.used + most <= budget_.capacity;
}

// The segments an entity's generator sends one by one mostly join end to start: such a polyline
// goes on from the last one kept, while the grid has not listed that one yet.
template <class T>
bool TDisplayList::Lengthen(std::int16_t colour, std::int32_t layer, std::int32_t pickId,
                            std::span<const T> points) {
  if (items_.size() <= gridItems_) return false;
  TItem& last = items_.back();
  if (last.dead || last.shape != TShape::polyline || last.count < 2 || last.colour != colour ||
      last.layer != layer || last.pickId != pickId || last.first + 2 * last.count != coordsUsed_ ||
      coords_[coordsUsed_ - 2] != points[0] || coords_[coordsUsed_ - 1] != points[1]) {
    return false;
  }
  const auto added = static_cast<std::uint32_t>(points.size() / 2 - 1);
  // Bytes(longer) - Bytes(last): the added points and the change in grid entries.
  TBox box = last.box;
  Grow(box, points);
  const std::uint8_t cells = GridCells(box);
  const std::int64_t grown = 8 * std::int64_t{added} + 4 * (std::int64_t{cells} - last.gridCells);
  if (budget_.used + grown > budget_.capacity) return false;
  AppendCoords(points.data() + 2, 2 * std::size_t{added});
  budget_.used += grown;
  liveBytes_ += grown;
  last.box = box;
  last.gridCells = cells;
  last.count += added;
  return true;
}

void TDisplayList::Restart(std::int32_t pickId) {
  if (pickId == -1) return;
  std::uint32_t& head = byPickId_.Slot(pickId);
  std::uint32_t index = head;
  head = TPickTable::kNone;
  if (index == TPickTable::kNone) return;
  for (; index != TPickTable::kNone; index = items_[index].samePick) Release(items_[index]);
  if (deadCount_ > kCompactAfter && deadCount_ > liveCount_) Compact();
}

void TDisplayList::NotePickId(std::uint32_t index) {
  TItem& item = items_[index];
  if (item.pickId == -1) return;
  std::uint32_t& head = byPickId_.SlotOfLast(item.pickId);
  item.samePick = head;
  head = index;
}

void TDisplayList::BuildGrid() const {
  const auto cellCount = static_cast<std::size_t>(kCellsPerSide * kCellsPerSide);
  cellStart_.assign(cellCount + 1, 0);
  wide_.clear();
  const auto each = [this](const auto& visit) {
    for (std::uint32_t index = 0; index < items_.size(); ++index) {
      const TItem& item = items_[index];
      if (item.dead) continue;
      if (CellsOf(item.box) > kMaxCellsPerItem) {
        visit(index, -1);
        continue;
      }
      for (int cy = CellOf(item.box.y1); cy <= CellOf(item.box.y2); ++cy) {
        for (int cx = CellOf(item.box.x1); cx <= CellOf(item.box.x2); ++cx) visit(index, cy * kCellsPerSide + cx);
      }
    }
  };
  each([this](std::uint32_t, int cell) {
    if (cell >= 0) ++cellStart_[static_cast<std::size_t>(cell) + 1];
  });
  for (std::size_t c = 0; c < cellCount; ++c) cellStart_[c + 1] += cellStart_[c];
  cellItems_.resize(cellStart_[cellCount]);
  std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  each([this, &fill](std::uint32_t index, int cell) {
    if (cell < 0) {
      wide_.push_back(index);
    } else {
      cellItems_[fill[static_cast<std::size_t>(cell)]++] = index;
    }
  });
  gridItems_ = items_.size();
}

void TDisplayList::Release(TItem& item) {
  if (item.dead) return;
  item.dead = true;
  const std::int64_t bytes = Bytes(item);
  budget_.used -= bytes;
  liveBytes_ -= bytes;
  --liveCount_;
  ++deadCount_;
}

void TDisplayList::Drop(std::int32_t pickId) {
  if (pickId == -1) return;
  std::uint32_t index = byPickId_.Find(pickId);
  if (index == TPickTable::kNone) return;
  for (; index != TPickTable::kNone; index = items_[index].samePick) Release(items_[index]);
  byPickId_.Erase(pickId);
  if (deadCount_ > kCompactAfter && deadCount_ > liveCount_) Compact();
}

void TDisplayList::Compact() {
  TRoomVector<TItem> items;
  TRoomVector<std::int32_t> coords;
  std::vector<std::int32_t> rings;
  items.reserve(items_.capacity());
  coords.reserve(coords_.capacity());
  AdviseLargePages(items.data(), items.capacity() * sizeof(TItem));
  AdviseLargePages(coords.data(), coords.capacity() * sizeof(std::int32_t));
  for (const TItem& old : items_) {
    if (old.dead) continue;
    TItem item = old;
    item.first = static_cast<std::uint32_t>(coords.size());
    coords.insert(coords.end(), coords_.begin() + old.first, coords_.begin() + old.first + 2 * old.count);
    item.ringFirst = static_cast<std::uint32_t>(rings.size());
    rings.insert(rings.end(), rings_.begin() + old.ringFirst, rings_.begin() + old.ringFirst + old.ringCount);
    items.push_back(item);
  }
  items_.swap(items);
  coords_.swap(coords);
  coordsUsed_ = coords_.size();
  rings_.swap(rings);
  gridItems_ = 0;
  wide_.clear();
  byPickId_.Clear();
  deadCount_ = 0;
  ++generation_;
  for (std::uint32_t i = 0; i < items_.size(); ++i) NotePickId(i);
}

// What the live items hold is known as a sum: clearing needs not read them all again.
void TDisplayList::Clear() {
  held_.clear();
  budget_.used -= liveBytes_;
  liveBytes_ = 0;
  liveCount_ = 0;
  items_.clear();
  coordsUsed_ = 0;
  rings_.clear();
  gridItems_ = 0;
  wide_.clear();
  byPickId_.Clear();
  hidden_.clear();
  deadCount_ = 0;
  incomplete_ = false;
  ++generation_;
}

void TDisplayList::ForLayer(std::int32_t layer, const std::function<void(const TShapeView&)>& visit) const {
  for (const TItem& item : items_) {
    if (!item.dead && item.layer == layer) visit(View(item));
  }
}

bool TDisplayList::Touches(const TItem& item, const TBox& box) const {
  if (!Overlap(item.box, box)) return false;
  const TShapeView v = View(item);
  const auto x = [&v](std::size_t i) { return static_cast<double>(v.points[2 * i]); };
  const auto y = [&v](std::size_t i) { return static_cast<double>(v.points[2 * i + 1]); };
  if (item.shape == TShape::marker || item.count == 1) return PointIn(box, x(0), y(0));
  if (item.shape == TShape::polyline) {
    for (std::size_t i = 1; i < item.count; ++i) {
      if (SegmentMeetsBox(box, x(i - 1), y(i - 1), x(i), y(i))) return true;
    }
    return false;
  }
  // A polygon: an edge of a ring meets the box, or the box lies inside (the even-odd rule over
  // all rings, tried at the box's centre).
  const double cx = (box.x1 + box.x2) / 2.0, cy = (box.y1 + box.y2) / 2.0;
  bool inside = false;
  std::size_t start = 0;
  for (const std::int32_t size : v.rings) {
    const auto n = static_cast<std::size_t>(size);
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t a = start + k, b = start + (k + 1) % n;
      if (SegmentMeetsBox(box, x(a), y(a), x(b), y(b))) return true;
      if ((y(a) > cy) != (y(b) > cy) && cx < x(a) + (cy - y(a)) * (x(b) - x(a)) / (y(b) - y(a))) inside = !inside;
    }
    start += n;
  }
  return inside;
}

std::vector<std::int32_t> TDisplayList::Pick(const TBox& box) const {
  if (items_.size() - gridItems_ > std::max(kUngriddedItems, items_.size() / 8)) BuildGrid();
  std::vector<std::uint32_t> candidates = wide_;
  if (gridItems_ > 0) {
    for (int cy = CellOf(box.y1); cy <= CellOf(box.y2); ++cy) {
      for (int cx = CellOf(box.x1); cx <= CellOf(box.x2); ++cx) {
        const auto cell = static_cast<std::size_t>(cy * kCellsPerSide + cx);
        candidates.insert(candidates.end(), cellItems_.begin() + cellStart_[cell],
                          cellItems_.begin() + cellStart_[cell + 1]);
      }
    }
  }
  for (std::size_t index = gridItems_; index < items_.size(); ++index) {
    candidates.push_back(static_cast<std::uint32_t>(index));
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::vector<std::int32_t> ids;
  std::unordered_set<std::int32_t> seen;
  for (const std::uint32_t index : candidates) {
    const TItem& item = items_[index];
    if (item.dead || item.pickId == -1 || hidden_.contains(item.layer) || seen.contains(item.pickId)) continue;
    if (!Touches(item, box)) continue;
    seen.insert(item.pickId);
    ids.push_back(item.pickId);
  }
  return ids;
}

bool TDisplayList::Hide(std::int32_t layer) {
  if (hidden_.contains(layer)) return true;
  if (hidden_.size() >= layerLimit_) return false;
  hidden_.insert(layer);
  ++generation_;
  return true;
}

void TDisplayList::Show(std::int32_t layer) {
  if (hidden_.erase(layer) != 0) ++generation_;
}

}  // namespace kv::vuvezu
