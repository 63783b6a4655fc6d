#pragma once
// The change command's text style dialog for its tests: answers OK unless `confirmed` is off, the
// record then becoming `answer`; keeps the record each asking showed.
#include <vector>

#include "commands2d/ports/annotation.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

class FakeTextChange final : public TPortFake<TTextChangePort> {
 public:
  bool EditChangeData(TChangeData& data) override {
    shown.push_back(data);
    if (!confirmed) return false;
    data = answer;
    return true;
  }
  bool confirmed = true;
  TChangeData answer;
  std::vector<TChangeData> shown;
};

}  // namespace kv::testing
