#pragma once
// A filter a macro hands over by its address: the 158-byte image with, while its polygon flag is
// set, the 432 bytes of polygon points after it. Taken in only when it reads back sane and its
// chain, layer and set addresses are the drawing's.
#include <cstdint>

#include "database/access/entity_filter.h"

namespace kv {

struct TMacroFilter {
  TEntityFilter filter;
  TSelectionPolygon polygon{};
};

// 1 taken in, 0 refused, -1 the address lies outside the macro's memory (the machine stopped
// with 81).
int TakeMacroFilter(std::int32_t at, TMacroFilter& f);

}  // namespace kv
