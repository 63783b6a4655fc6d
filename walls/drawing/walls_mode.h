#pragma once
// The draw-walls command (mode 1105): chains of straight and curved walls, each joined to the one
// before it; started from the architecture menu, or with a start point from the line drawing's
// first point (TMode1105Request, flag 1).
namespace kv {

void RegisterWallsMode();

}  // namespace kv
