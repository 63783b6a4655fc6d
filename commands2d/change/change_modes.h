#pragma once
// Erase (566), partial erase (581) and the rectangle (574).
namespace kv {

void RegisterChangeModes();

}  // namespace kv
