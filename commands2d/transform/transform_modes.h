#pragma once
// Copy (501), the rectangular and polar arrays (513, 514), rotate (516), enlarge (517), mirror
// (518), and moving and copying into another layer (576, 577) or zone (600, 601).
namespace kv {

void RegisterTransformModes();

}  // namespace kv
