#pragma once
// The one runner through which every start-up step goes, so that the trace log names each step
// and a failure stops the rest of its chain.
#include <cstdint>
#include <functional>
#include <string>

namespace kv {

// The start's own state, kept in the context so that a test starts afresh.
struct TStartupFlags {
  // Set once the message file is loaded: from then on a step is named by its message's text.
  bool messagesLoaded = false;
};
TStartupFlags& StartupFlags();

// Before the message file is loaded a step is known by its number only; the first three steps
// carry a word as well, so that a log of a start that failed early still tells them apart.
std::string StartupStepTraceName(int message);

// Runs the step unless failed is already 1; failed becomes 1 when the step answers false. A step
// that is skipped leaves no trace line.
void RunStartupStep(const std::function<bool()>& step, std::uint8_t& failed, int message);

}  // namespace kv
