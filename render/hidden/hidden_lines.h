#pragma once
// The visibility of one tile's edges: every flagged face edge, hole edge and edge line of the
// face store is tested against the faces that may cover it and cut into visible and hidden
// stretches; the stretches go to the output. An exhaustive edge-against-face method with one
// tolerance for every comparison; the stretches still to be tested wait in the face store.
#include <cstdint>
#include <functional>

#include "render/faces/face_store.h"

namespace kv {

struct THiddenLineSettings {
  double tolerance = 0.12;
  bool hiddenToo = false;
  bool planeTest = false;
  bool clip = false;  // output is cut to the tile window
  TVec3 tileMin{};
  TVec3 tileMax{};
  // The most face tests of one run (0: no bound); a run that reaches it stops as at a break.
  std::int64_t workBudget = 0;
  // Polled between records and segments; true stops the run after the current segment.
  std::function<bool()> checkBreak;
};

// One stretch found (z already 0): hidden says it is in the hidden style; entity is the source.
// False when it cannot be kept: the run stops with the store reported full.
using THiddenLineOutput =
    std::function<bool(const TVec3& start, const TVec3& end, bool hidden, const TEntityAddress& entity)>;

struct THiddenLineResult {
  std::int64_t faceTests = 0;
  std::int32_t segments = 0;
  bool tooManyCuts = false;  // some face cut one segment more than 35 times
};

THiddenLineResult RemoveHiddenLines(TFaceStore& store, const THiddenLineSettings& settings,
                                    const THiddenLineOutput& output);

}  // namespace kv
