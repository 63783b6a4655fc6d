#pragma once
// What a new layer asks of the current view: the height its grid origin starts at.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TViewPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TViewPort() = default;
  virtual float GridOriginZ() = 0;
};

// The default answers 0.
template <>
TViewPort& DefaultPort<TViewPort>();
inline TViewPort& ViewPort() { return Port<TViewPort>(); }
// nullptr restores the default.
inline void InstallViewPort(TViewPort* port) { InstallPort(port); }

}  // namespace kv
