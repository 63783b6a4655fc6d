#pragma once
// What the automation objects and the rest of the program share about the connected client: its
// one event sink and its requests and choices. One record, main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/server/auto_value.h"

namespace kv {

// The client's event interface as the server calls it: one event by name with its arguments in
// declaration order (strings OEM). False when the call failed: the client answered with an error,
// has gone, or did not answer in time.
class TEventSink {
 public:
  virtual ~TEventSink() = default;
  virtual bool CallEvent(std::string_view event, const std::vector<TAutoValue>& args) = 0;
  // The bus name of the client that connected it.
  virtual const std::string& Owner() const = 0;
};

struct TComConnInfo {
  std::shared_ptr<TEventSink> Sink;  // nil when no client listens
  bool SaveOnQuit = false;
  bool QuitByClient = false;
  std::int16_t ViewDirecColour = 0;
  bool SelectWithContinue = false;
  std::int16_t ViewDirecInputMode = 0;
  // The user interface is not to be driven any more (a client asked for the end).
  bool notInteractive = false;
};

TComConnInfo& ComConnInfo();

}  // namespace kv
