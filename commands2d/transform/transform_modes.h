#pragma once
// Copy (501), the rectangular and polar arrays (513, 514), rotate (516), enlarge (517) and mirror
// (518).
namespace kv {

void RegisterTransformModes();

}  // namespace kv
