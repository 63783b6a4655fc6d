#pragma once
// What a drop onto a window hands its owner, told from the types the dragging program offers:
// the local files of a URI list (freedesktop text/uri-list, or KDE's own list) in the order of the
// drop, and one internet address, from the list's first http(s) entry or, when no list came,
// Mozilla's text/x-moz-url ("address\ntitle" in UTF-16). A dropped link file stands for its
// address: a freedesktop ".desktop" entry of Type=Link or an ".url" internet shortcut.
//
// The reading is the toolkit's own; this part, which any bytes may reach, is plain and fuzzed.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

struct TDropOffer {
  std::string mimeType;
  std::string bytes;
};

struct TDropItems {
  std::vector<std::string> files;  // local paths, UTF-8, in the drop's order
  std::string url;                 // empty when none came
};

// The contents of a dropped file, read only when its name marks a link file; false when unread.
using TLinkFileReader = std::function<bool(const std::string& path, std::string& bytes)>;
// Link files larger than this are taken as files.
inline constexpr std::size_t kLinkFileMax = 64 * 1024;

TDropItems ClassifyDrop(const std::vector<TDropOffer>& offers, const TLinkFileReader& readLinkFile);

// The address a link file names; empty when it names none (another kind of ".desktop" entry).
std::string LinkFileUrl(std::string_view fileName, std::string_view bytes);

}  // namespace kv::platform
