#pragma once
// Calls that a worker thread hands to the main thread: the worker queues a function, and the
// main thread runs it the next time its message loop comes round (the Qt program through a
// queued invocation on the application object; headless sources and tests when they pump or
// call RunMainThreadCalls). What the functions touch is then touched by the main thread only.
#include <cstddef>
#include <functional>

namespace kv::platform {

// Any thread: queues the call and wakes the main loop.
void PostToMainThread(std::function<void()> call);
// Main thread: runs the calls queued so far, in their order; how many ran. Calls queued by those
// calls wait for the next round.
std::size_t RunMainThreadCalls();
std::size_t PendingMainThreadCalls();
// How the main loop is woken after a call was queued; empty: nothing is woken (the loop polls).
// The hook may be called from any thread.
void SetMainThreadWake(std::function<void()> wake);

}  // namespace kv::platform
