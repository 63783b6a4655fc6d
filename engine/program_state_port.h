#pragma once
// What the engine asks of the application shell: bring the program back to its state without a
// drawing, and stop the program when the engine's own bookkeeping is found broken. The shell
// installs its implementation at start-up; until then (and in tests) a default or a fake stands in.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TProgramStatePort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TProgramStatePort() = default;
  // The view, the current entity, the selection and the display state of an empty program; after
  // an abort or a close that leaves no drawing open.
  virtual void ResetDrawingState() = 0;
  // Releases the drawing files without saving, shuts the devices down and ends the process with
  // `exitCode`. The engine stops its loop should this ever return (a test's fake does).
  virtual void FatalStop(int exitCode) = 0;
};

template <>
TProgramStatePort& DefaultPort<TProgramStatePort>();
inline TProgramStatePort& ProgramStatePort() { return Port<TProgramStatePort>(); }
// nullptr restores the default: nothing to reset, and a fatal stop ends the process at once.
inline void InstallProgramStatePort(TProgramStatePort* port) { InstallPort(port); }

}  // namespace kv
