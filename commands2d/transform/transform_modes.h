#pragma once
// Rotate (516), enlarge (517) and mirror (518).
namespace kv {

void RegisterTransformModes();

}  // namespace kv
