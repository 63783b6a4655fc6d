#pragma once
// The message texts as shipped in data/messages.txt, in the OEM code page, for tests that need
// the real texts (a font file's signature, its extension).
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "foundation/testing/source_dir.h"
#include "platform/text/codepages.h"
#include "platform/testing/temp_folder.h"

namespace kv::testing {

inline std::map<int, std::string> ShippedMessageTexts() {
  std::map<int, std::string> texts;
  std::istringstream lines(ReadFileBytes(SourceDir() + "/data/messages.txt"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    const std::string text = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
    texts[std::atoi(line.c_str())] = platform::Utf8ToOem(text);
  }
  return texts;
}

}  // namespace kv::testing
