#pragma once
// A line generator that counts its calls, for tests that check which lines a walk generates at
// all (not only which pixels they leave).
#include "display/generators/line_generators.h"
#include "display/pipeline/vectorise.h"

namespace kv::testing {

inline int& GeneratedLines() {
  static int n = 0;
  return n;
}

inline void CountedLine(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                        TSegmentCallback segment, const TMat4& matrix) {
  ++GeneratedLines();
  VectoriseLine(ctx, entity, mode, marker, segment, matrix);
}

// Lines are counted from now on, in this context.
inline void CountGeneratedLines() { RegisterDrawGenerator(TEntityType::line, CountedLine); }

}  // namespace kv::testing
