/*
 * Sorts the raw offers of a drop into local file paths and one address, by parsing bytes alone; a
 * dropped link file's contents come through the caller's reader. ClassifyDrop walks the first URI
 * list it meets and turns each entry into a path or a web address. A path named like a link file
 * goes on to LinkFileUrl, and stays a file if no address comes back. Mozilla's type is looked at
 * only when no list was offered. The helpers pass views into the caller's bytes, which must
 * outlive them.
 */
#include "platform/desktop/drop_target.h"

#include <algorithm>
#include <cctype>

namespace kv::platform {
namespace {
namespace drop_target {

// The casts to unsigned char matter: std::tolower is undefined for the negative values a plain
// char can hold.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // The size is tested first because the subtraction would wrap round for a text shorter than the
  // suffix.
  return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The carriage return is what a CRLF line keeps after being split at "\n". A NUL is cut only at
// the end.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

bool IsWebAddress(std::string_view s) { return StartsWithNoCase(s, "http://") || StartsWithNoCase(s, "https://"); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a file URI (an empty or "localhost" host), percent-decoded; false for another.
bool LocalPath(std::string_view uri, std::string& path) {
  if (!StartsWithNoCase(uri, "file://")) return false;
  std::string_view rest = uri.substr(7);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return false;
  rest = rest.substr(slash);
  path.clear();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // "a%20b" becomes "a b". A percent sign without two hex digits after it is kept as an ordinary
    // character, so "50%" stays whole.
    if (rest[i] == '%' && i + 2 < rest.size()) {
      const int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
      if (hi >= 0 && lo >= 0) {
        path.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    path.push_back(rest[i]);
  }
  // A name with a NUL in it cannot be a file of this system.
  return !path.empty() && path.find('\0') == std::string::npos;
}

// Splits at "\n" into views of the text. An empty line in the middle is kept, but a final "\n"
// adds none: "a\nb\n" gives two lines.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// UTF-16 little-endian to UTF-8 (Mozilla's address type); a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes) {
  std::string out;
  // An odd last byte is left out, as it makes no whole unit.
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8;
  };
  for (std::size_t i = 0; i < units; ++i) {
    unsigned c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second unit is used up
      // here, hence the extra step.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool IsUriList(std::string_view type) {
  return type == "text/uri-list" || type == "application/x-kde4-urilist";
}

}  // namespace drop_target
}  // namespace

std::string LinkFileUrl(std::string_view fileName, std::string_view bytes) {
  using namespace drop_target;
  const bool desktop = EndsWithNoCase(fileName, ".desktop");
  const bool shortcut = EndsWithNoCase(fileName, ".url");
  if (!desktop && !shortcut) return {};
  const std::string_view group = desktop ? "[Desktop Entry]" : "[InternetShortcut]";
  // A shortcut has no Type key to wait for, so it counts as a link from the start; a desktop entry
  // must say so.
  bool inGroup = false, isLink = shortcut;
  std::string url;
  for (std::string_view line : Lines(bytes)) {
    line = Trimmed(line);
    if (!line.empty() && line.front() == '[') {
      // Another group's header ends the wanted one, so keys of the same name elsewhere in the file
      // don't count.
      inGroup = line == group;
      continue;
    }
    if (!inGroup) continue;
    // Split at the first "=", so that an address with "=" in its query stays whole.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, eq));
    const std::string_view value = Trimmed(line.substr(eq + 1));
    if (desktop && key == "Type") isLink = value == "Link";
    // ".desktop" keeps "URL" (and its older "URL[$e]"); shortcuts write "URL" in any case.
    if ((desktop && (key == "URL" || key == "URL[$e]")) || (shortcut && StartsWithNoCase(key, "url") && key.size() == 3))
      url = std::string(value);
  }
  // Decided only after the last line, because Type may stand below URL. Of several URL keys the
  // last one wins.
  return isLink ? url : std::string();
}

TDropItems ClassifyDrop(const std::vector<TDropOffer>& offers, const TLinkFileReader& readLinkFile) {
  using namespace drop_target;
  TDropItems items;
  bool listSeen = false;
  for (const TDropOffer& offer : offers) {
    // Only the first list counts: a program may offer the same files under both types, and they
    // would be taken twice.
    if (!IsUriList(offer.mimeType) || listSeen) continue;
    listSeen = true;
    for (std::string_view line : Lines(offer.bytes)) {
      line = Trimmed(line);
      if (line.empty() || line.front() == '#') continue;
      std::string path;
      if (LocalPath(line, path)) {
        std::string bytes;
        const bool linkName = EndsWithNoCase(path, ".desktop") || EndsWithNoCase(path, ".url");
        if (linkName && readLinkFile && readLinkFile(path, bytes) && bytes.size() <= kLinkFileMax) {
          if (std::string url = LinkFileUrl(path, bytes); !url.empty()) {
            // The first address of the drop wins. A later link file's address is dropped, yet the
            // file still isn't added to the files.
            if (items.url.empty()) items.url = std::move(url);
            continue;
          }
        }
        items.files.push_back(std::move(path));
      } else if (IsWebAddress(line) && items.url.empty()) {
        items.url = std::string(line);
      }
    }
  }
  // An offered list rules this out even if it gave nothing.
  if (!listSeen) {
    for (const TDropOffer& offer : offers) {
      if (offer.mimeType != "text/x-moz-url") continue;
      const std::string text = Utf16ToUtf8(offer.bytes);
      const std::string_view first = Trimmed(Lines(text).empty() ? std::string_view() : Lines(text).front());
      if (!first.empty()) items.url = std::string(first);
      break;
    }
  }
  return items;
}

}  // namespace kv::platform
