#include "display/pipeline/walk_index.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "platform/system/large_memory.h"

namespace kv {

namespace {

// The first area is a small one of the ordinary heap (a small drawing's index fits it and costs no
// huge page); the next ones are large, in huge pages. An array larger than half an area gets an
// area of its own, given back when it goes.
constexpr std::size_t kFirstAreaBytes = std::size_t{256} << 10;
constexpr std::size_t kAreaBytes = std::size_t{8} << 20;
constexpr std::size_t kOwnAreaBytes = kAreaBytes / 2;
constexpr std::size_t kEntryAlignment = 64;

struct TEntryAreas {
  struct TArea {
    std::uint8_t* start;
    std::size_t bytes;
  };
  std::mutex lock;
  std::vector<TArea> areas;
  std::size_t filling = 0;  // the area taken from now
  std::size_t used = 0;     // its bytes taken
  std::size_t live = 0;     // arrays not given back
  std::size_t liveBytes = 0;
  std::size_t ownBytes = 0;  // arrays in areas of their own
};

// One for the process: band threads read the arrays, only the walk that records them takes and
// gives, and an array may outlive the context it was made in.
TEntryAreas& EntryAreas() {
  static TEntryAreas* areas = new TEntryAreas;
  return *areas;
}

std::size_t Rounded(std::size_t bytes) { return (bytes + kEntryAlignment - 1) & ~(kEntryAlignment - 1); }

}  // namespace

void* TakeWalkIndexBytes(std::size_t bytes) {
  bytes = Rounded(std::max<std::size_t>(bytes, 1));
  TEntryAreas& a = EntryAreas();
  const std::lock_guard<std::mutex> hold(a.lock);
  if (bytes > kOwnAreaBytes) {
    void* own = platform::AllocateLargeArea(bytes);
    if (!own) throw std::bad_alloc();
    a.ownBytes += bytes;
    return own;
  }
  while (a.filling >= a.areas.size() || a.used + bytes > a.areas[a.filling].bytes) {
    if (a.filling < a.areas.size()) {
      ++a.filling;
      a.used = 0;
      continue;
    }
    const std::size_t size = a.areas.empty() ? kFirstAreaBytes : kAreaBytes;
    void* area = platform::AllocateLargeArea(size);
    if (!area) throw std::bad_alloc();
    a.areas.push_back({static_cast<std::uint8_t*>(area), size});
    a.filling = a.areas.size() - 1;
    a.used = 0;
  }
  std::uint8_t* at = a.areas[a.filling].start + a.used;
  a.used += bytes;
  ++a.live;
  a.liveBytes += bytes;
  return at;
}

void GiveWalkIndexBytes(void* at, std::size_t bytes) {
  if (!at) return;
  bytes = Rounded(std::max<std::size_t>(bytes, 1));
  TEntryAreas& a = EntryAreas();
  const std::lock_guard<std::mutex> hold(a.lock);
  if (bytes > kOwnAreaBytes) {
    platform::FreeLargeArea(at, bytes);
    a.ownBytes -= bytes;
    return;
  }
  --a.live;
  a.liveBytes -= bytes;
  // The last array taken gives its bytes back at once: a growing array's old copy mostly is not,
  // but its successor's growth then starts where it ended.
  if (a.filling < a.areas.size() && static_cast<std::uint8_t*>(at) + bytes == a.areas[a.filling].start + a.used) {
    a.used -= bytes;
  }
  if (a.live == 0) {
    a.filling = 0;
    a.used = 0;
  }
}

std::size_t WalkIndexAreaBytes() {
  TEntryAreas& a = EntryAreas();
  const std::lock_guard<std::mutex> hold(a.lock);
  std::size_t bytes = a.ownBytes;
  for (const TEntryAreas::TArea& area : a.areas) bytes += area.bytes;
  return bytes;
}

std::size_t WalkIndexBytesInUse() {
  TEntryAreas& a = EntryAreas();
  const std::lock_guard<std::mutex> hold(a.lock);
  return a.liveBytes + a.ownBytes;
}

namespace {

struct TWalkIndex {
  const TRecordStore* store = nullptr;
  std::uint64_t generation = 0;
  std::vector<TLayerWalkIndex> layers;
};

TWalkIndex& Index() { return Ctx().State<TWalkIndex>(); }

// The index, emptied first when the drawing store is another one or anything in it may have
// changed since it was built.
TWalkIndex& CurrentIndex() {
  TWalkIndex& index = Index();
  const std::uint64_t generation = StoreWriteGeneration();
  const TRecordStore* store = &DrawingStore();
  if (index.generation != generation || index.store != store) {
    index.layers.clear();
    index.generation = generation;
    index.store = store;
  }
  return index;
}

// Line types from this number on come from the file (their tables are looked up as they draw).
constexpr std::int16_t kFirstFileLineTypeKind = 5;

double EntryReach(const TDisplayContext& ctx, const TWalkIndexEntry& entry) {
  const double plain = StrokeReach(ctx, entry.style);
  if (!entry.highlighted || plain < 0) return plain;
  // A highlighted entity is drawn in the highlight's style, read now: it is not in the store.
  TDrawAttributes shown = entry.style;
  shown.linetype = Dev().hiliteLinetype;
  shown.width = 1;
  shown.ovrshut = 0;
  const double lit = StrokeReach(ctx, shown);
  return lit < 0 ? lit : std::max(plain, lit);
}

void Join(TWalkIndexEntry& whole, const TWalkIndexEntry& entry, bool first) {
  if (entry.always) whole.always = true;
  if (first) {
    whole.lo = entry.lo;
    whole.hi = entry.hi;
    whole.style = entry.style;
  } else {
    whole.lo = {std::min(whole.lo.x, entry.lo.x), std::min(whole.lo.y, entry.lo.y), std::min(whole.lo.z, entry.lo.z)};
    whole.hi = {std::max(whole.hi.x, entry.hi.x), std::max(whole.hi.y, entry.hi.y), std::max(whole.hi.z, entry.hi.z)};
    // The reach grows with width and extension and is unknown from the first file line type on.
    whole.style.width = std::max(whole.style.width, entry.style.width);
    whole.style.ovrshut = std::max(whole.style.ovrshut, entry.style.ovrshut);
    whole.style.linetype = std::max(whole.style.linetype, entry.style.linetype);
  }
  whole.highlighted = whole.highlighted || entry.highlighted;
}

}  // namespace

bool IndexedWalkWindow(const TDisplayContext& ctx, TCullBox& window) {
  const bool usable = ctx.nestDepth == 0 && ctx.xformDepth == 0 && !ctx.insideXref &&
                      ScreenCullBox(ctx, DrawStyledSegment, DrawViewMarker, window);
  if (!usable) DropWalkIndex();
  return usable;
}

const TLayerWalkIndex* FindLayerWalkIndex(TEntityAddress layer, std::int16_t scope) {
  for (const TLayerWalkIndex& kept : CurrentIndex().layers) {
    if (SameAddress(kept.layer, layer) && kept.scope == scope) return &kept;
  }
  return nullptr;
}

bool WalkIndexEntryOutside(const TDisplayContext& ctx, const TWalkIndexEntry& entry, const TCullBox& window) {
  return !entry.always && BoxOutside(ctx, entry.lo, entry.hi, EntryReach(ctx, entry), IdentityMatrix, window);
}

TLayerWalkRecorder::TLayerWalkRecorder(TEntityAddress layer, std::int16_t scope)
    : generation_(StoreWriteGeneration()) {
  index_.layer = layer;
  index_.scope = scope;
  index_.whole.always = false;
  // Room for the layer's entities at once: a large layer's array grown by doubling wrote each of
  // its entries again into fresh memory at every step, most of it never given back to the areas.
  // Only the pages the walk writes are taken from the system. The count the layer keeps is
  // trusted no further than the entities its store's used slots can hold, two slots each.
  TLayerRecord record;
  if (!IsNilAddress(layer) && ReadLayer(layer, record) && record.cnt > 0) {
    const std::int32_t most = std::max(DrawingStore().UsedTotal, 0) / 2;
    index_.entries.reserve(static_cast<std::size_t>(std::min(record.cnt, most)));
  }
}

void TLayerWalkRecorder::Add(const TDisplayContext& ctx, const TEntityRecord& entity) {
  TWalkIndexEntry entry;
  entry.at = entity.addr;
  SaveEntityStyle(entry.style, entity);
  entry.highlighted = ctx.highlight != 0;
  // A hatch and attribute texts are drawn beyond the entity's own output.
  entry.always = entity.hatched || !IsNilAddress(entity.attrHead) || !OutputGeometryBox(entity, entry.lo, entry.hi);
  Join(index_.whole, entry, index_.entries.empty());
  const bool plainType = entity.type == TEntityType::line || entity.type == TEntityType::line3 ||
                         entity.type == TEntityType::arc || entity.type == TEntityType::circle ||
                         entity.type == TEntityType::polyline;
  if (!plainType || entry.always || entry.highlighted || entry.style.linetype >= kFirstFileLineTypeKind) {
    index_.bandable = false;
  }
  index_.entries.push_back(entry);
}

void TLayerWalkRecorder::Keep() {
  // Drawing may itself have written (room texts brought up to date): what was read then is not
  // known to be what the store holds now.
  if (StoreWriteGeneration() != generation_) return;
  TWalkIndex& index = CurrentIndex();
  for (TLayerWalkIndex& kept : index.layers) {
    if (SameAddress(kept.layer, index_.layer) && kept.scope == index_.scope) {
      kept = std::move(index_);
      return;
    }
  }
  index.layers.push_back(std::move(index_));
}

void DropWalkIndex() {
  TWalkIndex& index = Index();
  index.layers.clear();
  index.store = nullptr;
}

}  // namespace kv
