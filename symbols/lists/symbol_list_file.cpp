/*
 * Reads, edits and writes symbol list files as plain vectors of lines. A reader opens the list,
 * lets the header call set the grid size and move the list's next index past the template, then
 * takes entries one by one until a call returns false. The lookups by cell or point do all of this
 * anew on each call, so they see the file as it is on disk and also set the grid globals. The
 * editing functions change the lines in memory and write the whole file back, except for removal,
 * which leaves the writing to its caller.
 */
#include "symbols/lists/symbol_list_file.h"

#include <charconv>
#include <string>

#include "database/drawing/drawing_header.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/files/paths.h"
#include "foundation/text/text_builders.h"
#include "platform/files/ini_file.h"
#include "symbols/grid/symbol_grid.h"
#include "symbols/library/symbol_paths.h"

namespace kv {

namespace {
namespace symbol_list_file {

constexpr std::size_t kListHeaderLines = 4;
// A list larger than this is no list: the grid has at most 250 cells.
constexpr std::size_t kListListBytesMax = 4u << 20;

std::string ListMessageString(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return text.Str();
}

bool ListBeginsWithStar(const std::string& line) { return !line.empty() && line[0] == '*'; }

// The integer at the start of a line (blanks before it skipped); 0 when there is none.
std::int16_t ListLineInteger(const std::string& line) {
  // Text after the number is ignored, so "12 wide" gives 12. A value that fits an int is clamped,
  // so 40000 becomes 32767, but one too large for an int fails to parse and gives 0, as does a
  // leading "+".
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos) return 0;
  int value = 0;
  const char* first = line.data() + at;
  const auto [end, error] = std::from_chars(first, line.data() + line.size(), value);
  if (error != std::errc() || end == first) return 0;
  if (value > 32767) value = 32767;
  if (value < -32768) value = -32768;
  return static_cast<std::int16_t>(value);
}

// The index of the first line after the header and template, or lines.size().
std::size_t ListFirstEntryLine(const std::vector<std::string>& lines) {
  // The search starts after the header, so a star in the free text does not count. If the star is
  // the last line, the result is lines.size() as well, the same as with no star;
  // AppendToSymbolList has to tell the two apart.
  for (std::size_t i = kListHeaderLines; i < lines.size(); ++i) {
    if (ListBeginsWithStar(lines[i])) return i + 1;
  }
  return lines.size();
}

std::string ListUpper(std::string_view text) {
  // The text passes through a short string, so anything beyond kShortStringMax characters is cut
  // off.
  TShortString s;
  AssignShortString(s, kShortStringMax, text);
  UpperCaseOem(s);
  return s.Str();
}

// The list form of a symbol file path.
std::string ListEntryFormOf(std::string_view path) {
  // Separators of either kind compare alike: a folder may be configured with "\" and a path
  // given with "/".
  const auto slashes = [](std::string text) {
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
    return text;
  };
  std::string folder = slashes(ListUpper(GetConfiguredPath(kPathSlotSymbols)));
  // The closing separator makes the match end at a folder boundary: "C:\LIB" must not match
  // "C:\LIBRARY\A". With the folder "C:/Lib", the path "c:\lib\doors\d1" becomes "SYM\DOORS\D1".
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  const std::string upper = slashes(ListUpper(path));
  // A folder that is empty or a lone separator is not used as a prefix, since it would match far
  // too much. The path must also be longer than the folder, so that a name remains after "SYM\".
  if (folder.size() > 1 && upper.size() > folder.size() && upper.compare(0, folder.size(), folder) == 0) {
    return "SYM\\" + upper.substr(folder.size());
  }
  TShortString full(path), entry;
  MakeSymbolListEntry(full, entry);
  return entry.Str();
}

bool ListSameEntry(std::string_view a, std::string_view b) { return ListUpper(a) == ListUpper(b); }

}  // namespace symbol_list_file
}  // namespace

using namespace symbol_list_file;

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The loop stops once start reaches the end, so "a\n" is one line, not two, and an empty text
  // has none. "\n" alone gives one empty line.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::size_t cut = end;
    // Only one CR is dropped, and the test against start keeps the cut from reaching into the line
    // before.
    if (cut > start && text[cut - 1] == '\r') --cut;
    lines.emplace_back(text.substr(start, cut - start));
    if (last) break;
    start = end + 1;
  }
  return lines;
}

std::string JoinTextLines(const std::vector<std::string>& lines) {
  // The last line gets its end too, which SplitTextLines does not turn into an extra line. Lines
  // without a line feed inside therefore come back unchanged.
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

bool OpenSymbolList(std::string_view file, TSymbolListText& list) {
  // The list is emptied first, so after a failure it holds no lines from an earlier file and next
  // is 0.
  list = TSymbolListText();
  std::string bytes;
  if (file.empty() || !platform::ReadWholeFile(file, bytes)) return false;
  if (bytes.size() > kListListBytesMax) bytes.resize(kListListBytesMax);
  list.lines = SplitTextLines(bytes);
  return true;
}

bool WriteSymbolList(std::string_view file, const std::vector<std::string>& lines) {
  return platform::WriteWholeFile(file, JoinTextLines(lines));
}

bool IsSymbolListSignature(std::string_view line) {
  if (line.size() > kListLineMax) line = line.substr(0, kListLineMax);
  const std::string signature = ListMessageString(kSymbolListSignature);
  // If the message has no text, nothing counts as a signature; otherwise an empty line would match
  // it.
  return !signature.empty() && line == signature;
}

bool ReadSymbolListSize(const TSymbolListText& list, std::int16_t& columns, std::int16_t& rows) {
  // On a short list the outputs stay untouched. A size line that holds no number still succeeds
  // and gives 0.
  if (list.lines.size() < kListHeaderLines) return false;
  columns = ListLineInteger(list.lines[2]);
  rows = ListLineInteger(list.lines[3]);
  return true;
}

std::int16_t ReadSymbolListHeader(TSymbolListText& list) {
  std::int16_t columns = 0, rows = 0;
  if (!ReadSymbolListSize(list, columns, rows)) {
    // Moving next to the end makes a later ReadListEntry return false instead of taking a header
    // line for an entry.
    list.next = list.lines.size();
    return -1;
  }
  SymbolGlobals().SetGridColumns(columns);
  SymbolGlobals().SetGridRows(rows);
  list.next = ListFirstEntryLine(list.lines);
  return 0;
}

bool SplitListEntry(TShortString& line, TShortString& shown, TShortString& picked) {
  if (line.len == 0) return false;
  const std::string text = line.Str();
  // Only the first bar splits, so further bars stay in the picked part. Without a bar, both parts
  // are the same resolved path.
  const std::size_t bar = text.find('|');
  if (bar == std::string::npos) {
    ResolveSymbolListEntry(line);
    shown = line;
    picked = line;
    return true;
  }
  AssignShortString(shown, kShortStringMax, text.substr(0, bar));
  AssignShortString(picked, kShortStringMax, text.substr(bar + 1));
  ResolveSymbolListEntry(shown);
  ResolveSymbolListEntry(picked);
  // line is an output too: "a|b" comes back as the two resolved parts joined again, cut to the
  // short string's length if need be.
  AssignShortString(line, kShortStringMax, shown.Str() + "|" + picked.Str());
  return true;
}

bool ReadListEntry(TSymbolListText& list, TShortString& line, TShortString& shown, TShortString& picked) {
  // next stays on the empty line, so further calls return false as well and nothing after it is
  // read as an entry.
  if (list.next >= list.lines.size() || list.lines[list.next].empty()) return false;
  AssignShortString(line, kShortStringMax, list.lines[list.next]);
  ++list.next;
  return SplitListEntry(line, shown, picked);
}

bool SymbolListEntryAt(int cell, TShortString& shown, TShortString& picked) {
  if (cell < 0) return false;
  TSymbolListText list;
  if (!OpenSymbolList(SymbolGlobals().ListFile().View(), list) || ReadSymbolListHeader(list) != 0) return false;
  TShortString line;
  for (int n = 0;; ++n) {
    // Entries are read in order, so cell 2 is reached at the third read. shown and picked are
    // overwritten on the way; after a false result they may hold an earlier entry and must not be
    // used.
    if (!ReadListEntry(list, line, shown, picked)) return false;
    if (n == cell) return true;
  }
}

std::int16_t ReadSymbolListEntry(const TVec3& point, TShortString& name) {
  const int cell = GridCellAtPoint(point);
  TShortString shown;
  // A point outside the grid needs no check of its own if its cell is negative, as
  // SymbolListEntryAt refuses that. An entry whose picked part is empty counts as no symbol.
  if (!SymbolListEntryAt(cell, shown, name) || name.len == 0) return -1;
  return static_cast<std::int16_t>(cell);
}

std::int16_t SymbolNameAtPoint(const TVec3& point, TShortString& name) {
  TShortString full;
  // The full name goes into a local first, so the caller's name is left alone when there is no
  // entry.
  const std::int16_t cell = ReadSymbolListEntry(point, full);
  if (cell < 0) return -1;
  ShortenSymbolName(full.View(), name);
  return cell;
}

bool HasSymbolAtPoint(const TVec3& point) {
  TShortString name;
  return SymbolNameAtPoint(point, name) >= 0;
}

std::vector<std::string> NewSymbolListLines(std::int16_t columns, std::int16_t rows,
                                            const std::vector<std::string>& templateLines) {
  std::vector<std::string> lines{ListMessageString(kSymbolListSignature), "", std::to_string(columns),
                                 std::to_string(rows)};
  // Template lines must not begin with "*", or the entries would start too early. With one
  // template line the result has six lines and no entries yet.
  lines.insert(lines.end(), templateLines.begin(), templateLines.end());
  lines.emplace_back("*");
  return lines;
}

bool AppendToSymbolList(std::string_view list, bool keep, std::string_view path, std::int32_t& index) {
  index = 0;
  TSymbolListText text;
  if (!OpenSymbolList(list, text)) return false;
  std::vector<std::string>& lines = text.lines;
  // A list without its end of template gets one: the entry must not become a template line.
  std::size_t first = ListFirstEntryLine(lines);
  // first equals the line count both when the star is missing and when it is the last line; the
  // look at the last line separates the cases, so a new list without entries does not get a second
  // star.
  if (first >= lines.size() && (lines.empty() || !ListBeginsWithStar(lines.back()))) {
    while (lines.size() < kListHeaderLines) lines.emplace_back(lines.size() == 0 ? ListMessageString(kSymbolListSignature) : "");
    lines.emplace_back("*");
    first = lines.size();
  }
  // The entries end at the first empty line: the new one goes before it, or it would not count.
  std::size_t end = first;
  while (end < lines.size() && !lines[end].empty()) ++end;
  const std::string entry = ListEntryFormOf(path);
  if (keep) {
    // The entry count is the answer when the search below finds nothing. This branch never writes
    // the file, so a star added above stays in memory only.
    index = static_cast<std::int32_t>(end - first);
    for (std::size_t i = first; i < end; ++i) {
      // Only the part before the bar is compared, without regard to case. Without a bar, find
      // gives npos and substr takes the whole line.
      if (ListSameEntry(lines[i].substr(0, lines[i].find('|')), entry)) {
        index = static_cast<std::int32_t>(i - first);
        break;
      }
    }
    return true;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), entry);
  index = static_cast<std::int32_t>(end - first);
  return WriteSymbolList(list, lines);
}

TEntryRemoval RemoveListEntryLines(const std::vector<std::string>& lines, int cell, std::vector<std::string>& out,
                                   std::string& removed) {
  // Both outputs are emptied first and filled only on kRemoved. out must not be the same vector as
  // lines, since clearing it would destroy the input.
  out.clear();
  removed.clear();
  std::size_t star = lines.size();
  for (std::size_t i = kListHeaderLines; i < lines.size(); ++i) {
    if (lines[i] == "*") {
      star = i;
      break;
    }
  }
  if (star >= lines.size()) return TEntryRemoval::kNoEndOfTemplate;
  const std::size_t at = star + 1 + static_cast<std::size_t>(cell < 0 ? lines.size() : cell);
  if (cell < 0 || at >= lines.size() || lines[at].empty()) return TEntryRemoval::kNoEntry;
  out = lines;
  removed = out[at];
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(at));
  return TEntryRemoval::kRemoved;
}

bool ResizeSymbolList(std::string_view list, std::int16_t columns, std::int16_t rows) {
  TSymbolListText text;
  if (!OpenSymbolList(list, text) || text.lines.size() < kListHeaderLines) return false;
  // Only the size lines change. Entries stay even if the new grid has fewer cells than the list
  // has entries.
  text.lines[2] = std::to_string(columns);
  text.lines[3] = std::to_string(rows);
  return WriteSymbolList(list, text.lines);
}

bool NextTemplateAttribute(std::int32_t& index, const TSymbolListText& list, TShortString& name, std::int32_t& kind) {
  // An index below 1 is raised to 1, so a loop may also start from 0.
  if (index < 1) index = 1;
  std::string line;
  if (index <= kFixedTemplateAttributes) {
    line = ListMessageString(kFixedTemplateMessages[index - 1]);
  } else {
    // Template line k of the list (k from 7 on) is its line 5 + (k - 7).
    const std::size_t at = kListHeaderLines + static_cast<std::size_t>(index - kFixedTemplateAttributes - 1);
    if (at >= list.lines.size()) return false;
    line = list.lines[at];
  }
  // An empty text ends the template just as the star does. index is not advanced then, so asking
  // again gives false once more.
  if (line.empty() || line[0] == '*') return false;
  kind = line[0] == '#' ? kTemplateInteger : line[0] == '$' ? kTemplateReal : kTemplateString;
  // The kind character is dropped whatever it is: "#COUNT" gives the integer attribute "COUNT",
  // and "SNAME" the string attribute "NAME".
  AssignShortString(name, kShortStringMax, line.substr(1));
  ++index;
  return true;
}

}  // namespace kv
