#pragma once
// What the catalogue starts: the data module, made at the end of the start-up by the main
// window's first show and kept for the rest of the run, and the services it installs.

namespace kv {

void StartCatalogueServices();
// The catalogue's answers to the lower subsystems' ports.
void InstallCatalogueServices();

}  // namespace kv
