/*
 * Fetches one allowed address into a file on a worker thread. SetSource checks the address against
 * the allowed prefixes and keeps its normal form; Resume then starts Execute, which streams the
 * body into a part file beside the target and renames it over the target only when the answer is
 * whole. Progress and the end are told through calls posted to the main thread. TargetFileName has
 * to be set before Resume, because the part file's name is built from it.
 */
#include "links/downloads/inet_download_thread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "foundation/files/paths.h"
#include "platform/network/http_fetch.h"
#include "platform/desktop/main_thread_calls.h"

namespace kv {

namespace {

// The comparison is case-sensitive: "HTTP:" is not kept.
bool DownloadSchemeKept(std::string_view url) { return url.starts_with("http:") || url.starts_with("https:"); }

// A new file beside the target, made so that it cannot be a link or an existing file.
int CreateDownloadPartFile(const std::string& target, std::string& name) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int tries = 0; tries < 16; ++tries) {
    char suffix[32];
    // The mask leaves 48 bits, so the suffix is ".~dl" and 12 hex digits, 16 characters in all.
    std::snprintf(suffix, sizeof suffix, ".~dl%012llx", static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    name = target + suffix;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try; any other error, such as a missing folder,
    // would come back each time.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteDownloadBlock(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered; the rest stays in the view for the next round, and
    // a call broken by a signal is repeated.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// For these characters the escape and the plain character mean the same, so "%6C" and "l" have to
// compare equal.
bool UnreservedInAddress(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The path with its unreserved characters decoded and the other escapes in upper case; empty when
// an escape is malformed or stands for a separator, or for an escape of a dot or a separator (a
// server that decodes twice would walk up through it).
std::optional<std::string> DecodedAddressPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\\') return std::nullopt;
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 2 >= path.size()) return std::nullopt;
    const int high = HexDigitValue(path[i + 1]), low = HexDigitValue(path[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const auto byte = static_cast<unsigned char>(high * 16 + low);
    i += 2;
    if (UnreservedInAddress(byte)) {
      out += static_cast<char>(byte);
      continue;
    }
    if (byte == '/' || byte == '\\') return std::nullopt;
    // i now stands on the second hex digit, so the next two characters could form an inner escape.
    // "%252e" decodes to "%" followed by 2e, a dot, and is refused; "%2520" hides only a space and
    // is kept as it is.
    if (byte == '%' && i + 2 < path.size()) {
      const int h2 = HexDigitValue(path[i + 1]), l2 = HexDigitValue(path[i + 2]);
      const int inner = h2 < 0 || l2 < 0 ? -1 : h2 * 16 + l2;
      if (inner == '.' || inner == '/' || inner == '\\') return std::nullopt;
    }
    // Upper-case digits give one spelling to compare: "%c3" and "%C3" both become "%C3".
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

// Dot segments resolved as RFC 3986 section 5.2.4 does, on a path that starts with "/". Empty
// segments are dropped first, as the servers' file systems read "a//b" as "a/b": resolving ".."
// against an empty segment would otherwise leave a path that a server reads one folder higher.
std::string PathWithoutDotSegments(std::string_view path) {
  // The segments are views into path. For "/lib/../x//y", lib is kept and popped again, x is kept,
  // the empty segment is skipped and y is kept, which gives "/x/y".
  std::vector<std::string_view> kept;
  std::size_t at = 1;
  bool endsInFolder = false;
  // at may equal the size, so that the empty segment behind a final slash is still seen: "/a/"
  // sets endsInFolder there and keeps its slash.
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view segment = path.substr(at, slash - at);
    const bool last = slash == path.size();
    if (segment == "..") {
      // At the top there is nothing to pop, so "/../a" becomes "/a".
      if (!kept.empty()) kept.pop_back();
      endsInFolder = last;
    } else if (segment == "." || segment.empty()) {
      endsInFolder = last;
    } else {
      kept.push_back(segment);
      endsInFolder = false;
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string_view segment : kept) {
    out += '/';
    out += segment;
  }
  if (out.empty() || endsInFolder) out += '/';
  return out;
}

}  // namespace

std::optional<std::string> NormalDownloadAddress(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  const std::size_t pathAt = std::min(url.find_first_of("/?#", scheme + 3), url.size());
  const std::size_t pathEnd = std::min(url.find_first_of("?#", pathAt), url.size());
  const std::string_view authority = url.substr(0, pathAt);
  // Escapes are decoded in the path only, so a host part holding one, or a backslash, is refused.
  if (authority.find_first_of("\\%") != std::string_view::npos) return std::nullopt;
  std::string path(url.substr(pathAt, pathEnd - pathAt));
  if (path.empty()) path = "/";
  const std::optional<std::string> decoded = DecodedAddressPath(path);
  if (!decoded) return std::nullopt;
  return std::string(authority) + PathWithoutDotSegments(*decoded) + std::string(url.substr(pathEnd));
}

std::vector<std::string> ReadDownloadPrefixes(const platform::TIniFile& ini) {
  std::vector<std::string> prefixes;
  // An empty entry is skipped and does not end the list: Allow1 and Allow3 work without Allow2.
  for (int n = 1; n <= 9; ++n) {
    std::string value = ini.ReadString("DOWNLOAD", "Allow" + std::to_string(n), "");
    if (!value.empty()) prefixes.push_back(std::move(value));
  }
  return prefixes;
}

std::vector<std::string> ConfiguredDownloadPrefixes() {
  platform::TIniFile ini;
  // Without a readable settings file the list is empty, and DownloadAddressAllowed then refuses
  // every address.
  if (!ini.Load(IniFileName())) return {};
  return ReadDownloadPrefixes(ini);
}

bool DownloadAddressAllowed(std::string_view address, const std::vector<std::string>& prefixes) {
  if (!DownloadSchemeKept(address)) return false;
  const std::optional<std::string> normal = NormalDownloadAddress(address);
  if (!normal) return false;
  const std::string_view url = *normal;
  for (const std::string& written : prefixes) {
    // A prefix is compared in the same form (a bare host gains its "/").
    const std::optional<std::string> normalPrefix = NormalDownloadAddress(written);
    if (!normalPrefix) continue;
    const std::string& prefix = *normalPrefix;
    if (!url.starts_with(prefix)) continue;
    if (url.size() == prefix.size() || prefix.back() == '/') return true;
    const char next = url[prefix.size()];
    if (next == '/' || next == '?' || next == '#') return true;
  }
  return false;
}

// The prefixes are read once, here; a later change of the settings does not reach this object.
TamInetDownloadThread::TamInetDownloadThread() : allowed_(ConfiguredDownloadPrefixes()) {}
TamInetDownloadThread::TamInetDownloadThread(std::vector<std::string> allowedPrefixes)
    : allowed_(std::move(allowedPrefixes)) {}

TamInetDownloadThread::~TamInetDownloadThread() {
  // The flag is set before waiting, so that a running download stops after its next block. The
  // wait is needed because the worker uses this object's members.
  terminated_ = true;
  WaitFor();
}

bool TamInetDownloadThread::SetSource(std::string_view url) {
  // Cleared first, so after a refusal Execute finds no source and returns without touching a file.
  source_.clear();
  ErrorText.clear();
  if (url.starts_with("ftp:") || url.starts_with("gopher:")) {
    ErrorText = "Adresu \"" + std::string(url) + "\" nelze stáhnout: protokol není podporován.";
    return false;
  }
  if (!DownloadSchemeKept(url)) {
    ErrorText = "Adresa \"" + std::string(url) + "\" není internetová adresa.";
    return false;
  }
  if (!DownloadAddressAllowed(url, allowed_)) {
    ErrorText = "Stahování z adresy \"" + std::string(url) + "\" není povoleno.";
    return false;
  }
  // The address is fetched in the form that was checked.
  source_ = *NormalDownloadAddress(url);
  return true;
}

void TamInetDownloadThread::Resume() {
  // The worker stays joinable after its work is done, until WaitFor joins it; a second Resume
  // before that does nothing.
  if (worker_.joinable()) return;
  worker_ = std::thread([this] {
    Execute();
    platform::PostToMainThread([this] {
      if (OnTerminate) OnTerminate(*this);
    });
  });
}

void TamInetDownloadThread::WaitFor() {
  // A thread cannot join itself, so a call from the worker returns at once.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

bool TamInetDownloadThread::Execute() {
  if (source_.empty()) return false;
  bytesReceived_ = 0;
  bytesAvailable_ = 0;
  std::string partName;
  const int fd = CreateDownloadPartFile(TargetFileName, partName);
  if (fd < 0) {
    ErrorText = "Soubor \"" + TargetFileName + "\" nelze zapsat.";
    return false;
  }
  int status = 0;
  // -1 stands for an unknown length; the final size comparison is then left out.
  std::int64_t length = -1;
  std::string pending;
  bool writeFailed = false;
  // Returns false both for a failed write and for a requested stop; writeFailed tells the two
  // apart.
  const auto flushBlock = [&](std::string_view block) {
    if (!WriteDownloadBlock(fd, block)) {
      writeFailed = true;
      return false;
    }
    bytesReceived_ += static_cast<std::uint32_t>(block.size());
    if (OnProgress) {
      platform::PostToMainThread([this] {
        // Asked again here because the handler may have been cleared before the main thread gets
        // to this call.
        if (OnProgress) OnProgress(*this);
      });
    }
    return !terminated_;
  };
  platform::THttpHandlers handlers;
  // A redirect must pass the same check as the first address, and url is rewritten so that the
  // form checked is the form fetched.
  handlers.onRedirect = [&](std::string& url) {
    if (!DownloadAddressAllowed(url, allowed_)) return false;
    url = *NormalDownloadAddress(url);
    return true;
  };
  handlers.onHeaders = [&](int code, std::int64_t size) {
    status = code;
    length = size;
    if (size > 0) bytesAvailable_ = static_cast<std::uint32_t>(std::min<std::int64_t>(size, UINT32_MAX));
  };
  handlers.onData = [&](std::string_view bytes) {
    // An error page is not what was asked for: its body is not kept.
    if (status < 200 || status > 299) return false;
    pending.append(bytes);
    std::size_t used = 0;
    bool go = true;
    // Only full blocks are written here: with two and a half blocks pending, two go out and the
    // half waits for more data or for the end.
    while (go && pending.size() - used >= kDownloadBlock) {
      go = flushBlock(std::string_view(pending).substr(used, kDownloadBlock));
      used += kDownloadBlock;
    }
    pending.erase(0, used);
    return go;
  };
  platform::THttpResult result = platform::HttpFetch().Get(source_, "KAVREL", handlers);
  // Writes the last partial block. A stop requested only now leaves the result complete, since all
  // the data has arrived; only a failed write changes it.
  if (result == platform::THttpResult::kComplete && !pending.empty() && !flushBlock(pending) && writeFailed) {
    result = platform::THttpResult::kFailed;
  }
  // If the server announced 1000 bytes and 900 were written, the file is not whole, even though
  // the transfer ended normally.
  const bool whole = result == platform::THttpResult::kComplete && status >= 200 && status <= 299 && !writeFailed &&
                     (length < 0 || static_cast<std::int64_t>(bytesReceived_) == length);
  // Synced before the rename, so that the target's name does not come to stand for content that
  // has not reached the disk.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  // The part file lies in the target's folder, so the rename replaces the target in one step;
  // until then an existing target keeps its old content.
  if (whole && synced && std::rename(partName.c_str(), TargetFileName.c_str()) == 0) {
    ErrorText.clear();
    return true;
  }
  ::unlink(partName.c_str());
  // Status 0 means that onHeaders never ran, so the stop is put down to the redirect check.
  if (result == platform::THttpResult::kStopped && status == 0) {
    ErrorText = "Přesměrování mimo povolené adresy bylo odmítnuto.";
  } else if (terminated_ && result == platform::THttpResult::kStopped) {
    ErrorText = "Stahování bylo přerušeno.";
  } else {
    ErrorText = "Soubor \"" + source_ + "\" se nepodařilo stáhnout.";
  }
  return false;
}

}  // namespace kv
