/*
 * Exercises the table engine on real files: a test builds a table in its own temporary folder,
 * closes it to give up the lock, then opens it again and compares values, raw bytes or result
 * codes. Two Python dBase modules serve as independent peers where they are installed. Failures
 * are provoked by patching header or index bytes, by making a chosen write fail, and by ending a
 * forked child mid-operation while the parent inspects what is left on disk. Handles are reset
 * before a table is reopened, since a writable open excludes other opens of the same table.
 */
#include "platform/dbase/dbf_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/text/codepages.h"
#include "platform/testing/crash_points.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace kv::platform::dbase {
namespace {

using kv::testing::TTempFolder;

// The tests address these fields by position, so the order matters: 0 text, 1 number, 2 logical, 3
// date, 4 text memo, 5 binary memo. CENA is just wide enough for "12.50", two digits, a point and
// two decimals.
std::vector<TDbfField> PeerFields() {
  return {{"NAZEV", 'C', 20, 0, 0}, {"CENA", 'N', 5, 2, 0}, {"PLATNY", 'L', 1, 0, 0},
          {"DATUM", 'D', 8, 0, 0}, {"POZNAMKA", 'M', 10, 0, 0}, {"IKONA", 'B', 10, 0, 0}};
}

// Three records: a Czech text, a deleted record and one with empty fields.
void WritePeerTable(const std::string& path) {
  // A fatal assertion needs a function returning void and leaves only this helper, so callers
  // check their own Open afterwards.
  ASSERT_EQ(TDbfTable::Create(path, PeerFields()), TDbfResult::kOk);
  std::unique_ptr<TDbfTable> t;
  ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  std::uint32_t n = 0;
  ASSERT_EQ(t->Append(n), TDbfResult::kOk);
  EXPECT_EQ(t->WriteField(n, 0, Utf8ToOem("Šířka")), TDbfResult::kOk);
  EXPECT_EQ(t->WriteField(n, 1, "12.5"), TDbfResult::kOk);
  EXPECT_EQ(t->WriteField(n, 2, "T"), TDbfResult::kOk);
  // The date goes in as day.month.year and is stored as "20261215", which is what the read test
  // expects back.
  EXPECT_EQ(t->WriteField(n, 3, "15.12.2026"), TDbfResult::kOk);
  EXPECT_EQ(t->WriteField(n, 4, Utf8ToOem("poznámka k dílu")), TDbfResult::kOk);
  ASSERT_EQ(t->Append(n), TDbfResult::kOk);
  EXPECT_EQ(t->WriteField(n, 0, "smazany"), TDbfResult::kOk);
  EXPECT_EQ(t->Delete(n), TDbfResult::kOk);
  ASSERT_EQ(t->Append(n), TDbfResult::kOk);
  EXPECT_EQ(t->WriteField(n, 0, "prazdny"), TDbfResult::kOk);
}

// The script is passed to the shell inside single quotes, so it must contain none itself; Python
// strings in the scripts use double quotes. Error output is merged into the result and warnings
// are silenced, so a traceback shows up as unexpected text. A pipe that cannot be started gives an
// empty string.
std::string RunPython(const std::string& script) {
  std::string command = "/usr/bin/python3 -W ignore -c '" + script + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// A missing module prints a traceback instead of "1", so the comparison fails and the caller
// skips.
bool HavePeer(const char* module) {
  return RunPython(std::string("import ") + module + "; print(1)") == "1\n";
}

TEST(DbfTable, WrittenTableReadsBackThroughOursAndThePeer) {
  TTempFolder dir;
  std::string path = dir.Path("peer.dbf");
  WritePeerTable(path);
  std::unique_ptr<TDbfTable> t;
  ASSERT_EQ(TDbfTable::Open(path, true, t), TDbfResult::kOk);
  ASSERT_EQ(t->RecordCount(), 3u);
  std::string text;
  EXPECT_EQ(t->ReadField(1, 0, text), TDbfResult::kOk);
  EXPECT_EQ(OemToUtf8(text), "Šířka");
  t->ReadField(1, 1, text);
  EXPECT_EQ(text, "12.50");
  t->ReadField(1, 3, text);
  EXPECT_EQ(text, "20261215");
  t->ReadField(1, 4, text);
  EXPECT_EQ(OemToUtf8(text), "poznámka k dílu");
  t->ReadField(3, 1, text);
  EXPECT_EQ(text, "");
  bool deleted = false;
  EXPECT_EQ(t->IsDeleted(2, deleted), TDbfResult::kOk);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(t->CodePage(), kDbfCodePage852);

  // The skip comes after the checks of our own reader, so those run on machines without the peer
  // too.
  if (!HavePeer("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  // The peer reads a memo block's length as the data alone where dBase IV counts the 8-byte block
  // head too, so its memo texts carry 8 trailing zero bytes.
  std::string listed = RunPython(
      "import dbfread\n"
      "t = dbfread.DBF(\"" + path + "\", encoding=\"cp852\", load=True)\n"
      "print([f.name + f.type for f in t.fields])\n"
      "for r in t.records: print(r[\"NAZEV\"], r[\"CENA\"], r[\"PLATNY\"], r[\"DATUM\"], (r[\"POZNAMKA\"] or \"\").rstrip(chr(0)) or None)\n"
      "for r in t.deleted: print(\"deleted\", r[\"NAZEV\"])\n");
  // The peer lists live records first and deleted ones apart, so record 3 is printed before record
  // 2. The empty number, logical, date and memo must all come out as None.
  EXPECT_EQ(listed,
            "['NAZEVC', 'CENAN', 'PLATNYL', 'DATUMD', 'POZNAMKAM', 'IKONAB']\n"
            "Šířka 12.5 True 2026-12-15 poznámka k dílu\n"
            "prazdny None None None None\n"
            "deleted smazany\n");
}

TEST(DbfTable, BlobKeepsEveryByteAndNumbersIgnoreTheLocale) {
  TTempFolder dir;
  std::string blob;
  // The 300 bytes run past 255, so the values wrap and a zero byte appears at index 256. Multiples
  // of 7 become 0x1A, the classic dBase end mark, so a reader that stopped at either byte would
  // return a shortened blob.
  for (int i = 0; i < 300; ++i) blob.push_back(static_cast<char>(i % 7 == 0 ? 0x1A : i));
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  std::string before = saved ? saved : "C";
  std::string files[2];
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass writes under a Czech locale where the system has one; bytes must not change.
    if (pass == 1) std::setlocale(LC_NUMERIC, "cs_CZ.UTF-8");
    std::string path = dir.Path("t" + std::to_string(pass) + ".dbf");
    ASSERT_EQ(TDbfTable::Create(path, PeerFields()), TDbfResult::kOk);
    std::unique_ptr<TDbfTable> t;
    ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
    std::uint32_t n = 0;
    ASSERT_EQ(t->Append(n), TDbfResult::kOk);
    // Two decimals are kept, so this is stored as "3.14".
    EXPECT_EQ(t->WriteField(n, 1, "3.14159"), TDbfResult::kOk);
    EXPECT_EQ(t->WriteField(n, 5, blob), TDbfResult::kOk);
    // The comma is the decimal sign in the Czech locale, so a locale-dependent parser would accept
    // this in the second pass. It must be refused in both.
    EXPECT_EQ(t->WriteField(n, 1, "1,5"), TDbfResult::kBadValue);
    // Six digits cannot fit a field of width 5, even before the decimals are added.
    EXPECT_EQ(t->WriteField(n, 1, "123456"), TDbfResult::kBadValue);
    std::string back;
    EXPECT_EQ(t->ReadField(n, 5, back), TDbfResult::kOk);
    EXPECT_EQ(back, blob);
    // Both refused writes must have left the earlier value in place.
    t->ReadField(n, 1, back);
    EXPECT_EQ(back, "3.14");
    // Dropping four bytes removes the version byte and the three date bytes, so the comparison
    // starts at the record count.
    files[pass] = dir.Read("t" + std::to_string(pass) + ".dbf").substr(4);  // the date may differ at midnight
  }
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(files[0], files[1]);
}

TEST(DbfTable, Cp850TableFromThePeerReadsInCp852) {
  if (!HavePeer("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  TTempFolder dir;
  std::string path = dir.Path("peer850.dbf");
  std::string out = RunPython(
      "import dbf\n"
      "t = dbf.Table(\"" + path + "\", \"JMENO C(20); POCET N(6,0)\", dbf_type=\"db3\", codepage=\"cp850\")\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append((\"Müller\", 42))\n"
      "t.close()\n"
      "print(\"ok\")\n");
  // Any warning or traceback would be in the captured output, so exactly "ok" means the peer wrote
  // the table.
  ASSERT_EQ(out, "ok\n");
  std::unique_ptr<TDbfTable> t;
  ASSERT_EQ(TDbfTable::Open(path, true, t), TDbfResult::kOk);
  // 0x02 is the dBase mark for code page 850, so the text below has to pass through the conversion
  // to CP852.
  EXPECT_EQ(t->CodePage(), 0x02);
  std::string text;
  ASSERT_EQ(t->ReadField(1, t->FieldIndex("jmeno"), text), TDbfResult::kOk);
  EXPECT_EQ(OemToUtf8(text), "Müller");
  t->ReadField(1, 1, text);
  EXPECT_EQ(text, "42");
}

TEST(DbfTable, DamagedHeadersAreRefused) {
  TTempFolder dir;
  std::string path = dir.Path("a.dbf");
  ASSERT_EQ(TDbfTable::Create(path, {{"A", 'C', 4, 0, 0}}), TDbfResult::kOk);
  std::string good = dir.Read("a.dbf");
  // Offsets into the header: 4 is the low byte of the record count, 9 the high byte of the header
  // length, 10 the low byte of the record length. The first field descriptor starts at 32 and
  // keeps its length 16 bytes in, at 48. A 2 at offset 9 claims at least 512 header bytes, and a
  // record length of 2 cannot hold the mark plus 4 characters.
  struct Case {
    const char* what;
    std::size_t at;
    char byte;
  } cases[] = {{"record count past the file", 4, 9}, {"header longer than file", 9, 2},
               {"record length shorter than the fields", 10, 2}, {"zero field length", 48, 0}};
  for (const Case& c : cases) {
    // Starts from the good bytes again, so a refusal is due to this one byte.
    std::string bad = good;
    bad[c.at] = c.byte;
    dir.Write("a.dbf", bad);
    std::unique_ptr<TDbfTable> t;
    EXPECT_EQ(TDbfTable::Open(path, true, t), TDbfResult::kDamaged) << c.what;
  }
  // Twenty bytes end inside the fixed 32-byte header.
  dir.Write("a.dbf", good.substr(0, 20));
  std::unique_ptr<TDbfTable> t;
  EXPECT_EQ(TDbfTable::Open(path, true, t), TDbfResult::kDamaged);
  EXPECT_EQ(TDbfTable::Open(dir.Path("none.dbf"), true, t), TDbfResult::kNotFound);
}

TEST(DbfTable, SecondWriterSeesTheTableLockedAndCopyRefusesATarget) {
  TTempFolder dir;
  std::string path = dir.Path("a.dbf");
  ASSERT_EQ(TDbfTable::Create(path, {{"A", 'C', 4, 0, 0}}), TDbfResult::kOk);
  EXPECT_EQ(TDbfTable::Create(path, {{"A", 'C', 4, 0, 0}}), TDbfResult::kExists);
  std::unique_ptr<TDbfTable> first, second;
  ASSERT_EQ(TDbfTable::Open(path, false, first), TDbfResult::kOk);
  // Open-file-description locks conflict between two opens within one process, so no child is
  // needed here; ordinary POSIX record locks would not.
  EXPECT_EQ(TDbfTable::Open(path, false, second), TDbfResult::kLocked);
  // The copy must succeed although the first handle still holds its write lock.
  EXPECT_EQ(TDbfTable::Copy(path, dir.Path("b.dbf")), TDbfResult::kOk);
  EXPECT_EQ(TDbfTable::Copy(path, dir.Path("b.dbf")), TDbfResult::kExists);
}

TEST(DbfTable, TagsFollowEveryWriteAndEqualARebuild) {
  TTempFolder dir;
  std::string path = dir.Path("k.dbf");
  ASSERT_EQ(TDbfTable::Create(path, {{"KLIC", 'C', 8, 0, 0}, {"HODNOTA", 'N', 6, 0, 0}}), TDbfResult::kOk);
  std::unique_ptr<TDbfTable> t;
  ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  std::uint32_t n = 0;
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(t->Append(n), TDbfResult::kOk);
    t->WriteField(n, 0, "K" + std::to_string(i));
  }
  // The tag is built from 50 existing records; the ten appended below must be added to it one by
  // one. Key "K" plus i sits in record i + 1.
  ASSERT_EQ(t->EnsureTag("klic"), TDbfResult::kOk);
  EXPECT_TRUE(t->HasTag("KLIC"));
  for (int i = 50; i < 60; ++i) {
    t->Append(n);
    t->WriteField(n, 0, "K" + std::to_string(i));
  }
  // Record 5 held "K4" and record 7 held "K6", which is why the loop at the end treats i of 4 and
  // 6 apart.
  t->WriteField(5, 0, "NOVY");
  t->Delete(7);
  // The trailing blank is ignored, and "K55" is in record 56.
  EXPECT_EQ(t->Seek("KLIC", "K55 ", n), TDbfResult::kOk);
  EXPECT_EQ(n, 56u);
  EXPECT_EQ(t->Seek("KLIC", "k55", n), TDbfResult::kNoRecord);  // exact seek keeps case
  EXPECT_EQ(t->Seek("KLIC", "K6", n), TDbfResult::kNoRecord);   // a deleted record is not found
  EXPECT_EQ(t->Pack(), TDbfResult::kOk);
  EXPECT_EQ(t->RecordCount(), 59u);
  for (int i = 0; i < 60; ++i) {
    if (i == 6) continue;
    std::string key = i == 4 ? "NOVY" : "K" + std::to_string(i);
    // Pack moves the records after the dropped one down by one, "K7" from 8 to 7, so the check
    // reads the text behind the found number instead of expecting a fixed one.
    ASSERT_EQ(t->Seek("KLIC", key, n), TDbfResult::kOk) << key;
    std::string text;
    t->ReadField(n, 0, text);
    EXPECT_EQ(text, key);
  }
}

TEST(DbfTable, FailedAppendLeavesTheCountAsItWas) {
  for (int failing = 1; failing <= 2; ++failing) {
    TTempFolder dir;
    std::string path = dir.Path("a.dbf");
    ASSERT_EQ(TDbfTable::Create(path, {{"A", 'C', 4, 0, 0}}), TDbfResult::kOk);
    std::unique_ptr<TDbfTable> t;
    ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
    std::uint32_t n = 0;
    // One good append before the fault, so the count to be preserved is 1 and not the initial 0.
    ASSERT_EQ(t->Append(n), TDbfResult::kOk);
    {
      TFileFaults faults;
      faults.FailNth(TFileCall::kPwrite, failing, ENOSPC);  // the record, then the count
      EXPECT_EQ(t->Append(n), TDbfResult::kIo);
    }
    // The count in memory is checked here, the one on disk after the reopen. In the second round
    // the record itself was already written when the count failed, and the table must still open
    // with 1.
    EXPECT_EQ(t->RecordCount(), 1u);
    t.reset();
    ASSERT_EQ(TDbfTable::Open(path, true, t), TDbfResult::kOk);
    EXPECT_EQ(t->RecordCount(), 1u) << failing;
  }
}

// Leaves a closed table with a finished index beside it. The keys are out of order on purpose: by
// key the records run 2, 3, 1, so key order and record order cannot be mistaken for each other.
// Changing the fields, keys or steps changes the index bytes that the golden file is compared
// with.
std::string ThreeRecordTable(const TTempFolder& dir) {
  std::string path = dir.Path("tri.dbf");
  EXPECT_EQ(TDbfTable::Create(path, {{"KLIC", 'C', 4, 0, 0}, {"POCET", 'N', 3, 0, 0}}), TDbfResult::kOk);
  std::unique_ptr<TDbfTable> t;
  EXPECT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  const char* keys[] = {"C3", "A1", "B2"};
  for (const char* key : keys) {
    std::uint32_t n = 0;
    t->Append(n);
    t->WriteField(n, 0, key);
    t->WriteField(n, 1, std::to_string(n));
  }
  EXPECT_EQ(t->EnsureTag("KLIC"), TDbfResult::kOk);
  return path;
}

TEST(DbfTable, IndexFileHoldsTheTagsAndMatchesItsGoldenBytes) {
  TTempFolder dir;
  std::string path = ThreeRecordTable(dir);
  EXPECT_EQ(dir.Read("tri.mdx"), kv::testing::ReadFileBytes(kv::testing::SourceDir() + "/platform/testdata/dbase/tri.mdx"));
  // Byte 28 is the header's flag for a production index.
  EXPECT_NE(dir.Read("tri.dbf")[28], 0);
  std::unique_ptr<TDbfTable> t;
  ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  EXPECT_TRUE(t->HasTag("klic"));
  std::uint32_t n = 0;
  EXPECT_EQ(t->Seek("KLIC", "B2", n), TDbfResult::kOk);
  EXPECT_EQ(n, 3u);
  // Writes through the engine, then a reopen: the stored tags equal a fresh rebuild.
  t->Append(n);
  t->WriteField(n, 0, "D4");
  t->WriteField(1, 0, "Z9");
  t->Delete(2);
  // Closing writes the tags out and releases the lock, so the next open has to load them from the
  // file.
  t.reset();
  ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  std::string stored = dir.Read("tri.mdx");
  // Key and expected record number; an empty number means the key must not be found. "C3" was
  // overwritten by "Z9", and "A1" belonged to the deleted record 2.
  const char* expected[][2] = {{"Z9", "1"}, {"B2", "3"}, {"D4", "4"}, {"A1", ""}, {"C3", ""}};
  for (const auto& e : expected) {
    TDbfResult r = t->Seek("KLIC", e[0], n);
    EXPECT_EQ(r == TDbfResult::kOk ? std::to_string(n) : std::string(), e[1]) << e[0];
  }
  ASSERT_EQ(t->Pack(), TDbfResult::kOk);
  t.reset();
  ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  EXPECT_EQ(t->Seek("KLIC", "D4", n), TDbfResult::kOk);
  // Pack drops record 2, so "B2" moves from 3 to 2 and "D4" from 4 to 3.
  EXPECT_EQ(n, 3u);
}

TEST(DbfTable, DamagedOrUnfinishedIndexIsDroppedOnce) {
  TTempFolder dir;
  std::string path = ThreeRecordTable(dir);
  std::string good = dir.Read("tri.mdx");
  std::string bad = good;
  // A single flipped bit must be enough for the index to fail its checks.
  bad[20] ^= 0x40;
  dir.Write("tri.mdx", bad);
  std::unique_ptr<TDbfTable> t;
  EXPECT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kIndexDropped);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("tri.mdx")));
  // The first open removed the index, so the second succeeds, only without the tag.
  ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
  EXPECT_FALSE(t->HasTag("KLIC"));
  // The handle must be closed before the fork, or its lock would keep the child from opening the
  // table.
  t.reset();
  // A writer that ends without closing leaves the index marked unfinished.
  dir.Write("tri.mdx", good);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<TDbfTable> writer;
    if (TDbfTable::Open(path, false, writer) != TDbfResult::kOk) _exit(3);
    writer->WriteField(1, 0, "X");
    // Ends the process without running destructors, so the close that would write the finished
    // index never happens. The system still releases the lock.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Exit status 3 would mean that the child never got to its write, and the check below would
  // prove nothing.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kIndexDropped);
  EXPECT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
}

// A table that names a field twice (as another program may write it) is refused by the rewrites,
// which fill the new records by name, before they make any file; the table stays as it was.
TEST(DbfTable, RepeatedFieldNamesAreRefusedByPackAndAddField) {
  std::string bytes;
  // An exact repeat, a repeat differing in case, and a repeat of the third field instead of the
  // first.
  for (const char* repeated : {"A", "a", "C"}) {
    for (int kind = 0; kind < 2; ++kind) {
      TTempFolder dir;
      const std::string path = dir.Path("r.dbf");
      // The short field first: filled by name, the long one would shift every field after it.
      ASSERT_EQ(TDbfTable::Create(path, {{"A", 'C', 1, 0, 0}, {"B", 'C', 5, 0, 0}, {"C", 'N', 3, 0, 0}}),
                TDbfResult::kOk);
      {
        std::unique_ptr<TDbfTable> t;
        ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
        std::uint32_t r = 0;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(t->Append(r), TDbfResult::kOk);
        // Gives Pack a record to drop, so a pack that went ahead would change the file.
        ASSERT_EQ(t->Delete(2), TDbfResult::kOk);
      }
      bytes = kv::testing::ReadFileBytes(path);
      // The header takes 32 bytes and each descriptor 32, so the second name starts at 64. The
      // zero byte ends the name.
      bytes.replace(32 + 32, 2, std::string(repeated) + '\0');  // the second field's name
      kv::testing::WriteFileBytes(path, bytes);
      std::unique_ptr<TDbfTable> t;
      ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
      const TDbfResult r = kind == 0 ? t->Pack() : t->AddField({"NOVE", 'N', 4, 0, 0});
      EXPECT_EQ(r, TDbfResult::kRepeatedField) << repeated << kind;
      EXPECT_FALSE(DbfResultText(r).empty());
      // Closed before the comparison, so anything written at close would be noticed too.
      t.reset();
      EXPECT_EQ(kv::testing::ReadFileBytes(path), bytes) << repeated << kind;
      // A leftover work file or index beside the table would fail here.
      for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
        EXPECT_EQ(entry.path().filename(), "r.dbf") << repeated << kind;
    }
  }
  TTempFolder dir;
  EXPECT_EQ(TDbfTable::Create(dir.Path("n.dbf"), {{"NAZEV", 'C', 4, 0, 0}, {"Nazev", 'C', 4, 0, 0}}),
            TDbfResult::kRepeatedField);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("n.dbf")));
}

// A child ended before each write of a pack or of an add-field leaves the old table or the new one.
TEST(DbfTable, CrashDuringPackOrAddFieldLeavesOldOrNewTable) {
  for (int kind = 0; kind < 2; ++kind) {
    int steps = 0;
    // Each round builds a fresh table and lets the child get one step further than the round
    // before, until it finishes without being stopped.
    for (int n = 1;; ++n) {
      TTempFolder dir;
      std::string path = dir.Path("c.dbf");
      {
        ASSERT_EQ(TDbfTable::Create(path, {{"A", 'C', 4, 0, 0}, {"M", 'M', 10, 0, 0}}), TDbfResult::kOk);
        std::unique_ptr<TDbfTable> t;
        ASSERT_EQ(TDbfTable::Open(path, false, t), TDbfResult::kOk);
        std::uint32_t r = 0;
        for (int i = 0; i < 4; ++i) {
          t->Append(r);
          t->WriteField(r, 0, "R" + std::to_string(i));
          t->WriteField(r, 1, "memo" + std::to_string(i));
        }
        // Record 2 goes, so a pack leaves 3 records; the last one holds "R3" and "memo3" before
        // and after.
        t->Delete(2);
        ASSERT_EQ(t->EnsureTag("A"), TDbfResult::kOk);
      }
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        TCrashPoints crash;
        // Set before the open, so the open's own steps count as well. Status 9 tells a planned
        // stop from a failed open (3) or a refused operation (4).
        crash.ExitBefore(n, 9);
        std::unique_ptr<TDbfTable> t;
        if (TDbfTable::Open(path, false, t) != TDbfResult::kOk) _exit(3);
        TDbfResult r = kind == 0 ? t->Pack() : t->AddField({"NOVE", 'N', 4, 0, 0});
        // Leaves without destructors, so the child neither deletes the parent's temporary folder
        // nor saves anything by closing the table.
        _exit(r == TDbfResult::kOk ? 0 : 4);
      }
      int status = 0;
      waitpid(child, &status, 0);
      std::unique_ptr<TDbfTable> t;
      // An index the crash left behind is dropped once; the records are what count.
      TDbfResult opened = TDbfTable::Open(path, false, t);
      if (opened == TDbfResult::kIndexDropped) opened = TDbfTable::Open(path, false, t);
      ASSERT_EQ(opened, TDbfResult::kOk) << "step " << n;
      // A pack shows by the record count, an added field by the field count; add-field keeps all 4
      // records.
      bool isNew = kind == 0 ? t->RecordCount() == 3 : t->Fields().size() == 3;
      EXPECT_EQ(t->RecordCount(), isNew && kind == 0 ? 3u : 4u);
      std::string text;
      t->ReadField(t->RecordCount(), 1, text);
      // The last record must still reach its memo, which shows that the block numbers survived the
      // rewrite.
      EXPECT_EQ(text, "memo3") << "step " << n;
      // Only when the index survived: the keys are unique, so seeking a live record's text must
      // give that same record.
      for (std::uint32_t r = 1; t->HasTag("A") && r <= t->RecordCount(); ++r) {
        std::uint32_t found = 0;
        bool deleted = false;
        if (t->IsDeleted(r, deleted) != TDbfResult::kOk || deleted) continue;
        t->ReadField(r, 0, text);
        EXPECT_EQ(t->Seek("A", text, found), TDbfResult::kOk) << "step " << n;
        EXPECT_EQ(found, r) << "step " << n;
      }
      // A stopped child may leave either table, but one that reported success must leave the new
      // one.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        EXPECT_TRUE(isNew);
        steps = n;
        break;
      }
      // Bounds the loop should the child keep failing for another reason.
      ASSERT_LT(n, 50);
    }
    // At least one round was really cut short; otherwise the test would have proved nothing about
    // crashes.
    EXPECT_GT(steps, 1);
  }
}

}  // namespace
}  // namespace kv::platform::dbase
