#pragma once
// What the drawing database asks for to show a value as text: a length in the drawing's unit
// system and an angle in its angle unit. The default writes the length with FormatCurrentLength
// (database/drawing_lengths.h) and the angle as a plain number, until the command engine's angle
// input installs its own.
#include "foundation/short_string.h"

namespace kv {

class TValueTextPort {
 public:
  virtual ~TValueTextPort() = default;
  // The length (drawing units, 1/32 inch) in the drawing's unit system, without sign.
  virtual void FormatCurrentLength(TShortString& text, float length) = 0;
  // The angle (radians) in the drawing's angle unit, with the two options of the angle formatter.
  virtual void FormatAngle(float angle, bool first, bool second, TShortString& text) = 0;
};

// The default: lengths by FormatCurrentLength, angles as FloatToText writes them.
TValueTextPort& ValueTextPort();
// nullptr restores the default.
void InstallValueTextPort(TValueTextPort* port);

}  // namespace kv
