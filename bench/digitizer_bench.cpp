// Tablet frames handled per second, from the module's translation of input events through the
// manager's HandleEvent to the event gate: the goal is 100 times a tablet reporting at 1,000 Hz
// (100,000 frames a second). Each frame is a report of a moved puck, every tenth a button.
//
// Where /dev/uinput is writable, `libinput debug-events` (Debian libinput-tools) reads the same
// frames off a uinput tablet beside it; the benchmark itself needs no device.
#include <benchmark/benchmark.h>
#include <linux/input.h>

#include <memory>

#include "drivers/doduzad32/evdev_frames.h"
#include "engine/input/digitizer.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"

namespace {

using namespace kv;

// The module's ring behind the plug-in's operations, as the module's entry points read it.
class RingPlugIn final : public IKvPD {
 public:
  explicit RingPlugIn(pdmod::TFrameRing& ring) : ring_(ring) {}
  std::int32_t initPD(std::intptr_t) override { return 1; }
  void deinitPD() override {}
  std::int32_t switchContextPD(std::int32_t) override { return 1; }
  void getOutExtPD(std::int32_t& x, std::int32_t& y) override { x = y = 20000; }
  void KvStream_print(const char*) override {}
  void KvStream_write(const char*) override {}
  void KvStream_writeInteger4(std::int32_t) override {}
  void KvStream_writeFloat(float) override {}
  bool KvPD_getEvent(pdmod::TPdEvent& e, std::uint32_t message, std::intptr_t) override {
    if (message != kDigitizerMessage || !ring_.Pop(current_)) return false;
    e = &current_;
    return true;
  }
  std::int32_t KvPD_getXPosition(pdmod::TPdEvent) override { return current_.x; }
  std::int32_t KvPD_getYPosition(pdmod::TPdEvent) override { return current_.y; }
  std::int32_t KvPD_getZPosition(pdmod::TPdEvent) override { return current_.z; }
  std::int32_t KvPD_getButtonNumber(pdmod::TPdEvent) override { return current_.button; }
  bool KvPD_isButtonPressed(pdmod::TPdEvent) override { return current_.buttonEvent != 0; }
  bool KvPD_isButtonDown(pdmod::TPdEvent) override { return current_.down != 0; }
  bool KvPD_isButtonUp(pdmod::TPdEvent) override { return current_.buttonEvent && !current_.down; }

 private:
  pdmod::TFrameRing& ring_;
  pdmod::TTabletFrame current_;
};

input_event BenchEvent(int type, int code, int value) {
  input_event e{};
  e.type = static_cast<unsigned short>(type);
  e.code = static_cast<unsigned short>(code);
  e.value = value;
  return e;
}

void BM_TabletFramesToTheGate(benchmark::State& state) {
  testing::FreshContext fresh;
  CreateSharedEventQueue();
  Sys().screenAreas[0] = {0, 0, 1920, 1080};
  TEventGate gate;
  gate.SetClientHeight(1080);
  TGateDigitizerSink sink(gate);
  pdmod::TFrameRing ring;
  pdmod::TFrameTranslator translator;
  TKavrelPD pd(sink, [&ring] { return std::make_unique<RingPlugIn>(ring); });
  if (!pd.Start()) state.SkipWithError("no manager");
  std::int64_t frames = 0;
  int i = 0;
  for (auto _ : state) {
    // A batch as the reader thread delivers it between two wakes of the program.
    for (int n = 0; n < 256; ++n, ++i) {
      translator.Feed(BenchEvent(EV_ABS, ABS_X, (i * 7) % 20000), ring);
      translator.Feed(BenchEvent(EV_ABS, ABS_Y, (i * 3) % 20000), ring);
      if (i % 10 == 0) translator.Feed(BenchEvent(EV_KEY, BTN_SIDE, (i / 10) % 2), ring);
      translator.Feed(BenchEvent(EV_SYN, SYN_REPORT, 0), ring);
    }
    while (pd.HandleEvent(kDigitizerMessage, 0) == 0) ++frames;
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TabletFramesToTheGate);

}  // namespace
