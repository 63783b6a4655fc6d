#pragma once
// Prompts and status texts are assembled in short strings from message texts, numbers and names,
// and the finished text goes to one of the status outputs of the main window.
//
// Every builder takes the capacity `max` of its target (kept to 0..255), cuts its result to it
// and never writes past it. Message numbers are 16-bit: -n names message n + 5000, 0 the empty
// text.
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

// ---- Builders ----------------------------------------------------------------------------------

// The line of the message file that message number n names: n itself when positive, 5000 - n
// when negative (-32768 gives 37768), 0 for 0.
// The text without its trailing spaces / without its leading and trailing spaces.
std::string_view TrimRightSpaces(std::string_view text);
std::string_view TrimSpaces(std::string_view text);

int MessageFileIndex(std::int16_t n);

void ClearText(TShortString& dst, int max);
void AssignMessageText(TShortString& dst, int max, std::int16_t n);
void AppendText(TShortString& dst, int max, std::string_view text);
// The n characters of a fixed field, without their trailing blanks.
void AppendFixedText(TShortString& dst, int max, const char* field, int n);
void AppendMessageText(TShortString& dst, int max, std::int16_t n);
// Appends c while the length is below max; returns the length afterwards.
int AppendChar(TShortString& dst, int max, char c);
// The label of function key n (GetKeyLabelText) without its trailing blanks.
void AppendKeyLabel(TShortString& dst, int max, int n);
void AppendSmallInt(TShortString& dst, int max, std::int16_t v);
void AppendInteger(TShortString& dst, int max, std::int32_t v);
// Seven significant digits, as FloatToText writes them.
void AppendReal(TShortString& dst, int max, float x);

// A point whose coordinates are already formatted as lengths. Style 0 writes "(x, y)" or
// "(x, y, z)"; any other style writes them over a template message: 1101 for 2D points (x from
// character 4, y from 21), 1292 for 3D points (x from 4, y from 23, z from 41). The template
// keeps its length: what would run past its end is dropped.
void AppendPointTexts(TShortString& dst, int max, std::string_view x, std::string_view y, std::string_view z,
                      bool with3D, int style);

// The message that names entity type `type`; 642 for a type without a name of its own.
std::int16_t EntityTypeNameMessage(int type);
// dst becomes the name of the entity type; letterCase 0 leaves it as it is, 1 makes it upper
// case, any other value lower case.
void AssignEntityTypeName(TShortString& dst, int max, int type, int letterCase);
void AppendEntityTypeName(TShortString& dst, int max, int type, int letterCase);

// Removes trailing blanks; returns the length afterwards.
int TrimTrailingBlanks(TShortString& s);

// ---- Status outputs ----------------------------------------------------------------------------
// Through the status port (TStatusPort); each does nothing while its window does not
// exist.

// Status kinds: where ShowStatusText sends a text.
inline constexpr std::int16_t kStatusLayer = 0;     // status-bar field SBLayer
inline constexpr std::int16_t kStatusMeasure = 1;   // status-bar field SBMeasure
inline constexpr std::int16_t kStatusInfo = 2;      // info line, text only
inline constexpr std::int16_t kStatusLine = 3;      // status-bar field SBLine
inline constexpr std::int16_t kStatusError = 4;     // info line with the error icon (kind 2)

// A status-bar field is rewritten only when its text differs from the last one written to it;
// any other kind is ignored.
void ShowStatusText(std::int16_t kind, std::string_view text);
// Message 1008 on the info line, with icon kind 0.
void ShowDefaultInfoMessage();
void ShowInfoText(std::string_view text);
void ShowInputLine(std::string_view text);
// The first 8 characters of name in the menu-name label.
void ShowMenuName(std::string_view name);
// The background of the gauge `GaugeUsed`: light cyan when on, white when off.
void SetGaugeHighlight(bool on);
// Nested calls: the first shows the hourglass, the others only count as one until EndWaitCursor,
// which brings the saved cursor back (and does nothing when no wait cursor is shown).
void BeginWaitCursor();
void EndWaitCursor();

// The one progress bar drawn in the graphics window; the record store shows its fill level in it.
struct TProgressBar {
  bool shown = false;
  bool solid = false;           // one band in the first colour
  std::int16_t window = 0;      // device window number
  std::int16_t leftX = 0;       // pixels
  std::int16_t y = 0;
  std::int16_t rightX = 0;
  std::int16_t firstColour = 0;   // solid mode, or the filled part when inverted
  std::int16_t secondColour = 0;  // the filled part, or the rest when inverted
  std::int16_t thirdColour = 0;   // the rest
  std::int16_t percent = 0;       // 0..100
  bool inverted = false;          // the warning colours
};

TProgressBar& GetProgressBar();
// Draws the bar when it is shown, and passes its percent to the status bar's gauge.
void ProgressRedraw(const TProgressBar& bar);
// Shown, not solid, redrawn.
void ProgressShow(TProgressBar& bar);
// p kept to 0..100; redrawn only when the value changes.
void ProgressSetPercent(TProgressBar& bar, int p);
// Redrawn only when the flag changes.
void ProgressSetInverted(TProgressBar& bar, bool inverted);

}  // namespace kv
