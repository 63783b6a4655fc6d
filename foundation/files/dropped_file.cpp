/*
 * Keeps track of one file handed to the program, either dropped by name or to be downloaded from a
 * URL. Both setters fill the same per-context state with a name and an extension, which the query
 * functions then read. For a URL the local name is derived from its parts and placed in the
 * download folder; nothing is fetched here, so the file counts as pending only once it exists
 * there.
 */
#include "foundation/files/dropped_file.h"

#include "foundation/core/context.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {
namespace dropped_file {

constexpr int kDownloadSlot = 11;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Without a "?" or "#" the search gives npos and substr keeps the whole URL.
std::string_view WithoutQuery(std::string_view url) { return url.substr(0, url.find_first_of("?#")); }

// The extension of the name's last part, with its dot; empty without one.
std::string ExtensionOf(std::string_view name) {
  // Cutting at the last separator first keeps a dot in a folder name from counting: "a.b/c" has no
  // extension, "a.b/c.txt" gives ".txt".
  const std::size_t cut = name.find_last_of("/\\");
  const std::string_view base = cut == std::string_view::npos ? name : name.substr(cut + 1);
  const std::size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(base.substr(dot));
}

// A separator, a drive colon or a control character in a name taken from a URL would put the file
// elsewhere than the folder it is meant for.
std::string SafeName(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) c = '_';
  // Catches an empty name as well as "." and "..", which would mean a folder.
  if (name.find_first_not_of('.') == std::string::npos) name = "kv_dropdownload";
  return name;
}

}  // namespace dropped_file
}  // namespace

TDroppedFile& DroppedFile() { return Ctx().State<TDroppedFile>(); }

// The argument needs its dot, as the stored extension has one: ".PDF" matches ".pdf", "pdf" does
// not. Only ASCII letters are folded.
bool DropFileIsKind(std::string_view extension) {
  const std::string& have = DroppedFile().extension;
  if (have.size() != extension.size()) return false;
  for (std::size_t i = 0; i < have.size(); ++i)
    if (dropped_file::Upper(have[i]) != dropped_file::Upper(extension[i])) return false;
  return true;
}

bool DroppedFilePending() {
  const TDroppedFile& d = DroppedFile();
  return !d.name.empty() && FileExistsByName(d.name);
}

// Resets the record only; the file on disk stays.
void ClearDroppedFile() { DroppedFile() = {}; }

void SetDroppedFile(std::string_view name) {
  TDroppedFile& d = DroppedFile();
  d.name = std::string(name);
  d.extension = dropped_file::ExtensionOf(name);
  // An empty url is what tells a dropped file from a downloaded one, so an earlier download's URL
  // must not remain.
  d.url.clear();
}

std::string DownloadedFileName(std::string_view url) {
  using namespace dropped_file;
  const std::string_view path = WithoutQuery(url);
  const std::string extension = ExtensionOf(path);
  if (CountTokens(path, '/') < 4) return SafeName("kv_dropdownload" + extension);
  const int last = CountTokens(path, '/');
  return SafeName(GetToken(path, '/', 2) + "_" + GetToken(path, '/', last) + extension);
}

void SetDownloadedFile(std::string_view url) {
  TDroppedFile& d = DroppedFile();
  d.url = std::string(url);
  d.extension = dropped_file::ExtensionOf(dropped_file::WithoutQuery(url));
  d.name = IncludeTrailingBackslash(GetPath(dropped_file::kDownloadSlot)) + DownloadedFileName(url);
}

}  // namespace kv
