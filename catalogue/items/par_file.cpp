#include "catalogue/items/par_file.h"

#include "catalogue/items/catalogue_errors.h"
#include "catalogue/items/catalogue_table.h"
#include "platform/files.h"

namespace kv {

TParWriter::TParWriter(const std::string& file) : file_(file) { ini_.Load(file); }

void TParWriter::Text(std::string_view section, std::string_view key, std::string_view value) {
  ini_.WriteString(section, key, value);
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
  return ini_.ReadString(section, key, current);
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
  return ParseCatalogueReal(text, value) ? value != 0 : current;
}

}  // namespace kv
