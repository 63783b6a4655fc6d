// The sort index, the keyed operations and the table browser on tables of a temporary folder,
// the browser driven by scripted keys on the headless console.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/paradox/keyed_access.h"
#include "catalogue/paradox/kept_table.h"
#include "catalogue/paradox/paradox_browser.h"
#include "catalogue/paradox/sort_index.h"
#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/port_fake.h"
#include "output/hardcopy/hardcopy_key.h"
#include "foundation/testing/fresh_context.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/paradox_tables.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"
#include "shell/console/crt_text.h"

namespace kv {
namespace {

using namespace platform::paradox;
using kv::testing::ReadFileBytes;
using kv::testing::TParadoxFieldDef;
using kv::testing::TScopedEnv;
using kv::testing::TTempFolder;
using kv::testing::WriteFileBytes;

constexpr std::int16_t kPdxEnter = 13, kPdxEsc = 27, kPdxSpace = 32, kPdxDown = 336, kPdxIns = 338, kPdxDel = 339,
                       kPdxF10 = 324, kPdxF1 = 315;

const std::map<int, std::string>& PdxMessages() {
  static const std::map<int, std::string> texts = {
      {kCrtSchemeMessage, "711311611070470731030170"},
      {1984, "  .  .    "},
      {2137, "ANO"},
      {2138, "NE"},
      {2362, " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}"},
      {2364, "0123456789+-.,/ "},
      {1917, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_/\\.:"},
  };
  return texts;
}

std::vector<TParadoxFieldDef> ParcelFields() {
  return {{"KLIC", kParadoxAlpha, 20}, {"NAZEV", kParadoxAlpha, 12}, {"PLOCHA", kParadoxNumber, 8},
          {"Kataster", kParadoxAlpha, 1}, {"DATUM", kParadoxDate, 4}};
}

class PdxKeys final : public testing::TPortFake<TInputEventPort> {
 public:
  bool ReadInputEvent(TInputEvent&) override { return false; }
  std::int16_t ReadKey() override {
    if (keys.empty()) return 0;
    const std::int16_t key = keys.front();
    keys.pop_front();
    return key;
  }
  std::deque<std::int16_t> keys;
};

class ParadoxTest : public ::testing::Test {
 protected:
  ParadoxTest() {
    Hooks().messageText = [this](int n) {
      fetched.insert(n);
      const auto it = PdxMessages().find(n);
      return it == PdxMessages().end() ? "msg" + std::to_string(n) : it->second;
    };
    Sys().msgDelimiter = '~';
    InitCrt(false, 0);
  }

  // A table N (without extension) whose records have the given keys; NAZEV "N<i>", PLOCHA i.
  std::string MakeTable(const std::string& name, const std::vector<std::string>& keys,
                        int version = kParadoxVersion35) {
    const std::string base = dir.Path(name);
    kv::testing::WriteParadoxTable(base + ".DB", version, ParcelFields());
    TParadoxFile f;
    f.name = base + ".DB";
    EXPECT_EQ(OpenParadoxTable(f), 0);
    TParadoxField c;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      TParadoxRecordPos pos;
      EXPECT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
      FirstParadoxField(f, c);
      WriteParadoxValue(f, pos, c, keys[i]);
      NextParadoxField(f, c);
      WriteParadoxValue(f, pos, c, "N" + std::to_string(i + 1));
      NextParadoxField(f, c);
      WriteParadoxValue(f, pos, c, std::to_string(i + 1));
    }
    CloseParadoxTable(f);
    return base;
  }

  std::vector<std::string> Keys(TParadoxTable& t, int key) {
    std::vector<std::string> keys;
    TParadoxField c;
    FirstParadoxField(t.table, c);
    for (int p = 1; p <= t.count; ++p) {
      TParadoxRecordPos pos;
      if (!ParadoxRecordPosition(t.table, ReadIndexEntry(t, p, key), pos)) {
        keys.push_back("?");
        continue;
      }
      keys.push_back(ReadParadoxValue(t.table, pos, c, 255));
    }
    return keys;
  }

  TTempFolder dir{"kv_pdx"};
  testing::FreshContext context;
  PdxKeys keys;
  std::set<int> fetched;
};

std::vector<std::string> ThirtyKeys() {
  std::vector<std::string> keys;
  for (int i = 0; i < 30; ++i) keys.push_back("P" + std::to_string((i * 7) % 13));  // repeats
  return keys;
}

TEST_F(ParadoxTest, RebuildGivesTheBytesOfTheOneAtATimeInsertion) {
  const std::string base = MakeTable("PARCEL", ThirtyKeys());
  TParadoxTable t;
  SetParadoxFileNames(t, base);
  bool built = false;
  ASSERT_EQ(OpenParadoxWithIndex(t, "", 255, built), kParadoxDone);
  EXPECT_TRUE(built);
  EXPECT_EQ(t.count, 30);
  const std::vector<std::string> sorted = Keys(t, 0);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
  // Equal keys: the later record first.
  for (int p = 1; p < 30; ++p) {
    if (sorted[p - 1] == sorted[p]) EXPECT_GT(ReadIndexEntry(t, p, 0), ReadIndexEntry(t, p + 1, 0));
  }
  CloseParadoxWithIndex(t);
  const std::string rebuilt = ReadFileBytes(base + ".PIF");
  EXPECT_EQ(rebuilt.size(), 56u + 4 * 30);
  EXPECT_EQ(rebuilt.substr(0, 5), std::string("\x04KLIC", 5));

  // The same index made one record at a time.
  TParadoxTable one;
  SetParadoxFileNames(one, base);
  one.index.name = base + ".ONE";
  ASSERT_EQ(OpenParadoxTable(one.table), 0);
  ASSERT_EQ(OpenParadoxRawFile(one.index, true), TParadoxResult::kOk);
  one.key0Name = one.key1Name = "KLIC";
  TParadoxRecordPos pos;
  for (bool more = FirstParadoxRecord(one.table, pos); more; more = NextParadoxRecord(one.table, pos)) {
    ASSERT_TRUE(AddRecordToIndex(one, pos));
  }
  CloseParadoxWithIndex(one);
  EXPECT_EQ(ReadFileBytes(base + ".ONE"), rebuilt);
}

// The index of the 30-record golden table, built anew, is the golden ".PIF" (KV_WRITE_GOLDEN=1
// writes it anew).
TEST_F(ParadoxTest, RebuildOfTheGoldenTableGivesTheGoldenIndex) {
  const std::string golden = kv::testing::SourceDir() + "/platform/testdata/paradox";
  std::filesystem::copy_file(golden + "/PARC35.DB", dir.Path("PARC35.DB"));
  TParadoxTable t;
  SetParadoxFileNames(t, dir.Path("PARC35"));
  bool built = false;
  ASSERT_EQ(OpenParadoxWithIndex(t, "NAZEV", 255, built), kParadoxDone);
  EXPECT_TRUE(built);
  EXPECT_EQ(t.key0Name, "NAZEV");
  EXPECT_EQ(t.key1Name, "CISLO");
  CloseParadoxWithIndex(t);
  const std::string fresh = ReadFileBytes(dir.Path("PARC35.PIF"));
  const char* write = std::getenv("KV_WRITE_GOLDEN");
  if (write != nullptr && *write == '1') WriteFileBytes(golden + "/PARC35.PIF", fresh);
  EXPECT_EQ(ReadFileBytes(golden + "/PARC35.PIF"), fresh);
  EXPECT_EQ(ReadFileBytes(dir.Path("PARC35.DB")), ReadFileBytes(golden + "/PARC35.DB"));
}

TEST_F(ParadoxTest, KeyedReadsAndWrites) {
  for (int version : {kParadoxVersion35, kParadoxVersion4}) {
    SCOPED_TRACE(version);
    const std::string base = MakeTable(version == kParadoxVersion4 ? "V4" : "V35",
                                       {"1234567890ABCDEFxyz", "B", "A", "C"}, version);
    std::string result;
    std::int16_t rec = 0;
    // A 20-character key finds the record that agrees in 16; a field is reached one field back.
    EXPECT_EQ(ReadParadoxFieldByKey(base, "KLIC", result, "PLOCHA", "1234567890ABCDEF----", rec), kParadoxDone);
    EXPECT_EQ(result, "N1");
    EXPECT_EQ(rec, 1);
    rec = 0;
    EXPECT_EQ(ReadParadoxFieldByKey(base, "KLIC", result, "Kataster", "C", rec), kParadoxDone);
    EXPECT_EQ(result, "4.00");  // the number's leading padding removed
    rec = 0;
    EXPECT_EQ(ReadParadoxFieldByKey(base, "KLIC", result, "CHYBI", "C", rec), kParadoxNoField);
    rec = 0;
    EXPECT_EQ(ReadParadoxFieldByKey(base, "KLIC", result, "NAZEV", "X", rec), kParadoxNoRecord);
    rec = 5;
    EXPECT_EQ(ReadParadoxFieldByKey(base, "KLIC", result, "NAZEV", "", rec), kParadoxNoRecord);
    // Writing a known key changes its record; a new key appends one, numbers zero.
    rec = 0;
    EXPECT_EQ(WriteParadoxFieldByKey(base, "KLIC", "ZMENA", "PLOCHA", "B", rec), kParadoxDone);
    EXPECT_EQ(rec, 2);
    rec = 0;
    EXPECT_EQ(ReadParadoxFieldByKey(base, "KLIC", result, "PLOCHA", "B", rec), kParadoxDone);
    EXPECT_EQ(result, "ZMENA");
    rec = 0;
    EXPECT_EQ(WriteParadoxFieldByKey(base, "KLIC", "NOVA", "PLOCHA", "D", rec), kParadoxDone);
    EXPECT_EQ(rec, 5);
    rec = 0;
    EXPECT_EQ(ReadParadoxFieldByKey(base, "KLIC", result, "PLOCHA", "D", rec), kParadoxDone);
    EXPECT_EQ(result, "NOVA");
    rec = 0;
    EXPECT_EQ(ReadParadoxFieldByKey(base, "KLIC", result, "Kataster", "D", rec), kParadoxDone);
    EXPECT_EQ(result, "0.0");
    EXPECT_EQ(ReadFileBytes(base + ".PIF").substr(52, 2), std::string("\x05\x00", 2));
    // The field description: the step past the last field answers once more.
    int type = 0, count = 0, size = 0;
    std::string name;
    EXPECT_TRUE(ReadParadoxFieldInfo(base, 3, type, name, count, size));
    EXPECT_EQ(name, "PLOCHA");
    EXPECT_EQ(type, kParadoxNumber);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(ReadParadoxFieldInfo(base, 6, type, name, count, size));
    EXPECT_FALSE(ReadParadoxFieldInfo(base, 7, type, name, count, size));
    EXPECT_FALSE(ReadParadoxFieldInfo(base, 0, type, name, count, size));
  }
  // An empty table has no record for a key.
  const std::string empty = MakeTable("EMPTY", {});
  std::string result;
  std::int16_t rec = 0;
  EXPECT_EQ(ReadParadoxFieldByKey(empty, "", result, "NAZEV", "A", rec), kParadoxNoRecord);
  TParadoxTable t;
  SetParadoxFileNames(t, empty);
  bool built = false;
  ASSERT_EQ(OpenParadoxWithIndex(t, "", 255, built), kParadoxDone);
  TParadoxIndexPos pos;
  EXPECT_FALSE(FirstIndexEntry(t, pos));
  CloseParadoxWithIndex(t);
}

TEST_F(ParadoxTest, DeletionTakesTheRecordsEntriesAndRenumbersTheMovedOne) {
  const std::string base = MakeTable("DEL", {"J", "A", "G", "C", "E", "I", "B", "F", "D", "H"});
  TParadoxTable t;
  SetParadoxFileNames(t, base);
  bool built = false;
  ASSERT_EQ(OpenParadoxWithIndex(t, "", 255, built), kParadoxDone);
  TParadoxRecordPos third;
  ASSERT_TRUE(ParadoxRecordPosition(t.table, 3, third));
  ASSERT_EQ(DeleteParadoxRecord(t.table, third), TParadoxResult::kOk);
  ASSERT_TRUE(RemoveRecordFromIndex(t, 3, 10));
  EXPECT_EQ(t.count, 9);
  EXPECT_EQ(Keys(t, 0), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "H", "I", "J"}));
  // Every entry is valid and the walk meets all nine.
  int walked = 0;
  TParadoxIndexPos pos{0, 0};
  for (bool more = FirstIndexEntry(t, pos); more; more = NextIndexEntry(t, pos)) ++walked;
  EXPECT_EQ(walked, 9);
  CloseParadoxWithIndex(t);
  // The index agrees with the table: the next opening asks nothing.
  keys.keys = {kPdxEsc};
  ASSERT_EQ(OpenParadoxWithIndex(t, "", 255, built), kParadoxDone);
  EXPECT_FALSE(built);
  EXPECT_EQ(keys.keys.size(), 1u);
  // An entry whose record is beyond the count is not valid; the others are.
  t.table.recordCount = 8;
  int valid = 0;
  for (int p = 1; p <= t.count; ++p) valid += IndexEntryValid(t, {static_cast<std::int16_t>(p), 0}) ? 1 : 0;
  EXPECT_EQ(valid, 8);
  CloseParadoxWithIndex(t);
}

TEST_F(ParadoxTest, ACountMismatchAsks) {
  const std::string base = MakeTable("ASK", {"B", "A", "C"});
  std::string result;
  std::int16_t rec = 0;
  ASSERT_EQ(ReadParadoxFieldByKey(base, "", result, "NAZEV", "A", rec), kParadoxDone);
  const std::string index = ReadFileBytes(base + ".PIF");
  // A record added behind the index's back.
  TParadoxFile f;
  f.name = base + ".DB";
  ASSERT_EQ(OpenParadoxTable(f), 0);
  TParadoxRecordPos pos;
  ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
  CloseParadoxTable(f);
  const std::string table = ReadFileBytes(base + ".DB");

  TParadoxTable t;
  SetParadoxFileNames(t, base);
  bool built = false;
  keys.keys = {'x', kPdxEsc};
  EXPECT_EQ(OpenParadoxWithIndex(t, "", 255, built), kParadoxIndexFailed);
  EXPECT_TRUE(fetched.count(2971) && fetched.count(2972) && fetched.count(2973));
  EXPECT_EQ(ReadFileBytes(base + ".PIF"), index);
  keys.keys = {'n'};  // the index is shorter than the table: kept
  EXPECT_EQ(OpenParadoxWithIndex(t, "", 255, built), kParadoxDone);
  EXPECT_FALSE(built);
  EXPECT_EQ(t.count, 3);
  CloseParadoxWithIndex(t);
  keys.keys = {'a'};  // rebuilt
  EXPECT_EQ(OpenParadoxWithIndex(t, "", 255, built), kParadoxDone);
  EXPECT_TRUE(built);
  EXPECT_EQ(t.count, 4);
  CloseParadoxWithIndex(t);
  EXPECT_EQ(ReadFileBytes(base + ".DB"), table);
}

TEST_F(ParadoxTest, DamagedIndexesAndTablesWriteNothing) {
  const std::string base = MakeTable("BAD", {"B", "A"});
  const std::string table = ReadFileBytes(base + ".DB");
  const std::vector<std::string> indexes = {
      std::string("\x1F", 1) + std::string(60, 'x'),                              // a name longer than 25
      std::string(52, '\0') + std::string("\x02\x00", 2),                          // entries past the file
      std::string(20, '\0'),                                                        // shorter than the header
  };
  for (const std::string& index : indexes) {
    WriteFileBytes(base + ".PIF", index);
    std::string result;
    std::int16_t rec = 0;
    EXPECT_EQ(ReadParadoxFieldByKey(base, "", result, "NAZEV", "A", rec), kParadoxIndexFailed);
    EXPECT_EQ(WriteParadoxFieldByKey(base, "", "X", "NAZEV", "Q", rec), kParadoxIndexFailed);
    EXPECT_EQ(ReadFileBytes(base + ".PIF"), index);
    EXPECT_EQ(ReadFileBytes(base + ".DB"), table);
  }
  std::string broken = table;
  broken[0] = 0;
  broken[1] = 0;  // record size 0
  WriteFileBytes(base + ".DB", broken);
  std::remove((base + ".PIF").c_str());
  std::string result;
  std::int16_t rec = 0;
  EXPECT_EQ(ReadParadoxFieldByKey(base, "", result, "NAZEV", "A", rec), kParadoxCannotOpen);
  EXPECT_EQ(ReadFileBytes(base + ".DB"), broken);
  EXPECT_FALSE(std::filesystem::exists(base + ".PIF"));
}

TEST_F(ParadoxTest, TheIndexFolderHoldsTheIndexByTheTablesBareName) {
  const TScopedEnv configHome{"XDG_CONFIG_HOME", dir.Path("config")};
  const TScopedEnv dataHome{"XDG_DATA_HOME", dir.Path("data")};
  const std::string home = HomeDirectory();
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(dir.Path("pif"));
  WriteFileBytes(home + "vxad.cfg", "[ROOT]\r\nPATHPIFPDOX=" + dir.Path("pif") + "/\r\n");
  TParadoxTable t;
  SetParadoxIndexFolderUse(0);
  SetParadoxFileNames(t, "C:\\DATA\\PARCEL");
  EXPECT_EQ(t.index.name, "C:\\DATA\\PARCEL.PIF");
  SetParadoxIndexFolderUse(1);
  SetParadoxFileNames(t, "C:\\DATA\\PARCEL");
  EXPECT_EQ(t.table.name, "C:\\DATA\\PARCEL.DB");
  EXPECT_EQ(t.index.name, dir.Path("pif") + "/PARCEL.PIF");
  SetParadoxIndexFolderUse(0);
}

// ---- The kept table of the keyed reads ---------------------------------------------------------

class ParadoxKeptTest : public ParadoxTest {
 protected:
  ParadoxKeptTest() { SetParadoxStampGrain(kGrain.count() * 1'000'000); }

  static constexpr std::chrono::milliseconds kGrain{50};

  std::string Read(const std::string& base, const std::string& key, int* status = nullptr) {
    std::string result;
    std::int16_t rec = 0;
    const int s = ReadParadoxFieldByKey(base, "", result, "PLOCHA", key, rec);  // NAZEV, one field back
    if (status != nullptr) *status = s;
    return s == kParadoxDone ? result : "status " + std::to_string(s);
  }
  // Lets the files rest past the grain, reads once to keep the table and once more from memory:
  // that read must not touch the files' contents.
  std::string ReadKept(const std::string& base, const std::string& key) {
    std::this_thread::sleep_for(kGrain + std::chrono::milliseconds(15));
    const std::string fresh = Read(base, key);
    platform::TFileFaults faults;
    const std::string kept = Read(base, key);
    EXPECT_EQ(faults.Calls(platform::TFileCall::kRead), 0);
    EXPECT_EQ(kept, fresh);
    return kept;
  }
  // Another program writes the file: same size, the old modification time put back.
  static void WriteBehind(const std::string& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(before.st_size));
    WriteFileBytes(path, bytes);
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
};

TEST_F(ParadoxKeptTest, ATableRewrittenBehindTheKeptOneIsReadAfresh) {
  const std::string base = MakeTable("KEPT", {"B", "A", "C"});
  // The same records with another name for "A", made before anything is kept.
  const std::string other = MakeTable("OTHER", {"B", "A", "C"});
  std::int16_t rec = 0;
  ASSERT_EQ(WriteParadoxFieldByKey(other, "", "JINY", "PLOCHA", "A", rec), kParadoxDone);
  const std::string otherTable = ReadFileBytes(other + ".DB");
  EXPECT_EQ(Read(base, "A"), "N2");  // builds the index

  EXPECT_EQ(ReadKept(base, "A"), "N2");
  WriteBehind(base + ".DB", otherTable);
  EXPECT_EQ(Read(base, "A"), "JINY");

  // The index rewritten behind, damaged: the read fails as a fresh opening does.
  EXPECT_EQ(ReadKept(base, "A"), "JINY");
  std::string index = ReadFileBytes(base + ".PIF");
  const std::string goodIndex = index;
  index[0] = '\x1F';
  WriteBehind(base + ".PIF", index);
  EXPECT_EQ(Read(base, "A"), "status 2");
  EXPECT_EQ(ReadFileBytes(base + ".PIF"), index);

  // A table written and read within the grain is not kept: a rewrite at once, of the same size and
  // maybe the same change time, is still seen.
  WriteFileBytes(base + ".PIF", goodIndex);
  EXPECT_EQ(Read(base, "A"), "JINY");
  std::string table = ReadFileBytes(base + ".DB");
  const std::size_t at = table.find("JINY");
  ASSERT_NE(at, std::string::npos);
  table.replace(at, 4, "DRUH");
  WriteBehind(base + ".DB", table);
  EXPECT_EQ(Read(base, "A"), "DRUH");
}

TEST_F(ParadoxKeptTest, KeyedReadsSeeInsertsDeletesAndKeyEditsThroughTheEngine) {
  const std::string base = MakeTable("EDIT", {"B", "A", "C"});
  EXPECT_EQ(Read(base, "B"), "N1");

  // A new key through the keyed write.
  EXPECT_EQ(ReadKept(base, "B"), "N1");
  std::int16_t rec = 0;
  ASSERT_EQ(WriteParadoxFieldByKey(base, "", "NOVA", "PLOCHA", "D", rec), kParadoxDone);
  EXPECT_EQ(Read(base, "D"), "NOVA");
  // A field edited through the keyed write.
  EXPECT_EQ(ReadKept(base, "D"), "NOVA");
  rec = 0;
  ASSERT_EQ(WriteParadoxFieldByKey(base, "", "ZMENA", "PLOCHA", "B", rec), kParadoxDone);
  EXPECT_EQ(Read(base, "B"), "ZMENA");

  auto change = [&](auto&& edit) {
    TParadoxTable t;
    SetParadoxFileNames(t, base);
    bool built = false;
    ASSERT_EQ(OpenParadoxWithIndex(t, "", 255, built), kParadoxDone);
    edit(t);
    CloseParadoxWithIndex(t);
  };
  // A key edited as the browser edits it: out of the index, the new key, back in.
  EXPECT_EQ(ReadKept(base, "B"), "ZMENA");
  change([](TParadoxTable& t) {
    TParadoxRecordPos pos;
    ASSERT_TRUE(ParadoxRecordPosition(t.table, 1, pos));
    ASSERT_TRUE(RemoveRecordFromIndex(t, 1));
    TParadoxField c;
    FirstParadoxField(t.table, c);
    ASSERT_EQ(WriteParadoxValue(t.table, pos, c, "E"), TParadoxResult::kOk);
    ASSERT_TRUE(AddRecordToIndex(t, pos));
  });
  EXPECT_EQ(Read(base, "B"), "status 4");
  EXPECT_EQ(Read(base, "E"), "ZMENA");
  // A deletion: the last record ("D") moves into the slot of "A".
  EXPECT_EQ(ReadKept(base, "A"), "N2");
  change([](TParadoxTable& t) {
    TParadoxRecordPos pos;
    ASSERT_TRUE(ParadoxRecordPosition(t.table, 2, pos));
    const std::int16_t last = t.table.recordCount;
    ASSERT_EQ(DeleteParadoxRecord(t.table, pos), TParadoxResult::kOk);
    ASSERT_TRUE(RemoveRecordFromIndex(t, 2, last));
  });
  EXPECT_EQ(Read(base, "A"), "status 4");
  EXPECT_EQ(Read(base, "D"), "NOVA");
  EXPECT_EQ(ReadKept(base, "C"), "N3");
  EXPECT_EQ(Read(base, "E"), "ZMENA");
}

TEST_F(ParadoxKeptTest, AnotherKeyOrAnotherTableOpensAfresh) {
  const std::string first = MakeTable("FIRST", {"B", "A"});
  const std::string second = MakeTable("SECOND", {"A", "B"});
  EXPECT_EQ(Read(first, "A"), "N2");
  EXPECT_EQ(Read(second, "A"), "N1");
  EXPECT_EQ(ReadKept(first, "A"), "N2");
  EXPECT_EQ(Read(second, "A"), "N1");
  EXPECT_EQ(Read(first, "A"), "N2");
  // Another key field moves key 0 and rewrites the index, as the opening always did.
  EXPECT_EQ(ReadKept(first, "A"), "N2");
  std::string result;
  std::int16_t rec = 0;
  ASSERT_EQ(ReadParadoxFieldByKey(first, "NAZEV", result, "PLOCHA", "A", rec), kParadoxDone);
  EXPECT_EQ(result, "N2");
  EXPECT_EQ(ReadFileBytes(first + ".PIF").substr(0, 6), "\x05NAZEV");
  EXPECT_EQ(Read(first, "A"), "N2");
  // Any table closed through the index opening, as the browser closes it, lets go of the kept one.
  EXPECT_EQ(ReadKept(first, "A"), "N2");
  TParadoxTable t;
  SetParadoxFileNames(t, second);
  bool built = false;
  ASSERT_EQ(OpenParadoxWithIndex(t, "", 255, built), kParadoxDone);
  CloseParadoxWithIndex(t);
  platform::TFileFaults faults;
  EXPECT_EQ(Read(first, "A"), "N2");
  EXPECT_GT(faults.Calls(platform::TFileCall::kRead), 0);
}

// ---- The browser -------------------------------------------------------------------------------

struct TBrowseRun {
  int status = -1;
  std::string table;
  std::int16_t lastKey = 0;
  bool notEnter = false;
  std::string keyText;
  std::int16_t row = 0;
  std::int16_t record = 0;
};

class ParadoxBrowserTest : public ParadoxTest {
 protected:
  TBrowseRun Browse(const std::string& base, std::vector<std::int16_t> script, std::uint16_t caps,
                    const std::string& view = "", const std::string& keyField = "") {
    keys.keys.assign(script.begin(), script.end());
    TBrowseRun r;
    r.table = base;
    r.status = BrowseParadoxTable(r.table, keyField, view, r.lastKey, r.notEnter, false, r.keyText, r.row, r.record,
                                  "", caps);
    return r;
  }
  // The grid's record row i (from 0) as the console shows it after a run that kept the grid.
  static std::string GridRow(int i) {
    TShortString row;
    ReadCrtRow(2, 4 + i, row);
    return row.Str();
  }
};

TEST_F(ParadoxBrowserTest, WithoutCapabilitiesOnlyEnterSpaceAndTheHardCopyKeyAct) {
  const std::string base = MakeTable("CAP", {"C", "A", "B"});
  const TBrowseRun r = Browse(base, {kPdxDown, kPdxEsc, kPdxIns, kPdxDel, 8, 'S', kPdxF10, kPdxF1, 422, kPdxSpace,
                                     kPdxEsc, kPdxEnter},
                              kPdxKeepGrid);
  EXPECT_EQ(r.status, kParadoxDone);
  EXPECT_EQ(r.lastKey, kPdxEnter);
  EXPECT_FALSE(r.notEnter);
  EXPECT_EQ(r.record, 2);  // "A" heads the list
  EXPECT_EQ(r.keyText, "A");
  EXPECT_EQ(r.table, base);
  EXPECT_TRUE(fetched.count(1963));  // Space showed the record
  EXPECT_EQ(GridRow(0).substr(0, 2), "A ");
  EXPECT_EQ(GridRow(1).substr(0, 2), "B ");
  EXPECT_TRUE(keys.keys.empty());
  // Enter on an empty table does not end it; Esc only with its bit.
  const std::string empty = MakeTable("NIC", {});
  const TBrowseRun e = Browse(empty, {kPdxEnter, kPdxEsc}, kPdxEscEnds);
  EXPECT_EQ(e.lastKey, kPdxEsc);
  EXPECT_TRUE(e.notEnter);
  EXPECT_EQ(e.record, 0);
}

// The hard-copy key writes the console's text with option 2, and the browser goes on.
TEST_F(ParadoxBrowserTest, TheHardCopyKeyWritesTheConsole) {
  const std::string base = MakeTable("HARD", {"A"});
  SetConfiguredPath(9, dir.Dir() + "/");  // the hard copies' folder
  Sys().hardCopyOption = 2;
  SetHardcopyTicksSource([] { return 4242; });
  const TBrowseRun r = Browse(base, {422, kPdxEnter}, 0);
  SetHardcopyTicksSource(nullptr);
  EXPECT_EQ(r.lastKey, kPdxEnter);
  bool written = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Dir())) {
    written = written || entry.path().filename().string().rfind("4242____", 0) == 0;
  }
  EXPECT_TRUE(written);
}

TEST_F(ParadoxBrowserTest, TheViewStringProtectsFieldsAndSwitchesKatasterOn) {
  const std::string base = MakeTable("VIEW", {"A"});
  Browse(base, {kPdxEnter}, 0, "101X");
  EXPECT_TRUE(ParadoxProtection().kataster);
  EXPECT_TRUE(ParadoxProtection().field[1]);
  EXPECT_FALSE(ParadoxProtection().field[2]);
  EXPECT_TRUE(ParadoxProtection().field[3]);
  EXPECT_FALSE(ParadoxProtection().field[4]);  // the last character is not read
}

// "J" in the field stored before "Kataster" makes field 2 read-only in the record form.
TEST_F(ParadoxBrowserTest, KatasterJLocksTheSecondField) {
  for (const char* flag : {"J", "N"}) {
    SCOPED_TRACE(flag);
    const std::string base = dir.Path(std::string("KAT") + flag);
    kv::testing::WriteParadoxTable(base + ".DB", kParadoxVersion35,
                                   {{"KLIC", kParadoxAlpha, 10}, {"NAZEV", kParadoxAlpha, 10},
                                    {"PRIZNAK", kParadoxAlpha, 1}, {"Kataster", kParadoxAlpha, 1}});
    std::int16_t rec = 0;
    ASSERT_EQ(WriteParadoxFieldByKey(base, "", "stare", "PRIZNAK", "A", rec), kParadoxDone);  // NAZEV
    rec = 0;
    ASSERT_EQ(WriteParadoxFieldByKey(base, "", flag, "Kataster", "A", rec), kParadoxDone);  // PRIZNAK
    Browse(base, {8, 9, 'X', kPdxF10, kPdxEnter}, kPdxCanEdit, "0000");
    std::string name;
    rec = 0;
    ASSERT_EQ(ReadParadoxFieldByKey(base, "", name, "PRIZNAK", "A", rec), kParadoxDone);
    if (std::string(flag) == "J") {
      EXPECT_EQ(name, "stare");
    } else {
      EXPECT_NE(name, "stare");
      EXPECT_NE(name.find('X'), std::string::npos);
    }
  }
}

TEST_F(ParadoxBrowserTest, InsertAndEditCancelledLeaveRecordsAndIndex) {
  const std::string base = MakeTable("EDIT", {"C", "A", "B", "A"});
  Browse(base, {kPdxEnter}, 0);  // builds the index
  const std::string index = ReadFileBytes(base + ".PIF");
  auto records = [&] {
    std::vector<std::string> all;
    TParadoxFile f;
    f.name = base + ".DB";
    OpenParadoxTable(f);
    TParadoxField c;
    TParadoxRecordPos pos;
    for (bool more = FirstParadoxRecord(f, pos); more; more = NextParadoxRecord(f, pos)) {
      for (bool field = FirstParadoxField(f, c); field && c.typeOffset < f.headerLength + 2 * f.fieldCount;
           field = NextParadoxField(f, c)) {
        all.push_back(ReadParadoxValue(f, pos, c, 255));
      }
    }
    CloseParadoxTable(f);
    return all;
  };
  const std::vector<std::string> before = records();
  // Insert, type into the key, Esc; edit the second entry (a duplicate key), type, Esc.
  const TBrowseRun r = Browse(base, {kPdxIns, 'Z', kPdxEsc, kPdxDown, 8, 'Q', kPdxEsc, kPdxEnter},
                              kPdxCanInsert | kPdxCanEdit | kPdxRecordKeys);
  EXPECT_EQ(r.status, kParadoxDone);
  EXPECT_TRUE(fetched.count(1939) && fetched.count(1940));
  EXPECT_EQ(records(), before);
  EXPECT_EQ(ReadFileBytes(base + ".PIF"), index);
}

TEST_F(ParadoxBrowserTest, F10OnADuplicateKeyShowsItsMessageAndKeepsTheForm) {
  const std::string base = MakeTable("DUP", {"B", "A"});
  // The inserted record starts as a copy of the current one: F10 finds its key taken.
  const TBrowseRun r = Browse(base, {kPdxIns, kPdxF10, kPdxEsc, kPdxEsc, kPdxEnter}, kPdxCanInsert);
  EXPECT_TRUE(fetched.count(1944));
  EXPECT_EQ(r.status, kParadoxDone);
  TParadoxFile f;
  f.name = base + ".DB";
  ASSERT_EQ(OpenParadoxTable(f), 0);
  EXPECT_EQ(f.recordCount, 2);
  CloseParadoxTable(f);
}

TEST_F(ParadoxBrowserTest, InsertWithF10AddsTheRecordAndDeleteTakesItAway) {
  const std::string base = MakeTable("INS", {"B", "A"});
  // A new key typed over the copy, F10; then Del on it, answered yes.
  const TBrowseRun r = Browse(base, {kPdxIns, 'C', kPdxF10, kPdxEnter}, kPdxCanInsert);
  EXPECT_EQ(r.record, 3);
  EXPECT_EQ(r.keyText, "C");
  std::string result;
  std::int16_t rec = 0;
  EXPECT_EQ(ReadParadoxFieldByKey(base, "", result, "KLIC", "C", rec), kParadoxDone);
  EXPECT_EQ(rec, 3);
  const TBrowseRun d = Browse(base, {kPdxDel, 'a', kPdxEnter}, kPdxCanDelete);
  EXPECT_TRUE(fetched.count(1955));
  EXPECT_EQ(d.keyText, "B");  // "A" went; the list starts at "B"
  rec = 0;
  EXPECT_EQ(ReadParadoxFieldByKey(base, "", result, "KLIC", "A", rec), kParadoxNoRecord);
  rec = 0;
  EXPECT_EQ(ReadParadoxFieldByKey(base, "", result, "KLIC", "C", rec), kParadoxDone);
  EXPECT_EQ(rec, 2);  // the last record moved into the deleted one's slot
}

TEST_F(ParadoxBrowserTest, ASearchWithoutHitEndsOnTheLastEntry) {
  const std::string base = MakeTable("FIND", {"D", "B", "A", "C"});
  const TBrowseRun r = Browse(base, {'?', kPdxEsc, 'Z', 'Z', kPdxEnter, kPdxEnter}, kPdxSearch);
  EXPECT_TRUE(fetched.count(1951) && fetched.count(1946));
  EXPECT_EQ(r.keyText, "D");
  EXPECT_EQ(r.record, 1);
}

TEST_F(ParadoxBrowserTest, SwitchingToAMissingTableKeepsTheOldOne) {
  const std::string base = MakeTable("OLD", {"A"});
  const TBrowseRun r = Browse(base, {'=', 'X', kPdxEnter, kPdxEsc, kPdxEnter}, kPdxSwitchTable);
  EXPECT_TRUE(fetched.count(1961));
  EXPECT_EQ(r.status, kParadoxDone);
  EXPECT_EQ(r.table, base);
  EXPECT_EQ(r.keyText, "A");
}

TEST_F(ParadoxBrowserTest, StatusesOfTheStart) {
  const std::string base = MakeTable("START", {"B", "A"});
  EXPECT_EQ(Browse(dir.Path("NONE"), {kPdxEnter}, 0).status, kParadoxCannotOpen);
  EXPECT_EQ(Browse(base, {kPdxEnter}, 0, "", "CHYBI").status, kParadoxNoField);
  keys.keys = {kPdxEnter};
  TBrowseRun r;
  r.table = base;
  r.record = 9;
  r.status = BrowseParadoxTable(r.table, "", "", r.lastKey, r.notEnter, false, r.keyText, r.row, r.record, "", 0);
  EXPECT_EQ(r.status, kParadoxNoRecord);
  r.record = 1;
  r.status = BrowseParadoxTable(r.table, "", "", r.lastKey, r.notEnter, false, r.keyText, r.row, r.record, "", 0);
  EXPECT_EQ(r.status, kParadoxDone);
  EXPECT_EQ(r.keyText, "B");
}

// A start field narrows the grid around it and scrolls the columns by the fields before it.
TEST_F(ParadoxBrowserTest, AStartFieldNarrowsAndScrollsTheGrid) {
  const std::string base = MakeTable("SCROLL", {"A"});
  keys.keys = {kPdxEnter};
  TBrowseRun r;
  r.table = base;
  r.status = BrowseParadoxTable(r.table, "", "", r.lastKey, r.notEnter, false, r.keyText, r.row, r.record, "PLOCHA",
                                kPdxKeepGrid);
  ASSERT_EQ(r.status, kParadoxDone);
  // PLOCHA is reached one field back, on NAZEV (12): columns 45 to 57, scrolled by 20 + 12 - 12 - 1.
  TShortString header, first;
  ReadCrtRow(46, 5, header);
  ReadCrtRow(46, 6, first);
  EXPECT_EQ(header.Str().substr(0, 8), " \xb3NAZEV ");
  EXPECT_EQ(first.Str().substr(0, 5), " \xb3N1 ");
  // The first field as the start field scrolls nothing.
  TParadoxTable t;
  SetParadoxFileNames(t, base);
  ASSERT_EQ(OpenParadoxTable(t.table, true), 0);
  std::vector<TParadoxField> fields;
  TParadoxField c;
  for (bool more = FirstParadoxField(t.table, c); more && fields.size() < 5; more = NextParadoxField(t.table, c)) {
    fields.push_back(c);
  }
  EXPECT_EQ(StartFieldScroll(fields, fields[0]), 0);
  EXPECT_EQ(StartFieldScroll(fields, fields[3]), 20 + 12 + 16 + 8 - 1 - 1);  // "Kataster" is 8 wide by its name
  CloseParadoxTable(t.table);
}

}  // namespace
}  // namespace kv
