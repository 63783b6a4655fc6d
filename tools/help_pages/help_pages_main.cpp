// Build-time tool: makes the program's help files from their sources.
//   kv_help_pages MESSAGES OUTPUT_FOLDER SOURCE...
// The files are named by message 1849 of MESSAGES (data/messages.txt), the default help file, with
// the extensions ".idx" and ".hlp"; their formats are in shell/help/help_files.h.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/help/help_files.h"

namespace {

constexpr const char* kDefaultHelpNumber = "1849\t";

bool ReadWholeText(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteWholeText(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out.flush());
}

// The text of message 1849 (UTF-8), up to its marker column; empty when the file has none.
std::string DefaultHelpName(const std::string& messages) {
  const std::string key = std::string("\n") + kDefaultHelpNumber;
  std::size_t at = messages.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  const std::size_t end = messages.find_first_of("\t\r\n", at);
  return messages.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: kv_help_pages MESSAGES OUTPUT_FOLDER SOURCE...\n");
    return 2;
  }
  std::string messages;
  if (!ReadWholeText(argv[1], messages)) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  const std::string name = DefaultHelpName(messages);
  if (name.empty()) {
    std::fprintf(stderr, "%s: message 1849 (the help file's name) is missing\n", argv[1]);
    return 1;
  }
  std::vector<kv::THelpSource> sources;
  for (int i = 3; i < argc; ++i) {
    kv::THelpSource source;
    source.name = argv[i];
    if (!ReadWholeText(argv[i], source.text)) {
      std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
      return 1;
    }
    sources.push_back(std::move(source));
  }
  std::string index, pages, error;
  if (!kv::BuildHelpFiles(sources, index, pages, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string base = std::string(argv[2]) + "/" + name;
  if (!WriteWholeText(base + ".idx", index) || !WriteWholeText(base + ".hlp", pages)) {
    std::fprintf(stderr, "%s: cannot be written\n", base.c_str());
    return 1;
  }
  return 0;
}
