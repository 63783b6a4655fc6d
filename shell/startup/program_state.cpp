/*
 * Serves the engine's program-state port by passing its reset and its fatal stop to the shell's
 * start-up and shutdown code, through an object owned by the context.
 */
#include "shell/startup/program_state.h"

#include "foundation/core/context.h"
#include "shell/startup/engine_startup.h"
#include "shell/startup/shutdown.h"
#include "shell/tool_windows/status_window_state.h"

namespace kv {

void TShellProgramState::ResetDrawingState() { ResetNoDrawingState(); }

void TShellProgramState::FatalStop(int exitCode) { AbortOnEngineError(exitCode); }

void InstallShellPorts() {
  InstallProgramStatePort(&Ctx().State<TShellProgramState>());
  InstallStatusWindowPorts();
}

}  // namespace kv
