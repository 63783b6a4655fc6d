#pragma once
// What the raster image commands ask of the program links (a later subsystem): the office link,
// told of every picture file placed in the drawing.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TImageOfficeLinkPort {
 public:
  static constexpr std::string_view kImplementer = "links";
  virtual ~TImageOfficeLinkPort() = default;
  // The link is connected to a project.
  virtual bool OfficeLinkActive() = 0;
  // A file the drawing now uses; the link sends it with its next notices.
  virtual void QueueFileNotice(std::string_view fileName) = 0;
};
// The default: no link, so nothing is queued.
template <>
TImageOfficeLinkPort& DefaultPort<TImageOfficeLinkPort>();
inline TImageOfficeLinkPort& ImageOfficeLinkPort() { return Port<TImageOfficeLinkPort>(); }

}  // namespace kv
