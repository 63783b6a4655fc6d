#pragma once
// Walls on the screen until their own drawing comes: the draw generator of type 32 draws the six
// pieces of the box outline in the wall's style, so that walls show, are picked and fenced.
namespace kv {

void RegisterWallBoxDrawing();

}  // namespace kv
