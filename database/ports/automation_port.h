#pragma once
// What entity access asks of the automation server: whether a client is connected, and the
// entity events it sends to it (131 created, 132 deleted).
#include <cstdint>

namespace kv {

struct TEntityRecord;

class TAutomationPort {
 public:
  virtual ~TAutomationPort() = default;
  // The server has at least one object: events are worth sending.
  virtual bool HasAutomationClients() = 0;
  virtual void FireEntityEvent(const TEntityRecord& record, std::int16_t event) = 0;
};

// The default has no clients and sends nothing.
TAutomationPort& AutomationPort();
// nullptr restores the default.
void InstallAutomationPort(TAutomationPort* port);

}  // namespace kv
