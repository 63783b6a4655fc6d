// The database rows from a macro: the table rows hand their strings to the catalogue's port in
// order and take back only what it gives; the drawing's links are found by their first 8
// characters; the record library gets a value block built from the row's own copy of the record.
#include "macro/builtins/database_rows.h"

#include <cstring>
#include <functional>
#include <vector>
#include <gtest/gtest.h>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "macro/records/entity_image.h"
#include "foundation/testing/port_fake.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/ride32_dll.h"
#include "macro/ports/catalogue.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_memory.h"

namespace kv::database_rows_test {
namespace {

// The addresses work out as strings at 30000, 30256 and so on up to 31280, ints at 31536 and the
// record at 31552. They start below the 40000 that Exec declares with .stack, so a larger layout
// needs that number raised too.
constexpr std::int32_t kVars = 30000;
// Six string variables of 256 bytes from kVars, then ints, then a record.
constexpr std::int32_t Str(int i) { return kVars + 256 * i; }
// The 16 bytes between here and the record hold eight 16-bit ints. The table window test uses six
// of them, the last at 31546, so more than eight would run into the record.
constexpr std::int32_t kIntVar = kVars + 256 * 6;
constexpr std::int32_t kRecordVar = kIntVar + 16;

// A string variable goes on the stack as upper bound, lower bound and address, so that the row
// pops the address first. S(30256) gives PUSH2 255, PUSH2 0, PUSH4 30256.
std::string S(std::int32_t at) { return "PUSH2 255\nPUSH2 0\nPUSH4 " + std::to_string(at) + "\n"; }
// A bare four-byte address. It serves for ints and records, and for the string arguments of the
// CALLC rows below, which take no bounds.
std::string L(std::int32_t at) { return "PUSH4 " + std::to_string(at) + "\n"; }
std::string I(int v) { return "PUSH2 " + std::to_string(v) + "\n"; }
std::string B(int v) { return "PUSH1 " + std::to_string(v) + "\n"; }

// A catalogue without tables that notes what it was asked.
class NoTables final : public testing::TPortFake<TMacroDatabasePort> {
 public:
  int PickFromTable(TMacroTablePick&) override { return 0; }
  int ReadDbfFieldValue(std::string_view table, std::string_view keyField, std::int32_t recNo,
                        std::string_view keyValue, std::string_view field, std::string&) override {
    // The arguments are joined in the order the port receives them, so one comparison shows both
    // their values and their order. The result string is left alone, which lets the test see that
    // the macro's variable keeps its text.
    asked = std::string(table) + "," + std::string(keyField) + "," + std::to_string(recNo) + "," +
            std::string(keyValue) + "," + std::string(field);
    return 1;
  }
  int ReadDbfFieldByKey(std::string_view, std::string_view, std::int32_t, std::string_view, std::string&) override {
    return 1;
  }
  int WriteDbfFieldValue(std::string_view, std::string_view, std::int32_t, std::string_view, std::string_view,
                         std::string_view) override {
    return 1;
  }
  int QueryDbfTable(std::string_view, std::string_view, std::string&, int&) override { return 1; }
  bool GetDbfFieldInfo(std::string_view, int, int&, int&, int&, std::string&, std::string&) override { return false; }
  int RewriteDbfHeader(std::string&, int) override { return 2; }
  int PatchDbfFieldDef(std::string&, int, std::string_view, std::string_view, int, int) override { return 1; }
  int DeleteDbfRecord(std::string_view, std::string&, std::int32_t, std::string_view) override { return 1; }
  void ResetCatalogueCache() override {}
  std::string asked;
};

// A Paradox browser that notes what it was given and answers as a user who took record 7 with Enter.
class NotingBrowser final : public testing::TPortFake<TParadoxTablesPort> {
 public:
  int BrowseParadoxTable(std::string& tableName, std::string_view keyFieldName, std::string_view viewString,
                         std::int16_t& lastKey, bool& notEnter, bool dim, std::string& keyText, std::int16_t& cursorRow,
                         std::int16_t& recordNumber, std::string_view startFieldName,
                         std::uint16_t capabilities) override {
    // The references serve for input and output, so they are noted before the assignments below
    // replace them. The dim flag is spelled out as a word to be readable in a failed comparison.
    given = tableName + "," + std::string(keyFieldName) + "," + std::string(viewString) + "," + keyText + "," +
            std::string(startFieldName) + "," + std::to_string(cursorRow) + "," + std::to_string(recordNumber) + "," +
            (dim ? "dim" : "bright");
    caps = capabilities;
    tableName = "OKNA2";
    lastKey = 13;
    notEnter = false;
    keyText = "O-7";
    cursorRow = 3;
    recordNumber = 7;
    // The outputs above are filled in whatever the status is, so a test can set status to 1 and
    // see what a row does with values that come with a failure.
    return status;
  }
  int ReadParadoxFieldByKey(std::string_view, std::string_view, std::string&, std::string_view, std::string_view,
                            std::int16_t&) override {
    return 1;
  }
  int WriteParadoxFieldByKey(std::string_view, std::string_view, std::string_view, std::string_view, std::string_view,
                             std::int16_t&) override {
    return 1;
  }
  bool ReadParadoxFieldInfo(std::string_view, int, int&, std::string&, int&, int&) override { return false; }
  std::string given;
  std::uint16_t caps = 0;
  int status = 0;
};

// What the record library was handed last.
struct TAppendCall {
  std::int32_t handle = 0, number = 0;
  std::string text;
  // Kept to be compared with null. The number it leads to is copied into value during the call, as
  // the block need not outlive it.
  const std::uint8_t* values = nullptr;
  double value = 0;
};
TAppendCall lastAppend;

// Takes the place of the library's append. The block is copied out while the call lasts, and the 7
// returned is what the row is expected to push.
std::int32_t RecordingAppend(std::int32_t handle, std::int32_t number, const ride32::TRide32ValueBlock* block) {
  lastAppend.handle = handle;
  lastAppend.number = number;
  // The text carries its length in byte 0 and its characters from byte 1 on, so a bar within it,
  // as in ab|cd, is copied like other characters.
  lastAppend.text.assign(reinterpret_cast<const char*>(block->text + 1), block->text[0]);
  lastAppend.values = block->values;
  if (block->values != nullptr) std::memcpy(&lastAppend.value, block->values, sizeof lastAppend.value);
  return 7;
}

class DatabaseRows : public testing::VmDrawingFixture {
 protected:
  DatabaseRows() {
    RegisterDatabaseRows();
    // Message 2155 reads as DB@, and another number gives itself in braces, so message 12 reads as
    // {12}. The rows thus need no message file here.
    Hooks().messageText = [](int n) { return n == 2155 ? std::string("DB@") : "{" + std::to_string(n) + "}"; };
  }
  // Loads the code, then fills the memory, then runs it. The strings go in before beforeRun, which
  // may therefore overwrite them. A failed ASSERT leaves this helper but not the calling test,
  // whose later checks still run.
  void Exec(const std::string& code) {
    Load(code + "HALT\n.stack 40000\n");
    for (const auto& [at, text] : strings) VmWriteString(at, TShortString(text));
    strings.clear();
    if (beforeRun) beforeRun();
    TVmRun run;
    VmRun(run);
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  }
  std::string Text(std::int32_t at) const {
    TShortString s;
    VmReadString(at, 255, s);
    return std::string(s.View());
  }
  // Address and text pairs for the next Exec, which empties the list once they are written.
  std::vector<std::pair<std::int32_t, std::string>> strings;
  // Unlike the strings this stays set after a run, so a later Exec of the same test calls it again
  // until it is replaced or set to nullptr.
  std::function<void()> beforeRun;
};

TEST_F(DatabaseRows, AFieldOfATableThatDoesNotOpenLeavesTheValue) {
  {
    // The inner scope ends the fake's life before the second Exec, which is to run without a
    // catalogue.
    NoTables tables;
    strings = {{Str(0), "PRVKY"}, {Str(1), "KOD"}, {Str(2), "W-1"}, {Str(3), "NAZEV"}, {Str(4), "beze zmeny"}};
    // The pushes follow the row's parameters: table, key field, record number, key value, field
    // and the variable for the result. The last one holds text beforehand, so that an unwanted
    // write would show.
    Exec(S(Str(0)) + S(Str(1)) + I(4) + S(Str(2)) + S(Str(3)) + S(Str(4)) + "CALLB 58\n");
    EXPECT_EQ(StackAt<std::int16_t>(0), 1);
    EXPECT_EQ(Text(Str(4)), "beze zmeny");
    EXPECT_EQ(tables.asked, "PRVKY,KOD,4,W-1,NAZEV");
  }
  // Without the catalogue every table answers 1 and no file is written.
  Exec(S(Str(0)) + L(kIntVar) + "CALLB 98\n" + "CALLB 159\n");
  // Results lie in call order from offset 0. Row 98 leaves a two-byte int there, so the one-byte
  // answer of row 159 follows at offset 2.
  EXPECT_EQ(StackAt<std::int16_t>(0), 2);
  EXPECT_EQ(StackAt<std::uint8_t>(2), 1);
}

TEST_F(DatabaseRows, DrawingLinksAreFoundByTheirFirstEightCharacters) {
  TDbLink link;
  link.table = "OKNA";
  link.extension = "DBF";
  link.type = 2;
  link.key = "O-120";
  ASSERT_TRUE(WriteDrawingDbLink("ABCDEFGH", link, false));
  // Twelve characters against the eight the link was stored under: the row finds it only by
  // cutting the name to ABCDEFGH.
  strings = {{Str(0), "ABCDEFGHIJKL"}};
  Exec(L(Str(0)) + L(Str(1)) + L(Str(2)) + L(Str(3)) + L(kIntVar) + B(0) + "CALLC 140\n");
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  EXPECT_EQ(Text(Str(1)), "OKNA");
  EXPECT_EQ(Text(Str(2)), "DBF");
  EXPECT_EQ(Text(Str(3)), "O-120");
  std::int16_t n = 0;
  VmReadInt16(kIntVar, n);
  EXPECT_EQ(n, 2);
  // Written under a long name, read back under its first 8.
  strings = {{Str(0), "DVERE-PRAVE"}, {Str(1), "DVERE"}, {Str(2), "DBF"}, {Str(3), "D-80"}};
  Exec(L(Str(0)) + L(Str(1)) + L(Str(2)) + L(Str(3)) + I(1) + B(0) + "CALLC 141\n");
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  ASSERT_TRUE(ReadDrawingDbLink("DVERE-PR", false, link));
  EXPECT_EQ(link.key, "D-80");
  strings = {{Str(0), "NIC"}};
  Exec(L(Str(0)) + L(Str(1)) + L(Str(2)) + L(Str(3)) + L(kIntVar) + B(0) + "CALLC 140\n");
  EXPECT_EQ(StackAt<std::uint8_t>(0), 0);
}

TEST_F(DatabaseRows, AnEntitysLinkIsWrittenReadAndDeleted) {
  TEntityRecord line;
  ASSERT_TRUE(ReadEntity(line, store.AddLine(store.layers[0], 0)));
  // The line is captured by reference and the hook stays set, so each later Exec encodes the line
  // as it stands at that moment. This is how the re-read record and the changed address below
  // reach the macro.
  beforeRun = [&line] {
    TEntityImageBytes image;
    EncodeEntityImage(line, image);
    VmWriteMemory(image, kRecordVar, kEntityImageSize);
  };
  strings = {{Str(0), "PRVEK"}, {Str(1), "OKNA"}, {Str(2), "DBF"}, {Str(3), "O-120"}};
  Exec(L(kRecordVar) + L(Str(0)) + L(Str(1)) + L(Str(2)) + L(Str(3)) + I(2) + "CALLC 143\n");
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  // The entity as the store now holds it, its attribute chain included.
  ASSERT_TRUE(ReadEntity(line, line.addr));
  TDbLink link;
  ASSERT_TRUE(ReadEntityDbLink(line, link, "PRVEK"));
  EXPECT_EQ(link.key, "O-120");
  strings = {{Str(0), "PRVEK"}};
  // Row 142 takes the link's name after the table and extension variables, where row 143 takes it
  // before them. The three calls read the link, delete it and try to read it again.
  Exec(L(kRecordVar) + L(Str(1)) + L(Str(2)) + L(Str(0)) + L(Str(3)) + L(kIntVar) + "CALLC 142\n" + L(kRecordVar) +
       L(Str(0)) + "CALLC 144\n" + L(kRecordVar) + L(Str(1)) + L(Str(2)) + L(Str(0)) + L(Str(3)) + L(kIntVar) +
       "CALLC 142\n");
  // The bytes stand in call order: the first read finds the link (1), the deletion succeeds (1)
  // and the second read finds nothing (0).
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(1), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(2), 0);
  ASSERT_TRUE(ReadEntity(line, line.addr));
  EXPECT_FALSE(ReadEntityDbLink(line, link, "PRVEK"));
  // A record the drawing does not hold gets no link.
  line.addr.block = 4000;
  Exec(L(kRecordVar) + L(Str(0)) + L(Str(1)) + L(Str(2)) + L(Str(3)) + I(2) + "CALLC 143\n");
  EXPECT_EQ(StackAt<std::uint8_t>(0), 0);
}

TEST_F(DatabaseRows, TheRecordLibraryGetsTheRowsOwnCopyOfTheRecord) {
  TRide32Dll& dll = Ride32();
  dll.Kvxbase_AppendRecord = RecordingAppend;
  // Kind 0 carries no value: no address; kind 3 its value area, copied out of the macro's memory.
  for (const int kind : {0, 3, 13}) {
    SCOPED_TRACE(kind);
    beforeRun = [kind] {
      // As the checks below show, byte 0 is the kind, the number starts at byte 2, and byte 6 is
      // the text length with the characters from byte 7. The value area is filled for each kind,
      // including those expected to pass no address.
      std::uint8_t record[ride32::kDbfRecordSize] = {};
      record[0] = static_cast<std::uint8_t>(kind);
      record[2] = 2;
      record[6] = 5;
      std::memcpy(record + 7, "ab|cd", 5);
      const double v = 12.5;
      std::memcpy(record + ride32::kDbfRecordValueAt, &v, sizeof v);
      VmWriteMemory(record, kRecordVar, ride32::kDbfRecordSize);
    };
    // Emptied for each kind, so a row that fails to call the library cannot pass on what the
    // previous round left.
    lastAppend = {};
    Exec(L(kRecordVar) + I(4) + "CALLB 247\n");
    EXPECT_EQ(StackAt<std::int16_t>(0), 7);
    EXPECT_EQ(lastAppend.handle, 4);
    EXPECT_EQ(lastAppend.number, 2);
    EXPECT_EQ(lastAppend.text, "ab|cd");
    if (kind == 3) {
      ASSERT_NE(lastAppend.values, nullptr);
      EXPECT_EQ(lastAppend.value, 12.5);
    } else {
      EXPECT_EQ(lastAppend.values, nullptr);
    }
  }
  dll.Kvxbase_AppendRecord = nullptr;
}

TEST_F(DatabaseRows, TableWindowRowsHandTheBrowserTheirValuesInItsOrder) {
  NotingBrowser browser;
  // Two bytes apart: intAt(0) is 31536 and intAt(5) is 31546.
  auto intAt = [](int i) { return kIntVar + 2 * i; };
  auto intVar = [](std::int32_t at) {
    std::int16_t v = 0;
    VmReadInt16(at, v);
    return v;
  };
  // B90: every value of the browser comes from the row, the capability word as the macro gives it.
  beforeRun = [&] {
    VmWriteInt16(intAt(2), 5);   // cursor row
    VmWriteByte(intAt(3), 1);    // dim
    VmWriteInt16(intAt(4), 12);  // record number
    VmWriteInt16(intAt(5), 0x0031);
  };
  strings = {{Str(0), "OKNA"}, {Str(1), "KOD"}, {Str(2), "0101"}, {Str(3), "O-1"}, {Str(4), "NAZEV"}};
  // The macro's order differs from the browser's: the last key and the not-Enter flag stand
  // between the strings, and the start field comes last. The text in given is in the recorder's
  // order, so a swapped pair would show.
  Exec(S(Str(0)) + S(Str(1)) + L(intAt(0)) + S(Str(2)) + L(intAt(1)) + L(intAt(2)) + S(Str(3)) + L(intAt(3)) +
       L(intAt(4)) + L(intAt(5)) + S(Str(4)) + "CALLB 90\n");
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  EXPECT_EQ(browser.given, "OKNA,KOD,0101,O-1,NAZEV,5,12,dim");
  EXPECT_EQ(browser.caps, 0x0031);
  EXPECT_EQ(Text(Str(0)), "OKNA2");
  EXPECT_EQ(Text(Str(3)), "O-7");
  EXPECT_EQ(intVar(intAt(0)), 13);
  EXPECT_EQ(intVar(intAt(1)), 0);
  EXPECT_EQ(intVar(intAt(2)), 3);
  EXPECT_EQ(intVar(intAt(4)), 7);
  beforeRun = nullptr;

  // B91 and B110 differ only in the keys they give the user.
  const std::pair<int, std::uint16_t> fixed[] = {{91, 0x00B8}, {110, 0x00BF}};
  // The two words differ in their low three bits: 0x00B8 and 0x00BF are 0x0007 apart.
  for (const auto& [row, caps] : fixed) {
    SCOPED_TRACE(row);
    strings = {{Str(0), "DVERE"}, {Str(1), ""}, {Str(2), ""}, {Str(3), ""}, {Str(4), ""}};
    // Cleared, so the 7 that row 91 leaves here cannot pass for the answer of row 110.
    VmWriteInt16(intAt(0), 0);
    Exec(S(Str(0)) + S(Str(1)) + L(intAt(0)) + S(Str(2)) + S(Str(3)) + S(Str(4)) + "CALLB " + std::to_string(row) +
         "\n");
    EXPECT_EQ(browser.caps, caps);
    EXPECT_EQ(browser.given, "DVERE,,,,,0,0,bright");
    EXPECT_EQ(intVar(intAt(0)), 7);
    EXPECT_EQ(Text(Str(3)), "O-7");
  }

  // B111 is true only for a record taken with Enter and a browser that ran.
  for (const int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    browser.status = answer;
    strings = {{Str(0), "OKNA"}, {Str(1), "O-2"}};
    Exec(S(Str(0)) + L(intAt(0)) + L(intAt(1)) + L(intAt(2)) + S(Str(1)) + L(intAt(3)) + "CALLB 111\n");
    EXPECT_EQ(StackAt<std::uint8_t>(0), answer == 0 ? 1 : 0);
    EXPECT_EQ(browser.caps, 0x0030);
    // Checked for both answers: the row writes the browser's values back even when the browser
    // reports 1 and the row itself answers false.
    EXPECT_EQ(Text(Str(1)), "O-7");
    EXPECT_EQ(intVar(intAt(3)), 7);
  }
}

}  // namespace
}  // namespace kv::database_rows_test
