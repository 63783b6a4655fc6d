#include "links/downloads/inet_download_thread.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "foundation/files/paths.h"
#include "platform/network/http_fetch.h"
#include "platform/main_thread_calls.h"

namespace kv {

namespace {

bool DownloadSchemeKept(std::string_view url) { return url.starts_with("http:") || url.starts_with("https:"); }

// A new file beside the target, made so that it cannot be a link or an existing file.
int CreateDownloadPartFile(const std::string& target, std::string& name) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int tries = 0; tries < 16; ++tries) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".~dl%012llx", static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    name = target + suffix;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteDownloadBlock(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::vector<std::string> ReadDownloadPrefixes(const platform::TIniFile& ini) {
  std::vector<std::string> prefixes;
  for (int n = 1; n <= 9; ++n) {
    std::string value = ini.ReadString("DOWNLOAD", "Allow" + std::to_string(n), "");
    if (!value.empty()) prefixes.push_back(std::move(value));
  }
  return prefixes;
}

std::vector<std::string> ConfiguredDownloadPrefixes() {
  platform::TIniFile ini;
  if (!ini.Load(IniFileName())) return {};
  return ReadDownloadPrefixes(ini);
}

bool DownloadAddressAllowed(std::string_view url, const std::vector<std::string>& prefixes) {
  if (!DownloadSchemeKept(url)) return false;
  for (const std::string& prefix : prefixes) {
    if (!url.starts_with(prefix)) continue;
    if (url.size() == prefix.size() || prefix.back() == '/') return true;
    const char next = url[prefix.size()];
    if (next == '/' || next == '?' || next == '#') return true;
  }
  return false;
}

TamInetDownloadThread::TamInetDownloadThread() : allowed_(ConfiguredDownloadPrefixes()) {}
TamInetDownloadThread::TamInetDownloadThread(std::vector<std::string> allowedPrefixes)
    : allowed_(std::move(allowedPrefixes)) {}

TamInetDownloadThread::~TamInetDownloadThread() {
  terminated_ = true;
  WaitFor();
}

bool TamInetDownloadThread::SetSource(std::string_view url) {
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
  source_ = std::string(url);
  return true;
}

void TamInetDownloadThread::Resume() {
  if (worker_.joinable()) return;
  worker_ = std::thread([this] {
    Execute();
    platform::PostToMainThread([this] {
      if (OnTerminate) OnTerminate(*this);
    });
  });
}

void TamInetDownloadThread::WaitFor() {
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
  std::int64_t length = -1;
  std::string pending;
  bool writeFailed = false;
  const auto flushBlock = [&](std::string_view block) {
    if (!WriteDownloadBlock(fd, block)) {
      writeFailed = true;
      return false;
    }
    bytesReceived_ += static_cast<std::uint32_t>(block.size());
    if (OnProgress) {
      platform::PostToMainThread([this] {
        if (OnProgress) OnProgress(*this);
      });
    }
    return !terminated_;
  };
  platform::THttpHandlers handlers;
  handlers.onRedirect = [&](const std::string& url) { return DownloadAddressAllowed(url, allowed_); };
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
    while (go && pending.size() - used >= kDownloadBlock) {
      go = flushBlock(std::string_view(pending).substr(used, kDownloadBlock));
      used += kDownloadBlock;
    }
    pending.erase(0, used);
    return go;
  };
  platform::THttpResult result = platform::HttpFetch().Get(source_, "KAVREL", handlers);
  if (result == platform::THttpResult::kComplete && !pending.empty() && !flushBlock(pending) && writeFailed) {
    result = platform::THttpResult::kFailed;
  }
  const bool whole = result == platform::THttpResult::kComplete && status >= 200 && status <= 299 && !writeFailed &&
                     (length < 0 || static_cast<std::int64_t>(bytesReceived_) == length);
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (whole && synced && std::rename(partName.c_str(), TargetFileName.c_str()) == 0) {
    ErrorText.clear();
    return true;
  }
  ::unlink(partName.c_str());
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
