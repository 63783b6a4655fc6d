/*
 * Checks the Paradox engine by writing tables into a temporary folder and comparing both what its
 * readers return and the raw bytes on disk. Tests mostly start from a table made by the testing
 * helpers, open it, append records, and write or delete through a record position and a field
 * cursor. Raw offsets are then looked up in a fresh copy of the file's bytes, so the header
 * counts, block links and value encodings are checked apart from the engine's own reader. Others
 * feed it damaged headers, a failing write or a changed file. The last two compare with stored
 * golden tables and with pxlib's reading of the same files.
 */
#include "platform/paradox/paradox_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/file_faults.h"
#include "platform/testing/paradox_tables.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace kv::platform::paradox {
namespace {

using kv::testing::ReadFileBytes;
using kv::testing::TParadoxFieldDef;
using kv::testing::TTempFolder;
using kv::testing::WriteFileBytes;

// One field of each type the engine handles. The sizes add up to 20 + 4 + 2 + 8 + 8 + 8 = 50 bytes
// a record, and tests below rely on this order and on these sizes.
std::vector<TParadoxFieldDef> ValueFields() {
  return {{"NAZEV", kParadoxAlpha, 20}, {"DATUM", kParadoxDate, 4},   {"POCET", kParadoxShort, 2},
          {"CENA", kParadoxMoney, 8},   {"CISLO", kParadoxNumber, 8}, {"MENA", kParadoxMoney8, 8}};
}

// Reads a little-endian 16-bit integer of the file. The casts to unsigned char keep a byte of 0x80
// or more from being sign-extended into the high half. A signed field, such as a block's
// additional-data size, has to be cast to int16_t by the caller, and both bytes must lie inside
// the string.
std::uint16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// GoogleTest builds a new fixture object for each test, so each has its own folder object and
// table names need to differ only within one test.
class ParadoxFileTest : public ::testing::Test {
 protected:
  std::string Table(const std::string& name, int version, const std::vector<TParadoxFieldDef>& fields) {
    const std::string path = dir_.Path(name + ".DB");
    kv::testing::WriteParadoxTable(path, version, fields);
    return path;
  }
  // Uses EXPECT because a function that returns a value cannot hold a fatal ASSERT. TParadoxFile
  // has no destructor that closes its handle, so each caller must end with CloseParadoxTable.
  TParadoxFile Open(const std::string& path) {
    TParadoxFile f;
    f.name = path;
    f.blankDateText = "--.--.----";
    EXPECT_EQ(OpenParadoxTable(f), 0);
    return f;
  }
  // Finds the field by name and leaves the cursor on it, unlike SelectParadoxField, which stands
  // one field earlier. The cursor is worth keeping: its valueOffset is relative to the record, so
  // it serves every record of the table.
  TParadoxField Field(TParadoxFile& f, const std::string& name) {
    TParadoxField c;
    EXPECT_TRUE(FindParadoxField(f, c, name)) << name;
    return c;
  }
  TTempFolder dir_{"kv_paradox"};
};

TEST_F(ParadoxFileTest, ValuesReadAsTheirTextForms) {
  for (int version : {kParadoxVersion35, kParadoxVersion4}) {
    const std::string path = Table(version == kParadoxVersion4 ? "V4" : "V35", version, ValueFields());
    // The three characters of ".DB" are cut off because the detection adds the extension itself.
    EXPECT_EQ(DetectParadoxVersion(path.substr(0, path.size() - 3)), version);
    TParadoxFile f = Open(path);
    EXPECT_EQ(f.version, version);
    TParadoxRecordPos pos;
    ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
    struct Case {
      const char* field;
      const char* written;
      std::string read;
    };
    // Number texts come back padded in front with zero bytes: to 8 characters for the short type,
    // to 16 for the others. So "1,200.00" has 8 zeros before it and "12.34" has 11. The expected
    // text is a std::string because a plain C string would end at the first zero.
    const std::string z(16, '\0');
    const Case cases[] = {
        {"NAZEV", "Parcela 12", "Parcela 12"},
        {"DATUM", "02.01.1900", "02.01.1900"},
        {"DATUM", "31.12.2005", "31.12.2005"},
        {"DATUM", "01.01.1900", "--.--.----"},  // up to 1 January 1900 reads as blank
        {"DATUM", "", "--.--.----"},
        {"DATUM", "3.4.1850", "03.04.1900"},  // an earlier year is taken as 1900
        {"DATUM", "31.13.2005", "--.--.----"},
        {"POCET", "-42", std::string(5, '\0') + "-42"},
        {"POCET", "x", std::string(2, '\0') + "-32768"},  // a bad number stores the blank value
        {"CENA", "1200", z.substr(0, 8) + "1,200.00"},
        {"CENA", "12.3456", z.substr(0, 11) + "12.34"},
        {"CENA", "5", z.substr(0, 12) + "5.00"},
        {"CISLO", "1234.5", z.substr(0, 10) + "1234.5"},
        {"CISLO", "0,05", z.substr(0, 12) + "0.05"},
        {"CISLO", "-3", z.substr(0, 11) + "-3.00"},
        {"CISLO", "abc", ""},  // blank
        {"MENA", "7.129", z.substr(0, 12) + "7.12"},
    };
    // All cases reuse one record, each overwriting the field's last value. The first field is read
    // only while it holds text, so the reader does not move pos to another block.
    for (const Case& c : cases) {
      const TParadoxField field = Field(f, c.field);
      // Text that does not fit its type still answers kOk: the blank value is stored, and only the
      // read afterwards shows it.
      EXPECT_EQ(WriteParadoxValue(f, pos, field, c.written), TParadoxResult::kOk);
      EXPECT_EQ(ReadParadoxValue(f, pos, field, 255), c.read) << c.field << " " << c.written;
    }
    // Day 693,597 as stored: sign bit flipped, big-endian.
    const TParadoxField date = Field(f, "DATUM");
    // Written again because the last date case, with month 13, left the field blank.
    ASSERT_EQ(WriteParadoxValue(f, pos, date, "02.01.1900"), TParadoxResult::kOk);
    const std::string bytes = ReadFileBytes(path);
    // The record's offset counts from the start of the file and the field's from the start of the
    // record, so their sum is the place in the raw bytes.
    const std::size_t at = static_cast<std::size_t>(pos.offset + date.valueOffset);
    // 693,597 is 0x000A955D; with the sign bit flipped it is 0x800A955D, stored as the bytes 80 0A
    // 95 5D.
    const std::uint32_t day = 693597u ^ 0x80000000u;
    EXPECT_EQ(bytes.substr(at, 4), std::string({static_cast<char>(day >> 24), static_cast<char>(day >> 16),
                                                static_cast<char>(day >> 8), static_cast<char>(day)}));
    // 12.3456 into money stores 12.34.
    const TParadoxField money = Field(f, "CENA");
    ASSERT_EQ(WriteParadoxValue(f, pos, money, "12.3456"), TParadoxResult::kOk);
    const std::string b2 = ReadFileBytes(path);
    std::uint64_t raw = 0;
    // Takes the most significant byte first, so the loop undoes the big-endian order whatever the
    // machine's own order is.
    for (int i = 0; i < 8; ++i) raw = (raw << 8) | static_cast<unsigned char>(b2[pos.offset + money.valueOffset + i]);
    // Flipping the sign bit is enough to decode a value of 0 or more; a negative one would need
    // all bits inverted. The comparison is exact, so the engine must store the very double that
    // the literal 12.34 gives.
    EXPECT_EQ(std::bit_cast<double>(raw ^ (1ULL << 63)), 12.34);
    // The cut keeps the front of the padded text. With 11 zeros before "12.34", three characters
    // hold nothing but padding.
    EXPECT_EQ(ReadParadoxValue(f, pos, money, 3), std::string(3, '\0'));  // cut to the length asked
    CloseParadoxTable(f);
  }
}

TEST(ParadoxNumberText, FormsOfTheFormatter) {
  // The form depends on the value: 1200 gets a thousands comma and two decimals, 1234.5 gets
  // neither, and 9.999999999 rounds up to "10.0". Stored tables and the padding above depend on
  // these exact texts.
  const std::pair<double, const char*> cases[] = {
      {1200, "1,200.00"}, {1234.5, "1234.5"}, {5, "5.00"},          {0.05, "0.05"},
      {0.000015, "1.5e-5"}, {0.1, "0.1"},   {-2.5, "-2.50"},         {1234567, "1,234,567.00"},
      {0, "0.0"},         {1e15, "1.e150"},  {9.999999999, "10.0"}, {12345678, "12,345,678.00"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(FormatParadoxNumber(x), text) << x;
}

TEST_F(ParadoxFileTest, FieldCursorStepsPastTheListOnceAndSelectStepsBack) {
  const std::string path = Table("CUR", kParadoxVersion35, ValueFields());
  TParadoxFile f = Open(path);
  TParadoxField c;
  ASSERT_TRUE(FirstParadoxField(f, c));
  std::vector<std::string> names{c.name};
  std::vector<int> offsets{c.valueOffset};
  // The extra true answer at the end of the list puts a seventh entry into both vectors.
  while (NextParadoxField(f, c)) {
    names.push_back(c.name);
    offsets.push_back(c.valueOffset);
  }
  ASSERT_EQ(names.size(), 7u);  // six fields and the step past the list
  EXPECT_EQ(names[5], "MENA");
  // Each offset is the sum of the sizes before it; the last, 50, is the record size, where the
  // cursor stands once past the list.
  EXPECT_EQ(offsets, (std::vector<int>{0, 20, 24, 26, 34, 42, 50}));
  // The cursor starts past the list, so the first step back lands on index 5, the last real field.
  for (int i = 5; i >= 0; --i) {
    ASSERT_TRUE(PreviousParadoxField(f, c));
    EXPECT_EQ(c.name, names[i]);
    EXPECT_EQ(c.valueOffset, offsets[i]);
  }
  EXPECT_FALSE(PreviousParadoxField(f, c));
  // Select stands on the field stored before the named one; the first field on itself.
  ASSERT_TRUE(SelectParadoxField(f, c, "POCET"));
  EXPECT_EQ(c.name, "DATUM");
  ASSERT_TRUE(SelectParadoxField(f, c, "NAZEV"));
  EXPECT_EQ(c.name, "NAZEV");
  EXPECT_EQ(c.valueOffset, 0);
  EXPECT_FALSE(SelectParadoxField(f, c, "CHYBI"));
  CloseParadoxTable(f);
}

TEST_F(ParadoxFileTest, BlocksFillLinkAndShrink) {
  const std::string path = Table("BIG", kParadoxVersion35, {{"KLIC", kParadoxAlpha, 100}, {"TEXT", kParadoxAlpha, 28}});
  TParadoxFile f = Open(path);
  // A record has 100 + 28 = 128 bytes, and 2042 div 128 is 15, with 122 bytes left over.
  EXPECT_EQ(f.recordsPerBlock, 15);
  TParadoxRecordPos pos;
  for (int i = 1; i <= 15; ++i) ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
  std::string bytes = ReadFileBytes(path);
  // The header block and one data block.
  EXPECT_EQ(bytes.size(), 2u * 2048);
  EXPECT_EQ(Word(bytes, 0x0A), 1);
  // The size leaves out one record: (15 - 1) x 128 = 1792.
  EXPECT_EQ(static_cast<std::int16_t>(Word(bytes, 2048 + 4)), 14 * 128);
  // Record 16 opens the second block: linked both ways, all four counts raised.
  ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
  // Record 16 has block index (16 - 1) div 15 = 1, so it lies at 2048 + 2048 + 6 = 4102.
  EXPECT_EQ(pos.offset, 2 * 2048 + 6);
  bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes.size(), 3u * 2048);
  EXPECT_EQ(Word(bytes, 0x06), 16);
  EXPECT_EQ(Word(bytes, 0x0A), 2);
  EXPECT_EQ(Word(bytes, 0x0C), 2);
  EXPECT_EQ(Word(bytes, 0x10), 2);
  EXPECT_EQ(Word(bytes, 0x3A), 2);
  EXPECT_EQ(Word(bytes, 2048), 2);      // next of block 1
  EXPECT_EQ(Word(bytes, 4096 + 2), 1);  // previous of block 2
  EXPECT_EQ(Word(bytes, 4096 + 4), 0);
  // The single record of the last block deleted: the block stays, empty; the next deletion
  // unlinks it but keeps it in the file.
  TParadoxRecordPos first;
  // The position of record 1 stays valid through both deletions: the last record is moved into its
  // slot, so the table shrinks from the end and never at the front.
  ASSERT_TRUE(FirstParadoxRecord(f, first));
  ASSERT_EQ(DeleteParadoxRecord(f, first), TParadoxResult::kOk);
  bytes = ReadFileBytes(path);
  EXPECT_EQ(Word(bytes, 0x0A), 2);
  // The same formula with no records left: (0 - 1) x 128 = -128. This negative size is what marks
  // a block as linked but empty.
  EXPECT_EQ(static_cast<std::int16_t>(Word(bytes, 4096 + 4)), -128);
  ASSERT_EQ(DeleteParadoxRecord(f, first), TParadoxResult::kOk);
  bytes = ReadFileBytes(path);
  EXPECT_EQ(Word(bytes, 0x06), 14);
  EXPECT_EQ(Word(bytes, 0x0A), 1);
  EXPECT_EQ(Word(bytes, 0x10), 1);
  // The word at 0x0C still counts the unlinked block, while those at 0x0A and 0x10 have gone back
  // to 1. The difference tells that the file holds a block ready for use.
  EXPECT_EQ(Word(bytes, 0x0C), 2);
  EXPECT_EQ(Word(bytes, 2048), 0);
  EXPECT_EQ(static_cast<std::int16_t>(Word(bytes, 2048 + 4)), 13 * 128);
  // The empty block is used again by the next appends.
  ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
  // The append before this one brought the count from 14 to 15 and filled block 1; this one is
  // record 16 and needs the second block again.
  ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
  EXPECT_EQ(pos.offset, 2 * 2048 + 6);
  bytes = ReadFileBytes(path);
  // The file has not grown, so the old block was linked in again and no third one added.
  EXPECT_EQ(bytes.size(), 3u * 2048);
  EXPECT_EQ(Word(bytes, 0x0A), 2);
  EXPECT_EQ(Word(bytes, 0x0C), 2);
  CloseParadoxTable(f);
}

TEST_F(ParadoxFileTest, DeleteMovesTheLastRecordIntoTheSlot) {
  const std::string path = Table("DEL", kParadoxVersion4, {{"KLIC", kParadoxAlpha, 10}, {"N", kParadoxShort, 2}});
  TParadoxFile f = Open(path);
  TParadoxField key = Field(f, "KLIC");
  TParadoxRecordPos pos;
  for (int i = 1; i <= 10; ++i) {
    ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
    WriteParadoxValue(f, pos, key, "R" + std::to_string(i));
  }
  ASSERT_TRUE(ParadoxRecordPosition(f, 3, pos));
  // Record 10 is copied into slot 3, so the order of records is not kept across a deletion.
  ASSERT_EQ(DeleteParadoxRecord(f, pos), TParadoxResult::kOk);
  EXPECT_EQ(f.recordCount, 9);
  std::vector<std::string> keys;
  // The read may move pos when a record's key is blank, which would upset the stepping. Here each
  // record has a key, so the loop visits them one by one.
  for (bool ok = FirstParadoxRecord(f, pos); ok; ok = NextParadoxRecord(f, pos)) keys.push_back(ReadParadoxValue(f, pos, key, 255));
  EXPECT_EQ(keys, (std::vector<std::string>{"R1", "R2", "R10", "R4", "R5", "R6", "R7", "R8", "R9"}));
  CloseParadoxTable(f);
  // A second open takes the count from the header on disk, not from the struct that the deletion
  // updated.
  TParadoxFile again = Open(path);
  EXPECT_EQ(again.recordCount, 9);
  EXPECT_FALSE(ParadoxRecordPosition(again, 10, pos));
  EXPECT_FALSE(ParadoxRecordPosition(again, 0, pos));
  CloseParadoxTable(again);
}

// Kept blocks serve reads without the file; any write through the file drops them, and a file
// whose stamp changed is not opened again as the kept one.
TEST_F(ParadoxFileTest, KeptBlocksGoWithAWriteAndAChangedFileIsNotReopened) {
  const std::string path = Table("KEEP", kParadoxVersion35, {{"KLIC", kParadoxAlpha, 100}, {"TEXT", kParadoxAlpha, 28}});
  TParadoxFile f = Open(path);
  TParadoxField key = Field(f, "KLIC");
  TParadoxRecordPos pos;
  for (int i = 1; i <= 20; ++i) {  // two blocks of records
    ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
    WriteParadoxValue(f, pos, key, "R" + std::to_string(i));
  }
  // Set after the appends: with the limit at 0 nothing is kept, and the writes would have dropped
  // any kept blocks anyway.
  f.keptBlockLimit = 8;
  TParadoxRecordPos first, last;
  ASSERT_TRUE(ParadoxRecordPosition(f, 1, first));
  ASSERT_TRUE(ParadoxRecordPosition(f, 20, last));
  EXPECT_EQ(ReadParadoxValue(f, first, key, 255), "R1");
  EXPECT_EQ(ReadParadoxValue(f, last, key, 255), "R20");
  EXPECT_EQ(f.keptBlocks.size(), 2u);
  {
    // Counts the file calls made in this scope. The two records lie in different blocks and
    // f.block holds just one, so without the kept blocks at least one of these reads would go to
    // the file.
    TFileFaults faults;
    EXPECT_EQ(ReadParadoxValue(f, first, key, 255), "R1");
    EXPECT_EQ(ReadParadoxValue(f, last, key, 255), "R20");
    EXPECT_EQ(faults.Calls(TFileCall::kRead), 0);
  }
  // Changes block 1 only, yet the kept copy of block 2 goes too.
  ASSERT_EQ(WriteParadoxValue(f, first, key, "NEW"), TParadoxResult::kOk);
  EXPECT_TRUE(f.keptBlocks.empty());
  EXPECT_EQ(ReadParadoxValue(f, last, key, 255), "R20");
  EXPECT_EQ(ReadParadoxValue(f, first, key, 255), "NEW");

  // The stamp: the open file's and the named file's agree; a reopen against it succeeds while the
  // file is unchanged and keeps what the caller kept.
  TParadoxFileStamp open, named;
  // Taken after the last write, so it describes the contents that the reopen below has to find.
  ASSERT_TRUE(ParadoxFileStampOf(f, open));
  ASSERT_TRUE(ParadoxFileStampAt(path, named));
  EXPECT_EQ(open, named);
  EXPECT_FALSE(ParadoxFileStampAt(dir_.Path("NONE.DB"), named));
  const std::uint64_t generation = ParadoxWriteGeneration();
  EXPECT_EQ(ReadParadoxValue(f, first, key, 255), "NEW");
  EXPECT_EQ(ParadoxWriteGeneration(), generation);
  const std::int16_t count = f.recordCount;
  CloseParadoxTable(f);
  // Closing left the header fields in f, and the reopen relies on them because it reads nothing
  // itself.
  ASSERT_TRUE(ReopenUnchangedParadoxTable(f, open));
  EXPECT_EQ(f.recordCount, count);
  EXPECT_EQ(ReadParadoxValue(f, last, key, 255), "R20");
  // The same bytes again, past the timestamp grain: a new change time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Size and contents stay as they were, so the change time is what gives the write away.
  ASSERT_EQ(WriteParadoxValue(f, last, key, "R20"), TParadoxResult::kOk);
  EXPECT_GT(ParadoxWriteGeneration(), generation);
  CloseParadoxTable(f);
  EXPECT_FALSE(ReopenUnchangedParadoxTable(f, open));
  EXPECT_LT(f.fd, 0);
  std::rename(path.c_str(), dir_.Path("GONE.DB").c_str());
  EXPECT_FALSE(ReopenUnchangedParadoxTable(f, open));
}

TEST_F(ParadoxFileTest, EmptyTableHasNoFirstRecord) {
  TParadoxFile f = Open(Table("EMPTY", kParadoxVersion35, ValueFields()));
  TParadoxRecordPos pos;
  EXPECT_FALSE(FirstParadoxRecord(f, pos));
  // With no record to take back, the answer is kNoRecord, not an I/O error.
  EXPECT_EQ(WithdrawLastParadoxRecord(f), TParadoxResult::kNoRecord);
  CloseParadoxTable(f);
}

TEST_F(ParadoxFileTest, BlockNumbersPastTheLowByteAreWrittenWhole) {
  const std::string path = Table("WIDE", kParadoxVersion35, {{"KLIC", kParadoxAlpha, 255}, {"A", kParadoxAlpha, 255},
                                                              {"B", kParadoxAlpha, 255}, {"C", kParadoxAlpha, 255},
                                                              {"D", kParadoxAlpha, 255}, {"E", kParadoxAlpha, 255},
                                                              {"F", kParadoxAlpha, 255}, {"G", kParadoxAlpha, 255}});
  TParadoxFile f = Open(path);
  // Eight fields of 255 bytes make a record of 2040, so only one fits into the 2042 bytes of a
  // block and append n opens block n.
  ASSERT_EQ(f.recordsPerBlock, 1);
  TParadoxRecordPos pos;
  for (int i = 1; i <= 257; ++i) ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
  const std::string bytes = ReadFileBytes(path);
  // 257 is 0x0101, so a link written with its low byte alone would read as 1; the 256 checked next
  // would read as 0.
  EXPECT_EQ(Word(bytes, 256 * 2048), 257);
  EXPECT_EQ(Word(bytes, 257 * 2048 + 2), 256);
  EXPECT_EQ(Word(bytes, 0x0A), 257);
  EXPECT_EQ(Word(bytes, 0x0C), 257);
  CloseParadoxTable(f);
}

TEST_F(ParadoxFileTest, AppendBeyondTheLastRecordNumberIsRefusedUnchanged) {
  const std::string path = Table("FULL", kParadoxVersion35, {{"K", kParadoxAlpha, 1}});
  std::string bytes = ReadFileBytes(path);
  // 32,767 one-byte records fill 17 blocks (2042 a block).
  bytes[0x06] = static_cast<char>(0xFF);
  bytes[0x07] = 0x7F;
  // 17 fits into the low byte of each word. Sixteen full blocks hold 32,672 records and the
  // seventeenth the last 95.
  bytes[0x0A] = bytes[0x0C] = bytes[0x10] = 17;
  // The header and 17 blocks must really be there, or the open would refuse the count as beyond
  // the file and the append would not be reached.
  bytes.resize(18 * 2048, '\0');
  WriteFileBytes(path, bytes);
  TParadoxFile f = Open(path);
  TParadoxRecordPos pos;
  // One more record would also overflow the signed 16-bit recordCount, whose largest value is
  // 32,767.
  EXPECT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kTableFull);
  CloseParadoxTable(f);
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(ParadoxFileTest, DamagedHeadersFailTheOpenAndWriteNothing) {
  const std::string good = kv::testing::ParadoxHeaderBytes(kParadoxVersion35, ValueFields());
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Gives a copy of the good header with a few bytes replaced, so each case has one flaw and the
  // open's refusal can be put down to it. Words are given low byte first: {0xFB, 0x07} is 2043,
  // one more than a block can hold.
  auto with = [&](std::size_t at, std::vector<unsigned char> values) {
    std::string b = good;
    for (std::size_t i = 0; i < values.size(); ++i) b[at + i] = static_cast<char>(values[i]);
    return b;
  };
  std::string namesPast = good;
  // The names start at 88 + 6 x 6 + 83 = 207. Filling from there to the end of the header leaves
  // no zero byte to end a name.
  std::memset(namesPast.data() + 88 + 36 + 83, 'X', 2048 - (88 + 36 + 83));
  const Case cases[] = {
      {"record size 0", with(0, {0, 0})},
      {"record size above 2042", with(0, {0xFB, 0x07})},
      {"header size 1024", with(2, {0, 4})},
      {"block size 4 KB", with(5, {4})},
      {"no fields", with(0x21, {0})},
      {"field list past the header", with(0x21, {0xFF})},
      {"names past the header", namesPast},
      {"fields wider than the record", with(0, {10, 0})},
      {"records beyond the file", with(6, {5, 0})},
      {"negative count", with(6, {0, 0x80})},
      {"blocks in use beyond the file", with(0x0A, {3, 0})},
      {"shorter than the header", good.substr(0, 1000)},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.Path("BAD.DB");
    WriteFileBytes(path, c.bytes);
    TParadoxFile f;
    f.name = path;
    EXPECT_EQ(OpenParadoxTable(f), 1) << c.what;
    // A refused open must also give its handle back, since the caller has no reason to close a
    // file that did not open.
    EXPECT_EQ(f.fd, -1) << c.what;
    EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.what;
  }
  TParadoxFile missing;
  missing.name = dir_.Path("NONE.DB");
  EXPECT_EQ(OpenParadoxTableChecked(missing), TParadoxResult::kNotFound);
  EXPECT_EQ(DetectParadoxVersion(dir_.Path("NONE")), -1);
}

TEST_F(ParadoxFileTest, FailingWritesAreReported) {
  const std::string path = Table("IO", kParadoxVersion35, ValueFields());
  TParadoxFile f = Open(path);
  const std::string before = ReadFileBytes(path);
  TParadoxRecordPos pos;
  {
    // The scope ends the fault before the file is read back below.
    kv::platform::TFileFaults faults;
    faults.FailNth(kv::platform::TFileCall::kPwrite, 1, ENOSPC);
    EXPECT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kIo);
  }
  // The count in memory must stay in step with the header on disk; if it rose on a failed write,
  // the next position would point to a record that does not exist.
  EXPECT_EQ(f.recordCount, 0);
  EXPECT_EQ(ReadFileBytes(path), before);
  CloseParadoxTable(f);
}

TEST_F(ParadoxFileTest, FirstFieldOfABlankRecordIsReadInTheNextBlock) {
  const std::string path = Table("SKIP", kParadoxVersion35, {{"KLIC", kParadoxAlpha, 100}, {"TEXT", kParadoxAlpha, 28}});
  TParadoxFile f = Open(path);
  TParadoxField key = Field(f, "KLIC");
  TParadoxRecordPos pos;
  for (int i = 1; i <= 16; ++i) {
    ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
    // Only record 16, the first of block 2, gets a key; the fifteen of block 1 stay blank, with 0
    // as their first byte.
    if (i == 16) WriteParadoxValue(f, pos, key, "DALSI");
  }
  ASSERT_TRUE(ParadoxRecordPosition(f, 3, pos));
  EXPECT_EQ(ReadParadoxValue(f, pos, key, 255), "DALSI");
  // The caller's position has moved from record 3 to record 16. Code that still needs its own
  // place must pass a copy.
  EXPECT_EQ(pos.offset, 2 * 2048 + 6);
  CloseParadoxTable(f);
}

// The golden tables: a fresh run writes the same bytes (KV_WRITE_GOLDEN=1 writes them anew), and
// every one reads back with the values written.
TEST_F(ParadoxFileTest, GoldenTablesMatchAFreshRun) {
  const std::string golden = kv::testing::SourceDir() + "/platform/testdata/paradox";
  const char* write = std::getenv("KV_WRITE_GOLDEN");
  // When the golden files are being written, both sides of the comparison below are the same
  // files, so only a run without the variable tests anything there.
  const std::string folder = write != nullptr && *write == '1' ? golden : dir_.Dir();
  const std::vector<std::string> names = kv::testing::WriteParadoxFixtures(folder);
  ASSERT_EQ(names.size(), 4u);
  for (const std::string& name : names) {
    const std::string fresh = ReadFileBytes(folder + "/" + name + ".DB");
    // Two empty reads would compare as equal, so emptiness is ruled out first.
    EXPECT_FALSE(fresh.empty()) << name;
    EXPECT_EQ(ReadFileBytes(golden + "/" + name + ".DB"), fresh) << name;
  }
  TParadoxFile f = Open(golden + "/PARC40.DB");
  EXPECT_EQ(f.version, kParadoxVersion4);
  EXPECT_EQ(f.recordCount, 30);
  TParadoxRecordPos pos;
  ASSERT_TRUE(ParadoxRecordPosition(f, 30, pos));
  EXPECT_EQ(ReadParadoxValue(f, pos, Field(f, "DATUM"), 255), "03.07.2020");
  EXPECT_EQ(ReadParadoxValue(f, pos, Field(f, "POCET"), 255), std::string(4, '\0') + "1500");
  EXPECT_EQ(ReadParadoxValue(f, pos, Field(f, "CENA"), 255), std::string(10, '\0') + "360.34");
  CloseParadoxTable(f);
  TParadoxFile wide = Open(golden + "/WIDE128.DB");
  ASSERT_TRUE(ParadoxRecordPosition(wide, 16, pos));
  EXPECT_EQ(pos.offset, 2 * 2048 + 6);
  EXPECT_EQ(ReadFileBytes(golden + "/WIDE128.DB").size(), 4u * 2048);
  CloseParadoxTable(wide);
}

// pxlib reads every golden table but the type-8 one, and a table our engine deleted from and
// appended to, with the values our reader gives.
TEST_F(ParadoxFileTest, PxlibReadsWhatTheEngineWrites) {
#ifndef KV_PXLIB_DUMP
  GTEST_SKIP() << "pxlib is not installed";
#else
  const std::string golden = kv::testing::SourceDir() + "/platform/testdata/paradox";
  const std::string changed = dir_.Path("CHANGED.DB");
  // The deletions and appends work on a copy, because the golden file must keep its bytes.
  WriteFileBytes(changed, ReadFileBytes(golden + "/WIDE128.DB"));
  {
    TParadoxFile f = Open(changed);
    TParadoxRecordPos pos;
    for (int n : {3, 17, 1}) {
      // Looked up anew for each number, as the deletion before it has changed the count and moved
      // a record.
      ASSERT_TRUE(ParadoxRecordPosition(f, n, pos));
      ASSERT_EQ(DeleteParadoxRecord(f, pos), TParadoxResult::kOk);
    }
    for (int i = 0; i < 12; ++i) {
      ASSERT_EQ(AppendParadoxRecord(f, pos), TParadoxResult::kOk);
      WriteParadoxValue(f, pos, Field(f, "KLIC"), "NOVY" + std::to_string(i));
    }
    CloseParadoxTable(f);
  }
  for (const std::string& path : {golden + "/PARC35.DB", golden + "/PARC40.DB", golden + "/WIDE128.DB", changed}) {
    SCOPED_TRACE(path);
    // pxlib keeps the records it hands out; its leaks are not ours.
    FILE* pipe = popen(("ASAN_OPTIONS=detect_leaks=0 " + std::string(KV_PXLIB_DUMP) + " '" + path + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    // Reads until the pipe is empty before pclose waits for the program, which could otherwise
    // block on a full pipe.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    TParadoxFile f = Open(path);
    // Rebuilds the dump from our own reader: one line a record, with a "|" before each field.
    std::string expected;
    TParadoxRecordPos pos;
    for (bool more = FirstParadoxRecord(f, pos); more; more = NextParadoxRecord(f, pos)) {
      TParadoxField c;
      bool field = FirstParadoxField(f, c);
      // Bounded by the field count because the cursor answers true once more past the list, which
      // would add a column.
      for (int i = 0; field && i < f.fieldCount; ++i, field = NextParadoxField(f, c)) {
        // A copy, since reading a blank first field moves the position and the outer loop would
        // then skip records.
        TParadoxRecordPos at = pos;
        std::string text = ReadParadoxValue(f, at, c, 255);
        // Padding and thousands commas are our text form only: "1,200.00" with its zeros becomes
        // "1200.00".
        std::erase(text, '\0');
        std::erase(text, ',');
        std::string value = text;
        if (c.type == kParadoxDate) {
          // Dates are compared as day numbers. The text is cut by place: "03.07.2020" gives year
          // 2020 from 6, month 7 from 3 and day 3 from 0.
          value = std::to_string(ParadoxDayNumber(std::stoi(text.substr(6)), std::stoi(text.substr(3, 2)),
                                                  std::stoi(text.substr(0, 2))));
        } else if (c.type == kParadoxMoney || c.type == kParadoxNumber) {
          char fixed[64];
          // Six decimals on both sides, so 360.34 is compared as "360.340000".
          std::snprintf(fixed, sizeof fixed, "%.6f", std::stod(text));
          value = fixed;
        }
        expected += "|" + (text.empty() ? std::string("-") : value);  // pxlib calls a blank value null
      }
      expected += "\n";
    }
    CloseParadoxTable(f);
    EXPECT_EQ(out, expected);
  }
#endif
}

}  // namespace
}  // namespace kv::platform::paradox
