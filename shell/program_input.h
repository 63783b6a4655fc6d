#pragma once
// The program's own options and the input the started program reads through them.
//
//   kavrel [drawing [macro]] [--keys=TEXT]... [--ports] [--unattended]
//
// `--keys=TEXT` types TEXT as a keyboard macro (its own notation for Enter, Esc and the function
// keys) at the next input wait that finds the key buffer empty, each one after the one before has
// been read, so that a whole session can be driven without a keyboard. `--ports` prints, when the
// root menu first waits, every port with the service behind it, and the program then ends.
// `--unattended` is for runs nobody watches: message boxes are written to standard error and
// answered with their first button instead of waiting for a click. Options start with "--" and are
// never a drawing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ports/seams.h"

namespace kv {

class TEventGate;

struct TProgramOptions {
  std::vector<std::string> keys;
  bool listPorts = false;
  bool unattended = false;
  // Options this program does not know, as typed.
  std::vector<std::string> unknown;
};
// argv without the program's name.
TProgramOptions ParseProgramOptions(const std::vector<std::string>& argv);

// The input port of the started program: the input layer's read, fed by the options. Macro text
// only goes in while the gate waits, so it is handed over through `postLater`, which runs its
// function from the window system's loop (a zero timer in the program, the script in tests).
class TProgramInput final : public TInputEventPort {
 public:
  using TPostLater = std::function<void(std::function<void()>)>;
  // reportPorts prints the listing; it is called once, at the root menu's first wait.
  TProgramInput(TEventGate& gate, TPostLater postLater, TProgramOptions options, std::function<void()> reportPorts);

  bool ReadInputEvent(TInputEvent& event) override;
  std::int16_t ReadKey() override;

  // The program is to end: the engine's loop stops at its next wait and does not read again.
  void StopReading() { stopped_ = true; }
  bool Stopped() const { return stopped_; }

 private:
  TEventGate& gate_;
  TPostLater postLater_;
  TProgramOptions options_;
  std::function<void()> reportPorts_;
  std::size_t nextKeys_ = 0;
  bool stopped_ = false;
};

}  // namespace kv
