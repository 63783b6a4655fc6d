#pragma once
// INI files, read and written as the system's own files: sections and keys are found without
// regard to case (ASCII letters), and a write changes only the bytes of the value it writes.
// Every other byte stays as it was: comments, blank lines, the order and case of the keys, the
// blanks around "=", the line ends (CR LF or LF, whichever the file uses) and a last line without
// a line end.
//
// Lines: "[name]" opens a section (the name ends at its "]"); "key=value" holds a key; a line whose
// first non-blank character is ";" is a comment; anything else is kept and not read. A key and its
// value are read without their leading and trailing blanks (spaces and tabs), and nothing else is
// taken away: unlike the Windows profile functions, a quoted value keeps its quotes, and a "!"
// comment stays part of the value (the configuration readers clean values themselves). Of several
// sections of one name the first is read, and of several keys of one name in it the first.
//
// A new key goes after the last key of its section (after the section's line when it has none), a
// new section at the end of the file; a file without line ends gets CR LF, as the system writes.
//
// Texts are bytes, taken and given as they stand in the file. File names are UTF-8 in the Windows
// form that platform/files understands ("\" separates, a drive letter is dropped, names are found
// without regard to case).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::platform {

class TIniFile {
 public:
  TIniFile() = default;
  // A file held in memory only (Save then has nowhere to go and fails).
  static TIniFile FromBytes(std::string bytes);

  // Reads the file. A missing file reads as an empty one; false (with the last file error) when
  // it exists and cannot be read.
  bool Load(std::string_view fileName);
  // Writes a changed file back as a whole (WriteWholeFile); true when nothing was changed or the
  // write succeeded.
  bool Save();

  const std::string& FileName() const { return fileName_; }
  const std::string& Bytes() const { return bytes_; }
  bool Modified() const { return modified_; }

  bool SectionExists(std::string_view section) const;
  // The names of the sections in the file's order, each name once (the first spelling of names
  // that differ only in case).
  std::vector<std::string> SectionNames() const;
  bool KeyExists(std::string_view section, std::string_view key) const;
  // The value of the key; false when the section or the key is missing.
  bool ReadValue(std::string_view section, std::string_view key, std::string& value) const;
  // The value, or defaultValue when the section or the key is missing.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // Sets the value, adding the key (and its section) when missing. false, and nothing changed,
  // when a line could not hold it: a line end in any part, an empty key, a key with "=" or one
  // that would read as a comment or a section, a section name with "]".
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // The keys and values of the first section of that name, in the file's order, repeated keys too.
  std::vector<std::pair<std::string, std::string>> SectionValues(std::string_view section) const;
  struct TWrite {
    std::string section, key, value;
  };
  // WriteString for each in turn, the file gone through once: a table of many keys is written in
  // the time of one. The count of those that could not be written (see WriteString).
  int WriteStrings(const std::vector<TWrite>& writes);
  // Removes every section of that name with all its lines; false when there was none.
  bool EraseSection(std::string_view section);
  // Removes the key's line; false when there was none.
  bool DeleteKey(std::string_view section, std::string_view key);

 private:
  std::string fileName_;
  std::string bytes_;
  bool modified_ = false;
};

// Reads a whole file; false (with the last file error) when it is missing or cannot be read.
bool ReadWholeFile(std::string_view fileName, std::string& bytes);

// Replaces a file's contents as a whole: the bytes go into a new file beside it, written through
// to the disk, which is then renamed over the old one, so that a crash leaves either the old file
// or the new one. An existing file keeps its permissions (and owner, where we may set it); a link
// keeps pointing at its file, which is the one replaced. A new file gets the permissions of the
// process's file-creation mask. false (with the last file error) when it could not be done; the
// old file is then untouched and no temporary file is left.
bool WriteWholeFile(std::string_view fileName, std::string_view bytes);

}  // namespace kv::platform
