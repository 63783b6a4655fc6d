#pragma once
// The library symbols that draw walls and openings: names from the component catalogue, found
// among the drawing's definitions or read in from their files. A symbol read from its file stays
// a definition of the drawing. A name whose file does not read is remembered, so that repainting
// a wall does not reopen a missing file each time; the memory is cleared when a drawing opens or
// the symbol folder changes.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/ports/catalogue.h"
#include "database/records/entity_record.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/text/message_numbers.h"

namespace kv {

// The names of the component-kind attributes that key the catalogue.
inline constexpr std::int16_t kAttrWindowComponent = Msg(2737);
inline constexpr std::int16_t kAttrDoorComponent = Msg(2738);
inline constexpr std::int16_t kAttrWindowJamb = Msg(2748);
inline constexpr std::int16_t kAttrDoorJamb = Msg(2749);
inline constexpr std::int16_t kAttrWallComponent = Msg(2396);
inline constexpr std::int16_t kAttrAreaComponent = Msg(6018);

// The symbol names of the element's component, keyed by its attribute named by the message.
bool ElementSymbolNames(const TEntityRecord& element, std::int16_t attributeMessage, TCatalogueSymbolNames& names);
// The definition of the name: the drawing's own, else read from the symbol file of that name.
// False for an empty name or one whose file did not read.
bool FindLibrarySymbol(std::string_view name, TSymbolDefRecord& def);
// Forgets which names had no file; run when a drawing opens.
void ForgetMissingSymbols();

}  // namespace kv
