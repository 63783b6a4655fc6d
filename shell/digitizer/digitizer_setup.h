#pragma once
// The digitizer set-up of global command 7000: the main window's button dialog while its
// digitizer items exist, nothing otherwise.
#include <functional>

namespace kv {

void SetDigitizerSetup(std::function<void()> setup);
void RunDigitizerSetup();

}  // namespace kv
