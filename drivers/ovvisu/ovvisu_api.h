#pragma once
// What libovvisu.so gives the preview and export module beside the link's entry points: the
// triangles of an instance, placed by its matrix, in metres with z up.
#include <cstdint>

extern "C" {
// Triangles of the instance: 12 singles each (three corners x, y, z, then red, green, blue 0..1).
// Answers the count and points *data at the module's own array, valid until the instance is freed;
// 0 for a handle that names no instance.
std::int32_t OvVisuInstanceTriangles(std::int32_t instance, const float** data);
}
