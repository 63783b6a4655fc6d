/*
 * Plays a test's scripted input into a sink, one batch for each pump. The script calls wrap each
 * event in a closure and queue it through Add, while Pump takes the front batch off and runs its
 * closures in order. batchClosed_ links the two sides: it tells Add whether to extend the last
 * batch or start another.
 */
#include "platform/desktop/event_source_headless.h"

#include <utility>

#include "platform/desktop/main_thread_calls.h"

namespace kv::platform {

bool THeadlessEventSource::Pump(bool wait) {
  ++(wait ? waitingPumps : pollingPumps);
  // A worker's calls come round with the loop, as a queued invocation would in the program.
  const bool ranCalls = RunMainThreadCalls() > 0;
  // With the script used up, the turn counts as handled only if it ran a worker's calls.
  if (script_.empty()) return ranCalls;
  // The batch leaves the script before its messages run, so a handler may add messages or pump
  // again without disturbing this loop.
  std::vector<TMessage> batch = std::move(script_.front());
  script_.pop_front();
  if (script_.empty()) batchClosed_ = true;
  for (const TMessage& message : batch) {
    // Without a sink the message is used up unrun, a Call handler included.
    if (sink_) message(*sink_);
  }
  return true;
}

THeadlessEventSource& THeadlessEventSource::Add(TMessage message) {
  if (batchClosed_ || script_.empty()) {
    script_.emplace_back();
    batchClosed_ = false;
  }
  script_.back().push_back(std::move(message));
  return *this;
}

THeadlessEventSource& THeadlessEventSource::KeyDown(int virtualKey, unsigned shiftSet) {
  return Add([=](TEventSink& s) { s.KeyDown(virtualKey, shiftSet); });
}

THeadlessEventSource& THeadlessEventSource::KeyUp(int virtualKey) {
  return Add([=](TEventSink& s) { s.KeyUp(virtualKey); });
}

THeadlessEventSource& THeadlessEventSource::Char(std::uint8_t ansi) {
  return Add([=](TEventSink& s) { s.KeyPress(ansi); });
}

THeadlessEventSource& THeadlessEventSource::Stroke(int virtualKey, unsigned shiftSet, std::uint8_t ansi) {
  KeyDown(virtualKey, shiftSet);
  if (ansi != 0) Char(ansi);
  return KeyUp(virtualKey);
}

THeadlessEventSource& THeadlessEventSource::Press(int button, unsigned shiftSet, int x, int y) {
  return Add([=](TEventSink& s) { s.MouseDown(button, shiftSet, x, y); });
}

THeadlessEventSource& THeadlessEventSource::Release(int button, unsigned shiftSet, int x, int y) {
  return Add([=](TEventSink& s) { s.MouseUp(button, shiftSet, x, y); });
}

THeadlessEventSource& THeadlessEventSource::Move(unsigned shiftSet, int x, int y) {
  return Add([=](TEventSink& s) { s.MouseMove(shiftSet, x, y); });
}

THeadlessEventSource& THeadlessEventSource::Tick() {
  return Add([](TEventSink& s) { s.TimerTick(); });
}

THeadlessEventSource& THeadlessEventSource::Call(std::function<void()> handler) {
  return Add([handler = std::move(handler)](TEventSink&) { handler(); });
}

// Only sets the flag, so calling it twice makes no empty batch.
THeadlessEventSource& THeadlessEventSource::Then() {
  batchClosed_ = true;
  return *this;
}

}  // namespace kv::platform
