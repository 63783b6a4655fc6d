#pragma once
// Helpers of the window and door symbol tests: the shipped message texts (the symbol files carry
// the program's identification) and the members of a symbol file read back into the drawing.
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/records/entity_record.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/core/system_variables.h"
#include "symbols/library/symbol_files.h"

namespace kv::testing {

inline void UseShippedMessageTexts() {
  Hooks().messageText = [texts = ShippedMessageTexts()](int n) {
    const auto it = texts.find(n);
    return it != texts.end() ? it->second : std::string();
  };
}

// The members of the symbol file (a path without extension), defined in the drawing as `name`.
inline std::vector<TEntityRecord> SymbolFileMembers(const std::string& path, const std::string& name) {
  std::vector<TEntityRecord> out;
  TSymbolDefRecord def;
  if (ReadSymbolFile(def, path, name) != kSymbolFileRead) return out;
  for (TEntityAddress at = def.first; !IsNilAddress(at) && out.size() < 1000;) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    out.push_back(r);
    if (SameAddress(at, def.last)) break;
    at = r.next;
  }
  return out;
}

}  // namespace kv::testing
