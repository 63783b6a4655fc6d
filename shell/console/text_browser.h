#pragma once
// The text file browser: a file of lines (ended by CR LF, or LF alone) in a full-width console text
// window, scrolled up and down and sideways, a line picked with Enter, and the file changed: the
// highlighted line edited in place (its length kept), a line inserted before it, or it deleted.
// The macro language's built-in passes a file name and a string and gets the picked line back.
//
// A line index (a 16-bit widest-line value, then the 32-bit start of each next line) makes every
// line one seek away; it is a file of the browser's own in the user's private folder, made new for
// each run and removed when the browser ends, so that no file beside the text is touched. An insert
// or a delete writes the new text to a temporary file beside the text and renames it over the
// file: a failure leaves the file as it was, every byte before and after the changed line is
// copied whole (lines of any length), and the new file ends after its last line.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/short_string.h"
#include "platform/files/files.h"
#include "shell/console/list_bars.h"

namespace kv {

// The view's rows (window rows 1..21) and how far a page moves.
inline constexpr int kBrowserRows = 21;
// The picked line: the highlighted line's first characters, padded with blanks.
inline constexpr int kBrowserPickLength = 15;

// The browser's working record.
struct TTextBrowser {
  platform::THandle text = platform::kInvalidHandle;
  std::int32_t highlightLine = 1;
  TShortString line;          // the line buffer
  std::string textName;       // OEM, as given
  std::string textPath;       // the system path of the text
  std::string indexPath;      // the system path of the index, in the private folder
  platform::THandle index = platform::kInvalidHandle;
  std::int32_t lineCount = 0;  // N
  TTextListView view;
  std::int16_t widest = 0;
  std::int32_t topLine = 1;
  std::int32_t bottomLine = 0;
  std::int16_t offset = 0;  // characters cut off at the left of every shown line
  std::int16_t lastRow = 0;  // the last row the highlight may reach
};

// 0 when the browser ran, -1 when the file does not exist (no window opens). Enter leaves the
// highlighted line's first 15 characters (blank-padded) in picked; Esc leaves it as it was. A
// picked text given on entry sets the bar's position to the first line equal to it.
int BrowseTextFile(std::string_view name, TShortString& picked);

// Writes the line index of the text (a new index file the first time); 0, or -1 when the text
// cannot be read or the index not written.
int BuildLineIndex(TTextBrowser& b);
// The line (0-based) from the horizontal offset on into the line buffer: its characters, its line
// end as two blanks, then blanks up to the widest-line value; a line that ends before the offset
// gives blanks only.
void ReadBrowserLine(TTextBrowser& b, std::int32_t line, int offset);
// The line buffer written over the line (0-based) in place: cut or blank-padded to its length
// before editing, so the line keeps its bytes.
void WriteBrowserLine(TTextBrowser& b, std::int32_t line, int lengthBefore);

// The start of line (0-based) in the text and its length without its line end; false past the last.
bool BrowserLineSpan(TTextBrowser& b, std::int32_t line, std::int64_t& start, std::int32_t& length);

}  // namespace kv
