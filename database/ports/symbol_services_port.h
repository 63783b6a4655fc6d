#pragma once
// What the symbol definitions ask of the symbol library and of the display: the relative form of a
// symbol file's path, from which the short form of a long definition name is made, and the screen
// area that a pending redraw of the symbol preview selects. The symbol library installs its
// implementation at start-up; until then (and in tests) a default or a fake stands in.
#include <string_view>

#include "foundation/text/short_string.h"
#include "foundation/core/port.h"

namespace kv {

class TSymbolServicesPort {
 public:
  static constexpr std::string_view kImplementer = "symbols";
  virtual ~TSymbolServicesPort() = default;
  // The path relative to the symbol folder ("SYM\" and the rest) when it lies below the symbol
  // folder of the home or the project path, otherwise the path itself; upper-cased.
  virtual TShortString RelativeSymbolPath(std::string_view path) = 0;
  // Makes screen area n (0..7) the active device viewport.
  virtual void SelectScreenArea(int area) = 0;
};

// The default knows no symbol folder (every path is its own relative form, upper-cased) and has
// no screen.
template <>
TSymbolServicesPort& DefaultPort<TSymbolServicesPort>();
inline TSymbolServicesPort& SymbolServicesPort() { return Port<TSymbolServicesPort>(); }
// nullptr restores the default.
inline void InstallSymbolServicesPort(TSymbolServicesPort* port) { InstallPort(port); }

}  // namespace kv
