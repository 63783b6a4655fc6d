#pragma once
// The editors a catalogue item's edit cycle runs: windows and doors in the parametric symbol
// editor, jambs and walls in the 2D component editor's cycle (which ends with 0 where its module is
// absent). After a window or door symbol the walls ask for the 2D editor through their own port,
// which still answers that it is absent.
namespace kv {

void InstallCatalogueItemEditors();

}  // namespace kv
