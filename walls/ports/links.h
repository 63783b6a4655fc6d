#pragma once
// What the walls ask of the program links: a scene of the current layer's entities for the window
// and door modules' viewer (the visualisation object of the current layer).
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TLayerScenePort {
 public:
  static constexpr std::string_view kImplementer = "links";
  virtual ~TLayerScenePort() = default;
  // True with the visualisation object's handle and its extents (width, height, depth).
  virtual bool BuildCurrentLayerVisObject(std::uint32_t& handle, double& width, double& height, double& depth) = 0;
};

// The default builds no scene.
template <>
TLayerScenePort& DefaultPort<TLayerScenePort>();
inline TLayerScenePort& LayerScenePort() { return Port<TLayerScenePort>(); }
// nullptr restores the default.
inline void InstallLayerScenePort(TLayerScenePort* port) { InstallPort(port); }

}  // namespace kv
