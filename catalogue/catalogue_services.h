#pragma once
// What the catalogue starts: the data module, made at the end of the start-up by the main
// window's first show and kept for the rest of the run, and the services it installs.

namespace kv {

void StartCatalogueServices();
// The services the catalogue serves to lower subsystems: its share of `TCataloguePort` and the
// database navigator.
void InstallCatalogueServices();
// The forms of the catalogue (the database navigator's): the program installs them, tests keep the
// headless twins.
void InstallCatalogueForms();
// The catalogue's modes: the catalogue selection (602), the element banks (591-597) and the
// database-link commands (1079, 1124, 1128).
void RegisterCatalogueModes();

}  // namespace kv
