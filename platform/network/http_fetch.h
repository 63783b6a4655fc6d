#pragma once
// One HTTP GET, streamed to the caller block by block on the calling thread. The program's fetcher
// goes through Qt Network; the headless one answers from a script, so that the download logic is
// tested without a network. A fetcher never follows a redirect by itself: each one is put to the
// caller, who may refuse it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kv::platform {

enum class THttpResult {
  kComplete,  // the whole body arrived
  kFailed,    // no connection, or it broke before the body was whole
  kStopped,   // the caller stopped it (a refused redirect or a block it did not take)
};

struct THttpHandlers {
  // Asked for each redirect; false ends the fetch as stopped. The caller may rewrite the address
  // (to the form it checked), and the fetch goes there.
  std::function<bool(std::string& url)> onRedirect;
  // The final answer's status and length (-1 when the server gives none), before its body.
  std::function<void(int status, std::int64_t length)> onHeaders;
  // A piece of the body; false ends the fetch as stopped.
  std::function<bool(std::string_view bytes)> onData;
};

class THttpFetch {
 public:
  virtual ~THttpFetch() = default;
  virtual THttpResult Get(const std::string& url, const std::string& agent, const THttpHandlers& handlers) = 0;
};

// The fetcher in use; the headless one until the program installs its own. Installing gives back
// the one replaced.
THttpFetch& HttpFetch();
std::unique_ptr<THttpFetch> SetHttpFetch(std::unique_ptr<THttpFetch> fetch);

// Answers from a script of URLs; an URL not in it fails as an unreachable host.
class THeadlessHttpFetch final : public THttpFetch {
 public:
  struct TAnswer {
    int status = 200;
    std::string body;
    std::string redirectTo;      // set: a 302 to this URL
    std::int64_t cutAfter = -1;  // the connection breaks after this many bytes of the body
    bool reportLength = true;
  };
  void Script(const std::string& url, TAnswer answer);
  // The agent of the last fetch.
  std::string LastAgent() const;
  THttpResult Get(const std::string& url, const std::string& agent, const THttpHandlers& handlers) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, TAnswer> answers_;
  std::string lastAgent_;
};

}  // namespace kv::platform

namespace kv::platform {
// The program's fetcher over Qt Network (in the HTTP module, http_module.h, loaded at the first Get).
// Each Get runs its own event loop on the calling thread, so a worker thread may call it.
std::unique_ptr<THttpFetch> MakeQtHttpFetch();
}  // namespace kv::platform
