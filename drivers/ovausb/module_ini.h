/*
 * Loads all lines into memory on construction, answers lookups from them and puts them back on
 * disk when Save is called. Reads and writes find their line through FindKey, which starts from
 * FindSection, so both agree on what counts: the first matching key in the first section of that
 * name. A Set without a following Save is lost with the object.
 */
#pragma once
// The modules' own reading and writing of the parameter file: INI text whose sections and keys are
// found without regard to case. A write changes only its key's line (or adds it at the end of its
// section); every other line stays, so the program's and other editors' keys survive.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kv::winmod {

class TModuleIni {
 public:
  // A file that can't be opened leaves the list empty: lookups then give their fallbacks, and Save
  // can still create the file.
  explicit TModuleIni(std::string file) : file_(std::move(file)) {
    std::ifstream in(file_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      // Binary mode keeps the '\r', which would otherwise end up in the values. Save ends lines
      // with "\r\n", whichever ending was read.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(line);
    }
  }

  std::string Get(std::string_view section, std::string_view key, std::string_view fallback) const {
    const int at = FindKey(section, key);
    if (at < 0) return std::string(fallback);
    const std::string& line = lines_[std::size_t(at)];
    // Cuts at the first '=', so the value may hold more of them: "a = b=c" gives "b=c". A key with
    // nothing after it gives an empty text, not the fallback.
    return Trim(line.substr(line.find('=') + 1));
  }
  int GetInt(std::string_view section, std::string_view key, int fallback) const {
    const std::string v = Get(section, key, "");
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    // Leading digits are enough: "12cm" gives 12, while "cm" leaves end at the start and gives the
    // fallback.
    return v.empty() || end == v.c_str() ? fallback : int(n);
  }
  double GetReal(std::string_view section, std::string_view key, double fallback) const {
    const std::string v = Get(section, key, "");
    std::istringstream in(v);
    // Keeps the decimal point independent of the process locale; SetReal does the same, so written
    // values read back.
    in.imbue(std::locale::classic());
    double x = 0;
    return (in >> x) ? x : fallback;
  }
  bool HasSection(std::string_view section) const { return FindSection(section) >= 0; }

  void Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string line = std::string(key) + "=" + std::string(value);
    const int at = FindKey(section, key);
    if (at >= 0) {
      lines_[std::size_t(at)] = line;
      return;
    }
    int s = FindSection(section);
    if (s < 0) {
      lines_.push_back("[" + std::string(section) + "]");
      lines_.push_back(line);
      return;
    }
    std::size_t end = std::size_t(s) + 1;
    std::size_t insertAt = end;
    // Remembers the place after the last line with content, so blank lines before the next section
    // stay there. With "[A]", "x=1", "", "[B]" the new line goes in at index 2.
    for (; end < lines_.size() && !IsSection(lines_[end]); ++end) {
      if (!Trim(lines_[end]).empty()) insertAt = end + 1;
    }
    lines_.insert(lines_.begin() + std::ptrdiff_t(insertAt), line);
  }
  void SetReal(std::string_view section, std::string_view key, double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(10);
    out << value;
    Set(section, key, out.str());
  }
  bool Save() const {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    for (const std::string& l : lines_) out << l << "\r\n";
    return bool(out);
  }

 private:
  static std::string Trim(std::string s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
  }
  static bool Same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             // The cast is needed because tolower is undefined for negative char values, which
             // bytes above 127 can be.
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }
  static bool IsSection(const std::string& line) {
    const std::string t = Trim(line);
    return !t.empty() && t[0] == '[';
  }
  int FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const std::string t = Trim(lines_[i]);
      if (t.size() >= 2 && t[0] == '[') {
        const std::size_t close = t.find(']');
        if (close != std::string::npos && Same(std::string_view(t).substr(1, close - 1), section)) return int(i);
      }
    }
    return -1;
  }
  int FindKey(std::string_view section, std::string_view key) const {
    const int s = FindSection(section);
    if (s < 0) return -1;
    for (std::size_t i = std::size_t(s) + 1; i < lines_.size() && !IsSection(lines_[i]); ++i) {
      // A line such as ";Width=3" has the key ";Width" and so doesn't match "Width".
      const std::size_t eq = lines_[i].find('=');
      if (eq != std::string::npos && Same(Trim(lines_[i].substr(0, eq)), key)) return int(i);
    }
    return -1;
  }

  std::string file_;
  std::vector<std::string> lines_;
};

}  // namespace kv::winmod
