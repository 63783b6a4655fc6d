/*
 * Runs short assembled macros through the VM and compares the results they push, the VM memory and
 * the files on disk with what is expected. The small helpers build the program text, Load makes it
 * ready and Go runs it; file variables or strings planted by hand are written between the two.
 * StackAt takes a byte offset counted from the first result, so a status moves the next offset by
 * 2 and a boolean by 1. The macro's home folder lies in a temporary folder, which the fixture sets
 * up through the environment.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/testing/invariants.h"
#include "foundation/files/paths.h"
#include "macro/files/macro_file_context.h"
#include "macro/files/macro_file_rows.h"
#include "macro/files/macro_file_variable.h"
#include "macro/run_macro/macro_file_set.h"
#include "macro/testing/vm_fixture.h"
#include "platform/files/files.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// File variables and result variables, beyond the assembled image and below the stack.
constexpr std::int32_t kF = 50000, kF2 = 50200, kF3 = 50400, kF4 = 50600;
// The gaps are sized for what is stored: a string of 255 characters and its length byte at kDest
// end below kAttr, and the four 2-byte attributes at kAttr end below the search record.
constexpr std::int32_t kInt = 51000, kReal = 51004, kByte = 51008, kDest = 51100, kAttr = 51400, kSearch = 51500;
const std::string kData = "\nHALT\n";

// Serves for file variables and for plain targets such as kInt alike, as both are passed by
// address.
std::string F(std::int32_t at) { return "PUSH4 " + std::to_string(at) + "\n"; }
// A string argument: its upper bound, its lower bound and its address (a label or a number).
std::string S(const std::string& at, int capacity) {
  // The first character decides: "51100" is pushed as a number, "in" as the address of a label.
  const bool label = !at.empty() && !std::isdigit(static_cast<unsigned char>(at[0]));
  // MacroPopStr takes these in the opposite order, address first, and makes the capacity from
  // upper minus lower. With 0 as the lower bound it is simply the number given.
  return "PUSH2 " + std::to_string(capacity) + "\nPUSH2 0\n" + (label ? "PUSH4A " : "PUSH4 ") + at + "\n";
}
std::string Text(const std::string& label, const std::string& text) {
  // Room for 120 characters whatever the text, so a test may plant a longer string there after
  // loading.
  return label + ": .string \"" + text + "\", 120\n";
}
std::string I(int v) { return "PUSH2 " + std::to_string(v) + "\n"; }
std::string B(int v) { return "PUSH1 " + std::to_string(v) + "\n"; }

class MacroFileRowsTest : public testing::VmDrawingFixture {
 protected:
  MacroFileRowsTest() {
    RegisterMacroFileRows();
    InitConfigFileNames();
    ResetMacroFileSet();
    home = HomeDirectory();
  }
  // Runs before the members are destroyed, so files a test left open are closed while their
  // temporary folder still exists.
  ~MacroFileRowsTest() override { CloseMacroFiles(); }

  // Runs what Load left ready.
  void Go() {
    TVmRun run;
    VmRun(run);
  }
  std::string Home(const std::string& name) const { return home + name; }
  template <class T>
  T Var(std::int32_t address) const {
    T v{};
    VmReadMemory(&v, address, sizeof(T));
    return v;
  }
  TFileChannel Variable(std::int32_t at) const {
    TFileChannel c;
    EXPECT_TRUE(ReadMacroFileVariable(at, c));
    return c;
  }
  std::string DestText(std::int32_t at = kDest) const {
    TShortString t;
    EXPECT_TRUE(VmReadString(at, 255, t));
    return t.Str();
  }

  // The order of these members matters: both environment settings take their paths from this
  // folder. They are in force before the constructor's body asks for the home folder.
  testing::TTempFolder data{"kv_macro_files"};
  testing::TScopedEnv dataHome{"XDG_DATA_HOME", data.Path("data")};
  testing::TScopedEnv configHome{"XDG_CONFIG_HOME", data.Path("config")};
  std::string home;
};

// Nine instructions push eight 2-byte statuses and the one boolean of FSTATUS, hence the depth of
// 17 and the odd offsets from 11 on.
TEST_F(MacroFileRowsTest, TextFilesReadAndWriteAsTheChannelDoes) {
  testing::WriteFileBytes(Home("in.txt"), "12 abc\r\n");
  Load(F(kF) + S("in", 20) + B(1) + I(1) + "FOPEN\n" +        // text with a mode: -5
       F(kF2) + S("in", 20) + B(1) + I(0) + "FOPEN\n" +       // 0
       F(kF2) + F(kInt) + "FREADI\n" + F(kF2) + F(kInt + 2) + "FREADI\n" +  // 0 then -3
       F(kF3) + S("in", 20) + B(1) + I(0) + "FOPEN\n" + F(kF3) + "FSTATUS\n" +  // fresh: false
       F(kF4) + S("out", 20) + B(1) + "FCREATE\n" + F(kF4) + S("t", 3) + "FWRITES\n" + F(kF4) + "FCLOSE\n" +
       "HALT\n" + Text("in", "in.txt") + Text("out", "out.txt") + Text("t", ""));
  // A letter, character 30, a letter.
  std::int32_t t = 0;
  // The string "t" stands last in the program and takes 121 bytes, its length byte and 120
  // characters, so it begins 121 below the first free address.
  ASSERT_TRUE(VmReadInt32(kVmFirstFreeAt, t));
  // The literal is in two parts because "\x1eb" would be read as one hexadecimal escape.
  ASSERT_TRUE(VmWriteString(t - 121, TShortString(std::string_view("a\x1e" "b", 3))));
  Go();
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 17);
  EXPECT_EQ(StackAt<std::int16_t>(0), kChannelTextWithMode);
  // The refused open leaves no handle in the variable.
  EXPECT_EQ(Variable(kF).handle, 0);
  EXPECT_EQ(StackAt<std::int16_t>(2), 0);
  EXPECT_EQ(StackAt<std::int16_t>(4), 0);
  EXPECT_EQ(Var<std::int16_t>(kInt), 12);
  // The second read meets "abc" after the 12; the error is a status for the macro to test and does
  // not stop it.
  EXPECT_EQ(StackAt<std::int16_t>(6), kChannelNotInteger);
  EXPECT_EQ(StackAt<std::int16_t>(8), 0);
  EXPECT_EQ(StackAt<std::uint8_t>(10), 0);
  EXPECT_EQ(StackAt<std::int16_t>(11), 0);
  EXPECT_EQ(StackAt<std::int16_t>(13), 0);
  EXPECT_EQ(StackAt<std::int16_t>(15), 0);
  // Character 30 inside a string is written as a line end, and closing adds none of its own.
  EXPECT_EQ(testing::ReadFileBytes(Home("out.txt")), "a\r\nb");
  // This variable was never closed by the macro, while the next one went through FCLOSE.
  EXPECT_TRUE(IsMacroFileOpen(Variable(kF2).handle));
  EXPECT_FALSE(IsMacroFileOpen(Variable(kF4).handle));
}

// One record is 12 bytes: 2 for the integer, 4 for the real, 1 for the byte and 5 for a string of
// capacity 4 with its length byte. The same fields are then read back in the order they were
// written.
TEST_F(MacroFileRowsTest, BinaryRecordsRoundTrip) {
  const std::string at3 = I(12) + "FRECSIZE\n";
  Load(F(kF) + S("b", 20) + B(0) + "FCREATE\n" + F(kF) + at3 + F(kF) + I(3) + "FSEEK\n" +
       F(kF) + I(-1234) + "FWRITEI\n" + F(kF) + "PUSH4R 2.5\nFWRITER\n" + F(kF) + B(200) + "FWRITEB\n" +
       F(kF) + S("t", 4) + "FWRITES\n" + F(kF) + "FCLOSE\n" +
       F(kF) + S("b", 20) + B(0) + I(0) + "FOPEN\n" + F(kF) + at3 + F(kF) + I(3) + "FSEEK\n" +
       F(kF) + F(kInt) + "FREADI\n" + F(kF) + F(kReal) + "FREADR\n" + F(kF) + F(kByte) + "FREADB\n" +
       F(kF) + S(std::to_string(kDest), 4) + "FREADS\n" + "HALT\n" + Text("b", "rec.bin") + Text("t", "ab"));
  Go();
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  // Eight statuses up to the close and seven after the reopening, 2 bytes each.
  ASSERT_EQ(Depth(), 30);
  for (int i = 0; i < 30; i += 2) EXPECT_EQ(StackAt<std::int16_t>(i), 0) << i;
  // Records count from 0: record 3 starts at 3 * 12 = 36 and ends at 48.
  EXPECT_EQ(testing::ReadFileBytes(Home("rec.bin")).size(), 48u);
  EXPECT_EQ(Var<std::int16_t>(kInt), -1234);
  // 2.5 has an exact binary form, so plain equality will do.
  EXPECT_EQ(Var<float>(kReal), 2.5f);
  EXPECT_EQ(Var<std::uint8_t>(kByte), 200);
  EXPECT_EQ(DestText(), "ab");
}

// Lines of 20 characters: "01", a 13-character field, the state mark and 4 more.
std::string MessageLine(const std::string& text, char mark) {
  // The delimiter ends the text; what follows it in the field is padding that the reader drops.
  std::string field = text + "~";
  // A text of more than 12 characters would lose its delimiter here, and the reader would then
  // give an empty text.
  field.resize(13, ' ');
  // With the line end the record has 22 bytes. The reader takes 2, then 22 - 9 = 13 for the field,
  // then 2 more, of which the first is the mark.
  return "01" + field + mark + "xxxx\r\n";
}

// The cases cover the three marks, a destination of 4 for the 5 letters of "third", and a record
// size of 5, which is below the 9 fixed bytes and so reads nothing and sets no icon.
TEST_F(MacroFileRowsTest, MessageLinesGiveTheirTextAndState) {
  Sys().msgDelimiter = '~';
  struct Case {
    char mark;
    int capacity;
    int recordSize;    // 0: A46 with the line length
    const char* text;  // nullptr: VM error 1455
    int icon;          // -1: none set
  } const cases[] = {
      {'*', 20, 0, "third", 2}, {'!', 20, 0, "third", 1}, {' ', 20, 0, "third", 0},
      {'*', 4, 0, nullptr, -1}, {'*', 20, 5, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.mark) + std::to_string(c.capacity) + " " + std::to_string(c.recordSize));
    // The first line is as long as the others, 20 characters and a line end, so that "third" is
    // record 3.
    testing::WriteFileBytes(Home("m.msg"), "~" + std::string(19, ' ') + "\r\n" + MessageLine("one", ' ') + MessageLine("two", ' ') +
                                               MessageLine("third", c.mark) + MessageLine("four", ' '));
    // A46 adds 2 for the line end, making 22 of the 20, while FRECSIZE takes its number as it
    // stands.
    const std::string size = c.recordSize ? F(kF) + I(c.recordSize) + "FRECSIZE\n" : F(kF) + I(20) + "CALLA 46\n";
    // The line is read by a macro of its own, so the variable can be compared around it.
    Load(F(kF) + S("m", 20) + B(0) + I(0) + "FOPEN\n" + size + "HALT\n" + Text("m", "m.msg"));
    Go();
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    std::uint8_t before[kMacroFileRecordSize], after[kMacroFileRecordSize];
    ASSERT_TRUE(VmReadMemory(before, kF, kMacroFileRecordSize));
    const TFileChannel opened = Variable(kF);
    Load(F(kF) + I(3) + S(std::to_string(kDest), c.capacity) + "CALLA 47\nHALT\n");
    // Put back after Load so that the second macro finds the file still open.
    ASSERT_TRUE(WriteMacroFileVariable(kF, opened));
    // A known text, to tell a destination left alone from one set to empty.
    ASSERT_TRUE(VmWriteString(kDest, TShortString("old")));
    infoLine.icons.clear();
    Go();
    ASSERT_TRUE(VmReadMemory(after, kF, kMacroFileRecordSize));
    if (!c.text) {
      EXPECT_EQ(LastInfo(), "{1455} 0");
      EXPECT_EQ(DestText(), "old");
      // The length is tested before the variable is written back, so the position reached by the
      // reading does not show in it.
      EXPECT_EQ(std::memcmp(before, after, sizeof after), 0);
    } else {
      EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
      EXPECT_EQ(DestText(), c.text);
      EXPECT_EQ(infoLine.icons, c.icon < 0 ? std::vector<int>{} : std::vector<int>{c.icon});
    }
    // The next round writes the file anew and opens it again, so this one must be closed first.
    CloseMacroFiles();
  }
}

TEST_F(MacroFileRowsTest, FoldersAreMadeChangedAndRemovedForTheMacroAlone) {
  const std::string cwd = std::filesystem::current_path().string();
  // One character more than the 79 a folder name may have.
  const std::string longName(80, 'd');
  Load(S("d", 80) + "CALLA 25\n" + S("d", 80) + "CALLA 25\n" + S("long", 120) + "CALLA 25\n" +
       S("d", 80) + "CALLA 26\n" + F(kF) + S("x", 20) + B(0) + I(0) + "FOPEN\n" + S("up", 20) + "CALLA 26\n" +
       S("d", 80) + "CALLA 27\n" + S("nothere", 20) + "CALLA 26\nHALT\n" + Text("d", "made") +
       Text("long", longName) + Text("x", "x.txt") + Text("up", "..") + Text("nothere", "nothere"));
  Go();
  // The second make finds the first; the relative open needed the file in the new folder.
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  EXPECT_EQ(StackAt<std::int16_t>(2), 5);
  EXPECT_EQ(StackAt<std::int16_t>(4), platform::kErrorFilenameTooLong);
  // The name was refused, not cut to the 79 characters that would have fitted.
  EXPECT_FALSE(std::filesystem::exists(Home(longName.substr(0, 79))));
  EXPECT_EQ(StackAt<std::int16_t>(6), 0);
  EXPECT_EQ(StackAt<std::int16_t>(8), platform::kErrorFileNotFound);  // "made" is empty yet
  EXPECT_EQ(StackAt<std::int16_t>(10), 0);
  EXPECT_EQ(StackAt<std::int16_t>(12), 0);  // removed from home again
  // The parent is home again, where no folder of this name exists.
  EXPECT_NE(StackAt<std::int16_t>(14), 0);
  // The changes of folder stayed within the macro; the process's own folder is where it was.
  EXPECT_EQ(std::filesystem::current_path().string(), cwd);

  // The first macro removed the folder, so it is made again from outside, this time with a file in
  // it.
  std::filesystem::create_directories(Home("made"));
  testing::WriteFileBytes(Home("made/x.txt"), "7");
  ResetMacroFileSet();
  // The second change to "made" is tried from inside "made" and would need "made/made"; it fails
  // and leaves the folder as it was. So the following ".." leads home, from where the removal
  // names the right folder.
  Load(S("d", 80) + "CALLA 26\n" + F(kF) + S("x", 20) + B(1) + I(0) + "FOPEN\n" + F(kF) + F(kInt) + "FREADI\n" +
       S("d", 80) + "CALLA 26\n" + S("up", 20) + "CALLA 26\n" + S("d", 80) + "CALLA 27\nHALT\n" +
       Text("d", "made") + Text("x", "x.txt") + Text("up", ".."));
  Go();
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(StackAt<std::int16_t>(2), 0);
  EXPECT_EQ(Var<std::int16_t>(kInt), 7);
  EXPECT_NE(StackAt<std::int16_t>(10), 0);  // not empty: kept
  EXPECT_TRUE(std::filesystem::exists(Home("made/x.txt")));
  EXPECT_EQ(std::filesystem::current_path().string(), cwd);
  // No name is no folder.
  Load(S("none", 20) + "CALLA 26\nHALT\n" + Text("none", ""));
  Go();
  EXPECT_EQ(StackAt<std::int16_t>(0), platform::kErrorPathNotFound);
  // The next macro starts at home again.
  ResetMacroFileSet();
  EXPECT_EQ(MacroFolder(), home);
}

// Of the four entries asked for, two are found, the third call runs out and the fourth finds the
// listing already ended. A fifth call uses a pattern that is too long. Preparing a listing pushes
// nothing, so the depth is five booleans.
TEST_F(MacroFileRowsTest, TheListingPassesOverNamesThatDoNotFitAndEndsClosed) {
  std::filesystem::create_directories(Home("list"));
  for (const char* name : {"a.dat", "b.dat", "c.txt"}) testing::WriteFileBytes(Home("list/") + name, "");
  // 86 letters and ".dat" make 90 characters, above the 79 an entry may have although the
  // destination would hold 120.
  testing::WriteFileBytes(Home("list/") + std::string(86, 'n') + ".dat", "");
  std::string next;
  // The calls share one search record, whose started flag turns the later ones into a
  // continuation; the attributes go to separate places.
  for (int i = 0; i < 4; ++i) next += S(std::to_string(kDest), 120) + F(kAttr + 2 * i) + F(kSearch) + "CALLA 104\n";
  // The pattern has a backslash and capitals while the files on disk are in small letters, so both
  // must be accepted. The long pattern is 5 + 72 = 77 characters, one more than the record keeps.
  Load(S("p", 120) + I(0) + F(kSearch) + "CALLA 103\n" + next + S("long", 120) + I(0) + F(kSearch) +
       "CALLA 103\n" + S(std::to_string(kDest), 120) + F(kAttr) + F(kSearch) + "CALLA 104\nHALT\n" +
       Text("p", "list\\*.DAT") + Text("long", "list/" + std::string(72, '?')));
  Go();
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 5);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(1), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(2), 0);  // the 90-character name passed over
  EXPECT_EQ(StackAt<std::uint8_t>(3), 0);
  EXPECT_EQ(StackAt<std::uint8_t>(4), 0);  // a 77-character pattern lists nothing
  EXPECT_FALSE(MacroListingActive());
  // Still the value from "a.dat": the last call was given the same address, but a call that finds
  // nothing writes nothing.
  EXPECT_EQ(Var<std::int16_t>(kAttr), platform::kAttrArchive);

  // The failed calls left the last name found in place.
  EXPECT_EQ(DestText(), "b.dat");

  // A listing the macro leaves open ends with it.
  Load(S("p", 120) + I(0) + F(kSearch) + "CALLA 103\n" + S(std::to_string(kDest), 120) + F(kAttr) + F(kSearch) +
       "CALLA 104\nHALT\n" + Text("p", "list\\*.DAT"));
  Go();
  EXPECT_EQ(DestText(), "a.dat");
  // One entry was taken and the end not reached, so the search is still held after HALT.
  EXPECT_TRUE(MacroListingActive());
  CloseMacroFiles();
  EXPECT_FALSE(MacroListingActive());
}

// The first program pushes two 2-byte results, a boolean and one more result, at offsets 0, 2, 4
// and 5.
TEST_F(MacroFileRowsTest, FilesHeldOpenAreNotDeletedOrRenamedAndAFailedCopyKeepsTheTarget) {
  testing::WriteFileBytes(Home("src.txt"), "new bytes");
  testing::WriteFileBytes(Home("dst.txt"), "old");
  // The drawing's in-use file, held as the drawing files hold it: read, others may only read.
  const std::string inUse = store.Folder().Path("plan.vx$");
  testing::WriteFileBytes(inUse, "drawing");
  // Sharing for reading alone is what makes the file count as in use for the delete and the
  // rename.
  const platform::THandle hold =
      platform::OpenFile(inUse, platform::kAccessRead, platform::kShareRead, platform::TDisposition::kOpenExisting);
  ASSERT_NE(hold, platform::kInvalidHandle);
  // The old name goes before the new one and the source before the target, since the rows pop the
  // last argument first. The path of the held file is absolute and is taken as it stands, not
  // under the macro's home.
  const std::string program =
      S("use", 120) + "CALLA 105\n" + S("use", 120) + S("ren", 120) + "CALLA 107\n" + S("use", 120) + "CALLA 108\n" +
      S("src", 120) + S("dst", 120) + "CALLA 106\nHALT\n" + Text("use", inUse) + Text("ren", "moved.vx6") +
      Text("src", "src.txt") + Text("dst", "dst.txt");
  Load(program);
  {
    platform::TFileFaults faults;
    // The first write of the run must be the copy's: an instruction that writes, put in front of
    // it, would take the failure instead.
    faults.FailNth(platform::TFileCall::kWrite, 1, ENOSPC);
    Go();
  }
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(StackAt<std::int16_t>(0), -1);
  EXPECT_EQ(StackAt<std::int16_t>(2), -1);
  EXPECT_EQ(StackAt<std::uint8_t>(4), 1);
  EXPECT_EQ(StackAt<std::int16_t>(5), 1);
  // The copy goes by way of a new file, so the failed write never reached the target.
  EXPECT_EQ(testing::ReadFileBytes(Home("dst.txt")), "old");
  EXPECT_EQ(testing::ReadFileBytes(inUse), "drawing");
  EXPECT_FALSE(std::filesystem::exists(Home("moved.vx6")));
  EXPECT_TRUE(platform::CloseFile(hold));
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");

  // The same copy without the fault replaces the target; the source is then deleted and no longer
  // found.
  Load(S("src", 120) + S("dst", 120) + "CALLA 106\n" + S("src", 120) + "CALLA 105\n" + S("src", 120) +
       "CALLA 108\nHALT\n" + Text("src", "src.txt") + Text("dst", "dst.txt"));
  Go();
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  EXPECT_EQ(StackAt<std::int16_t>(2), 0);
  EXPECT_EQ(StackAt<std::uint8_t>(4), 0);
  EXPECT_EQ(testing::ReadFileBytes(Home("dst.txt")), "new bytes");
}

// Whatever a macro writes into its variable, a file it does not hold is never touched and the
// buffer never indexed past its end.
TEST_F(MacroFileRowsTest, ForgedVariablesAnswerInvalidHandleAndTouchNothing) {
  testing::WriteFileBytes(Home("own.txt"), "1 2 3");
  testing::WriteFileBytes(Home("held.txt"), "held");
  // Opened by the test itself and so not in the macro's set, though the handle is a valid one.
  const platform::THandle held =
      platform::OpenFile(data.Path("data/kavrel/held.txt"), platform::kAccessRead | platform::kAccessWrite, 0,
                         platform::TDisposition::kOpenExisting);
  ASSERT_NE(held, platform::kInvalidHandle);
  // The macro's own files: one open, one closed again.
  Load(F(kF) + S("own", 20) + B(1) + I(0) + "FOPEN\n" + F(kF2) + S("own", 20) + B(1) + I(0) + "FOPEN\nHALT\n" +
       Text("own", "own.txt"));
  Go();
  // A genuine open variable serves as the pattern for the forged ones, so that a case differs from
  // it just in the handle, position or count it sets.
  const TFileChannel own = Variable(kF);
  const TFileChannel second = Variable(kF2);
  const TDosHandle closed = second.handle;
  // The macro closes the file in a run of its own; the handle number kept above is then one the
  // macro used to hold.
  Load(F(kF2) + "FCLOSE\nHALT\n");
  ASSERT_TRUE(WriteMacroFileVariable(kF2, second));
  Go();
  ASSERT_EQ(StackAt<std::int16_t>(0), 0);
  const std::string drawingBytes = store.FileBytes();

  // In the last two cases the handle is the macro's own and open, so it is the position or the
  // count that must be refused.
  struct Case {
    const char* what;
    std::int32_t handle;
    int position, count;
  } const cases[] = {
      {"drawing store", store.Store().FileHandle, 1, 0}, {"held file", held, 1, 0}, {"closed", closed, 1, 0},
      {"zero", 0, 1, 0}, {"32000", 32000, 1, 0}, {"position", own.handle, 200, 0}, {"count", own.handle, 1, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFileChannel forged = own;
    forged.handle = static_cast<TDosHandle>(c.handle);
    forged.position = static_cast<std::uint16_t>(c.position);
    forged.count = static_cast<std::uint16_t>(c.count);
    // Six instructions that check the variable first, so 12 bytes of statuses. FSTATUS and
    // FRECSIZE are left out because they work without that check.
    const std::string code = F(kF3) + F(kInt) + "FREADI\n" + F(kF3) + S(std::to_string(kDest), 20) + "FREADS\n" + F(kF3) + I(9) +
                             "FWRITEI\n" + F(kF3) + I(0) + "FSEEK\n" + F(kF3) + "FNEWLINE\n" + F(kF3) + "FCLOSE\n";
    Load(code + "HALT\n");
    ASSERT_TRUE(WriteMacroFileVariable(kF3, forged));
    Go();
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    ASSERT_EQ(Depth(), 12);
    for (int i = 0; i < 12; i += 2) EXPECT_EQ(StackAt<std::int16_t>(i), kMacroFileInvalidHandle) << i;
    // The refused read stored nothing in its target.
    EXPECT_EQ(Var<std::int16_t>(kInt), 0);
  }
  // The last two cases ran FCLOSE with this very handle; the refusal comes before the file is
  // marked closed.
  EXPECT_TRUE(IsMacroFileOpen(own.handle));
  EXPECT_EQ(testing::ReadFileBytes(Home("held.txt")), "held");
  EXPECT_EQ(testing::ReadFileBytes(Home("own.txt")), "1 2 3");
  // Closing succeeds here, which shows that the forged FCLOSE did not close it earlier.
  EXPECT_TRUE(platform::CloseFile(held));
  EXPECT_EQ(store.FileBytes(), drawingBytes);
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

TEST_F(MacroFileRowsTest, FilesLeftOpenAreClosedOnceWhenTheMacroEnds) {
  // The content of a file is its own name, which tells later which one was read.
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) testing::WriteFileBytes(Home(name), name);
  // OP 229 stops the macro with an error before HALT, so it ends without having closed its three
  // files.
  Load(F(kF) + S("a", 20) + B(1) + I(0) + "FOPEN\n" + F(kF2) + S("b", 20) + B(1) + I(0) + "FOPEN\n" + F(kF3) +
       S("c", 20) + B(1) + I(0) + "FOPEN\nOP 229\nHALT\n" + Text("a", "a.txt") +
       Text("b", "b.txt") + Text("c", "c.txt"));
  Go();
  EXPECT_EQ(LastInfo(), "{82} 0");
  const TDosHandle handles[] = {Variable(kF).handle, Variable(kF2).handle, Variable(kF3).handle};
  // The error alone closes nothing; that is left to CloseMacroFiles.
  for (TDosHandle h : handles) EXPECT_TRUE(IsMacroFileOpen(h));
  CloseMacroFiles();
  for (TDosHandle h : handles) {
    EXPECT_FALSE(IsMacroFileOpen(h));
    EXPECT_FALSE(platform::CloseFile(h));  // closed already
  }
  // The next macro's variable still holds an old handle; its open takes its own.
  ResetMacroFileSet();
  Load(F(kF4) + S("b", 20) + B(1) + I(0) + "FOPEN\n" + F(kF4) + S(std::to_string(kDest), 20) + "FREADS\nHALT\n" +
       Text("b", "b.txt"));
  TFileChannel stale;
  // An open does not check what the variable held before, so the old handle must not lead to the
  // invalid-handle status.
  stale.handle = handles[0];
  ASSERT_TRUE(WriteMacroFileVariable(kF4, stale));
  Go();
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(StackAt<std::int16_t>(0), 0);
  // The text comes from the newly opened file, not from "a.txt", to which the old handle belonged.
  EXPECT_EQ(DestText(), "b.txt");
  EXPECT_TRUE(IsMacroFileOpen(Variable(kF4).handle));
}

}  // namespace
}  // namespace kv
