#pragma once
// Window ids: the numbers by which the device-information library and the graphics driver know a
// window, in place of the window handles they were given on Windows. An id is never 0 (which asks
// a device to use its control's own window) and never given out twice in a run.
#include <cstdint>

namespace kv::platform {

using TWindowId = std::intptr_t;

TWindowId NewWindowId();

}  // namespace kv::platform
