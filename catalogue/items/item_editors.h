#pragma once
// The editors a catalogue item's edit cycle runs: windows and doors in the parametric symbol
// editor; the 2D component editor, an outside program that no system here has, is absent (the
// symbol editor then counts its step as accepted, the catalogue's own cycles as not accepted).
namespace kv {

void InstallCatalogueItemEditors();

}  // namespace kv
