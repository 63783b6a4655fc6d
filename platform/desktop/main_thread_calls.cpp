/*
 * Keeps one process-wide queue of functions behind a mutex: posting appends a call and then wakes
 * the loop, and a run takes the whole queue out and works through it.
 */
#include "platform/desktop/main_thread_calls.h"

#include <deque>
#include <mutex>
#include <utility>

namespace kv::platform {
namespace {

struct TMainThreadQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> calls;
  std::function<void()> wake;
};

TMainThreadQueue& MainThreadQueue() {
  static TMainThreadQueue queue;
  return queue;
}

}  // namespace

void PostToMainThread(std::function<void()> call) {
  TMainThreadQueue& queue = MainThreadQueue();
  std::function<void()> wake;
  {
    std::lock_guard lock(queue.mutex);
    queue.calls.push_back(std::move(call));
    // Copied under the lock but called after it is released, so a hook that itself posts or runs
    // calls does not deadlock on the mutex.
    wake = queue.wake;
  }
  if (wake) wake();
}

std::size_t RunMainThreadCalls() {
  TMainThreadQueue& queue = MainThreadQueue();
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard lock(queue.mutex);
    // Leaves the shared queue empty, so calls can post without growing the deque being iterated.
    calls.swap(queue.calls);
  }
  for (std::function<void()>& call : calls) call();
  return calls.size();
}

std::size_t PendingMainThreadCalls() {
  TMainThreadQueue& queue = MainThreadQueue();
  std::lock_guard lock(queue.mutex);
  return queue.calls.size();
}

void SetMainThreadWake(std::function<void()> wake) {
  TMainThreadQueue& queue = MainThreadQueue();
  std::lock_guard lock(queue.mutex);
  queue.wake = std::move(wake);
}

}  // namespace kv::platform
