#pragma once
// What an input mode shows, as the tests of the prompted inputs read it: the keys of the
// function-key menu and the text of the command input line.
#include <string>
#include <vector>

#include "engine/testing/engine_harness.h"
#include "foundation/modes/key_menu.h"

namespace kv::testing {

// The labels of the keys that have one, as "n:label" without trailing blanks, a toggle that is on
// marked with "*": "1:5.00 m 18:+/-* 20:Zpět".
inline std::string KeyMenuLabels() {
  std::string labels;
  for (int n = 1; n <= kMenuKeys; ++n) {
    const TBtnState* key = GetKey(n);
    if (!key->set) continue;
    std::string label(key->label.View());
    label.erase(label.find_last_not_of(' ') + 1);
    labels += (labels.empty() ? "" : " ") + std::to_string(n) + ":" + label + (key->toggle && key->on ? "*" : "");
  }
  return labels;
}

// The command input line's last text without the blanks that pad it to the field's width.
inline std::string ShownInputField(const TEngineHarness& h) {
  const std::vector<std::string> lines = h.InputLines();
  std::string shown = lines.empty() ? "" : lines.back();
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown;
}

}  // namespace kv::testing
