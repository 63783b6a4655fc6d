/*
 * Sorts the command line into options, then wraps the input layer's read with them. Each event
 * read first looks at the stop flag, then at the port listing, then hands over at most one key
 * text, and only after that reads from the layer below.
 */
#include "shell/program_input.h"

#include <span>
#include <utility>

#include "engine/event_gate.h"
#include "engine/input_read.h"
#include "engine/key_buffer.h"
#include "engine/mode_stack.h"
#include "foundation/modes/mode_registry.h"

namespace kv {

namespace {

constexpr std::string_view kKeysOption = "--keys=";
constexpr std::string_view kPortsOption = "--ports";
constexpr std::string_view kUnattendedOption = "--unattended";

}  // namespace

TProgramOptions ParseProgramOptions(const std::vector<std::string>& argv) {
  TProgramOptions options;
  for (const std::string& a : argv) {
    // A search from position 0 backwards can match only at the start, so "plan.vx6" and "-x" are
    // both passed over.
    if (a.rfind("--", 0) != 0) continue;
    if (a.rfind(kKeysOption, 0) == 0) {
      // "--keys=abc" stores "abc"; "--keys=" stores an empty text, which still takes its turn.
      options.keys.push_back(a.substr(kKeysOption.size()));
    } else if (a == kPortsOption) {
      options.listPorts = true;
    } else if (a == kUnattendedOption) {
      options.unattended = true;
    } else {
      options.unknown.push_back(a);
    }
  }
  return options;
}

TProgramInput::TProgramInput(TEventGate& gate, TPostLater postLater, TProgramOptions options,
                             std::function<void()> reportPorts)
    : gate_(gate), postLater_(std::move(postLater)), options_(std::move(options)), reportPorts_(std::move(reportPorts)) {}

bool TProgramInput::ReadInputEvent(TInputEvent& event) {
  if (stopped_) return false;
  // The root menu waits for its first key in a command of its page (line drawing): the frame at the
  // bottom tells that the start is over.
  const std::span<const TModeFrame> frames = ModeFrames();
  // The emptiness test has to come before front(). As this branch stands ahead of the key texts, a
  // run with both options reports and stops without typing one at that wait.
  if (options_.listPorts && !frames.empty() && frames.front().mode == kRootMode) {
    options_.listPorts = false;
    if (reportPorts_) reportPorts_();
    stopped_ = true;
    return false;
  }
  if (nextKeys_ < options_.keys.size() && !KeyWaiting()) {
    // The closure carries its own copy of the text but only a pointer to this object, which must
    // therefore live until the posted function has run.
    postLater_([this, text = options_.keys[nextKeys_]] { gate_.PostMacroText(text); });
    ++nextKeys_;
  }
  return LayerInputPort().ReadInputEvent(event);
}

std::int16_t TProgramInput::ReadKey() { return LayerInputPort().ReadKey(); }

}  // namespace kv
