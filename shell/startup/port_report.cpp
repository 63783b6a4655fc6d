/*
 * Gathers the port entries of the lower layers and the shell into one list and turns each into a
 * report line. An entry carries its own default flag, so a list shows the services as they were
 * when it was made.
 */
#include "shell/startup/port_report.h"

#include "database/ports/port_list.h"
#include "display/ports/port_list.h"
#include "engine/ports/port_list.h"
#include "shell/ports/annotation.h"
#include "shell/ports/building.h"
#include "shell/ports/catalogue.h"
#include "shell/ports/links.h"
#include "shell/ports/dxf.h"
#include "shell/ports/output.h"
#include "shell/window/main_file_commands.h"

namespace kv {

TPortList ListProgramPorts() {
  TPortList list;
  // PortReportLines keeps the list's order, so moving a call here moves its lines in the report.
  ListFoundationPorts(list);
  ListDatabasePorts(list);
  ListEnginePorts(list);
  ListDisplayPorts(list);
  ListShellFileCommandPorts(list);
  ListShellAnnotationPorts(list);
  ListShellOutputPorts(list);
  ListShellCataloguePorts(list);
  ListShellBuildingPorts(list);
  ListShellLinkPorts(list);
  ListShellDxfPorts(list);
  return list;
}

std::string_view PortServiceKind(const TPortEntry& entry) {
  // Tested before the seam, so a seam with an implementation installed reads "installed", not
  // "default".
  if (!entry.onDefault) return "installed";
  return entry.IsSeam() ? "default" : "stand-in";
}

std::vector<std::string> PortReportLines(const TPortList& ports) {
  std::vector<std::string> lines;
  lines.reserve(ports.size());
  for (const TPortEntry& p : ports) lines.push_back(std::string(p.name) + " " + std::string(PortServiceKind(p)));
  return lines;
}

}  // namespace kv
