/*
 * Joins the engine's program state port to the shell: a drawing reset and a fatal stop are passed
 * on to shell functions. The installer takes the state object from the context and puts in the
 * status window ports with it.
 */
#include "shell/program_state.h"

#include "foundation/core/context.h"
#include "shell/engine_startup.h"
#include "shell/shutdown.h"
#include "shell/status_window_state.h"

namespace kv {

void TShellProgramState::ResetDrawingState() { ResetNoDrawingState(); }

void TShellProgramState::FatalStop(int exitCode) { AbortOnEngineError(exitCode); }

void InstallShellPorts() {
  InstallProgramStatePort(&Ctx().State<TShellProgramState>());
  InstallStatusWindowPorts();
}

}  // namespace kv
