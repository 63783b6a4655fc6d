// KVO2cUpdate, our object update module: for an object symbol that came from a local file (its URL
// begins "file:") it offers F1 "Obnovit objekt", which says so on the info line and has the program
// load the object from that file again. Other symbols get nothing from it.
#include <cstdint>
#include <string>

#include "drivers/o2c_abi.h"

#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace abi = kv::o2cabi;

constexpr std::int32_t kF1 = 315;
constexpr std::int32_t kInfoIcon = 0;

struct TCallbacks {
  abi::TUpdReloadObject* reload = nullptr;
  abi::TUpdSetKey* setKey = nullptr;
  abi::TUpdShowInfo* showInfo = nullptr;
  std::string file;  // the object's file, empty when its URL is no local one
};
TCallbacks callbacks;

}  // namespace

KV_EXPORT void Init(abi::TUpdReloadObject* reload, abi::TUpdSetKey* setKey, abi::TUpdShowInfo* showInfo,
                    abi::TUpdGetPath*, abi::TUpdGetAttribute*, abi::TUpdSetAttribute*, abi::TUpdGetProgramKey*, void*,
                    const char* url, std::int32_t) {
  callbacks = {reload, setKey, showInfo, {}};
  const std::string u = url != nullptr ? url : "";
  if (u.rfind("file:", 0) == 0 && u.size() > 5) callbacks.file = u.substr(5);
}

KV_EXPORT void InitMenu() {
  if (!callbacks.file.empty() && callbacks.setKey != nullptr)
    callbacks.setKey(1, "Obnovit objekt", "Obnovit objekt ze souboru");
}

KV_EXPORT std::uint8_t Command(std::int32_t key) {
  if (key != kF1 || callbacks.file.empty()) return 0;
  if (callbacks.showInfo != nullptr) callbacks.showInfo(("Obnovit objekt: " + callbacks.file).c_str(), kInfoIcon);
  if (callbacks.reload != nullptr) callbacks.reload(callbacks.file.c_str());
  return 1;
}

KV_EXPORT void DeInit() { callbacks = {}; }
