// Feeds any bytes to the tablet module's frame translation as input events (type, code and value
// taken from the bytes, a few reports of the device's state between them), and checks what must
// hold for any input: no crash, no undefined behaviour, a ring that never holds more than its
// size, frames of known buttons only, and every frame handed out once.
//
// Each test run replays the corpus once; to fuzz for longer build the target as
// fuzz/length_fuzz.cpp tells and run build/fuzz/bin/evdev_frames_fuzz on a copy of
// fuzz/corpus/evdev_frames.
#include <linux/input.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "drivers/doduzad32/evdev_frames.h"

namespace {

void CheckFrames(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::pdmod;
  TFrameRing ring;
  TFrameTranslator translator;
  constexpr std::size_t kEventBytes = 7;  // type, code (2), value (4)
  std::size_t pushed = 0, taken = 0;
  for (std::size_t at = 0; at + kEventBytes <= size; at += kEventBytes) {
    input_event e{};
    // Types 0..3 (SYN, KEY, REL, ABS) most of the time, so that reports form.
    e.type = static_cast<unsigned short>(data[at] % 5);
    std::uint16_t code = 0;
    std::memcpy(&code, data + at + 1, 2);
    e.code = code;
    std::int32_t value = 0;
    std::memcpy(&value, data + at + 3, 4);
    e.value = value;
    pushed += static_cast<std::size_t>(translator.Feed(e, ring));
    if (translator.ResyncDue()) pushed += static_cast<std::size_t>(translator.ResyncState(value, -value, code, ring));
    CheckFrames(ring.Size() <= kFrameRingSize);
    if (data[at] & 0x80) {
      TTabletFrame f;
      if (ring.Pop(f)) {
        ++taken;
        CheckFrames(!f.buttonEvent || (f.button >= 0 && f.button < kTabletButtonCount));
      }
    }
  }
  TTabletFrame f;
  while (ring.Pop(f)) ++taken;
  CheckFrames(taken + ring.Lost() == pushed);
  return 0;
}
