// Build-time tool: makes the shipped component catalogue (the dBase tables of walls, windows,
// doors and their jambs, their category tables, the jamb relation tables, the detail-level table
// and a few symbol files) from its authored text source.
//
//   make_catalogue SOURCE OUTPUT_FOLDER
//
// The source is UTF-8 text. "[TABLE name]" starts a table: its next line gives the fields
// ("NAME:TYPE:LENGTH:DECIMALS", tab-separated), every further line a record (values tab-separated,
// converted to CP852). A value "@icon:RRGGBB" of a blob field is a 16 x 16 icon of that colour on
// the transparent olive. "[SYMBOLS]" lists symbol files (paths below the output folder) written with
// the built-in default symbol. Lines starting "#" and empty lines are skipped. Tables go to
// OUTPUT_FOLDER/DBF/. Two runs give the same bytes: the tables' date of last change is fixed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/dm/data_module.h"
#include "catalogue/items/default_wall_symbol.h"
#include "catalogue/lists/categories.h"
#include "platform/pictures/bmp_file.h"
#include "platform/text/codepages.h"
#include "platform/dbase/dbf_table.h"
#include "platform/files/ini_file.h"

namespace {

using kv::platform::dbase::TDbfField;
using kv::platform::dbase::TDbfResult;
using kv::platform::dbase::TDbfTable;

int CatalogueToolFail(const std::string& what) {
  std::fprintf(stderr, "make_catalogue: %s\n", what.c_str());
  return 1;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, '\t')) parts.push_back(part);
  if (!line.empty() && line.back() == '\t') parts.emplace_back();
  return parts;
}

std::string IconBytes(const std::string& hex) {
  const unsigned long rgb = std::stoul(hex, nullptr, 16);
  kv::platform::TBmpImage icon = kv::CategoryProgramIcon(2);
  icon.palette[3] = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                     static_cast<std::uint8_t>(rgb)};
  return kv::platform::EncodeBmp(icon);
}

// The date of last change of every shipped table: 1 January 2026.
bool FixTableDate(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) return false;
  const char date[3] = {126, 1, 1};
  file.seekp(1);
  file.write(date, 3);
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_catalogue SOURCE OUTPUT_FOLDER\n", stderr);
    return 2;
  }
  const std::string source = argv[1], output = std::string(argv[2]) + "/";
  std::ifstream in(source);
  if (!in) return CatalogueToolFail("cannot read " + source);
  std::filesystem::remove_all(output);
  std::filesystem::create_directories(output + "DBF");
  std::string line, table;
  std::vector<std::string> tables;
  std::unique_ptr<TDbfTable> open;
  bool symbols = false, needFields = false;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::string where = source + ":" + std::to_string(lineNo);
    if (line.rfind("[TABLE ", 0) == 0 && line.back() == ']') {
      open.reset();
      table = output + "DBF/" + line.substr(7, line.size() - 8) + ".dbf";
      tables.push_back(table);
      symbols = false;
      needFields = true;
      continue;
    }
    if (line == "[SYMBOLS]") {
      open.reset();
      symbols = true;
      continue;
    }
    if (symbols) {
      const std::string path = output + line;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      if (!kv::platform::WriteWholeFile(path, kv::DefaultWallSymbolBytes())) return CatalogueToolFail("cannot write " + path);
      continue;
    }
    if (table.empty()) return CatalogueToolFail(where + ": a record outside a table");
    const std::vector<std::string> parts = SplitTabs(line);
    if (needFields) {
      std::vector<TDbfField> fields;
      for (const std::string& field : parts) {
        std::vector<std::string> f;
        std::istringstream s(field);
        for (std::string piece; std::getline(s, piece, ':');) f.push_back(piece);
        if (f.size() != 4 || f[1].size() != 1) return CatalogueToolFail(where + ": a field is NAME:TYPE:LENGTH:DECIMALS");
        fields.push_back({f[0], f[1][0], static_cast<std::uint8_t>(std::stoi(f[2])),
                          static_cast<std::uint8_t>(std::stoi(f[3])), 0});
      }
      if (TDbfTable::Create(table, fields) != TDbfResult::kOk) return CatalogueToolFail("cannot make " + table);
      if (TDbfTable::Open(table, false, open) != TDbfResult::kOk) return CatalogueToolFail("cannot open " + table);
      needFields = false;
      continue;
    }
    if (parts.size() > open->Fields().size()) return CatalogueToolFail(where + ": more values than fields");
    std::uint32_t recNo = 0;
    if (open->Append(recNo) != TDbfResult::kOk) return CatalogueToolFail(where + ": cannot append");
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const bool icon = parts[i].rfind("@icon:", 0) == 0;
      const std::string value = icon ? IconBytes(parts[i].substr(6)) : kv::platform::Utf8ToOem(parts[i]);
      if (open->WriteField(recNo, static_cast<int>(i), value) != TDbfResult::kOk) {
        return CatalogueToolFail(where + ": value " + std::to_string(i + 1) + " does not fit its field");
      }
    }
  }
  open.reset();
  for (const std::string& t : tables) {
    if (!FixTableDate(t)) return CatalogueToolFail("cannot date " + t);
  }
  return 0;
}
