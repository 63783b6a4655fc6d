// The drop's types told apart: files once and in order, one address from a list, from Mozilla's
// type alone, and from link files; another kind of ".desktop" entry stays a file.
#include "platform/desktop/drop_target.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kv::platform {
namespace {

// Writes each ASCII character as one little-endian UTF-16 unit, its byte followed by a zero: "Ot"
// becomes 4F 00 74 00. It holds for ASCII only, since each byte is taken for a whole character.
std::string Utf16(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

TEST(DropTarget, TheTypesOfADropGiveItsFilesAndOneAddress) {
  // The Editor entry has a URL line too, so its case shows that the entry's Type decides, not the
  // presence of an address. Site.URL has an upper-case ending and CRLF lines, and the address
  // expected from it carries no carriage return.
  const std::map<std::string, std::string> linkFiles = {
      {"/home/u/Web.desktop", "[Desktop Entry]\nName=Web\nType=Link\nURL=https://example.org/plan\n"},
      {"/home/u/Editor.desktop", "[Desktop Entry]\nType=Application\nExec=editor\nURL=https://example.org/x\n"},
      {"/home/u/Site.URL", "[InternetShortcut]\r\nURL=http://example.com/a\r\n"},
  };
  // Answers from the map in place of the disk; a path not in it fails and leaves `bytes`
  // untouched.
  const TLinkFileReader reader = [&](const std::string& path, std::string& bytes) {
    const auto found = linkFiles.find(path);
    if (found == linkFiles.end()) return false;
    bytes = found->second;
    return true;
  };
  struct TCase {
    const char* name;
    std::vector<TDropOffer> offers;
    std::vector<std::string> files;
    std::string url;
  };
  // The first case offers /a/one.vx6 under two types and expects it once. The second puts
  // Mozilla's type before the list and still expects the list's address.
  const TCase cases[] = {
      {"three files once, in order",
       {{"text/uri-list", "file:///a/one.vx6\r\nfile:///a/two%20x.vx6\r\nfile://localhost/b/three.VX6\r\n"},
        {"text/plain", "/a/one.vx6"}},
       {"/a/one.vx6", "/a/two x.vx6", "/b/three.VX6"},
       ""},
      {"a browser link with a list and Mozilla's type",
       {{"text/x-moz-url", Utf16("https://other.example/\nOther")},
        {"text/uri-list", "https://example.org/page\r\n"},
        {"text/plain", "https://example.org/page"}},
       {},
       "https://example.org/page"},
      {"Mozilla's type alone", {{"text/x-moz-url", Utf16("https://example.org/m\nTitle")}}, {}, "https://example.org/m"},
      {"KDE's list", {{"application/x-kde4-urilist", "file:///k/a.vx6\n"}}, {"/k/a.vx6"}, ""},
      {"a Link entry", {{"text/uri-list", "file:///home/u/Web.desktop\n"}}, {}, "https://example.org/plan"},
      {"an internet shortcut", {{"text/uri-list", "file:///home/u/Site.URL\n"}}, {}, "http://example.com/a"},
      {"an entry of another type", {{"text/uri-list", "file:///home/u/Editor.desktop\n"}},
       {"/home/u/Editor.desktop"}, ""},
      {"a remote host's file and other schemes", {{"text/uri-list", "file://server/x.vx6\nftp://a/b\n# note\n"}}, {}, ""},
      {"nothing readable", {{"text/plain", "hello"}}, {}, ""},
  };
  // The trace names the case in a failure, and EXPECT lets the later cases run.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TDropItems items = ClassifyDrop(c.offers, reader);
    EXPECT_EQ(items.files, c.files);
    EXPECT_EQ(items.url, c.url);
  }
}

}  // namespace
}  // namespace kv::platform
