#pragma once
// Copies one file from a web address to a local file on a worker thread, for objects and drawings
// dragged from a web browser and for the catalogue browser. Only "http:" and "https:" addresses
// under a prefix the user allowed in Kavrel32.ini ([DOWNLOAD] "Allow1".."Allow9") are fetched;
// with none allowed, nothing is. What arrives is never run.
//
// The target is replaced only by a whole answer: the bytes go into a new file beside it, which is
// renamed over the target after an HTTP 2xx answer whose body arrived complete. A failed, cut,
// stopped or refused transfer leaves the target as it was.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files/ini_file.h"

namespace kv {

inline constexpr std::size_t kDownloadBlock = 1024;

// The allowed prefixes of the INI file's [DOWNLOAD] section, in key order, empty ones left out.
std::vector<std::string> ReadDownloadPrefixes(const platform::TIniFile& ini);
// The same from the program's Kavrel32.ini.
std::vector<std::string> ConfiguredDownloadPrefixes();
// The address as it is checked and fetched: its path's unreserved characters percent-decoded,
// empty segments dropped and dot segments resolved. None for an address that still holds an escaped
// separator or an escaped escape of a dot or separator, a malformed escape, or a backslash: a
// server could read those as a way out of the allowed folder.
std::optional<std::string> NormalDownloadAddress(std::string_view url);
// True when the normal form of the address starts with the normal form of the prefix and the
// prefix ends at a boundary of it (so that "http://host" allows "http://host/a" but not
// "http://host.example/a").
bool DownloadAddressAllowed(std::string_view url, const std::vector<std::string>& prefixes);

class TamInetDownloadThread {
 public:
  // The allowed prefixes are read from the INI file now.
  TamInetDownloadThread();
  explicit TamInetDownloadThread(std::vector<std::string> allowedPrefixes);
  ~TamInetDownloadThread();
  TamInetDownloadThread(const TamInetDownloadThread&) = delete;
  TamInetDownloadThread& operator=(const TamInetDownloadThread&) = delete;

  // Keeps the address when its scheme ("http:", "https:", letter case as written) and prefix are
  // allowed; otherwise clears the source and leaves the reason in ErrorText. True when kept.
  bool SetSource(std::string_view url);
  const std::string& Source() const { return source_; }

  // Starts the transfer on its own thread (once). OnTerminate then runs on the main thread.
  void Resume();
  // The transfer stops after the block it is on.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Waits for the worker's end (not for OnTerminate, which the main loop runs).
  void WaitFor();
  // The transfer itself, on the calling thread; true when the target was replaced.
  bool Execute();

  std::string TargetFileName;
  std::function<void(TamInetDownloadThread&)> OnProgress;
  std::function<void(TamInetDownloadThread&)> OnTerminate;

  std::uint32_t BytesReceived() const { return bytesReceived_; }
  std::uint32_t BytesAvailable() const { return bytesAvailable_; }
  // Why the last address or transfer was refused or failed (UTF-8); empty after a success.
  std::string ErrorText;

 private:
  std::vector<std::string> allowed_;
  std::string source_;
  std::atomic<bool> terminated_{false};
  std::atomic<std::uint32_t> bytesReceived_{0};
  std::atomic<std::uint32_t> bytesAvailable_{0};
  std::thread worker_;
};

}  // namespace kv
