#include "catalogue/dm/dbf_file_writer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using kv::testing::TTempFolder;

std::string Python(const std::string& script) {
  std::string out;
  FILE* pipe = popen(("/usr/bin/python3 -W ignore -c '" + script + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[1024];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string Golden() {
  std::string bytes(32 * 3 + 33 + 1, '\0');
  bytes[0] = 3;
  bytes[8] = static_cast<char>(129);
  bytes[10] = static_cast<char>(1 + 10 + 8 + 1);
  auto field = [&](int k, const char* name, char type, int length, int decimals) {
    std::string n(name);
    bytes.replace(32 * k, n.size(), n);
    bytes[32 * k + 11] = type;
    bytes[32 * k + 16] = static_cast<char>(length);
    bytes[32 * k + 17] = static_cast<char>(decimals);
  };
  field(1, "NAZEV", 'C', 10, 0);
  field(2, "DELKA", 'N', 8, 2);
  field(3, "PLATNY", 'L', 1, 0);
  bytes[128] = 0x0D;
  bytes[129] = 0x20;
  return bytes;
}

TEST(DbfFileWriter, FieldByFieldGivesTheGoldenTableAndRefusesBadNumbers) {
  TTempFolder dir;
  std::string name = dir.Path("export.dbf") + "  ";
  ASSERT_EQ(CreateDbfFile(name, 3), 0);
  EXPECT_EQ(name, dir.Path("export.dbf"));  // trailing blanks removed in the caller's text
  EXPECT_EQ(AddDbfFieldDef(name, 1, 0, 10, "Char", "NAZEV"), 0);
  EXPECT_EQ(AddDbfFieldDef(name, 2, 2, 8, "N", "DELKA"), 0);
  EXPECT_EQ(AddDbfFieldDef(name, 3, 0, 1, "L", "PLATNY"), 0);
  std::string bytes = dir.Read("export.dbf");
  ASSERT_EQ(bytes.size(), Golden().size());
  EXPECT_EQ(bytes.substr(4), Golden().substr(4));  // bytes 1..3 hold today's date
  // A field number over the header or past the descriptors.
  for (int k : {0, -1, 4, 100}) EXPECT_EQ(AddDbfFieldDef(name, k, 0, 5, "C", "X"), -5) << k;
  EXPECT_EQ(dir.Read("export.dbf"), bytes);
  // Macros may define one field again and again: the record length counts it once.
  std::string wide = dir.Path("wide.dbf");
  ASSERT_EQ(CreateDbfFile(wide, 2), 0);
  for (int calls = 0; calls < 300; ++calls) ASSERT_EQ(AddDbfFieldDef(wide, 1, 0, 255, "C", "F"), 0) << calls;
  ASSERT_EQ(AddDbfFieldDef(wide, 2, 0, 7, "C", "G"), 0);
  ASSERT_EQ(AddDbfFieldDef(wide, 1, 0, 20, "C", "F"), 0);
  std::string wideBytes = dir.Read("wide.dbf");
  EXPECT_EQ(static_cast<unsigned char>(wideBytes[10]) | (static_cast<unsigned char>(wideBytes[11]) << 8), 1 + 20 + 7);
  for (int n : {0, 256, -3}) {
    std::string bad = dir.Path("bad.dbf");
    EXPECT_EQ(CreateDbfFile(bad, n), 2) << n;
  }
  std::string missing = dir.Path("none.dbf");
  EXPECT_EQ(AddDbfFieldDef(missing, 1, 0, 1, "C", "A"), 1);

  // The peer reads records up to the end of the file whatever the count says, so it would take the
  // blank after the descriptors for a record: the count is what a reader goes by.
  if (Python("import dbfread") != "") GTEST_SKIP() << "python3-dbfread is not installed";
  EXPECT_EQ(Python("import dbfread\n"
                   "t = dbfread.DBF(\"" + name + "\", load=True)\n"
                   "print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields], t.header.numrecords)\n"),
            "[('NAZEV', 'C', 10, 0), ('DELKA', 'N', 8, 2), ('PLATNY', 'L', 1, 0)] 0\n");
}

}  // namespace
}  // namespace kv
