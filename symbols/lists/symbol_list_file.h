#pragma once
// Symbol lists: a text file naming a library's symbols in the order the preview grid shows them.
//
//   line 1   the list signature (message 18, the whole line)
//   line 2   free text, written empty
//   line 3   grid columns
//   line 4   grid rows
//   5 ..     attribute template lines: a kind character ("#" integer, "$" real, else a string;
//            "S" is written) and the attribute name
//   "*"      a line beginning with "*" ends the template
//   then     one entry per line up to the first empty line: a symbol file path without its
//            extension, or "shown|picked": the cell draws the first, picking it loads the second
//
// Lines end in CR LF; a lone LF is read as well. Every change is written into a new file that then
// replaces the list as a whole, so a failure leaves the list as it was.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kSymbolListSignature = Msg(18);
// Template attributes 1 to 6 are the fixed ones of these messages (kind character and name).
inline constexpr int kFixedTemplateAttributes = 6;
inline constexpr std::int16_t kFixedTemplateMessages[kFixedTemplateAttributes] = {
    Msg(1182), Msg(1183), Msg(1184), Msg(1185), Msg(1186), Msg(1187)};
inline constexpr int kListLineMax = 80;  // characters of the signature line that count

// Attribute kinds of the template.
inline constexpr int kTemplateInteger = 0;
inline constexpr int kTemplateReal = 1;
inline constexpr int kTemplateString = 2;

// A list as read: its lines without their ends.
struct TSymbolListText {
  std::vector<std::string> lines;
  std::size_t next = 0;  // the line a reader takes next
};

// The lines of a text: split at CR LF or LF; a last line without an end counts.
std::vector<std::string> SplitTextLines(std::string_view text);
// The text of lines, each followed by CR LF.
std::string JoinTextLines(const std::vector<std::string>& lines);

// Reads the list file whole. False (with the file error) when it does not open.
bool OpenSymbolList(std::string_view file, TSymbolListText& list);
// Writes the lines as the list's new content, replacing the file as a whole.
bool WriteSymbolList(std::string_view file, const std::vector<std::string>& lines);

// Whether the line is the list signature (its first 80 characters compared whole).
bool IsSymbolListSignature(std::string_view line);

// Lines 1 and 2, the columns (line 3) and rows (line 4) into the symbol globals, then the lines up
// to and including the first that begins with "*". 0, or -1 when the list ends before line 4 (the
// globals then keep what they had).
std::int16_t ReadSymbolListHeader(TSymbolListText& list);
// The columns and rows as the list's header holds them, without touching the globals.
bool ReadSymbolListSize(const TSymbolListText& list, std::int16_t& columns, std::int16_t& rows);

// Splits an entry and resolves both parts (ResolveSymbolListEntry); a two-part line is rebuilt from
// the resolved parts. False for an empty line.
bool SplitListEntry(TShortString& line, TShortString& shown, TShortString& picked);
// The next entry line after the header: false at the end or at an empty line.
bool ReadListEntry(TSymbolListText& list, TShortString& line, TShortString& shown, TShortString& picked);

// The entry of the current list (symbol globals) at a cell: its shown and picked parts. False when
// the list does not open, has no header or no entry there.
bool SymbolListEntryAt(int cell, TShortString& shown, TShortString& picked);
// The entry whose cell lies under the point: the picked part in full. The cell index, or -1.
std::int16_t ReadSymbolListEntry(const TVec3& point, TShortString& name);
// The same, but the definition name: the picked part shortened (ShortenSymbolName) from 64
// characters on.
std::int16_t SymbolNameAtPoint(const TVec3& point, TShortString& name);
bool HasSymbolAtPoint(const TVec3& point);

// The lines of a new list: signature, an empty line, columns and rows, the template, "*".
std::vector<std::string> NewSymbolListLines(std::int16_t columns, std::int16_t rows,
                                            const std::vector<std::string>& templateLines);

// Adds a symbol file path (without extension) as the list's last entry, in its list form: "SYM\"
// and the rest when it lies in the symbol folder, else MakeSymbolListEntry's form. With keep (the
// symbol is overwritten) no line is added. index := the entries before the new one (the new cell);
// with keep, the existing entry's index when found, else the entry count. False when the list does
// not open or cannot be written.
bool AppendToSymbolList(std::string_view list, bool keep, std::string_view path, std::int32_t& index);

// The list without the entry line of a cell, entries counted line by line from 0 after the first
// line that is exactly "*", empty lines included.
enum class TEntryRemoval { kRemoved, kNoEndOfTemplate, kNoEntry };
TEntryRemoval RemoveListEntryLines(const std::vector<std::string>& lines, int cell, std::vector<std::string>& out,
                                   std::string& removed);

// Lines 3 and 4 replaced by the new columns and rows, the rest as it was.
bool ResizeSymbolList(std::string_view list, std::int16_t columns, std::int16_t rows);

// The template attribute after index (start with index 1): 1 to 6 from the fixed messages, then the
// template lines of the list up to the "*" line. The kind from its first character, which is
// dropped from the name; index grows by one. False at the end of the template.
bool NextTemplateAttribute(std::int32_t& index, const TSymbolListText& list, TShortString& name, std::int32_t& kind);

}  // namespace kv
