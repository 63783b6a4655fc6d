#pragma once
// A test's sandbox for starting programs: a fresh folder (removed afterwards), the echo child
// (platform/testing/arg_echo.cpp) told to write into it, and PATH under the test's control.
// The environment is put back as it was when the sandbox ends.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kv::testing {

class ArgEchoSandbox {
 public:
  ArgEchoSandbox() {
    SaveVariable("PATH", savedPath);
    SaveVariable("KV_ARG_ECHO_OUT", savedOut);
    std::string pattern = (std::filesystem::temp_directory_path() / "kv_spawn_XXXXXX").string();
    if (mkdtemp(pattern.data())) folder = pattern;
    bin = folder + "/bin";
    std::filesystem::create_directory(bin);
    echoOut = folder + "/echo.out";
    setenv("KV_ARG_ECHO_OUT", echoOut.c_str(), 1);
  }
  ~ArgEchoSandbox() {
    RestoreVariable("PATH", savedPath);
    RestoreVariable("KV_ARG_ECHO_OUT", savedOut);
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
  ArgEchoSandbox(const ArgEchoSandbox&) = delete;
  ArgEchoSandbox& operator=(const ArgEchoSandbox&) = delete;

  // PATH becomes the sandbox's bin folder alone.
  void UseSandboxPath() const { setenv("PATH", bin.c_str(), 1); }
  // Puts the echo child into bin under the given name.
  void InstallEchoAs(const std::string& name) const {
    std::filesystem::create_symlink(KV_ARG_ECHO, bin + "/" + name);
  }
  // The working folder and arguments the echo child wrote, once it has written them; nothing
  // when it has not written within a generous while (it was never started).
  std::optional<std::vector<std::string>> WaitForEcho() const {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(echoOut)) {
      if (std::chrono::steady_clock::now() > giveUp) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(echoOut, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> records;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
      records.push_back(text.substr(start, end - start));
    return records;
  }

  std::string folder;
  std::string bin;
  std::string echoOut;

 private:
  static void SaveVariable(const char* name, std::optional<std::string>& saved) {
    if (const char* value = std::getenv(name)) saved = value;
  }
  static void RestoreVariable(const char* name, const std::optional<std::string>& saved) {
    if (saved) setenv(name, saved->c_str(), 1);
    else unsetenv(name);
  }
  std::optional<std::string> savedPath;
  std::optional<std::string> savedOut;
};

}  // namespace kv::testing
