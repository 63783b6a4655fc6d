#pragma once
// Empty Paradox tables for tests and the fixtures tool: the header block only, with the field list
// of the table format asked for; records are added through the engine.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/paradox_file.h"
#include "platform/testing/temp_folder.h"

namespace kv::testing {

struct TParadoxFieldDef {
  std::string name;
  std::uint8_t type = 1;
  std::uint8_t size = 0;
};

// The header block of an empty table (no blocks yet).
inline std::string ParadoxHeaderBytes(int version, const std::vector<TParadoxFieldDef>& fields,
                                      int recordSize = -1) {
  using namespace kv::platform::paradox;
  std::string h(kParadoxBlockSize, '\0');
  auto put16 = [&](int at, int v) {
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  int size = 0;
  for (const TParadoxFieldDef& f : fields) size += f.size;
  put16(0x00, recordSize >= 0 ? recordSize : size);
  put16(0x02, kParadoxBlockSize);
  h[0x04] = 2;  // a table without a primary key
  h[0x05] = 2;  // blocks of 2 KB
  h[0x21] = static_cast<char>(fields.size());
  h[0x39] = static_cast<char>(version == kParadoxVersion4 ? 9 : 4);  // format 4.x, else 3.5
  const int headerLength = version == kParadoxVersion4 ? 120 : 88;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    h[headerLength + 2 * i] = static_cast<char>(fields[i].type);
    h[headerLength + 2 * i + 1] = static_cast<char>(fields[i].size);
  }
  int at = headerLength + 6 * static_cast<int>(fields.size()) + 83;
  for (const TParadoxFieldDef& f : fields) {
    h.replace(static_cast<std::size_t>(at), f.name.size(), f.name);
    at += static_cast<int>(f.name.size()) + 1;
  }
  return h;
}

inline void WriteParadoxTable(const std::string& path, int version, const std::vector<TParadoxFieldDef>& fields) {
  WriteFileBytes(path, ParadoxHeaderBytes(version, fields));
}

}  // namespace kv::testing

namespace kv::testing {

// The golden tables of platform/testdata/paradox, written afresh: a 3.5 and a 4 table of every
// kind of field but type 8 (30 records), type 8 in a table of its own, and a table of 128-byte
// records that crosses into a third block. Names without extension, in the order written.
inline std::vector<std::string> WriteParadoxFixtures(const std::string& folder) {
  using namespace kv::platform::paradox;
  const std::vector<TParadoxFieldDef> kinds = {{"CISLO", kParadoxAlpha, 16}, {"NAZEV", kParadoxAlpha, 20},
                                                {"DATUM", kParadoxDate, 4},   {"POCET", kParadoxShort, 2},
                                                {"CENA", kParadoxMoney, 8},   {"PLOCHA", kParadoxNumber, 8}};
  struct TFixture {
    std::string name;
    int version;
    std::vector<TParadoxFieldDef> fields;
    int records;
  };
  const std::vector<TFixture> fixtures = {
      {"PARC35", kParadoxVersion35, kinds, 30},
      {"PARC40", kParadoxVersion4, kinds, 30},
      {"MENA8", kParadoxVersion35, {{"KOD", kParadoxAlpha, 6}, {"KURS", kParadoxMoney8, 8}}, 5},
      {"WIDE128", kParadoxVersion35, {{"KLIC", kParadoxAlpha, 100}, {"TEXT", kParadoxAlpha, 28}}, 40},
  };
  std::vector<std::string> names;
  for (const TFixture& fx : fixtures) {
    const std::string path = folder + "/" + fx.name + ".DB";
    WriteParadoxTable(path, fx.version, fx.fields);
    TParadoxFile f;
    f.name = path;
    if (OpenParadoxTable(f) != 0) continue;
    for (int i = 1; i <= fx.records; ++i) {
      TParadoxRecordPos pos;
      if (AppendParadoxRecord(f, pos) != TParadoxResult::kOk) break;
      TParadoxField c;
      bool more = FirstParadoxField(f, c);
      for (int n = 0; more && n < f.fieldCount; ++n, more = NextParadoxField(f, c)) {
        std::string value;
        switch (c.type) {
          case kParadoxAlpha: value = (n == 0 ? "K" : "T") + std::to_string((i * 7) % 31); break;
          case kParadoxDate: value = std::to_string(1 + i % 28) + "." + std::to_string(1 + i % 12) + "." + std::to_string(1990 + i); break;
          case kParadoxShort: value = std::to_string(i * 100 - 1500); break;
          case kParadoxMoney: value = std::to_string(i * 12) + ".34"; break;
          case kParadoxNumber: value = std::to_string(i) + ".5"; break;
          case kParadoxMoney8: value = std::to_string(i) + ".25"; break;
          default: break;
        }
        WriteParadoxValue(f, pos, c, value);
      }
    }
    CloseParadoxTable(f);
    names.push_back(fx.name);
  }
  return names;
}

}  // namespace kv::testing
