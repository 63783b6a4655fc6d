#pragma once
// The screen's index of the drawing: for each layer walked in full, its entities in chain order
// with the box their output can cover, kept in memory so that a later walk of a plan view reads
// only the entities whose box meets the window, and passes over a layer whose box misses it.
// The boxes do not depend on the view; the strokes' reach, which does, is added at each walk.
//
// Whatever may have changed a record since (StoreWriteGeneration moved on, another drawing store)
// throws the whole index away, and so does a walk that cannot be culled; entities drawn beyond a
// known box (inserts, texts, hatches, attribute texts, anything not plain) are always read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/access/display_context.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_record.h"
#include "display/pipeline/view_cull.h"

namespace kv {

// The entries' memory: taken one after another from large areas in huge pages, which a large
// drawing's first whole view fills with an entry for each of its entities. In the ordinary heap,
// each of its layers' arrays, growing by doubling, wrote fresh 4 KiB pages: thousands of page
// faults, each costing on a virtual machine more than drawing an entity. The areas are kept, and
// filled again from their start once no array is left in them.
void* TakeWalkIndexBytes(std::size_t bytes);
void GiveWalkIndexBytes(void* at, std::size_t bytes);
// The areas' bytes taken from the system, and the bytes of the arrays in them now.
std::size_t WalkIndexAreaBytes();
std::size_t WalkIndexBytesInUse();

template <class T>
struct TWalkIndexAllocator {
  using value_type = T;
  TWalkIndexAllocator() = default;
  template <class U>
  TWalkIndexAllocator(const TWalkIndexAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(TakeWalkIndexBytes(n * sizeof(T))); }
  void deallocate(T* at, std::size_t n) { GiveWalkIndexBytes(at, n * sizeof(T)); }
  template <class U>
  bool operator==(const TWalkIndexAllocator<U>&) const {
    return true;
  }
};

struct TWalkIndexEntry {
  TEntityAddress at{0, 0};
  TVec3 lo{}, hi{};
  TEntityStyle style{};
  bool highlighted = false;
  bool always = false;  // no box: read and drawn whatever the window
};

// One layer's entries, and what stands for all of them: their joint box and the widest strokes.
struct TLayerWalkIndex {
  TEntityAddress layer{0, 0};
  std::int16_t scope = 0;
  std::vector<TWalkIndexEntry, TWalkIndexAllocator<TWalkIndexEntry>> entries;
  TWalkIndexEntry whole{};
  // Every entry may be drawn by a band of the screen (redraw_bands): a line, an arc, a circle or a
  // plain polyline with a box, not highlighted, without a line type from the file, so that drawing
  // it reads the store and the view and writes only pixels.
  bool bandable = true;
};

// The window of a walk that may use the index: false (and the index dropped) when the context's
// walk cannot be culled at all. A walk into the display list, which records every entity, reads
// every entry, culling none.
bool IndexedWalkWindow(const TDisplayContext& ctx, TCullBox& window);

// The layer's index, when one was kept for this scope and nothing changed since; else nullptr.
const TLayerWalkIndex* FindLayerWalkIndex(TEntityAddress layer, std::int16_t scope);

// Whether the walk may pass over the entry (or, for `whole`, the layer): its box with the strokes
// it is drawn with stays outside the window.
bool WalkIndexEntryOutside(const TDisplayContext& ctx, const TWalkIndexEntry& entry, const TCullBox& window);

// Collects a layer's entries during a full walk; Keep stores them when the walk ended normally.
class TLayerWalkRecorder {
 public:
  TLayerWalkRecorder(TEntityAddress layer, std::int16_t scope);
  // The entity as just drawn (the context's highlight is the one it was drawn with).
  void Add(const TDisplayContext& ctx, const TEntityRecord& entity);
  void Keep();

 private:
  TLayerWalkIndex index_;
  std::uint64_t generation_;
};

// Forgets every layer's index.
void DropWalkIndex();

}  // namespace kv
