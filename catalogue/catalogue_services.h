#pragma once
// What the catalogue starts: the data module, made at the end of the start-up by the main
// window's first show and kept for the rest of the run.

namespace kv {

void StartCatalogueServices();

}  // namespace kv
