/*
 * Turns help source texts into the bytes of an index and a page file, all in memory. The sources
 * are first parsed line by line into one list of pages, then a list of positions is sorted instead
 * of the pages themselves, so that records follow key order while page bytes keep source order.
 * The first error ends the work with a message, and index and pages are not touched until every
 * check has passed.
 */
#include "shell/help/help_files.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/text/codepages.h"

namespace kv {
namespace {

// The key is already in its final form, OEM and blank-padded, and goes unchanged into both files.
struct THelpPageSource {
  std::string key;  // 16 bytes
  std::vector<std::string> lines;
};

// Writes the lowest byte first whatever the machine's own order: 258 becomes 02 01 00 00.
void PutHelpInt32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The OEM form of a UTF-8 text; false when a character has no OEM code.
bool HelpTextToOem(std::string_view utf8, std::string& oem) {
  // A zero byte replaces each character without an OEM code, so finding one means the conversion
  // failed.
  oem = platform::Utf8ToOem(utf8, '\0');
  return oem.find('\0') == std::string::npos;
}

std::string HelpSourcePlace(const THelpSource& source, int line, std::string_view what) {
  return source.name + ":" + std::to_string(line) + ": " + std::string(what);
}

}  // namespace

// "HELP" gets four blanks, and an empty text becomes eight blanks.
std::string HelpName8(std::string_view text) {
  std::string name(text.substr(0, kHelpNameLength));
  name.resize(kHelpNameLength, ' ');
  return name;
}

bool BuildHelpFiles(const std::vector<THelpSource>& sources, std::string& index, std::string& pages,
                    std::string& error) {
  std::vector<THelpPageSource> all;
  for (const THelpSource& source : sources) {
    std::size_t at = 0;
    int number = 0;
    // Starts anew with each source, so stray text at the head of one file is reported and not
    // added to the last page of the file before.
    bool inPage = false;
    while (at < source.text.size()) {
      std::size_t end = source.text.find('\n', at);
      // A last line without a line end still counts. A text that does end in one yields no extra
      // empty line, because at then equals the size.
      if (end == std::string::npos) end = source.text.size();
      std::string_view line(source.text.data() + at, end - at);
      at = end + 1;
      ++number;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // An "@" in the first column starts a header even inside a page, so no page line can begin
      // with one.
      if (!line.empty() && line.front() == '@') {
        const std::size_t blank = line.find(' ');
        std::string topic, menu;
        // The first blank splits the header and any later one lands in the menu, where it is
        // refused: "@A B C" gives the menu "B C". The test for a missing blank must come first, as
        // the substr calls rely on its position.
        if (blank == std::string_view::npos || !HelpTextToOem(line.substr(1, blank - 1), topic) ||
            !HelpTextToOem(line.substr(blank + 1), menu) || topic.empty() || menu.empty() ||
            topic.find(' ') != std::string::npos || menu.find(' ') != std::string::npos) {
          error = HelpSourcePlace(source, number, "a page header is \"@TOPIC MENU\" or \"@TOPIC *\"");
          return false;
        }
        // Lengths are taken after the conversion, so an accented letter of two UTF-8 bytes counts
        // as one character.
        if (topic.size() > kHelpNameLength || menu.size() > kHelpNameLength) {
          error = HelpSourcePlace(source, number, "a topic or menu name has more than 8 characters");
          return false;
        }
        THelpPageSource page;
        page.key = HelpName8(topic);
        if (menu == "*") {
          page.key += static_cast<char>(kHelpMarker);
          page.key += std::string(kHelpNameLength - 1, ' ');
        } else {
          page.key += HelpName8(menu);
        }
        all.push_back(std::move(page));
        inPage = true;
        continue;
      }
      if (!inPage) {
        if (line.empty() || line.front() == '#') continue;
        error = HelpSourcePlace(source, number, "text before the first page header");
        return false;
      }
      std::string oem;
      if (!HelpTextToOem(line, oem)) {
        error = HelpSourcePlace(source, number, "a character the OEM code page lacks");
        return false;
      }
      if (oem.size() > kHelpLineLength) {
        error = HelpSourcePlace(source, number, "a line of more than 78 characters");
        return false;
      }
      all.back().lines.push_back(std::move(oem));
    }
  }
  // The records' order is the search's: by the key's bytes taken unsigned. A topic-only key is
  // compared on its topic alone, so it may not share its topic with another page.
  std::map<std::string, std::size_t> byTopic;
  std::vector<std::size_t> order(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) order[i] = i;
  const auto unsignedLess = [&](std::size_t a, std::size_t b) {
    return std::memcmp(all[a].key.data(), all[b].key.data(), kHelpKeyLength) < 0;
  };
  std::sort(order.begin(), order.end(), unsignedLess);
  // Comparing neighbours is enough, because sorting puts all keys of one topic side by side. "@A
  // *" together with "@A M1" is refused: a search for A under M1 would match both.
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const std::string& a = all[order[i]].key;
    const std::string& b = all[order[i + 1]].key;
    const bool anyMenu = static_cast<std::uint8_t>(a[kHelpNameLength]) == kHelpMarker ||
                         static_cast<std::uint8_t>(b[kHelpNameLength]) == kHelpMarker;
    if (a == b || (anyMenu && a.compare(0, kHelpNameLength, b, 0, kHelpNameLength) == 0)) {
      error = "the page " + platform::OemToUtf8(b) + " is given twice";
      return false;
    }
  }
  if (static_cast<std::int64_t>(all.size()) > kHelpMaxRecords) {
    error = "more than 32767 pages";
    return false;
  }
  // Pages trailing empty lines dropped, in source order.
  std::vector<std::uint32_t> start(all.size()), finish(all.size());
  pages.clear();
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::vector<std::string>& lines = all[i].lines;
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // Offsets include the 16-byte header. A first page of two lines runs from 0 to 16 + 156 = 172,
    // and the next page starts at 172.
    start[i] = static_cast<std::uint32_t>(pages.size());
    pages += all[i].key;
    for (std::string line : lines) {
      line.resize(kHelpLineLength, ' ');
      pages += line;
    }
    finish[i] = static_cast<std::uint32_t>(pages.size());
  }
  index.clear();
  index += static_cast<char>(kHelpMarker);
  PutHelpInt32(index, static_cast<std::uint32_t>(all.size()));
  // start and finish are indexed by source position, as is the page list, so i serves all three
  // and the record's own number is not needed.
  for (std::size_t i : order) {
    index += all[i].key;
    PutHelpInt32(index, start[i]);
    PutHelpInt32(index, finish[i]);
  }
  return true;
}

}  // namespace kv
