// Every message number that the code names with Msg(n) has its text in data/messages.txt.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "foundation/testing/source_dir.h"

namespace fs = std::filesystem;

namespace {

// The set stays empty when the file can't be opened, which the test's first assertion turns into a
// failure. A line counts only as number, tab, text: "131", a tab and some words give 131.
std::set<int> MessagesInFile() {
  std::set<int> numbers;
  std::ifstream in(fs::path(kv::testing::SourceDir()) / "data" / "messages.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab + 1 >= line.size()) continue;  // a number without a text
    numbers.insert(std::stoi(line.substr(0, tab)));
  }
  return numbers;
}

bool IsSource(const fs::path& p) {
  auto ext = p.extension();
  return ext == ".cpp" || ext == ".h";
}

}  // namespace

TEST(MessageFile, HoldsEveryNumberTheCodeUses) {
  const std::set<int> known = MessagesInFile();
  ASSERT_FALSE(known.empty());
  // Only literal numbers are found, so a call such as Msg(n) with a variable goes unchecked.
  const std::regex use(R"(\bMsg\(\s*(-?[0-9]+)\s*\))");
  for (const auto& entry : fs::recursive_directory_iterator(kv::testing::SourceDir())) {
    const auto& path = entry.path();
    std::string rel = fs::relative(path, kv::testing::SourceDir()).string();
    if (kv::testing::IsBuildFolder(rel) || rel[0] == '.' || !entry.is_regular_file() || !IsSource(path)) continue;
    if (rel == "tests/message_numbers_test.cpp" || rel == "foundation/text/message_numbers.h") continue;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The file is searched as one string, so a call broken over two lines still matches.
    const std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), use), end; it != end; ++it) {
      int n = std::stoi((*it)[1]);
      // A negative number stands for a message above 5000: Msg(-12) is looked up as 5012.
      if (n < 0) n = -n + 5000;
      EXPECT_TRUE(known.count(n)) << rel << " uses message " << n << ", which data/messages.txt lacks";
    }
  }
}
