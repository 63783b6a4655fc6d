// Plays a plotter driver whose answers come from the input: each call takes an action byte and
// the words the driver would leave in the record, and the port loop carries the action out on a
// closed port. What must hold for any answers: no write outside the record, a block whose count
// would reach past it refused with status 1 and nothing moved, every port action on a closed port
// failing with status 1 in the record, action 3 answered with kind 0, and the loop ending when
// the driver answers 0.
//
// Each test run replays the corpus once; fuzzing for longer works as for the other targets
// (see bmp_file_fuzz.cpp), with plot_driver_fuzz and fuzz/corpus/plot_driver.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "fuzz/scratch_state.h"
#include "output/plot/plot_driver.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct TFuzzDriver {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  int lastAction = -1;
  std::array<std::uint8_t, kv::plotabi::kRecordSize> answered{};

  std::uint8_t Take() { return at < size ? data[at++] : 0; }
};
TFuzzDriver* driver = nullptr;

void FuzzDevice(std::uint8_t* record, const std::uint8_t*, const char*, std::uint8_t* buffer, std::uint32_t capacity) {
  using namespace kv::plotabi;
  TFuzzDriver& d = *driver;
  // What the loop did with the previous answer.
  switch (d.lastAction) {
    case 1:
    case 6:
    case 7:
      Check(GetWord(record, kWord4) == 1);
      break;
    case 2:
    case 4: {
      // A block of no bytes is done at once; any other fails on the closed port, moving nothing.
      const bool empty = GetWord(d.answered.data(), kWord4) == 0;
      Check(GetWord(record, kWord4) == (empty ? 0 : 1));
      Check(std::memcmp(record + 6, d.answered.data() + 6, 62) == 0);
      break;
    }
    case 3:
      Check(GetWord(record, kKind) == 0);
      break;
    default:
      break;
  }
  Check(GetLong(record, kAddress) == 0);
  // The driver's last answer, at the input's end or when the input asks for it: 16 bytes of output,
  // which is the size it promises (and the loop hands on).
  const int action = d.at >= d.size ? 0 : d.Take() % 9;
  if (action == 0) {
    const std::uint32_t promised = capacity < 16 ? capacity : 16;
    PutWord(record, kWord4, static_cast<std::int16_t>(promised));
    std::memset(buffer, 'x', promised);
    PutWord(record, kKind, 0);
    d.lastAction = 0;
    return;
  }
  PutWord(record, kKind, static_cast<std::int16_t>(action));
  const std::uint8_t low = d.Take();
  const std::uint8_t high = d.Take();
  record[kWord4] = low;
  record[kWord4 + 1] = high;
  const int filled = d.Take() % 8;
  for (int i = 0; i < filled; ++i) record[6 + i] = d.Take();
  std::memcpy(d.answered.data(), record, kRecordSize);
  d.lastAction = action;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    kv::fuzz::UseScratchStateFolder("kv_plot_driver_fuzz");
    kv::ResetContext();
    return kv::AllocSystemVariables();
  }();
  Check(ready);
  TFuzzDriver fuzzDriver;
  fuzzDriver.data = data;
  fuzzDriver.size = data ? size : 0;
  driver = &fuzzDriver;
  kv::SetCurrentPlotDriver(kv::TPlotDll::WithEntry(&FuzzDevice));
  // On the heap alone, so that a write past its end meets the sanitizer.
  auto record = std::make_unique<kv::TPlotRecord>();
  record->SetKind(kv::plotabi::kMoveDraw);
  kv::PlotDriverLoop(*record);
  Check(record->Kind() == 0);
  Check(kv::PlotDriverOutput(*record).size() == 16);
  driver = nullptr;
  return 0;
}
