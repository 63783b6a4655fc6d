#pragma once
// Computed text fields: "{dis:" expression "|" shown value "}" shows a length and "{area:" ... "}"
// an area, the expression being one of the calculator's in the drawing's display units. The shown
// value is written after the "|" whenever the field is expanded; the markup is taken off for
// display. Only the first field of a text is expanded, a length field before an area field.
#include <cstdint>

#include "foundation/text/short_string.h"

namespace kv {

// Result of ExpandComputedTextField.
inline constexpr int kFieldExpanded = 0;
inline constexpr int kFieldNotExpanded = -1;

// kFieldExpanded when a field was expanded; kFieldNotExpanded when the text holds no complete
// field or its expression fails (info 2166 shown once). `out` is always the resulting text.
int ExpandComputedTextField(const TShortString& text, TShortString& out);

// Evaluates the expression of a field in the angle unit; true on an error (the value then 0). A
// leading "?" or "=" makes it display-only: such an expression gets a "$" where evaluation
// stopped, its first character kept; other expressions come back as they were.
bool EvaluateFieldExpression(TShortString& expression, std::int16_t angleUnit, double& value, bool& displayOnly);

// Display units to drawing units: times the units per display unit (power 1) or its square (2).
void ScaleToInternal(double& value, int power);

// The field formats with unit words (the drawing's unit-word and decimals settings): a length of
// the unit system, an area of the drawing's unit system (acres never, as the drawing keeps no
// switch for them). Unit systems without a field format give an empty text.
void FormatComputedLength(TShortString& text, std::int16_t unitSystem, double length);
void FormatComputedArea(TShortString& text, bool forceSquareUnits, double area);

// Digit strings with "." before the last three digits, rounded half up to the drawing's decimal
// places (kept within 0..3) or to two; a "0" stands before a leading ".".
void RoundDecimalDigits(TShortString& digits);
void RoundTwoDecimals(TShortString& digits);

// What stands between the first "|" and the first "}" after it deleted.
void ClearComputedFieldValue(const TShortString& text, TShortString& out);

}  // namespace kv
