#pragma once
// The shell's side of what the command engine asks of the program: the reset to the state without
// a drawing and the stop after an internal error of the mode engine.
#include "engine/ports/shell.h"

namespace kv {

class TShellProgramState final : public TProgramStatePort {
 public:
  // ResetNoDrawingState.
  void ResetDrawingState() override;
  // AbortOnEngineError with the code: the drawing files released unsaved, the shutdown steps, the
  // end of the process. Never returns.
  void FatalStop(int exitCode) override;
};

// Installs the shell's implementations of the lower folders' ports, kept in the context (a reset
// of the context takes them back to their defaults). The program's main calls it at start.
void InstallShellPorts();

}  // namespace kv
