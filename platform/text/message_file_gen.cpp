/*
 * Turns the UTF-8 message source into the numbered-line message file in two passes. The first
 * splits each source line into fields, checks them and collects the messages in a map ordered by
 * number; the first fault ends it through Fail, which records line and reason. The second walks
 * the map and writes one line per number, with empty lines for the gaps. The column limits checked
 * in the first pass are what let the second place markers without cutting text.
 */
#include "platform/text/message_file_gen.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/text/codepages.h"

namespace kv::platform {
namespace {

constexpr int kNumberColumns = 4;
constexpr int kMarkerColumn = 81;
// The text character that lands in the marker's column.
constexpr int kTextCharAtMarker = kMarkerColumn - kNumberColumns;

struct TMessage {
  std::string text;  // OEM
  char marker = 0;   // 0 none
};

bool Fail(TMessageSourceError& error, int line, std::string what) {
  error.line = line;
  error.what = std::move(what);
  return false;
}

std::string CodePoint(char32_t u) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(u));
  return buf;
}

// The text in the OEM code page, or false with what is wrong with it.
bool ToOem(std::string_view utf8, std::string& oem, std::string& what) {
  // Stops at the first character that cannot be stored, leaving oem partly filled. Malformed UTF-8
  // also ends here, reported as U+FFFD.
  oem.clear();
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t u = DecodeUtf8(utf8, pos);
    std::uint8_t c = 0;
    if (u == 0xFFFD || !UnicodeToOem(u, c)) {
      what = "character " + CodePoint(u) + " is not in the OEM code page (CP852)";
      return false;
    }
    if (c < 32 || c == 127) {
      what = "control character " + CodePoint(u) + " in the text";
      return false;
    }
    if (c == static_cast<std::uint8_t>(kMessageDelimiter)) {
      what = std::string("the text holds the delimiter \"") + kMessageDelimiter + "\"";
      return false;
    }
    oem.push_back(static_cast<char>(c));
  }
  return true;
}

// The limit of five digits keeps the sum at 99999 at most, so it cannot overflow before the range
// check. Leading zeros are accepted: "007" is 7.
bool ParseNumber(std::string_view field, int& number) {
  if (field.empty() || field.size() > 5) return false;
  number = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= kMessageNumberMax;
}

// 42 becomes two blanks and "42". Numbers above 9999 must leave early, as the padding length would
// otherwise wrap below zero.
std::string NumberColumns(int number) {
  if (number > 9999) return std::string(kNumberColumns, ' ');
  std::string columns = std::to_string(number);
  return std::string(kNumberColumns - columns.size(), ' ') + columns;
}

}  // namespace

bool BuildMessageFile(std::string_view source, std::string& file, TMessageSourceError& error) {
  std::map<int, TMessage> messages;
  int lineNo = 0;
  for (std::size_t start = 0; start < source.size();) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    // Without a final newline this goes one past the end, which still ends the loop.
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;

    std::vector<std::string_view> fields;
    // An empty field counts: "6", a tab and nothing more give two fields, and so a valid message
    // with empty text.
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    if (fields.size() < 2 || fields.size() > 3)
      return Fail(error, lineNo, "expected <number><TAB><text>[<TAB><marker>]");
    int number = 0;
    if (!ParseNumber(fields[0], number))
      return Fail(error, lineNo, "message number not in 1.." + std::to_string(kMessageNumberMax));
    TMessage message;
    if (fields.size() == 3) {
      if (fields[2] != "*" && fields[2] != "!") return Fail(error, lineNo, "marker is neither \"*\" nor \"!\"");
      message.marker = fields[2][0];
    }
    std::string what;
    if (!ToOem(fields[1], message.text, what)) return Fail(error, lineNo, what);
    // The text is in OEM by now, one byte per character, so this counts characters and columns
    // alike.
    const int length = static_cast<int>(message.text.size());
    if (length > kMessageTextMax)
      return Fail(error, lineNo, "text longer than " + std::to_string(kMessageTextMax) + " characters");
    if (message.marker && length > kMarkedMessageTextMax)
      return Fail(error, lineNo,
                  "text with a marker longer than " + std::to_string(kMarkedMessageTextMax) +
                      " characters: it and its delimiter must end by column 80");
    if (!message.marker && length >= kTextCharAtMarker) {
      // The 77th character has index 76.
      const char atMarker = message.text[kTextCharAtMarker - 1];
      if (atMarker == '*' || atMarker == '!')
        return Fail(error, lineNo,
                    std::string("character ") + std::to_string(kTextCharAtMarker) + " of the text (\"" + atMarker +
                        "\") falls in column 81 and would read as an icon marker");
    }
    if (!messages.emplace(number, std::move(message)).second)
      return Fail(error, lineNo, "message " + std::to_string(number) + " given twice");
  }

  // The output is first touched here, after the whole source has passed; a refused source leaves
  // the caller's string as it was.
  file.clear();
  file += kMessageDelimiter;
  file += "\r\n";
  // The number whose line is due. With messages 1 and 3, writing 1 sets it to 2, and the inner
  // loop adds one empty line before 3.
  int next = 1;
  for (const auto& [number, message] : messages) {
    for (; next < number; ++next) file += "\r\n";
    std::string line = NumberColumns(number) + message.text + kMessageDelimiter;
    if (message.marker) {
      // Only pads, never cuts: 4 number columns, at most 75 characters and the delimiter make 80.
      line.resize(kMarkerColumn - 1, ' ');
      line += message.marker;
    }
    file += line;
    file += "\r\n";
    next = number + 1;
  }
  return true;
}

}  // namespace kv::platform
