#pragma once
// What the DXF/DWG exchange asks of the program links (a later subsystem): the office link, told of
// a file that an export wrote for the drawing.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

inline constexpr int kOfficeExportedDxfKind = 1;

class TExportOfficeLinkPort {
 public:
  static constexpr std::string_view kImplementer = "links";
  virtual ~TExportOfficeLinkPort() = default;
  // The link is connected to a project.
  virtual bool OfficeLinkActive() = 0;
  // A file written for the drawing (OEM names); the link files it under its own project.
  virtual void ReportWrittenFile(std::string_view drawingName, std::string_view target, int kind) = 0;
};
// The default: no link, so nothing is reported.
template <>
TExportOfficeLinkPort& DefaultPort<TExportOfficeLinkPort>();
inline TExportOfficeLinkPort& ExportOfficeLinkPort() { return Port<TExportOfficeLinkPort>(); }

}  // namespace kv
