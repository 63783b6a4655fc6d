#pragma once
// The door of the 3D views, rendering and raster images: what the lower folders ask of them, and
// their modes. The program's start-up calls both once, after the 3D modelling's.
namespace kv {

// The switch between view kinds for the display and the current view kind for the screen elements.
void InstallRenderServices();
// The 3D view menu and the view commands.
void RegisterRenderModes();

}  // namespace kv
