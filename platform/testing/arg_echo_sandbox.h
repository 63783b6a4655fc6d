#pragma once
// A test's sandbox for starting programs: a fresh folder (removed afterwards), the echo child
// (platform/testing/arg_echo.cpp) told to write into it, and PATH under the test's control.
// The environment is put back as it was when the sandbox ends.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace kv::testing {

class ArgEchoSandbox {
  // First, as the folder names below are made from it.
  TTempFolder temp_{"kv_spawn"};

 public:
  ArgEchoSandbox() { std::filesystem::create_directory(bin); }

  // PATH becomes the sandbox's bin folder alone.
  void UseSandboxPath() { path_.emplace("PATH", bin); }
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
    const std::string text = ReadFileBytes(echoOut);
    std::vector<std::string> records;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
      records.push_back(text.substr(start, end - start));
    return records;
  }

  const std::string folder = temp_.Dir();
  const std::string bin = folder + "/bin";
  const std::string echoOut = folder + "/echo.out";

 private:
  TScopedEnv out_{"KV_ARG_ECHO_OUT", echoOut};
  std::optional<TScopedEnv> path_;
};

}  // namespace kv::testing
