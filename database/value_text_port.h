#pragma once
// What the drawing database asks for to show a value as text: a length in the drawing's unit
// system and an angle in its angle unit. Both belong to services built later (the length
// formatting and the command engine's angle input); until they are installed, the default writes
// plain numbers.
#include "foundation/short_string.h"

namespace kv {

class TValueTextPort {
 public:
  virtual ~TValueTextPort() = default;
  // The length (drawing units, 1/32 inch) in the drawing's unit system, plain digits.
  virtual void FormatCurrentLength(TShortString& text, float length) = 0;
  // The angle (radians) in the drawing's angle unit, with the two options of the angle formatter.
  virtual void FormatAngle(float angle, bool first, bool second, TShortString& text) = 0;
};

// The default writes both values as FloatToText does.
TValueTextPort& ValueTextPort();
// nullptr restores the default.
void InstallValueTextPort(TValueTextPort* port);

}  // namespace kv
