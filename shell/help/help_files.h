#pragma once
// The help files' formats and how they are made from their sources.
//
// Index file (<name>.idx): byte 0 the marker character; bytes 1..4 the record count N (32-bit
// little-endian); from byte 5 N records of 24 bytes, sorted ascending by their 16-byte key in
// unsigned byte order. A key is a topic of 8 characters and a function-key-menu name of 8 (both
// blank-padded), or, for a page valid under any menu, the topic, the marker in byte 8 and 7 blanks
// that are not compared. Bytes 16..19 of a record are the page's start offset in the page file,
// 20..23 its end (exclusive).
//
// Page file (<name>.hlp): each page a 16-byte header (its key; not shown) and lines of exactly
// 78 bytes without line ends, blank-padded. A page has (end - start) div 78 lines.
//
// Sources (UTF-8 text, data/help/*.txt): a page begins with a header line "@TOPIC MENU" or
// "@TOPIC *" (valid under every menu) and holds the lines up to the next header, trailing empty
// lines dropped; topic and menu are at most 8 characters without blanks, each line at most 78
// characters in the OEM code page. The message delimiter marks highlighted words. Lines before the
// first header starting with "#" are comments.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr std::uint8_t kHelpMarker = '*';
inline constexpr int kHelpNameLength = 8;
inline constexpr int kHelpKeyLength = 16;
inline constexpr int kHelpRecordSize = 24;
inline constexpr int kHelpIndexHeader = 5;
inline constexpr int kHelpPageHeader = 16;
inline constexpr int kHelpLineLength = 78;
// The search reads the count as a signed 16-bit number.
inline constexpr std::int32_t kHelpMaxRecords = 32767;

// One source text and the name it is reported under.
struct THelpSource {
  std::string name;
  std::string text;  // UTF-8
};

// Builds the index and the page file from the sources (pages in source order, records sorted).
// false with a message "<name>:<line>: <what>" for a bad header, a name too long, a line too long
// or holding a character the OEM code page lacks, or a key given twice.
bool BuildHelpFiles(const std::vector<THelpSource>& sources, std::string& index, std::string& pages,
                    std::string& error);

// An OEM text cut to 8 characters and padded with blanks to exactly 8.
std::string HelpName8(std::string_view text);

}  // namespace kv
