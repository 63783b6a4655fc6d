#include "drivers/vuvezu32/list_store.h"

#include <algorithm>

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

int CellOf(std::int32_t v) { return std::clamp(v, 0, kCellsPerSide * (1 << kCellShift) - 1) >> kCellShift; }

bool Overlap(const TBox& a, const TBox& b) { return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2; }

bool PointIn(const TBox& box, double x, double y) { return x >= box.x1 && x <= box.x2 && y >= box.y1 && y <= box.y2; }

bool SegmentMeetsBox(const TBox& box, double x1, double y1, double x2, double y2) {
  return ClipSegment(box.x1, box.y1, box.x2, box.y2, x1, y1, x2, y2);
}

}  // namespace

TDisplayList::TDisplayList(TBudget& budget, std::int32_t layerLimit)
    : budget_(budget), layerLimit_(layerLimit > 0 ? static_cast<std::size_t>(layerLimit) : 0) {}

TDisplayList::~TDisplayList() { Clear(); }

bool TDisplayList::Add(TShape shape, std::int16_t colour, std::int16_t markerKind, std::int32_t layer,
                       std::int32_t pickId, std::span<const std::int32_t> points,
                       std::span<const std::int32_t> rings) {
  if (points.size() < 2) return false;
  if (shape == TShape::polygon) {
    std::int64_t total = 0;
    for (const std::int32_t size : rings) {
      if (size < 0) return false;
      total += size;
    }
    if (total != static_cast<std::int64_t>(points.size() / 2)) return false;
  }
  TItem item;
  item.shape = shape;
  item.colour = colour;
  item.markerKind = markerKind;
  item.layer = layer;
  item.pickId = pickId;
  item.count = static_cast<std::uint32_t>(points.size() / 2);
  item.box = {points[0], points[1], points[0], points[1]};
  for (std::size_t i = 2; i + 1 < points.size(); i += 2) {
    item.box.x1 = std::min(item.box.x1, points[i]);
    item.box.x2 = std::max(item.box.x2, points[i]);
    item.box.y1 = std::min(item.box.y1, points[i + 1]);
    item.box.y2 = std::max(item.box.y2, points[i + 1]);
  }
  const std::int64_t cells = std::int64_t{CellOf(item.box.x2) - CellOf(item.box.x1) + 1} *
                             (CellOf(item.box.y2) - CellOf(item.box.y1) + 1);
  item.bytes = static_cast<std::int64_t>(sizeof(TItem) + 8 * item.count + 4 * rings.size()) +
               4 * std::min(cells, kMaxCellsPerItem + 1);
  if (budget_.used + item.bytes > budget_.capacity) {
    incomplete_ = true;
    return false;
  }
  item.first = static_cast<std::uint32_t>(coords_.size());
  coords_.insert(coords_.end(), points.begin(), points.begin() + 2 * item.count);
  item.ringFirst = static_cast<std::uint32_t>(rings_.size());
  item.ringCount = static_cast<std::uint32_t>(rings.size());
  rings_.insert(rings_.end(), rings.begin(), rings.end());
  budget_.used += item.bytes;
  ++liveCount_;
  items_.push_back(item);
  Index(static_cast<std::uint32_t>(items_.size() - 1));
  return true;
}

void TDisplayList::Index(std::uint32_t index) {
  const TItem& item = items_[index];
  if (item.pickId != -1) byPickId_[item.pickId].push_back(index);
  const int cx1 = CellOf(item.box.x1), cx2 = CellOf(item.box.x2);
  const int cy1 = CellOf(item.box.y1), cy2 = CellOf(item.box.y2);
  if (std::int64_t{cx2 - cx1 + 1} * (cy2 - cy1 + 1) > kMaxCellsPerItem) {
    wide_.push_back(index);
    return;
  }
  if (cells_.empty()) cells_.resize(static_cast<std::size_t>(kCellsPerSide * kCellsPerSide));
  for (int cy = cy1; cy <= cy2; ++cy) {
    for (int cx = cx1; cx <= cx2; ++cx) cells_[static_cast<std::size_t>(cy * kCellsPerSide + cx)].push_back(index);
  }
}

void TDisplayList::Release(TItem& item) {
  if (item.dead) return;
  item.dead = true;
  budget_.used -= item.bytes;
  --liveCount_;
  ++deadCount_;
}

void TDisplayList::Drop(std::int32_t pickId) {
  if (pickId == -1) return;
  const auto found = byPickId_.find(pickId);
  if (found == byPickId_.end()) return;
  for (const std::uint32_t index : found->second) Release(items_[index]);
  byPickId_.erase(found);
  if (deadCount_ > kCompactAfter && deadCount_ > liveCount_) Compact();
}

void TDisplayList::Compact() {
  std::vector<TItem> items;
  std::vector<std::int32_t> coords, rings;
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
  rings_.swap(rings);
  cells_.clear();
  wide_.clear();
  byPickId_.clear();
  deadCount_ = 0;
  for (std::uint32_t i = 0; i < items_.size(); ++i) Index(i);
}

void TDisplayList::Clear() {
  held_.clear();
  for (TItem& item : items_) Release(item);
  items_.clear();
  coords_.clear();
  rings_.clear();
  cells_.clear();
  wide_.clear();
  byPickId_.clear();
  hidden_.clear();
  deadCount_ = 0;
  incomplete_ = false;
}

TShapeView TDisplayList::View(const TItem& item) const {
  return {item.shape,
          item.colour,
          item.markerKind,
          item.pickId,
          std::span<const std::int32_t>(coords_).subspan(item.first, 2 * item.count),
          std::span<const std::int32_t>(rings_).subspan(item.ringFirst, item.ringCount)};
}

void TDisplayList::Replay(const std::function<bool(const TShapeView&)>& visit) const {
  for (const TItem& item : items_) {
    if (item.dead || hidden_.contains(item.layer)) continue;
    if (!visit(View(item))) return;
  }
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
  std::vector<std::uint32_t> candidates = wide_;
  if (!cells_.empty()) {
    for (int cy = CellOf(box.y1); cy <= CellOf(box.y2); ++cy) {
      for (int cx = CellOf(box.x1); cx <= CellOf(box.x2); ++cx) {
        const auto& cell = cells_[static_cast<std::size_t>(cy * kCellsPerSide + cx)];
        candidates.insert(candidates.end(), cell.begin(), cell.end());
      }
    }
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
  return true;
}

void TDisplayList::Show(std::int32_t layer) { hidden_.erase(layer); }

}  // namespace kv::vuvezu
