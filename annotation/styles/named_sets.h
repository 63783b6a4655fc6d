#pragma once
// The files of named sets that the dimension style file (mode 317) and the text parameter sets
// (mode 256) share: plain text beside the program's other data (path slot 6), lines ending in CR LF,
// a sequence of entries of a fixed number of lines each opened by a line "*NAME". A name is the
// text after "*" up to the first "," (or the line's end) and is compared in upper case; names
// written are at most 8 characters. Numbers are written and read without the user's locale.
//
// An entry runs from its "*" line over the fixed number of lines; it ends early at a line that
// begins with "*" after its second line (a description may begin with "*", a value never does),
// so a cut entry never swallows the entry after it. Lines outside entries are dropped on a
// rewrite.
//
// A file is never rewritten in place: the new text goes to a file of a unique name beside it, is
// written through to the disk and renamed over it; a failure at any step leaves the file as it was
// and reports the step's code. Two running programs never share a scratch name.
//
// The mode side: pages of 15 names on F1 to F10 and Shift+F1 to Shift+F5, Shift+F6 the earlier
// and Shift+F7 the later page, the back key.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kNamedSetPathSlot = 6;
inline constexpr int kNamedSetNameMax = 8;
inline constexpr int kNamedSetPageSize = 15;
inline constexpr int kNamedSetEarlierKey = 16;  // Shift+F6
inline constexpr int kNamedSetLaterKey = 17;    // Shift+F7
// The lead-in of "<name> not found" before a typed name that no entry has.
inline constexpr std::int16_t kNamedSetNotFoundLead = Msg(1866);
inline constexpr std::int16_t kNamedSetNotFoundTail = Msg(1438);
// File code of a missing file, and of a write that failed without a code of the system's own.
inline constexpr std::int32_t kNamedSetFileMissing = 2;
inline constexpr std::int32_t kNamedSetWriteFault = 29;

// ---- Names and entries ---------------------------------------------------------------------------

std::string UpperName(std::string_view name);
bool IsNamedEntryLine(std::string_view line);
// The name of an entry line, upper-cased; the line "*ABC,xyz" names ABC.
std::string NamedEntryName(std::string_view line);
// The name of the list: the line padded with blanks to 9 characters, characters 2 to 9.
std::string ListedEntryName(std::string_view line);
// A name as a key gives it: trailing blanks removed, cut at the first ",".
std::string ChosenEntryName(std::string_view listed);

struct TNamedEntry {
  std::size_t first = 0;  // the "*" line
  std::size_t count = 0;  // lines, the "*" line included; below entryLines when cut
};
std::vector<TNamedEntry> ScanNamedEntries(const std::vector<std::string>& lines, std::size_t entryLines);
// The index of the first entry of that name (compared in upper case, length included), or -1.
int FindNamedEntry(const std::vector<std::string>& lines, const std::vector<TNamedEntry>& entries,
                   std::string_view name);

// The entries sorted by their names (byte order, a stable sort); of two neighbours with equal names
// the earlier goes, so an entry appended last replaces an older one of its name in any case.
void SortNamedEntries(std::vector<std::vector<std::string>>& entries);

// ---- Numbers -------------------------------------------------------------------------------------

// The shortest text that reads back as the same float ("C" locale), or with `digits` significant
// digits when digits > 0.
std::string FormatFileReal(float value, int digits = 0);
// A number as written above, blanks around it allowed; false for anything else.
bool ParseFileReal(std::string_view text, float& value);
bool ParseFileInteger(std::string_view text, std::int32_t& value);

// ---- The file ------------------------------------------------------------------------------------

// The path of slot 6 followed by the text of the message.
std::string NamedSetFileName(std::int16_t message);
// The file's lines (CR LF or LF ends; a last line without an end counts). 0, or the file code
// (kNamedSetFileMissing when the file does not exist).
std::int32_t ReadNamedSetFile(std::string_view name, std::vector<std::string>& lines);
// A new empty file; an existing one is left as it is. 0 or the file code.
std::int32_t CreateNamedSetFile(std::string_view name);
// Each line followed by CR LF, by way of a unique file beside the old one renamed over it. 0, or
// the code of the first step that failed (the file then as it was, no scratch file left).
std::int32_t ReplaceNamedSetFile(std::string_view name, const std::vector<std::string>& lines);

// A seam kept for tests: the step of the next rewrites that fails.
enum class TNamedSetFault : int { kNone = 0, kCreate, kWrite, kFlush, kRename };
TNamedSetFault& NamedSetFault();

// ---- Pages of names on the keys -----------------------------------------------------------------

struct TNamePage {
  std::int16_t first = 0;  // the first name shown
  bool later = false;      // a later page exists
  bool earlier = false;
};
// Keys 1 to 15 carry names first.. that exist, 16 and 17 turn the page when there is one to turn
// to, the back key. `first` never goes below 0.
void ShowNamePage(const TShortString* names, int count, TNamePage& page);
// A key of the page: the index of the name it carries (-1 for none), or the page turned.
enum class TPageKey { kName, kTurned, kOther };
TPageKey NamePageKey(int functionKey, int count, TNamePage& page, int& index);
// "<1866><name><1438>" on the info line.
void ShowNameNotFound(std::string_view name);

}  // namespace kv
