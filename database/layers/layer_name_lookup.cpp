/*
 * Finds a layer by comparing blank-padded, upper-cased 8-character names along the list, stopping
 * at the first match; without one the caller's address stays unchanged.
 */
#include "database/layers/layer_name_lookup.h"

#include <string>

#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "foundation/text/short_string.h"

namespace kv {

bool FindLayerByNameCaseless(std::string_view name, TEntityAddress& address) {
  // Tested before the padding, since resize would cut a longer name to 8 characters and could make
  // it match.
  if (name.size() > static_cast<std::size_t>(kLayerNameSize)) return false;
  std::string padded(name);
  padded.resize(kLayerNameSize, ' ');
  TShortString wanted(padded);
  ChangeStringCase(wanted, true);
  bool found = false;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    TShortString stored(std::string_view(layer.name, kLayerNameSize));
    ChangeStringCase(stored, true);
    if (stored.View() != wanted.View()) return true;
    address = at;
    found = true;
    return false;
  });
  return found;
}

}  // namespace kv
