// A macro makes a dBase file field by field (B98, B99), fills it through the record library
// (B245, B247, B248), and an outside reader lists what it wrote.
#include "catalogue/dm/macro_database.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "macro/builtins/database_rows.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_memory.h"
#include "platform/testing/temp_folder.h"

namespace kv::macro_database_test {
namespace {

constexpr std::int32_t kFileVar = 30000;
constexpr std::int32_t kNameVar = 30300;
constexpr std::int32_t kTypeVar = 30600;
constexpr std::int32_t kIntVar = 30900;
constexpr std::int32_t kRecordVar = 31000;

std::string Sv(std::int32_t at) { return "PUSH2 255\nPUSH2 0\nPUSH4 " + std::to_string(at) + "\n"; }
std::string Ad(std::int32_t at) { return "PUSH4 " + std::to_string(at) + "\n"; }
std::string In(int v) { return "PUSH2 " + std::to_string(v) + "\n"; }

std::string RunPython(const std::string& script) {
  std::string out;
  FILE* pipe = popen(("/usr/bin/python3 -W ignore -c '" + script + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[1024];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

class MacroDbfFile : public testing::VmFixture {
 protected:
  MacroDbfFile() {
    RegisterDatabaseRows();
    InstallMacroDatabasePort();
  }
  // Runs the code with the file's name, a field name and type, and three ints set; the results in
  // order on the stack.
  void Exec(const std::string& code, const std::string& name = "", const std::string& type = "",
            std::array<std::int16_t, 3> ints = {}, const std::string& record = "") {
    Load(code + "HALT\n.stack 40000\n");
    VmWriteString(kFileVar, TShortString(file));
    VmWriteString(kNameVar, TShortString(name));
    VmWriteString(kTypeVar, TShortString(type));
    for (int i = 0; i < 3; ++i) VmWriteInt16(kIntVar + 2 * i, ints[static_cast<std::size_t>(i)]);
    std::uint8_t bytes[852] = {};
    bytes[6] = static_cast<std::uint8_t>(record.size());
    std::copy(record.begin(), record.end(), bytes + 7);
    VmWriteMemory(bytes, kRecordVar, sizeof bytes);
    TVmRun run;
    VmRun(run);
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  }
  std::string Patch() const {
    return Sv(kFileVar) + Ad(kIntVar) + Sv(kNameVar) + Sv(kTypeVar) + Ad(kIntVar + 2) + Ad(kIntVar + 4) + "CALLB 99\n";
  }

  testing::TTempFolder dir{"kv_macro_dbf"};
  std::string file = dir.Path("tabulka.dbf");
};

TEST_F(MacroDbfFile, AHeaderTwoFieldsAndThreeAppendsMakeATableAReaderLists) {
  Exec(Sv(kFileVar) + Ad(kIntVar) + "CALLB 98\n", "", "", {2, 0, 0});
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  Exec(Patch(), "NAZEV", "C", {1, 10, 0});
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  // A field patched again counts once in the record length.
  Exec(Patch(), "NAZEV", "Char", {1, 12, 0});
  Exec(Patch(), "POCET", "N", {2, 5, 0});
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  // Descriptor 0 would lie over the file header: refused, the file as it was.
  const std::string before = dir.Read("tabulka.dbf");
  Exec(Patch(), "X", "C", {0, 5, 0});
  EXPECT_EQ(StackAt<std::int16_t>(0), -5);
  EXPECT_EQ(dir.Read("tabulka.dbf"), before);
  EXPECT_EQ(static_cast<unsigned char>(before[10]), 1 + 12 + 5);

  Exec(Sv(kFileVar) + In(0) + "CALLB 245\n");
  const std::int16_t handle = StackAt<std::int16_t>(0);
  ASSERT_GE(handle, 1);
  for (const char* values : {"okno|3", "dvere|1|", "schody|7"}) {
    Exec(Ad(kRecordVar) + In(handle) + "CALLB 247\n", "", "", {}, values);
    EXPECT_GE(StackAt<std::int16_t>(0), 1) << values;
  }
  Exec(In(handle) + In(0) + "CALLB 248\n" + In(handle) + In(0) + "CALLB 248\n" + Ad(kRecordVar) + In(handle) +
       "CALLB 247\n");
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  // A handle no longer open.
  EXPECT_EQ(StackAt<std::int16_t>(2), -1);
  EXPECT_EQ(StackAt<std::int16_t>(4), -1);

  if (RunPython("import dbfread") != "") GTEST_SKIP() << "python3-dbfread is not installed";
  EXPECT_EQ(RunPython("import dbfread\n"
                      "t = dbfread.DBF(\"" + file + "\", load=True)\n"
                      "print([(f.name, f.type, f.length) for f in t.fields])\n"
                      "print([list(r.values()) for r in t.records])\n"),
            "[('NAZEV', 'C', 12), ('POCET', 'N', 5)]\n[['okno', 3], ['dvere', 1], ['schody', 7]]\n");
}

}  // namespace
}  // namespace kv::macro_database_test
