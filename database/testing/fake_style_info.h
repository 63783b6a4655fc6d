#pragma once
// A fake of the style information's port (TStyleInfoPort) for tests: colours are
// named from a table ("Barva <n>" otherwise), padded with blanks unless trimmed; the factor switch
// answers from `factorFollowsType`. Installs itself for its lifetime.
#include <map>
#include <string>

#include "database/ports/display.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

class FakeStyleInfo final : public testing::TPortFake<TStyleInfoPort> {
 public:
  void GetColourNameText(std::int16_t colour, bool trim, TShortString& text) override {
    const auto it = names.find(colour);
    std::string name = it != names.end() ? it->second : "Barva " + std::to_string(colour);
    if (!trim) name.resize(16, ' ');
    text = TShortString(name);
  }
  bool FactorFollowsType() override { return factorFollowsType; }
  std::map<int, std::string> names;
  bool factorFollowsType = true;
};

}  // namespace kv::testing
