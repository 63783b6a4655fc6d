#pragma once
// The world size of a pixel set for one scope of a test and restored after it, and the two sizes
// the tolerance tables run at: a pixel of one drawing unit (the tolerance's cap) and a fine one.
#include "geometry/tolerance.h"

namespace kv::testing {

class TPixelSizeScope {
 public:
  explicit TPixelSizeScope(float size) : old_(GeometryState().WorldPixelSize) {
    GeometryState().WorldPixelSize = size;
  }
  ~TPixelSizeScope() { GeometryState().WorldPixelSize = old_; }
  TPixelSizeScope(const TPixelSizeScope&) = delete;
  TPixelSizeScope& operator=(const TPixelSizeScope&) = delete;

 private:
  float old_;
};

inline constexpr float kTablePixelSizes[] = {1.0f, 0.01f};

}  // namespace kv::testing
