#pragma once
// An entity of a tilted plane that the drawing can only keep flat becomes a symbol definition of
// its own, holding it in its plane, and is placed by an insert whose matrix is the plane's: the
// import does so for ellipses ("ellipse\" + n) and light-weight polylines ("VX_POLYLINE\" + n).
#include <string>
#include <string_view>

#include "database/records/entity_record.h"

namespace kv {

// The first name prefix + n (n from 0) that no definition of the drawing has, found by long name.
std::string FreeImportSymbolName(std::string_view prefix);
// A new definition of the drawing named `name`, with the member as its one entity (on no layer,
// its colour as given) and the integer attribute `marker` = 1 on its own chain. False, nothing
// left in the drawing, when the drawing refuses a part of it.
bool DefineImportPlaneSymbol(std::string_view name, TEntityRecord& member, std::string_view marker);

}  // namespace kv
