#pragma once
// A registered mode that leaves at once: it stands in for a command whose being there is all a test
// needs (menus, keys and buttons are offered by whether their mode is registered).
#include "foundation/modes/mode_registry.h"

namespace kv::testing {

inline TModeEntry LeavingMode() {
  return DefineMode<char, void>([](char&) { return kModeLeave; }, [](char&) { return kModeLeave; });
}

}  // namespace kv::testing
