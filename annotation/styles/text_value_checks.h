#pragma once
// The checks of the text values typed into the style fields, each with its refusal, and the
// filters that run while the user types: only characters of a length or a number stay, and a
// decimal comma becomes a point.
#include <string>
#include <string_view>

#include "platform/desktop/beep.h"

namespace kv {

// An edit field as the filters see it: its text, the caret (characters before it), whether the
// user changed it and whether some text is selected.
struct TEditField {
  std::string text;
  int caret = 0;
  bool modified = true;
  bool hasSelection = false;
};

// The digits and . , - / ' and the double quote (the last three for feet and inches).
bool IsEditValueChar(char c);
// Removes the character just before the caret when it is none of those, and beeps; only that one
// character is looked at, so a pasted text is left alone. True when it removed one.
bool RejectInvalidEditChar(TEditField& edit, platform::TBeep& beep);
// Puts "." at the 1-based position (nothing when the text is shorter) and the caret after it.
void ReplaceCommaAt(TEditField& edit, int position);

// The fields' sequences in their change events; a field with a blank text is not filtered.
// Height fields: the filter, then the first comma.
void FilterHeightEdit(TEditField& edit, platform::TBeep& beep);
// Slant, aspect and line distance: the first comma, then the filter.
void FilterNumberEdit(TEditField& edit, platform::TBeep& beep);
// Stroke width: the filter alone.
void FilterWeightEdit(TEditField& edit, platform::TBeep& beep);

// True with message empty when the value may be taken, else false with the refusal.
bool CheckTextHeight(std::string_view text, std::string& message);    // a length > 0
bool CheckLineDistance(std::string_view text, std::string& message);  // a number > 0.001
bool CheckTextWeight(std::string_view text, std::string& message);    // an integer > 0
bool CheckSlantAngle(std::string_view text, std::string& message);    // any number
bool CheckAspect(std::string_view text, std::string& message);        // a number > 0.001

}  // namespace kv
