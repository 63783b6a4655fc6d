#pragma once
// What the drawing database asks for to show a value as text: a length in the drawing's unit
// system and an angle in its angle unit. The default writes the length with FormatCurrentLength
// (database/drawing_lengths.h) and the angle with FormatAngle (database/drawing_angles.h).
#include <string_view>

#include "foundation/text/short_string.h"
#include "foundation/core/port.h"

namespace kv {

class TValueTextPort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam kept for tests: the service is its own folder's
  virtual ~TValueTextPort() = default;
  // The length (drawing units, 1/32 inch) in the drawing's unit system, without sign.
  virtual void FormatCurrentLength(TShortString& text, float length) = 0;
  // The angle (radians) in the drawing's angle unit: an angle between directions or a direction,
  // with or without the unit character.
  virtual void FormatAngle(float angle, bool isAngle, bool withUnit, TShortString& text) = 0;
};

// The default: lengths by FormatCurrentLength, angles by FormatAngle.
template <>
TValueTextPort& DefaultPort<TValueTextPort>();
inline TValueTextPort& ValueTextPort() { return Port<TValueTextPort>(); }
// nullptr restores the default.
inline void InstallValueTextPort(TValueTextPort* port) { InstallPort(port); }

}  // namespace kv
