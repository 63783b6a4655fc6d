#pragma once
// The macro machine's tests: a fresh context with the stores and a page cache, a temporary folder
// for the ".VXX" files, and recording fakes for what the machine shows. Message texts read "{n}",
// so an error on the info line reads "{77} 42".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database/testing/drawing_fixture.h"
#include "database/testing/store_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv::testing {

// The stores: a bare one, or a drawing of two layers (L0 current) for the rows that reach it.
struct TVmStore : TStoreFixture {
  TVmStore() : TStoreFixture(16) {}
};
struct TVmDrawing : TDrawingFixture {
  TVmDrawing() : TDrawingFixture(2, 16) {}
};

template <class Store>
class VmFixtureOn : public ::testing::Test {
 protected:
  std::string MacroFile() const { return store.Folder().Path("TEST.VXX"); }

  // Loads the source as a macro and sets the registers as loading a macro does.
  void Load(const std::string& source) {
    TVxxAssembler::Write(MacroFile(), TVxxAssembler().File(source));
    ASSERT_EQ(VmLoadMemory(MacroFile()), kVmLoadOk);
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    vm.sourceLine = vm.sourceUnit = 0;
    vm.loaded = 1;
  }
  // Loads and runs the source; the run's result word.
  std::int16_t Run(const std::string& source) {
    Load(source);
    TVmRun run;
    VmRun(run);
    return run.result;
  }

  template <class T>
  T StackAt(std::int32_t offset) const {
    T v{};
    VmReadMemory(&v, Sys().vm.stackBase + offset, sizeof(T));
    return v;
  }
  std::int32_t Depth() const { return Sys().vm.stackTop - Sys().vm.stackBase; }
  std::vector<std::string> Infos() const {
    std::vector<std::string> texts;
    for (const auto& c : status.calls)
      if (c.rfind("info ", 0) == 0) texts.push_back(c.substr(5));
    return texts;
  }
  // The info line's last text, "" when none.
  std::string LastInfo() const {
    const auto texts = Infos();
    return texts.empty() ? "" : texts.back();
  }

  Store store;
  FakeStatus status;
  FakeInfoLine infoLine;
  FakeBreak keys;
};

using VmFixture = VmFixtureOn<TVmStore>;
using VmDrawingFixture = VmFixtureOn<TVmDrawing>;

}  // namespace kv::testing
