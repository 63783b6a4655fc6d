#pragma once
// Walls on the screen until their own generator comes: type 32 draws the wall's full plan outline
// (sides broken at openings, the openings' lines, T joins of one colour run through) and type 33 an
// opening by itself, with the view's wall switches.
namespace kv {

void RegisterWallBoxDrawing();

}  // namespace kv
