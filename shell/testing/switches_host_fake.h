#pragma once
// The main window's side of the switches window as a test sees it: the messages a click shows,
// as "info n", "warning n" or "error n", and an input line whose edit box shows or not.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/tool_windows/switches_window_state.h"

namespace kv::testing {

struct FakeSwitchesHost final : TSwitchesHost {
  void ShowInfo(std::int16_t m) override { shown.push_back("info " + std::to_string(m)); }
  void ShowWarning(std::int16_t m) override { shown.push_back("warning " + std::to_string(m)); }
  void ShowError(std::int16_t m) override { shown.push_back("error " + std::to_string(m)); }
  bool InputEditShown() override { return editShown; }
  std::vector<std::string> Take() { return std::exchange(shown, {}); }

  std::vector<std::string> shown;
  bool editShown = false;
};

}  // namespace kv::testing
