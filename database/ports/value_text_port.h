#pragma once
// What the drawing database asks for to show a value as text: a length in the drawing's unit
// system and an angle in its angle unit. The default writes the length with FormatCurrentLength
// (database/drawing_lengths.h) and the angle with FormatAngle (database/drawing_angles.h).
#include "foundation/text/short_string.h"

namespace kv {

class TValueTextPort {
 public:
  virtual ~TValueTextPort() = default;
  // The length (drawing units, 1/32 inch) in the drawing's unit system, without sign.
  virtual void FormatCurrentLength(TShortString& text, float length) = 0;
  // The angle (radians) in the drawing's angle unit: an angle between directions or a direction,
  // with or without the unit character.
  virtual void FormatAngle(float angle, bool isAngle, bool withUnit, TShortString& text) = 0;
};

// The default: lengths by FormatCurrentLength, angles by FormatAngle.
TValueTextPort& ValueTextPort();
// nullptr restores the default.
void InstallValueTextPort(TValueTextPort* port);

}  // namespace kv
