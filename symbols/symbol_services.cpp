#include "symbols/symbol_services.h"

namespace kv {

// The symbol library's ports and modes come with their own work.
void InstallSymbolServices() {}

void RegisterSymbolModes() {}

}  // namespace kv
