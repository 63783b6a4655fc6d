#pragma once
// The peers of the export's tests, run with an argument list: ezdxf's summary of a written file (one
// fact a line, tools/dxf_peers/dxf_summary.py) and any other program by its absolute path.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/testing/source_dir.h"

namespace kv::testing {

// The program's exit code; -1 when it could not be started or did not end by itself.
inline int RunPeer(const std::vector<std::string>& args) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::vector<std::string> Summary(const std::filesystem::path& file) {
  const auto summary = file.string() + ".txt";
  EXPECT_EQ(RunPeer({"/usr/bin/python3", FindSourceDir() + "/tools/dxf_peers/dxf_summary.py", file.string(), summary}),
            0);
  std::vector<std::string> lines;
  std::ifstream in(summary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The count of "model KIND n", 0 when the kind is absent.
inline int ModelCount(const std::vector<std::string>& lines, const std::string& kind) {
  for (const std::string& line : lines)
    if (line.starts_with("model " + kind + " ")) return std::stoi(line.substr(7 + kind.size()));
  return 0;
}

}  // namespace kv::testing
