#pragma once
// How modes talk to the user besides the function-key menu (foundation/key_menu.h): the prompt in
// the command input line and the texts of the info line. Every text is a message number or is
// built from message texts (foundation/text_builders.h) into a short string, and goes to the main
// window through the status port (TStatusPort), which serves the input and info lines too; each
// does nothing while its window does not exist.
//
// While the system record's messagesOff byte is set, ShowPromptMessage and ShowInfoMessage show
// nothing (replayed key sequences switch it around themselves).
#include <cstdint>
#include <string_view>

#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

// The prompt of ShowMessageAndWaitKey.
inline constexpr std::int16_t kPressAnyKeyMessage = Msg(281);
// The selection counts: "<n>" with 132 (one) or 133 (more), then 134; the second count ends in 1608.
inline constexpr std::int16_t kSelectedOneMessage = Msg(132);
inline constexpr std::int16_t kSelectedManyMessage = Msg(133);
inline constexpr std::int16_t kSelectedEndMessage = Msg(134);
inline constexpr std::int16_t kSelectedTotalEndMessage = Msg(1608);

// The text of message n becomes the prompt of the command input line, which is reset first.
void ShowPromptMessage(std::int16_t n);
// The text of message n on the info line, with the icon its marker in the message file selects.
void ShowInfoMessage(std::int16_t n);

// The command input line's text as it stands, its state kept; and the text read back (empty
// without an input line).
void SetInputLineText(std::string_view text);
void GetInputLineText(TShortString& text);

// Info line: "<n>" with message 132 or 133, then message 134.
void ShowSelectedCountMessage(std::int32_t n);
// Info line: the first count as ShowSelectedCountMessage writes it, three blanks, then the second
// count with message 132 or 133 and message 1608.
void ShowSelectedCounts(std::int32_t a, std::int32_t b);

// Flips the flag; the info line shows message `on` when it is now set, `off` when not (whether
// messages are off or not). Returns the new state.
bool ToggleWithMessage(bool& flag, std::int16_t on, std::int16_t off);

// Keys a running command passes on to the global commands: Esc, the navigation keys and the view
// and redraw commands; 517 only while the display list is in use (display-list mode 2), 384 only
// in a view kind other than 1 and 5..8, 385 only in a view kind other than 0.
bool IsTransparentKeyIn(std::int16_t code, std::int16_t displayListMode, std::int16_t viewKind);
// The view commands (518, 533, 541, 542, 545..555, 575, 576); macros ask it as a built-in.
bool IsViewCode(std::int16_t code);

// Drops every pending key, shows prompt 281 with the preview-wait byte of the system record set to
// `flag` (the main window refuses to close while it is set), waits for one key and puts the byte
// back. The keys come through TBreakPort. Returns the key.
std::int16_t ShowMessageAndWaitKey(bool flag);
// One key (ReadKey of TBreakPort).
std::int16_t WaitForKey();

}  // namespace kv
