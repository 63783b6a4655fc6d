#pragma once
// What printing and plotting asks of the program links: the office connection, told of every
// finished print. Its default stands for a program without the office connection: the link is off
// and nothing is sent.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TOfficePlotPort {
 public:
  static constexpr std::string_view kImplementer = "links";
  virtual ~TOfficePlotPort() = default;
  virtual bool OfficeLinkActive() = 0;
  // plotKind: 1 the job went to a file, 0 to a printer; texts are OEM. The office project id is
  // the link's own.
  virtual void Send_Info_PlotFile(std::uint8_t plotKind, std::string_view drawingName, std::string_view title) = 0;
  // A picture file written from the screen, filed with the project as a new file.
  virtual void NoticePictureFile(std::string_view fileName) = 0;
};
template <>
TOfficePlotPort& DefaultPort<TOfficePlotPort>();
inline TOfficePlotPort& OfficePlotPort() { return Port<TOfficePlotPort>(); }

}  // namespace kv
