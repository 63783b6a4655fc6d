#pragma once
// What finding a layer by name asks of the layer list: a layer's long name, kept in an attribute
// of the layer.
#include <string_view>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"
#include "foundation/core/port.h"

namespace kv {

class TLayerNamePort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam kept for tests: the service is its own folder's
  virtual ~TLayerNamePort() = default;
  // False when the layer cannot be read (the text untouched) or has no long name (the text empty).
  virtual bool GetLayerLongName(TEntityAddress layer, TShortString& text) = 0;
};

// The default reads the long name the layer keeps in its attribute (database/layer_names.h).
template <>
TLayerNamePort& DefaultPort<TLayerNamePort>();
inline TLayerNamePort& LayerNamePort() { return Port<TLayerNamePort>(); }
// nullptr restores the default.
inline void InstallLayerNamePort(TLayerNamePort* port) { InstallPort(port); }

}  // namespace kv
