/*
 * Stores an item's values as section and key texts in an INI file and reads them back. The writer
 * collects values in memory, and they reach the disk only when Save is called. The reader needs an
 * existing file and takes the caller's current value for whatever is missing or does not parse.
 * Texts are escaped on the way out and restored on the way in.
 */
#include "catalogue/items/par_file.h"

#include "catalogue/items/catalogue_errors.h"
#include "catalogue/items/catalogue_table.h"
#include "platform/files/files.h"

namespace kv {

namespace {

constexpr char kParEscape = 16;

// A line break would end the value's line in the file, so it is written as the escape and a
// letter: "a", newline, "b" becomes "a", escape, "nb". The escape itself is doubled, so that a
// literal one before an "n" does not read back as a newline.
std::string EscapedParText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == '\r' || c == '\n' || c == kParEscape) {
      out += kParEscape;
      out += c == '\r' ? 'r' : c == '\n' ? 'n' : kParEscape;
    } else {
      out += c;
    }
  }
  return out;
}

// An escape before any other character, or at the end, stays as it stands.
std::string UnescapedParText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // At the last character next is 0, which matches no escape, so nothing is read past the end.
    const char next = i + 1 < value.size() ? value[i + 1] : '\0';
    if (value[i] == kParEscape && (next == 'r' || next == 'n' || next == kParEscape)) {
      out += next == 'r' ? '\r' : next == 'n' ? '\n' : kParEscape;
      ++i;
    } else {
      out += value[i];
    }
  }
  return out;
}

}  // namespace

// Loads what the file already holds, so new values are set on top of it.
TParWriter::TParWriter(const std::string& file) : file_(file) { ini_.Load(file); }

void TParWriter::Text(std::string_view section, std::string_view key, std::string_view value) {
  // A value the file cannot hold is not dropped without a word, which would read back as empty.
  if (!ini_.WriteString(section, key, EscapedParText(value)))
    throw EBtlItem(CatalogueText(catalogue_text::kCannotWrite, file_));
}

void TParWriter::Real(std::string_view section, std::string_view key, double value) {
  ini_.WriteString(section, key, FormatCatalogueReal(value));
}

void TParWriter::Bool(std::string_view section, std::string_view key, bool value) {
  ini_.WriteString(section, key, value ? "1" : "0");
}

void TParWriter::Save() {
  if (!ini_.Save()) throw EBtlItem(CatalogueText(catalogue_text::kCannotWrite, file_));
}

TParReader::TParReader(const std::string& file) {
  if (!platform::FileExists(file) || !ini_.Load(file)) {
    throw EBtlItem(CatalogueText(catalogue_text::kFileNotFound, file));
  }
}

std::string TParReader::Text(std::string_view section, std::string_view key, std::string_view current) const {
  std::string text;
  // A key that is present but empty gives an empty text, not the current one.
  return ini_.ReadValue(section, key, text) ? UnescapedParText(text) : std::string(current);
}

double TParReader::Real(std::string_view section, std::string_view key, double current) const {
  std::string text;
  double value = 0;
  return ini_.ReadValue(section, key, text) && ParseCatalogueReal(text, value) ? value : current;
}

bool TParReader::Bool(std::string_view section, std::string_view key, bool current) const {
  std::string text;
  if (!ini_.ReadValue(section, key, text)) return current;
  double value = 0;
  // Any nonzero number is true, so "1" and "2" both are; a word such as "true" does not parse and
  // keeps the current value.
  return ParseCatalogueReal(text, value) ? value != 0 : current;
}

}  // namespace kv
