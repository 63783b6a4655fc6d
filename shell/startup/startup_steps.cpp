/*
 * Picks a trace name for a start-up step, runs the step under it and records a false answer in the
 * caller's flag.
 */
#include "shell/startup/startup_steps.h"

#include "foundation/core/context.h"
#include "foundation/core/trace.h"

namespace kv {

namespace {
// The runner builds its names in a buffer of this size.
constexpr std::size_t kStartupNameMax = 255;
}  // namespace

TStartupFlags& StartupFlags() { return Ctx().State<TStartupFlags>(); }

std::string StartupStepTraceName(int message) {
  std::string name;
  if (StartupFlags().messagesLoaded) {
    name = StartupStepName(message);
  } else {
    name = std::to_string(message);
    if (message == 6086) name += "Alloc";
    if (message == 6089) name += "Token";
    if (message == 6094) name += "Msg";
  }
  if (name.size() > kStartupNameMax) name.resize(kStartupNameMax);
  return name;
}

void RunStartupStep(const std::function<bool()>& step, std::uint8_t& failed, int message) {
  // Success leaves failed as it was, so successive calls that share one variable form a chain
  // which keeps its first failure.
  if (failed == 1) return;
  if (!RunTracedStep(StartupStepTraceName(message), step)) failed = 1;
}

}  // namespace kv
