#pragma once
// The automation library as a whole: the server object with its event connection, and the rows of
// every interface and coclass (the classes built so far with their members, the others creatable
// with their interface and no members yet).
#include <functional>
#include <memory>
#include <string_view>

#include "automation/server/conn_info.h"

namespace kv {

// How Advise reaches a client's sink object: the transport's (the bus's) own.
using TEventSinkFactory = std::function<std::shared_ptr<TEventSink>(std::string_view caller, std::string_view path)>;
void SetEventSinkFactory(TEventSinkFactory factory);

// Registers every row once per context.
void RegisterAutomationLibrary();

}  // namespace kv
