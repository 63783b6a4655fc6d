#pragma once
// Maintaining the definitions of a drawing: their attributes edited and the symbol file written
// again (mode 417), a symbol of the grid redefined from a selection (423), and definitions reloaded
// from their files (424).
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kListSymbolAttributesMode = 417;
inline constexpr std::int16_t kRedefineSymbolMode = 423;
inline constexpr std::int16_t kReloadSymbolMode = 424;

// Attribute keys of mode 417: fifteen a page.
inline constexpr int kSymbolAttributeKeys = 15;

void RegisterSymbolDefinitionModes();

}  // namespace kv
