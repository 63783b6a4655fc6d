#pragma once
// What the walls give the display's wall generators: the outline walk of a wall or of one of its
// openings with the view's wall switches, an opening's library plan symbol and its profile.
namespace kv {

void InstallWallDisplay();

}  // namespace kv
