/*
 * Holds the window host that automation calls reach, kept per context, and maps clients' tool
 * window numbers to component names. ApplicationHost() can be used at any time, because the slot
 * starts with a quiet host.
 */
#include "automation/objects/application_host.h"

#include "foundation/core/context.h"

namespace kv {

namespace {
namespace application_host {

TApplicationHost quietHost;

struct THostSlot {
  TApplicationHost* host = &quietHost;
};
THostSlot& Slot() { return Ctx().State<THostSlot>(); }

// The View items' windows in the order clients number them.
constexpr const char* kToolWindowNames[] = {"KVDBTools",    "KVDBNav",          "KVDBCoord", "KVDBState",
                                            "KVDBSwitches", "KVDBContextIcons", "KVDBURdo"};

}  // namespace application_host
}  // namespace

TApplicationHost& ApplicationHost() { return *application_host::Slot().host; }

TApplicationHost* InstallApplicationHost(TApplicationHost* host) {
  using namespace application_host;
  TApplicationHost* before = Slot().host;
  Slot().host = host ? host : &quietHost;
  // The quiet host is reported as nullptr, so handing this answer back to InstallApplicationHost
  // restores the earlier host.
  return before == &quietHost ? nullptr : before;
}

std::string ToolWindowName(std::int16_t which) {
  if (which < 1 || which > 7) return {};
  return application_host::kToolWindowNames[which - 1];
}

}  // namespace kv
