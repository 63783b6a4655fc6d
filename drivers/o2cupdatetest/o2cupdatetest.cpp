// The test stand-in of the object update module: Init keeps the callbacks and the URL, every entry
// is logged, Command takes F2 and throws at F3 (the program must swallow it).
#include <cstdint>
#include <stdexcept>
#include <string>

#include "drivers/o2c_abi.h"

// Two sets of exports share one static record: the module entries, which each add a line to its
// log, and the O2cUpdTest functions, through which a test reads or clears that log or calls back
// into the program. Init must run before InitMenu and the callback helpers, since they call the
// pointers it stores.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace abi = kv::o2cabi;

struct TKept {
  abi::TUpdReloadObject* reload = nullptr;
  abi::TUpdSetKey* setKey = nullptr;
  abi::TUpdShowInfo* showInfo = nullptr;
  abi::TUpdGetPath* getPath = nullptr;
  abi::TUpdGetAttribute* getAttribute = nullptr;
  abi::TUpdSetAttribute* setAttribute = nullptr;
  abi::TUpdGetProgramKey* getProgramKey = nullptr;
  std::string url;
  std::string log;
};
TKept kept;

}  // namespace

KV_EXPORT void Init(abi::TUpdReloadObject* reload, abi::TUpdSetKey* setKey, abi::TUpdShowInfo* showInfo,
                    abi::TUpdGetPath* getPath, abi::TUpdGetAttribute* getAttribute,
                    abi::TUpdSetAttribute* setAttribute, abi::TUpdGetProgramKey* getProgramKey, void*,
                    const char* url, std::int32_t) {
  // The assignment below replaces the whole record, so the log is carried across; a second Init
  // adds its line after the earlier ones.
  const std::string log = kept.log;
  kept = {reload, setKey, showInfo, getPath, getAttribute, setAttribute, getProgramKey, url ? url : "", log};
  kept.log += "init " + kept.url + "\n";
}
KV_EXPORT void InitMenu() {
  kept.log += "menu\n";
  kept.setKey(2, "Modul", "Klávesa modulu");
}
KV_EXPORT std::uint8_t Command(std::int32_t key) {
  // Logged before the throw, so key 317 still leaves its line.
  kept.log += "command " + std::to_string(key) + "\n";
  if (key == 317) throw std::runtime_error("module fault");
  return key == 316 ? 1 : 0;
}
KV_EXPORT void DeInit() { kept.log += "deinit\n"; }

// The pointer is into the live log; copy the text before another entry changes it.
KV_EXPORT const char* O2cUpdTestLog() { return kept.log.c_str(); }
// Drops the callbacks too, so Init must run again before their next use.
KV_EXPORT void O2cUpdTestReset() { kept = {}; }
KV_EXPORT void O2cUpdTestSetKey(std::int32_t key, const char* label, const char* hint) { kept.setKey(key, label, hint); }
KV_EXPORT const char* O2cUpdTestGetAttribute(const char* name) { return kept.getAttribute(name); }
KV_EXPORT void O2cUpdTestSetAttribute(const char* name, const char* value) { kept.setAttribute(name, value); }
KV_EXPORT const char* O2cUpdTestGetPath(std::int32_t slot) { return kept.getPath(slot); }
KV_EXPORT void O2cUpdTestShowInfo(const char* text, std::int32_t icon) { kept.showInfo(text, icon); }
