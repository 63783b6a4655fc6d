#pragma once
// The headless event source: the window messages of a test, played from a script.
//
//   platform::THeadlessEventSource source;
//   source.Stroke(platform::kVkF1).Then().KeyDown(platform::kVkMenu, platform::kShiftSetAlt);
//
// The script is a list of batches; every pump (waiting or not) hands the next batch to the sink,
// message by message, as one turn of a message loop would. A script that is used up answers like a
// quitting program: a waiting pump returns false at once.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/desktop/event_source.h"

namespace kv::platform {

class THeadlessEventSource final : public TEventSource {
 public:
  void SetSink(TEventSink* sink) override { sink_ = sink; }
  bool Pump(bool wait) override;
  std::uint16_t KeyboardState() override { return keyboardState; }

  // ---- The script: each call adds a message to the current batch ----------------------------
  THeadlessEventSource& KeyDown(int virtualKey, unsigned shiftSet = 0);
  THeadlessEventSource& KeyUp(int virtualKey);
  THeadlessEventSource& Char(std::uint8_t ansi);
  // One keystroke as the window system delivers it: the key-down, its character when it types one
  // (ansi not 0), the key-up.
  THeadlessEventSource& Stroke(int virtualKey, unsigned shiftSet = 0, std::uint8_t ansi = 0);
  THeadlessEventSource& Press(int button, unsigned shiftSet, int x, int y);
  THeadlessEventSource& Release(int button, unsigned shiftSet, int x, int y);
  THeadlessEventSource& Move(unsigned shiftSet, int x, int y);
  THeadlessEventSource& Tick();
  // Any other handler, run in its turn (a menu command that posts keys, a window being resized).
  THeadlessEventSource& Call(std::function<void()> handler);
  // Ends the batch: what follows comes with the next pump.
  THeadlessEventSource& Then();

  // Batches not handled yet, and the pumps made so far (waiting and not).
  std::size_t PendingBatches() const { return script_.size(); }
  int waitingPumps = 0;
  int pollingPumps = 0;
  // What KeyboardState answers.
  std::uint16_t keyboardState = 0;

 private:
  using TMessage = std::function<void(TEventSink&)>;
  THeadlessEventSource& Add(TMessage message);

  TEventSink* sink_ = nullptr;
  std::deque<std::vector<TMessage>> script_;
  bool batchClosed_ = true;
};

}  // namespace kv::platform
