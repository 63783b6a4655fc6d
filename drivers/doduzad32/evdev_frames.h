#pragma once
// The tablet module's translation of Linux input events into the frames the program reads: one
// frame a button change (with the position of its report), else one frame a report that moved
// the tool. Frames wait in a ring of 1,024 that the reader thread fills and the program's thread
// empties; a full ring gives up its oldest frame, counted.
//
// After SYN_DROPPED the kernel has lost events: everything up to the next SYN_REPORT is dropped,
// and that report resyncs from the device's state (ResyncState), so that no press stays down
// whose release was lost.
#include <linux/input.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace kv::pdmod {

inline constexpr std::size_t kFrameRingSize = 1024;
inline constexpr int kTabletButtonCount = 18;

struct TTabletFrame {
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t button = 0;
  std::uint8_t buttonEvent = 0;  // 1 a press or a release of `button`, 0 a move
  std::uint8_t down = 0;
};

// The program's button number of a key code, -1 for a code that is no tablet button.
int TabletButtonOfCode(int code);

class TFrameRing {
 public:
  // False when the ring was full and its oldest frame was given up for this one.
  bool Push(const TTabletFrame& frame);
  bool Pop(TTabletFrame& frame);
  std::size_t Size();
  std::uint64_t Lost();

 private:
  std::mutex lock_;
  std::array<TTabletFrame, kFrameRingSize> frames_{};
  std::size_t head_ = 0, count_ = 0;
  std::uint64_t lost_ = 0;
};

// Fed with events in the kernel's order; pushes the frames of each report.
class TFrameTranslator {
 public:
  // The axes' minimum values, subtracted so that positions run from 0.
  void SetOrigin(std::int32_t x, std::int32_t y) {
    originX_ = x;
    originY_ = y;
  }
  // Returns the number of frames pushed.
  int Feed(const input_event& event, TFrameRing& ring);
  // The device's state after a drop: the position and which buttons are down (bit n button n).
  int ResyncState(std::int32_t x, std::int32_t y, std::uint32_t buttonsDown, TFrameRing& ring);
  bool Dropping() const { return dropping_; }
  bool ResyncDue() const { return resyncDue_; }

 private:
  int Report(TFrameRing& ring);
  TTabletFrame Here() const;

  std::int32_t originX_ = 0, originY_ = 0;
  std::int32_t x_ = 0, y_ = 0, z_ = 0;
  std::uint32_t down_ = 0;     // the buttons reported down
  std::uint32_t changed_ = 0;  // the buttons changed within the running report
  bool moved_ = false;
  bool dropping_ = false;
  bool resyncDue_ = false;
};

}  // namespace kv::pdmod
