#pragma once
// The 2D construction and editing commands register their modes and rubber-band drawers here;
// main calls this once, after the engine's own modes.
namespace kv {

void RegisterCommands2dModes();

}  // namespace kv
