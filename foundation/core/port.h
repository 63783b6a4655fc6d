#pragma once
// Ports: how a lower folder asks a higher subsystem for a service without including it. A port is a
// small abstract class declared by the folder that asks, naming the subsystem that implements it
// (`kImplementer`, a folder name; the asking folder's own name marks a seam kept for tests). Every
// port has a default implementation, defined beside the other defaults of its folder through
// DefaultPort<TPort>, and one current implementation:
//
//   Port<TStatusPort>()          the installed implementation, or the default
//   InstallPort<TStatusPort>(p)  installs p (nullptr: the default again), answers the one replaced
//   PortOnDefault<TStatusPort>() whether the default serves
//
// The current implementation lives in the context, so ResetContext brings every port back to its
// default. Each port header also gives the port's accessor and installer their old names
// (StatusPort(), InstallStatusPort()), as thin inline calls of these.
//
// A test fake derives from testing::TPortFake<TPort> (foundation/testing/port_fake.h): it installs
// itself while it lives and puts back what it replaced, so fakes of one port nest.
//
// The ports of a folder are listed (ListFoundationPorts, ListDatabasePorts, ListEnginePorts) with
// their implementer and whether they run on their default, for the program to report and for a
// test that holds the list.
#include <string_view>
#include <vector>

#include "foundation/core/context.h"

namespace kv {

// The default of a port: specialised once per port, beside its default implementation, and
// declared in the port's header.
template <class TPort>
TPort& DefaultPort();

template <class TPort>
struct TPortSlot {
  TPort* installed = nullptr;
};

template <class TPort>
TPort& Port() {
  TPort* installed = Ctx().State<TPortSlot<TPort>>().installed;
  return installed ? *installed : DefaultPort<TPort>();
}

// nullptr installs the default. Answers the implementation that was installed before (nullptr for
// the default), so that whoever replaces one can put it back.
template <class TPort>
TPort* InstallPort(TPort* port) {
  TPort*& installed = Ctx().State<TPortSlot<TPort>>().installed;
  TPort* replaced = installed;
  installed = port;
  return replaced;
}

template <class TPort>
bool PortOnDefault() {
  return Ctx().State<TPortSlot<TPort>>().installed == nullptr;
}

// One port as the listing shows it.
struct TPortEntry {
  std::string_view name;         // the port's class
  std::string_view asker;        // the folder that declares it
  std::string_view implementer;  // the subsystem that serves it; the asker itself for a test seam
  bool onDefault = true;

  bool IsSeam() const { return asker == implementer; }
  bool operator==(const TPortEntry&) const = default;
};
using TPortList = std::vector<TPortEntry>;

template <class TPort>
void ListPort(TPortList& list, std::string_view name, std::string_view asker) {
  list.push_back({name, asker, TPort::kImplementer, PortOnDefault<TPort>()});
}

// The foundation's own ports.
void ListFoundationPorts(TPortList& list);

}  // namespace kv
