// Repaints of walls and solids through the display's own generators: milliseconds per repaint of
// 10,000 walls with two openings each, in plan (the aim is under 100 ms on one core) and in a
// parallel view, and entities per second for 100,000 slabs and cones.
#include <benchmark/benchmark.h>

namespace {

// ---- Walls ----------------------------------------------------------------------------------



// ---- Slabs and cones ------------------------------------------------------------------------



}  // namespace
