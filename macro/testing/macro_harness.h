#pragma once
// The engine harness with the macro language's modes registered and a temporary macro folder
// (path slot 4): a test assembles a macro, loads it and lets the resume mode run it, then plays the
// input its yields ask for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "macro/macro_modes.h"
#include "macro/run_macro/run_macro_command.h"
#include "macro/run_modes/macro_mode_dispatcher.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_memory.h"
#include "platform/testing/temp_folder.h"

namespace kv::testing {

class TMacroHarness : public TEngineHarness {
 public:
  TMacroHarness() {
    RegisterMacroModes();
    SetConfiguredPath(kCompiledMacroPathSlot, macros.Dir());
  }
  ~TMacroHarness() override { CloseCompiledMacro(); }

  // The macro NAME.VXX in the macro folder.
  void WriteMacro(const std::string& name, const std::string& source) {
    TVxxAssembler::Write(macros.Path(name + ".VXX"), TVxxAssembler().File(source));
  }
  // Loads the source and runs it in the resume mode until the script is used up.
  void Start(const std::string& source) {
    // The macro still open goes back to its file first, or it would overwrite the new one.
    CloseCompiledMacro();
    WriteMacro("TEST", source);
    ASSERT_TRUE(LoadCompiledMacro(macros.Path("TEST.VXX")));
    Run(kMacroResumeMode);
  }

  template <class T>
  T Var(std::int32_t address) const {
    T v{};
    VmReadMemory(&v, address, sizeof(T));
    return v;
  }
  // The value at `offset` bytes above the stack's base.
  template <class T>
  T Stacked(std::int32_t offset = 0) const {
    return Var<T>(Sys().vm.stackBase + offset);
  }
  std::int32_t Depth() const { return Sys().vm.stackTop - Sys().vm.stackBase; }

  TTempFolder macros{"kv_macros"};
};

}  // namespace kv::testing
