#pragma once
// What the style information of the info line (database/style_info.h) asks of later subsystems:
// the name of a colour (the palette of the display) and whether choosing a line type sets the
// style's line-type factor from the type (a drawing setting of the line-type commands). The
// default names a colour by its number and leaves the factor alone, until those subsystems install
// their own.
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"
#include "foundation/core/port.h"

namespace kv {

class TStyleInfoPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TStyleInfoPort() = default;
  // text := the name of colour n; with trim, without its trailing blanks.
  virtual void GetColourNameText(std::int16_t colour, bool trim, TShortString& text) = 0;
  virtual bool FactorFollowsType() = 0;
};

template <>
TStyleInfoPort& DefaultPort<TStyleInfoPort>();
inline TStyleInfoPort& StyleInfoPort() { return Port<TStyleInfoPort>(); }
// nullptr restores the default.
inline void InstallStyleInfoPort(TStyleInfoPort* port) { InstallPort(port); }

}  // namespace kv
