#pragma once
// A macro's description is a rich-text file that anyone may have written or damaged; the chooser
// shows it as plain text. The reader takes a bounded prefix of the file, keeps its group nesting
// bounded, leaves out what is no text (font and colour tables, pictures, embedded objects, the
// document's information, any destination marked "\*") and stops at a bounded length, so a file of
// any size or shape costs little and shows what text it has.
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// What the reader takes at most: bytes of the file, characters of text (UTF-8 bytes), and nested
// groups (deeper ones are read as if they were not there: their text is left out).
inline constexpr std::size_t kRtfInputLimit = std::size_t{1} << 20;
inline constexpr std::size_t kRtfOutputLimit = 64 * 1024;
inline constexpr int kRtfDepthLimit = 100;

// The text of a rich-text document as UTF-8: paragraphs and line breaks as "\n", tabs as "\t",
// hexadecimal characters read in the ANSI code page, Unicode characters as they are (a lone
// surrogate as U+FFFD). A text that is no rich text ("{\rtf" not at its start) is read as ANSI text
// as it stands. Never longer than `outputLimit` bytes, and always whole UTF-8 characters; trailing
// line ends dropped.
std::string RtfToPlainText(std::string_view rtf, std::size_t outputLimit = kRtfOutputLimit);

// The file's plain text by RtfToPlainText, of its first kRtfInputLimit bytes; false when the file
// cannot be read (name UTF-8, in the form platform/files takes).
bool ReadRtfDescription(std::string_view fileName, std::string& text);

}  // namespace kv
