#pragma once
// The item exchange files ("SYM_3D.PAR", "VIDeda.cfg"): INI text in the working folder, changed
// key by key so that what an outside editor keeps there (its own sections) stays. Reals are
// written in general format with up to 15 significant digits and ".", booleans as "1" and "0".
// A text holding a line end, which an INI line cannot hold, is written with the escape character
// 16 (DLE): DLE "r" for CR, DLE "n" for LF and DLE DLE for itself, and read back the same way; a
// text without these characters is written as it stands, as the outside editor expects.
#include <string>
#include <string_view>

#include "platform/files/ini_file.h"

namespace kv {

class TParWriter {
 public:
  // Starts from the file as it stands (a missing file is empty).
  explicit TParWriter(const std::string& file);
  // Raises EBtlItem when the value cannot be kept (see TIniFile::WriteString).
  void Text(std::string_view section, std::string_view key, std::string_view value);
  void Real(std::string_view section, std::string_view key, double value);
  void Bool(std::string_view section, std::string_view key, bool value);
  // Raises EBtlItem when the file cannot be written.
  void Save();

 private:
  std::string file_;
  platform::TIniFile ini_;
};

class TParReader {
 public:
  // Raises EBtlItem "file not found" for a missing file.
  explicit TParReader(const std::string& file);
  std::string Text(std::string_view section, std::string_view key, std::string_view current) const;
  // A value that does not read keeps the current one.
  double Real(std::string_view section, std::string_view key, double current) const;
  bool Bool(std::string_view section, std::string_view key, bool current) const;

 private:
  platform::TIniFile ini_;
};

}  // namespace kv
