#pragma once
// What finding a layer by name asks of the layer list: a layer's long name, kept in an attribute
// of the layer.
#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"

namespace kv {

class TLayerNamePort {
 public:
  virtual ~TLayerNamePort() = default;
  // False when the layer cannot be read (the text untouched) or has no long name (the text empty).
  virtual bool GetLayerLongName(TEntityAddress layer, TShortString& text) = 0;
};

// The default reads the long name the layer keeps in its attribute (database/layer_names.h).
TLayerNamePort& LayerNamePort();
// nullptr restores the default.
void InstallLayerNamePort(TLayerNamePort* port);

}  // namespace kv
