#pragma once
// A client's event sink for the tests of the modes that answer a client: every event heard with
// its arguments, and a handler run inside the event (where a client reads the selection it was
// told of).
//
//   auto sink = kv::testing::ConnectClientSink();
//   ... run the mode ...
//   EXPECT_EQ(sink->Names(), (std::vector<std::string>{"OnSelectionFinished"}));
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "automation/server/conn_info.h"
#include "automation/server/object_table.h"

namespace kv::testing {

struct THeardEvent {
  std::string name;
  std::vector<TAutoValue> args;
  double Real(std::size_t i) const { return std::get<double>(args.at(i)); }
  std::string Text(std::size_t i) const { return std::get<std::string>(args.at(i)); }
};

class TClientSink final : public TEventSink {
 public:
  bool CallEvent(std::string_view event, const std::vector<TAutoValue>& args) override {
    heard.push_back({std::string(event), args});
    if (onEvent) onEvent(heard.back());
    return true;
  }
  const std::string& Owner() const override { return owner; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const THeardEvent& e : heard) names.push_back(e.name);
    return names;
  }
  // The events of one name, in order.
  std::vector<THeardEvent> Of(std::string_view name) const {
    std::vector<THeardEvent> out;
    for (const THeardEvent& e : heard)
      if (e.name == name) out.push_back(e);
    return out;
  }
  std::vector<THeardEvent> heard;
  std::function<void(const THeardEvent&)> onEvent;
  std::string owner = ":1.9";
};

// The sink connected, with an object of the client alive, so that the other subsystems send their
// events too (they ask for live objects first). ClearAutomationObjects lets it go.
inline std::shared_ptr<TClientSink> ConnectClientSink() {
  auto sink = std::make_shared<TClientSink>();
  ComConnInfo().Sink = sink;
  ExportAutomationObject(std::make_shared<TAutoObject>("KavrelComServer"), sink->owner);
  return sink;
}

}  // namespace kv::testing
