// Build-time tool: turns the UTF-8 string table into a C++ source holding the texts in the ANSI
// code page, sorted by id. Lines: "<id> <text>"; blank lines and lines starting with '#' are skipped.
// A text of more than 255 characters, a duplicate id, an id outside 0..65535 or a character that
// the ANSI code page lacks stops the build.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "platform/text/codepages.h"

namespace {

std::string Escape(const std::string& bytes) {
  std::string out;
  char buf[8];
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out;
}

int Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: %s\n", file, line, what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s string_table.txt out.cpp\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return Fail(argv[1], 0, "cannot open");
  std::map<long, std::string> texts;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::size_t end = 0;
    long id = -1;
    try {
      id = std::stol(line, &end);
    } catch (...) {
      return Fail(argv[1], lineNo, "line does not start with an id");
    }
    if (id < 0 || id > 65535) return Fail(argv[1], lineNo, "id outside 0..65535");
    if (end < line.size() && line[end] == ' ') ++end;
    std::string utf8 = line.substr(end);
    std::string ansi = kv::platform::Utf8ToAnsi(utf8, '\x01');
    if (ansi.find('\x01') != std::string::npos)
      return Fail(argv[1], lineNo, "character not in the ANSI code page");
    if (ansi.size() > 255) return Fail(argv[1], lineNo, "text longer than 255 characters");
    if (!texts.emplace(id, ansi).second) return Fail(argv[1], lineNo, "duplicate id");
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << "// Generated from platform/text/string_table.txt; do not edit.\n"
         "#include <algorithm>\n#include <iterator>\n\n#include \"platform/text/string_table.h\"\n\n"
         "namespace kv::platform {\nnamespace {\n"
         "struct Entry {\n  int id;\n  std::string_view text;\n};\n"
         "constexpr Entry kEntries[] = {\n";
  for (const auto& [id, text] : texts) out << "    {" << id << ", \"" << Escape(text) << "\"},\n";
  out << "    {-1, {}}};\n}  // namespace\n\n"
         "std::string_view ResourceString(int id) {\n"
         "  auto end = std::end(kEntries) - 1;\n"
         "  auto it = std::lower_bound(std::begin(kEntries), end, id,\n"
         "                             [](const Entry& e, int key) { return e.id < key; });\n"
         "  return it != end && it->id == id ? it->text : std::string_view{};\n"
         "}\n\n}  // namespace kv::platform\n";
  return out ? 0 : Fail(argv[2], 0, "cannot write");
}
