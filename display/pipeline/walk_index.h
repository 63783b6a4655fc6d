#pragma once
// The screen's index of the drawing: for each layer walked in full, its entities in chain order
// with the box their output can cover, kept in memory so that a later walk of a plan view reads
// only the entities whose box meets the window, and passes over a layer whose box misses it.
// The boxes do not depend on the view; the strokes' reach, which does, is added at each walk.
//
// Whatever may have changed a record since (StoreWriteGeneration moved on, another drawing store)
// throws the whole index away, and so does a walk that cannot be culled; entities drawn beyond a
// known box (inserts, texts, hatches, attribute texts, anything not plain) are always read.
#include <cstdint>
#include <vector>

#include "database/access/display_context.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_record.h"
#include "display/pipeline/view_cull.h"

namespace kv {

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
  std::vector<TWalkIndexEntry> entries;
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
