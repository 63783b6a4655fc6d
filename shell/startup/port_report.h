#pragma once
// What the started program runs on: every port of the tree with the service behind it now, so that
// a user (or a test) sees which services are still stand-ins.
#include <string>
#include <vector>

#include "foundation/core/port.h"

namespace kv {

// Every port of the folders up to the shell, in the folders' order (the file layer adds its own:
// ListAllPorts).
TPortList ListProgramPorts();

// "installed" when an implementation was installed; on its default, "default" when the default is
// the service itself (a seam of the asking folder), else "stand-in".
std::string_view PortServiceKind(const TPortEntry& entry);

// One line per port: its class, a blank, its service kind.
std::vector<std::string> PortReportLines(const TPortList& ports);

}  // namespace kv
