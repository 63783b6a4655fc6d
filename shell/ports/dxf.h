#pragma once
// What the main window asks of the DXF exchange: the facility-management export ("Do SFM
// souboru"), the viewer's 2D and 3D views of the drawing ("2D pohled", "3D pohled"), the viewer's
// start with a file, and whether a viewer is there to offer those views.
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TExchangeMenuPort {
 public:
  static constexpr std::string_view kImplementer = "dxf";
  virtual ~TExchangeMenuPort() = default;
  // Each true when its file was written.
  virtual bool ExportFacilityData() = 0;
  virtual bool ExportMeeting2D() = 0;
  virtual bool ExportMeeting3D() = 0;
  // Opens the file (OEM name) in the viewer; true when one was started.
  virtual bool StartViewer(const std::string& file) = 0;
  virtual bool IsMeetingViewerRegistered() = 0;
};

// The default writes nothing and knows no viewer.
template <>
TExchangeMenuPort& DefaultPort<TExchangeMenuPort>();
inline TExchangeMenuPort& ExchangeMenuPort() { return Port<TExchangeMenuPort>(); }

void ListShellDxfPorts(TPortList& list);

}  // namespace kv
