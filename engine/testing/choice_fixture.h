#pragma once
// The toggle and choice inputs' tests run on the engine harness as it is: it registers every menu
// mode, the choices and the menu base input among them.
#include "engine/testing/engine_harness.h"

namespace kv::testing {

using TChoiceHarness = TEngineHarness;

}  // namespace kv::testing
