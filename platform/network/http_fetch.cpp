/*
 * Holds the process's current fetcher in one slot and implements the scripted fetcher that fills
 * it by default. A scripted Get follows redirects from answer to answer, then reports the headers
 * and hands out the body on the calling thread. A mutex guards the script and the last agent.
 */
#include "platform/network/http_fetch.h"

#include <algorithm>

namespace kv::platform {

namespace {

std::unique_ptr<THttpFetch>& InstalledHttpFetch() {
  static std::unique_ptr<THttpFetch> fetch = std::make_unique<THeadlessHttpFetch>();
  return fetch;
}

}  // namespace

THttpFetch& HttpFetch() { return *InstalledHttpFetch(); }

std::unique_ptr<THttpFetch> SetHttpFetch(std::unique_ptr<THttpFetch> fetch) {
  // Null puts in a new headless fetcher with no script, so HttpFetch() always has an object to
  // dereference.
  if (!fetch) fetch = std::make_unique<THeadlessHttpFetch>();
  std::swap(InstalledHttpFetch(), fetch);
  return fetch;
}

void THeadlessHttpFetch::Script(const std::string& url, TAnswer answer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  answers_[url] = std::move(answer);
}

std::string THeadlessHttpFetch::LastAgent() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return lastAgent_;
}

THttpResult THeadlessHttpFetch::Get(const std::string& url, const std::string& agent, const THttpHandlers& handlers) {
  std::string at = url;
  // A script that redirects in a circle ends as a real client would, after a bound.
  for (int hops = 0; hops < 20; ++hops) {
    TAnswer answer;
    {
      // The answer is copied so that the lock is released before a handler runs; a handler may
      // then call Script() or LastAgent() without a deadlock.
      const std::lock_guard<std::mutex> lock(mutex_);
      lastAgent_ = agent;
      const auto found = answers_.find(at);
      if (found == answers_.end()) return THttpResult::kFailed;
      answer = found->second;
    }
    if (!answer.redirectTo.empty()) {
      std::string next = answer.redirectTo;
      if (handlers.onRedirect && !handlers.onRedirect(next)) return THttpResult::kStopped;
      at = next;
      continue;
    }
    if (handlers.onHeaders) {
      handlers.onHeaders(answer.status, answer.reportLength ? static_cast<std::int64_t>(answer.body.size()) : -1);
    }
    // A 3000-byte body with cutAfter 1000 goes out as 700 and 300 bytes and ends as kFailed,
    // although onHeaders was told 3000. A cut at or past the end changes nothing.
    const std::size_t sent = answer.cutAfter >= 0 ? std::min(answer.body.size(), static_cast<std::size_t>(answer.cutAfter))
                                                  : answer.body.size();
    // Pieces of an uneven size, as a network hands them.
    for (std::size_t pos = 0; pos < sent;) {
      const std::size_t n = std::min<std::size_t>(700, sent - pos);
      if (handlers.onData && !handlers.onData(std::string_view(answer.body).substr(pos, n))) return THttpResult::kStopped;
      pos += n;
    }
    return sent < answer.body.size() ? THttpResult::kFailed : THttpResult::kComplete;
  }
  return THttpResult::kFailed;
}

}  // namespace kv::platform
