#pragma once
// The display's services to the lower folders: the device's pixels, the drawing window's size and
// view window, the selection of a screen area and the names of the palette's colours. The program's
// start-up and the display harness of the tests install them with one call; until then the lower
// folders' defaults stand in.
namespace kv {

void InstallDisplayServices();

}  // namespace kv
