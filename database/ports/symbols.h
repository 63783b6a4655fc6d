#pragma once
// What the drawing database asks of symbols, hatching, line types and pens: its ports, each naming
// its implementer.
#include <string_view>

#include "foundation/core/port.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

// What the transforms ask of the hatching (symbols, hatching, line types and pens): a hatched
// entity's hatch header (its pattern's origin and angle, kept in an attribute) carried by the
// matrix that moved, turned, scaled or mirrored the entity.
struct TEntityRecord;

class THatchHeaderPort {
 public:
  static constexpr std::string_view kImplementer = "symbols";
  virtual ~THatchHeaderPort() = default;
  // When the record is hatched and its header can be read: the pattern angle turned as a direction
  // and the origin carried by the matrix, and the header written back.
  virtual void TransformHatchHeader(const TEntityRecord& record, const TMat4& matrix) = 0;
};

// The default knows no hatch headers and changes nothing.
template <>
THatchHeaderPort& DefaultPort<THatchHeaderPort>();
inline THatchHeaderPort& HatchHeaderPort() { return Port<THatchHeaderPort>(); }
// nullptr restores the default.
inline void InstallHatchHeaderPort(THatchHeaderPort* port) { InstallPort(port); }

// What the symbol definitions ask of the symbol library and of the display: the relative form of a
// symbol file's path, from which the short form of a long definition name is made, and the screen
// area that a pending redraw of the symbol preview selects. The symbol library installs its
// implementation at start-up; until then (and in tests) a default or a fake stands in.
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
