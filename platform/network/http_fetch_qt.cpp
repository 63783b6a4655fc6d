#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/network/http_fetch.h"
#include "platform/network/http_module.h"
#include "platform/system/dynamic_library.h"

namespace kv::platform {

namespace {

// Qt Network lives in the HTTP module, loaded at the first download: linked into the program it
// cost every start a dozen libraries. Without the module every fetch fails as without a network.
class TModuleHttpFetch final : public THttpFetch {
 public:
  THttpResult Get(const std::string& url, const std::string& agent, const THttpHandlers& handlers) override {
    THttpFetch* fetch = Fetch();
    return fetch != nullptr ? fetch->Get(url, agent, handlers) : THttpResult::kFailed;
  }

 private:
  // Loaded once, whichever thread asks first; the module stays loaded, as Qt keeps its own state
  // of what it brought in.
  THttpFetch* Fetch() {
    std::call_once(loaded_, [this] {
      std::int32_t error = 0;
      if (TModuleHandle module = LoadModule(kHttpModuleName, error)) {
        auto* make = reinterpret_cast<TKvHttpFetchNew*>(ModuleEntry(module, "KvHttpFetchNew"));
        if (make != nullptr) fetch_.reset(make());
      }
    });
    return fetch_.get();
  }

  std::once_flag loaded_;
  std::unique_ptr<THttpFetch> fetch_;
};

}  // namespace

std::unique_ptr<THttpFetch> MakeQtHttpFetch() { return std::make_unique<TModuleHttpFetch>(); }

}  // namespace kv::platform
