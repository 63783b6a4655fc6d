// Reading a text file token by token: the macro's FREADI row in a loop against the file channel's
// own ReadChannelToken, on the same 10 MB file of small numbers. Each reports ms per pass and
// tokens per second (the counter "tokens_per_second").
// Run a release build: build/release/bin/macro_file_bench
// Measured when it was written (debug build with sanitizers, loaded 2-core machine): the macro 0.4
// million tokens a second, the channel 6.0 million; each row copies the 144-byte variable in and out.
#include <benchmark/benchmark.h>

#include <string>

#include "database/testing/store_fixture.h"
#include "foundation/files/file_channel.h"
#include "macro/run_macro/macro_file_set.h"
#include "macro/testing/vxx_assembler.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

constexpr int kTokens = 2'621'440;  // "123 " each: 10 MB

// The file, written once per benchmark into the fixture's folder.
std::string WriteNumbers(const testing::TStoreFixture& f) {
  std::string text;
  text.reserve(static_cast<std::size_t>(kTokens) * 4);
  for (int i = 0; i < kTokens; ++i) text += i % 16 == 15 ? "123\n" : "123 ";
  f.Folder().Write("numbers.txt", text);
  return f.Folder().Path("numbers.txt");
}

std::string ReadAllMacro(const std::string& file) {
  return R"(
.stack 20000
main:  PUSH4 9000
       PUSH2 120
       PUSH2 0
       PUSH4A name
       PUSH1 1
       PUSH2 0
       FOPEN
loop:  PUSH4 9000
       PUSH4 9400
       FREADI
       PUSH2 0
       EQN 2
       JF done
       JMP loop
done:  PUSH4 9000
       FCLOSE
       HALT
name:  .string ")" + file + R"(", 120
.entry main
)";
}

void BM_MacroReadTokens(benchmark::State& state) {
  testing::TStoreFixture f(16);
  const std::string numbers = WriteNumbers(f);
  const std::string macro = f.Folder().Path("READ.VXX");
  testing::TVxxAssembler::Write(macro, testing::TVxxAssembler().File(ReadAllMacro(numbers)));
  for (auto _ : state) {
    ResetMacroFileSet();
    if (VmLoadMemory(macro) != kVmLoadOk) {
      state.SkipWithError("the macro does not load");
      return;
    }
    std::int32_t entry = 0, stack = 0;
    VmReadInt32(kVmEntryAddressAt, entry);
    VmReadInt32(kVmFirstFreeAt, stack);
    TVmRegisters& vm = Sys().vm;
    vm.ip = entry;
    vm.stackBase = vm.stackTop = stack;
    vm.stackLimit = kVmStackLimit;
    vm.fp = 0;
    TVmRun run;
    VmRun(run);
    VmDiscardMemory();
    CloseMacroFiles();
    if (vm.state != kVmHalted) {
      state.SkipWithError("the macro did not halt");
      return;
    }
  }
  state.counters["tokens_per_second"] =
      benchmark::Counter(kTokens, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MacroReadTokens)->Unit(benchmark::kMillisecond);

void BM_ChannelReadTokens(benchmark::State& state) {
  testing::TStoreFixture f(16);
  const std::string numbers = WriteNumbers(f);
  int read = 0;
  for (auto _ : state) {
    TFileChannel channel;
    if (OpenFileChannel(channel, numbers, true, 0) != kChannelOk) {
      state.SkipWithError("the file does not open");
      return;
    }
    TShortString token;
    read = 0;
    while (ReadChannelToken(channel, token) == kChannelOk) ++read;
    CloseFileChannel(channel);
  }
  benchmark::DoNotOptimize(read);
  state.counters["tokens_per_second"] =
      benchmark::Counter(kTokens, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ChannelReadTokens)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
