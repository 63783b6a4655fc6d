/*
 * Turns a stream of input events into tablet frames and queues them. Feed gathers axis values and
 * button changes until SYN_REPORT, when Report pushes the frames; a button that changes twice
 * within one report has its first change pushed early. After SYN_DROPPED events are ignored up to
 * the next report, and the caller must then pass the device's state to ResyncState, which reports
 * the differences. The ring locks each operation; the translator has no lock and belongs to one
 * thread.
 */
#include "drivers/doduzad32/evdev_frames.h"

namespace kv::pdmod {

int TabletButtonOfCode(int code) {
  switch (code) {
    case BTN_LEFT:
    case BTN_TOUCH: return 0;
    case BTN_RIGHT:
    case BTN_STYLUS: return 1;
    case BTN_SIDE: return 2;
    case BTN_MIDDLE:
    case BTN_STYLUS2: return 3;
    case BTN_EXTRA: return 4;
    case BTN_FORWARD: return 5;
    case BTN_BACK: return 6;
    case BTN_TASK: return 7;
    default: break;
  }
  // BTN_5, for example, gives 8 + 5 = 13.
  if (code >= BTN_0 && code <= BTN_9) return 8 + (code - BTN_0);
  return -1;
}

bool TFrameRing::Push(const TTabletFrame& frame) {
  std::lock_guard<std::mutex> guard(lock_);
  bool kept = true;
  if (count_ == kFrameRingSize) {
    // Dropping the oldest frame frees the very slot written next: with head 0 and count 1024, head
    // becomes 1, count 1023, and the write goes to (1 + 1023) % 1024 = 0.
    head_ = (head_ + 1) % kFrameRingSize;
    --count_;
    ++lost_;
    kept = false;
  }
  frames_[(head_ + count_) % kFrameRingSize] = frame;
  ++count_;
  return kept;
}

bool TFrameRing::Pop(TTabletFrame& frame) {
  std::lock_guard<std::mutex> guard(lock_);
  if (count_ == 0) return false;
  frame = frames_[head_];
  head_ = (head_ + 1) % kFrameRingSize;
  --count_;
  return true;
}

std::size_t TFrameRing::Size() {
  std::lock_guard<std::mutex> guard(lock_);
  return count_;
}

std::uint64_t TFrameRing::Lost() {
  std::lock_guard<std::mutex> guard(lock_);
  return lost_;
}

TTabletFrame TFrameTranslator::Here() const {
  TTabletFrame f;
  // Subtracted in 64 bits, because the difference of two 32-bit values can overflow.
  f.x = static_cast<std::int32_t>(static_cast<std::int64_t>(x_) - originX_);
  f.y = static_cast<std::int32_t>(static_cast<std::int64_t>(y_) - originY_);
  f.z = z_;
  return f;
}

int TFrameTranslator::Report(TFrameRing& ring) {
  int pushed = 0;
  for (int n = 0; n < kTabletButtonCount; ++n) {
    if (!(changed_ & (1u << n))) continue;
    TTabletFrame f = Here();
    f.button = n;
    f.buttonEvent = 1;
    f.down = (down_ & (1u << n)) ? 1 : 0;
    ring.Push(f);
    ++pushed;
  }
  // Button frames carry the position already, so a move is pushed only when there were none.
  if (pushed == 0 && moved_) {
    ring.Push(Here());
    ++pushed;
  }
  changed_ = 0;
  moved_ = false;
  return pushed;
}

int TFrameTranslator::Feed(const input_event& event, TFrameRing& ring) {
  if (event.type == EV_SYN) {
    if (event.code == SYN_DROPPED) {
      dropping_ = true;
      changed_ = 0;
      moved_ = false;
      return 0;
    }
    if (event.code != SYN_REPORT) return 0;
    if (dropping_) {
      dropping_ = false;
      resyncDue_ = true;
      return 0;
    }
    return Report(ring);
  }
  if (dropping_) return 0;
  if (event.type == EV_ABS) {
    switch (event.code) {
      case ABS_X: x_ = event.value; moved_ = true; break;
      case ABS_Y: y_ = event.value; moved_ = true; break;
      case ABS_Z:
      case ABS_PRESSURE: z_ = event.value; break;
      default: break;
    }
  } else if (event.type == EV_KEY) {
    const int n = TabletButtonOfCode(event.code);
    if (n < 0 || event.value == 2) return 0;  // autorepeat is no change
    const std::uint32_t bit = 1u << n;
    const bool down = event.value != 0;
    // Also swallows a second code for a button already down, such as BTN_TOUCH after BTN_LEFT.
    if (down == ((down_ & bit) != 0)) return 0;
    int pushed = 0;
    if (changed_ & bit) {
      // A press and its release within one report: the first goes out at once, so that the
      // click is not lost.
      TTabletFrame f = Here();
      f.button = n;
      f.buttonEvent = 1;
      f.down = down ? 0 : 1;
      ring.Push(f);
      pushed = 1;
    }
    down_ = down ? (down_ | bit) : (down_ & ~bit);
    changed_ |= bit;
    return pushed;
  }
  return 0;
}

int TFrameTranslator::ResyncState(std::int32_t x, std::int32_t y, std::uint32_t buttonsDown, TFrameRing& ring) {
  resyncDue_ = false;
  moved_ = x != x_ || y != y_;
  x_ = x;
  y_ = y;
  const std::uint32_t mask = (1u << kTabletButtonCount) - 1;
  // XOR finds the buttons whose state differs: held 01 against reported 10 gives 11, a release of
  // button 0 and a press of button 1. The mask keeps the 18 known buttons.
  changed_ = (down_ ^ buttonsDown) & mask;
  down_ = buttonsDown & mask;
  return Report(ring);
}

}  // namespace kv::pdmod
