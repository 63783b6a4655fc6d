/*
 * Keeps the set-up callback in a function-local static, built on first use; an empty callback
 * makes the run do nothing.
 */
#include "shell/digitizer/digitizer_setup.h"

#include <utility>

namespace kv {
namespace {

std::function<void()>& DigitizerSetupHook() {
  static std::function<void()> setup;
  return setup;
}

}  // namespace

void SetDigitizerSetup(std::function<void()> setup) { DigitizerSetupHook() = std::move(setup); }

void RunDigitizerSetup() {
  if (const std::function<void()>& setup = DigitizerSetupHook()) setup();
}

}  // namespace kv
