#pragma once
// The screen's bands: a layer of a plan view drawn at once by a pool of threads, each drawing one
// horizontal band of the window. A band walks the layer's walk index in chain order, reads the
// entities whose box meets its band and draws each of them as one thread would, clipped to the
// whole window; the device keeps only the band's rows (BANDBEGIN of the graphics driver). So every
// pixel is set by the entities that set it when one thread draws, in the same order: the image is
// the same whatever the number of threads.
//
// Only what draws nothing but pixels goes to the bands: a layer whose index entries are all plain
// (TLayerWalkIndex::bandable), a plain plan walk without markers, straight to a device that draws
// bands, with every block of the drawing store cached (the threads read the store together,
// database/store BeginSharedStoreReads). Anything else is walked by the one thread as before, and
// so is everything when one thread is asked for.
//
// The user's break is asked between stretches of the layer, by the calling thread alone, while no
// band draws (the window's events may repaint or resize the device); the bands themselves do not
// poll.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/view_cull.h"
#include "display/pipeline/walk_index.h"
#include "geometry/vectors.h"

namespace kv {

// The threads a layer is drawn with: the number set by SetRedrawThreads, else the environment's
// KV_REDRAW_THREADS, else the machine's hardware threads less the load average of the last minute
// (at least 1); 1 draws with the calling thread alone.
int RedrawThreads();
// threads 0 returns to the environment or the machine. leastEntries: a layer with fewer index
// entries is not worth the threads' start (0 keeps the default; tests draw small scenes in bands).
void SetRedrawThreads(int threads, int leastEntries = 0);

// How many layer walks were drawn in bands since the process started (tests and benchmarks see
// by it that the bands did draw).
std::uint64_t BandedLayerWalks();

// The per-entity step of the walk, as the one-thread walk takes it.
using TBandEntityDraw = void (*)(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, bool pickIds,
                                 const TMat4& start);

// Draws the layer's indexed entities that can reach `window` (IndexedWalkWindow) in bands, polling
// the user's break between stretches; false when the walk is not one for bands (nothing drawn then).
// ctx.breakState tells how it ended.
bool DrawIndexedLayerInBands(TDisplayContext& ctx, const TLayerWalkIndex& index, const TCullBox& window,
                             std::int16_t mode, bool pickIds, const TMat4& start, TBandEntityDraw draw);

}  // namespace kv
