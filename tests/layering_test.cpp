// The layering of the folders: a file includes the headers of its own folder, of lower subsystems
// and of platform/, never of a higher subsystem. Tests and test helpers are held to it too, so that
// each folder can be read, built and tested on its own.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "foundation/testing/source_dir.h"

namespace fs = std::filesystem;

namespace {

// The subsystems from the bottom up; platform/ lies below them all. A folder missing here is not
// held to any order (bench/, fuzz/, tests/ and program/, the program's main, may include anything).
const std::vector<std::string> kLayers = {
    "platform", "foundation", "geometry", "database", "engine",   "display", "shell",
    "files",    "commands2d", "annotation", "symbols", "walls",   "building", "model3d",
    "render",   "macro",      "dxf",        "output",  "catalogue", "automation", "links",
};

int Rank(const std::string& folder) {
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    if (kLayers[i] == folder) return static_cast<int>(i);
  }
  return -1;
}

std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// Every include of a higher folder, as "file includes header".
std::vector<std::string> Violations() {
  std::vector<std::string> found;
  const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (const auto& entry : fs::recursive_directory_iterator(kv::testing::SourceDir())) {
    const fs::path& path = entry.path();
    const std::string rel = fs::relative(path, kv::testing::SourceDir()).string();
    if (kv::testing::IsBuildFolder(rel) || rel[0] == '.' || !entry.is_regular_file()) continue;
    if (path.extension() != ".cpp" && path.extension() != ".h") continue;
    const int own = Rank(TopFolder(rel));
    if (own < 0) continue;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[1];
      if (header.find('/') == std::string::npos) continue;  // generated headers of the build
      if (Rank(TopFolder(header)) > own) found.push_back(rel + " includes " + header);
    }
  }
  return found;
}

}  // namespace

TEST(Layering, NoFileIncludesAHigherFolder) {
  EXPECT_EQ(Violations(), std::vector<std::string>{});
}
