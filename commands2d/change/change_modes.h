#pragma once
// The change command (562), erase (566), partial erase (581), the rectangle (574) and stretch.
namespace kv {

void RegisterChangeModes();

}  // namespace kv
