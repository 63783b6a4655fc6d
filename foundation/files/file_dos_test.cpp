/*
 * Checks the DOS-style file calls against real files in a temporary folder, mostly by comparing a
 * call's result code with what the disk then holds. File contents are set up and read back through
 * the fixture's own helpers, and folders through std::filesystem, so an error in the layer cannot
 * hide behind itself. Those helpers take UTF-8 names while the tested calls take CP852, so the
 * same file is spelled with different bytes on each side. Three things outlive a single call: the
 * last error code, the one shared folder search and the process's current folder. Checks of them
 * must directly follow the call they concern, or put the state back afterwards.
 */
#include "foundation/files/file_dos.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/text/codepages.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh fixture, and so its own TTempFolder base, through which Path, Dir, Read
// and Write are reached. TearDown closes the shared search because that search belongs to the
// process and not to the fixture: a test that stops halfway through a listing would otherwise
// leave it open for the next one.
class FileDosTest : public ::testing::Test, public testing::TTempFolder {
 protected:
  FileDosTest() : TTempFolder("kv_dos") {}
  void TearDown() override { FindCloseDos(); }
};

// Follows one file position through the calls. Six bytes are written, the seek goes to 1, and the
// block read takes bytes 1 to 3 ("ELL"), which leaves the position at 4 with two bytes to go.
TEST_F(FileDosTest, CreateWriteSeekReadClose) {
  TDosHandle h = 0;
  ASSERT_EQ(CreateFileDos(h, Path("a.bin").c_str()), 0);
  EXPECT_GT(h, 0);
  EXPECT_EQ(WriteFileDos(h, 5, "HELLO"), 0);
  EXPECT_EQ(WriteByteDos(h, '!'), 0);
  // A count of zero must count as success, although zero bytes written could look like a failed
  // write.
  EXPECT_EQ(WriteFileDos(h, 0, ""), 0);
  EXPECT_EQ(SeekFileDos(h, 1), 0);
  char buffer[8] = {};
  EXPECT_EQ(ReadBlockDos(h, 3, buffer), 0);
  EXPECT_EQ(std::string(buffer, 3), "ELL");
  // The odd start value proves that a successful read sets error to 0 and does not merely leave it
  // alone.
  std::int32_t error = -7;
  EXPECT_EQ(ReadFileDos(h, 8, buffer, error), 2);  // only "O!" is left
  EXPECT_EQ(error, 0);
  std::uint8_t byte = 0;
  EXPECT_EQ(ReadByteDos(h, byte), 255);
  // At the end of the file the block read fails because it demands all n bytes, whereas
  // ReadFileDos above treats a short count as normal.
  EXPECT_EQ(ReadBlockDos(h, 1, buffer), -1);
  EXPECT_EQ(SeekFileDos(h, -1), -1);
  EXPECT_EQ(CloseFileDos(h), 0);
  EXPECT_EQ(CloseFileDos(h), 1);  // already closed
  // A closed handle gives the same 255 as the end of the file, so this result alone cannot tell
  // the two apart.
  EXPECT_EQ(ReadByteDos(h, byte), 255);
  EXPECT_EQ(Read("a.bin"), "HELLO!");

  // Creating again truncates; opening read-only cannot write.
  ASSERT_EQ(CreateFileDos(h, Path("a.bin").c_str()), 0);
  EXPECT_EQ(CloseFileDos(h), 0);
  EXPECT_EQ(Read("a.bin"), "");
  Write("a.bin", "xy");
  ASSERT_EQ(OpenFileDos(h, Path("a.bin").c_str(), 0), 0);
  EXPECT_EQ(WriteByteDos(h, 'z'), 1);
  EXPECT_EQ(ReadByteDos(h, byte), 0);
  EXPECT_EQ(byte, 'x');
  EXPECT_EQ(CloseFileDos(h), 0);
}

// POSIX hands out the lowest free descriptor, so once 0 is closed the next open would naturally
// receive it. Callers take a handle <= 0 for a failure, hence the h > 0 check, and the byte read
// proves that the handle still reaches the right file.
TEST_F(FileDosTest, HandleIsNeverZeroEvenWhenDescriptorZeroIsFree) {
  Write("a.txt", "A");
  const std::string name = Path("a.txt");
  // In a child, so that this process keeps its standard input.
  EXPECT_EXIT(
      {
        close(0);
        TDosHandle h = 0;
        std::uint8_t byte = 0;
        const bool ok = OpenFileDos(h, name.c_str(), 0) == 0 && h > 0 && ReadByteDos(h, byte) == 0 && byte == 'A' &&
                        CloseFileDos(h) == 0;
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FileDosTest, NamesAreTranslatedAndFoundWithoutCase) {
  fs::create_directories(Path("Data/Sub"));
  // "Výkres" with its "ý", and "ŘEZ" as CP852 bytes: "ý" 0xEC, "Ř" 0xFC, "ř" 0xFD.
  Write("Data/Sub/V\xC3\xBDkres.txt", "1");
  // The literal is split because a hex escape takes in every hex digit that follows: "\x99ez"
  // would read the "e" as part of the number. The "\xFC" "EZ" and "\x9F" "ap" literals are split
  // for the same reason.
  Write("Data/\xC5\x99" "ez.txt", "2");
  // Without its slash the folder can follow "c:/" in the fourth case without doubling the
  // separator.
  const std::string tail = Dir().substr(1);  // the folder without its leading "/"
  std::string backslashed = Dir();
  for (char& c : backslashed) c = c == '/' ? '\\' : c;
  struct Case {
    std::string name;
    char expected;  // the file's first byte, or 0 when the open must fail
  };
  const std::vector<Case> cases = {
      {Path("Data/Sub/V\xECkres.txt"), '1'},            // OEM name converted
      {backslashed + "\\DATA\\SUB\\v\xECKRES.TXT", '1'},  // backslashes, another case
      {"C:" + backslashed + "\\data\\sub\\V\xEDKRES.TXT", '1'},  // drive dropped, "Ý" 0xED
      {"c:/" + tail + "/DATA/\xFC" "EZ.TXT", '2'},       // "Ř" finds "ř"
      {Path("Data/Sub/Vykres.txt"), 0},                  // "y" is not "ý"
      {Path("Data/Sub/" + std::string(300, 'x')), 0},
  };
  for (const Case& c : cases) {
    TDosHandle h = 0;
    const std::int16_t result = OpenFileDos(h, c.name.c_str(), 0);
    if (c.expected == 0) {
      EXPECT_EQ(result, -1) << c.name;
      // h was 0 before the call as well, so this shows that a failed open leaves no usable handle
      // behind.
      EXPECT_EQ(h, 0);
      continue;
    }
    ASSERT_EQ(result, 0) << c.name;
    std::uint8_t byte = 0;
    EXPECT_EQ(ReadByteDos(h, byte), 0);
    EXPECT_EQ(byte, c.expected) << c.name;
    CloseFileDos(h);
  }
  // A name too long for the system is refused whole, never cut.
  TDosHandle h = 0;
  // 255 bytes is the usual Linux limit for one name component, so 256 must fail and 255 must pass.
  // A layer that cut names would succeed here and create a file under another name.
  EXPECT_EQ(CreateFileDos(h, Path(std::string(256, 'n')).c_str()), -1);
  EXPECT_EQ(LastDosError(), 206);
  EXPECT_EQ(CreateFileDos(h, Path(std::string(255, 'n')).c_str()), 0);
  CloseFileDos(h);
  EXPECT_TRUE(fs::exists(Path(std::string(255, 'n'))));
  // A new file in a folder spelled in another case goes into that folder.
  EXPECT_EQ(CreateFileHandle(h, backslashed + "\\DATA\\NEW.TXT"), 0);
  CloseFileHandle(h);
  // CloseFileHandle takes the handle by reference and clears it, unlike CloseFileDos, which gets a
  // copy.
  EXPECT_EQ(h, 0);
  EXPECT_TRUE(fs::exists(Path("Data/NEW.TXT")));
}

TEST_F(FileDosTest, FailuresGiveWindowsCodes) {
  Write("file.txt", "x");
  fs::create_directory(Path("folder"));
  TDosHandle h = 0;
  // For calls that return -1 and leave the reason in LastDosError. The call is made while the
  // arguments are evaluated, so the code is read before another file call can replace it.
  // MakeDirDos and ChangeDirDos return their code directly and are checked without it.
  const auto check = [](const char* what, std::int16_t result, std::int32_t error) {
    EXPECT_EQ(result, -1) << what;
    EXPECT_EQ(LastDosError(), error) << what;
  };
  check("open missing file", OpenFileDos(h, Path("none.txt").c_str(), 0), 2);
  // A missing last component gives 2, a missing folder on the way gives 3. A file standing where a
  // folder is needed also counts as 3, as in "file.txt/a.txt" below.
  check("open in missing folder", OpenFileDos(h, Path("none/a.txt").c_str(), 0), 3);
  check("open a folder", OpenFileDos(h, Path("folder").c_str(), 2), 5);
  check("create in missing folder", CreateFileDos(h, Path("none/a.txt").c_str()), 3);
  check("create below a file", CreateFileDos(h, Path("file.txt/a.txt").c_str()), 3);
  check("delete missing", DeleteFileDos(Path("none.txt").c_str()), 2);
  check("delete a folder", DeleteFileDos(Path("folder").c_str()), 5);
  EXPECT_EQ(MakeDirDos(Path("folder").c_str()), 5);
  // An existing folder gives 5, but an existing file of that name gives 183.
  EXPECT_EQ(MakeDirDos(Path("file.txt").c_str()), 183);
  EXPECT_EQ(MakeDirDos(Path("none/sub").c_str()), 3);
  EXPECT_EQ(MakeDirDos(Path("new").c_str()), 0);
  EXPECT_EQ(DirectoryExistsDos(Path("NEW").c_str()), 0);
  EXPECT_EQ(DirectoryExistsDos(Path("file.txt").c_str()), -1);
  EXPECT_EQ(ChangeDirDos(Path("none").c_str()), 2);
  EXPECT_EQ(ChangeDirDos(Path("file.txt").c_str()), 267);
  EXPECT_EQ(DeleteFileDos(Path("FILE.TXT").c_str()), 0);
  EXPECT_FALSE(fs::exists(Path("file.txt")));

  // A full disk: the write fails and says so, it is not reported as done.
  if (access("/dev/full", W_OK) == 0) {
    // On Linux every write to /dev/full fails for lack of space, which tests a full disk without
    // filling one. Mode 1 opens it for writing only, and the test is skipped where the device is
    // absent.
    ASSERT_EQ(OpenFileDos(h, "/dev/full", 1), 0);
    EXPECT_EQ(WriteFileDos(h, 3, "abc"), -1);
    EXPECT_EQ(LastDosError(), 112);
    EXPECT_EQ(WriteByteDos(h, 'a'), 1);
    CloseFileDos(h);
  }
}

// Sharing is checked both ways: the newcomer's access against what the holder denies, and the
// holder's access against what the newcomer denies.
TEST_F(FileDosTest, SharingModesBetweenOpeners) {
  Write("s.txt", "keep");
  const std::string name = Path("s.txt");
  struct Case {
    std::int16_t first;   // mode of the holder
    std::int16_t second;  // mode of the next opener, or -1 for CreateFileDos
    bool secondOpens;
  };
  // A mode is the sharing times 16 plus the access: 0x12 is deny all with read and write. In {2,
  // 0x20} the newcomer only reads, but it denies writing to a holder that already writes, so it is
  // refused. {0, 0x20} passes because that holder only reads.
  const std::vector<Case> cases = {
      {0, 0, true},         {0, 2, true},          {2, 2, true},          // nobody denies
      {0x10, 0, false},     {0x12, 0, false},      {0x20, 0, true},       // deny all; deny write lets readers in
      {0x20, 2, false},     {0x20, -1, false},     {0x30, 1, true},       // deny write keeps writers out; deny read
      {0x30, 0, false},     {2, 0x20, false},      {0, 0x20, true},       // a writer blocks a later deny-write
      {0, 0x30, false},     {0x40, 0x40, true},
  };
  for (const Case& c : cases) {
    TDosHandle holder = 0;
    ASSERT_EQ(OpenFileDos(holder, name.c_str(), c.first), 0);
    TDosHandle next = 0;
    const std::int16_t result =
        c.second < 0 ? CreateFileDos(next, name.c_str()) : OpenFileDos(next, name.c_str(), c.second);
    EXPECT_EQ(result == 0, c.secondOpens) << c.first << " then " << c.second;
    if (result == 0) {
      CloseFileDos(next);
    } else {
      EXPECT_EQ(LastDosError(), 32);
      EXPECT_EQ(next, 0);
    }
    CloseFileDos(holder);
    // The one create in the table is expected to be refused, so the text must survive every row. A
    // create that truncated before checking the sharing would leave the file empty here.
    EXPECT_EQ(Read("s.txt"), "keep") << "a refused create must not truncate";
  }
  // Closing the holder frees the file.
  TDosHandle holder = 0;
  ASSERT_EQ(OpenFileDos(holder, name.c_str(), 0x12), 0);
  CloseFileDos(holder);
  ASSERT_EQ(OpenFileDos(holder, name.c_str(), 0x12), 0);
  CloseFileDos(holder);
}

TEST_F(FileDosTest, FindFirstAndNextWithWildcardsAndAttributes) {
  for (const char* name : {"b.TXT", "A.txt", "c.dat", "README", ".hidden.txt", "\xC4\x8D" "ap.txt"}) Write(name, "");
  fs::create_directory(Path("Sub.txt"));
  // Runs a whole search and returns the names in the order found, with "/" added to folders. It
  // ends at the first non-zero result, which also closes the shared search.
  const auto find = [&](const std::string& pattern, std::uint16_t attributes) {
    std::vector<std::string> names;
    std::string found;
    std::uint16_t foundAttributes = 0;
    for (std::int16_t r = FindFirstDos(Path(pattern).c_str(), attributes, found, foundAttributes); r == 0;
         r = FindNextDos(found, foundAttributes)) {
      names.push_back(found + ((foundAttributes & kFaDirectory) ? "/" : ""));
    }
    return names;
  };
  using V = std::vector<std::string>;
  // "č" is 0x9F in OEM and sorts after the ASCII letters.
  EXPECT_EQ(find("*.txt", 0), (V{"A.txt", "b.TXT", "\x9F" "ap.txt"}));
  EXPECT_EQ(find("*.TXT", kFaDirectory), (V{"A.txt", "b.TXT", "Sub.txt/", "\x9F" "ap.txt"}));
  EXPECT_EQ(find("*.txt", kFaHidden), (V{".hidden.txt", "A.txt", "b.TXT", "\x9F" "ap.txt"}));
  // "?" stands for one character, so only names with a one-letter base match. In the next two,
  // "*.*" also takes README, which has no dot, while "*." takes nothing but names without an
  // extension.
  EXPECT_EQ(find("?.*", 0), (V{"A.txt", "b.TXT", "c.dat"}));
  EXPECT_EQ(find("*.*", 0), (V{"A.txt", "b.TXT", "c.dat", "README", "\x9F" "ap.txt"}));
  EXPECT_EQ(find("*.", 0), (V{"README"}));
  EXPECT_EQ(find("\x9F*", 0), (V{"\x9F" "ap.txt"}));
  EXPECT_EQ(find("*", kFaDirectory),
            (V{"./", "../", "A.txt", "b.TXT", "c.dat", "README", "Sub.txt/", "\x9F" "ap.txt"}));
  std::string found;
  std::uint16_t attributes = 0;
  EXPECT_EQ(FindFirstDos(Path("*.xyz").c_str(), 0, found, attributes), 2);
  EXPECT_EQ(FindFirstDos(Path("none/*.*").c_str(), 0, found, attributes), 3);
  // The failed first call closed the search, so asking for more gives 18 and not the earlier 3.
  EXPECT_EQ(FindNextDos(found, attributes), 18);
  // One shared search: a new first call restarts it.
  EXPECT_EQ(FindFirstDos(Path("*.dat").c_str(), 0, found, attributes), 0);
  EXPECT_EQ(FindFirstDos(Path("*.txt").c_str(), 0, found, attributes), 0);
  EXPECT_EQ(found, "A.txt");
  EXPECT_EQ(attributes, kFaArchive);
}

// The 90-character folder is part of the pattern, which TFindSearch keeps in a std::string. The
// short string receives just the name of the match, without its folder.
TEST_F(FileDosTest, FindFileByNameKeepsLongNames) {
  const std::string longFolder = std::string(90, 'f');
  fs::create_directory(Path(longFolder));
  Write(longFolder + "/one.txt", "");
  Write(longFolder + "/two.txt", "");
  TFindSearch search;
  SetFindName(Path(longFolder + "/*.TXT"), 0, search);
  TShortString name;
  std::uint16_t attributes = 0;
  std::vector<std::string> names;
  while (FindFileByName(search, name, attributes)) names.push_back(name.Str());
  EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.txt"}));
  CloseFindByName(search);
  // Closing sets first again, so the same structure can start a new search.
  EXPECT_TRUE(search.first);
}

TEST_F(FileDosTest, Attributes) {
  Write("f.txt", "");
  Write(".h", "");
  fs::create_directory(Path("d"));
  std::uint16_t attributes = 0;
  EXPECT_EQ(GetFileAttrDos(Path("F.TXT").c_str(), attributes), 0);
  EXPECT_EQ(attributes, kFaArchive);
  EXPECT_EQ(GetFileAttrByName(Path(".h"), attributes), 0);
  EXPECT_EQ(attributes, kFaArchive | kFaHidden);
  EXPECT_EQ(GetFileAttrDos(Path("d").c_str(), attributes), 0);
  EXPECT_EQ(attributes, kFaDirectory);
  EXPECT_EQ(GetFileAttrDos(Path("none").c_str(), attributes), 2);

  // The hidden bit is asked for but has no effect, since hidden follows from a leading "." in the
  // name. The attributes read back are therefore archive and read-only.
  EXPECT_EQ(SetFileAttrDos(Path("f.txt").c_str(), kFaReadOnly | kFaHidden), 0);
  EXPECT_EQ((fs::status(Path("f.txt")).permissions() &
             (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)),
            fs::perms::none);
  EXPECT_EQ(GetFileAttrDos(Path("f.txt").c_str(), attributes), 0);
  EXPECT_EQ(attributes, kFaArchive | kFaReadOnly);
  EXPECT_EQ(SetFileAttrByName(Path("f.txt"), kFaArchive), 0);
  EXPECT_EQ(GetFileAttrDos(Path("f.txt").c_str(), attributes), 0);
  EXPECT_EQ(attributes, kFaArchive);
}

TEST_F(FileDosTest, CurrentFolderWithoutDrive) {
  fs::create_directories(Path("WORK/A"));
  // The current folder belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const fs::path saved = fs::current_path();
  ASSERT_EQ(ChangeDirByName(Path("work\\a")), 0);
  char buffer[4096];
  EXPECT_EQ(GetCurrentDirNoDrive(buffer, sizeof buffer), 0);
  // The name comes back as it is on the disk, "WORK/A" and not the "work\a" that was asked for.
  // canonical resolves any links in the temporary path, and substr(1) drops the leading "/" as the
  // call does.
  EXPECT_EQ(std::string(buffer), fs::canonical(Path("WORK/A")).string().substr(1));
  // Too small a buffer is a failure, never a cut name.
  EXPECT_EQ(GetCurrentDirNoDrive(buffer, 4), 206);
  EXPECT_STREQ(buffer, "");
  ASSERT_EQ(ChangeDirDos("/"), 0);
  EXPECT_EQ(GetCurrentDirNoDrive(buffer, sizeof buffer), 0);
  // For the root, dropping the "/" would leave an empty text, which is what the failure above
  // leaves in the buffer.
  EXPECT_STREQ(buffer, "/");
  EXPECT_EQ(GetCurrentDriveIndex(), 2);
  fs::current_path(saved);
}

TEST_F(FileDosTest, ByNameWrappers) {
  Write("old.txt", "o");
  Write("other.txt", "t");
  EXPECT_TRUE(FileExistsByName(Path("OLD.TXT")));
  EXPECT_FALSE(FileExistsByName(Dir()));
  EXPECT_EQ(RenameFileByName(Path("old.txt"), Path("other.txt")), -1);  // an existing name stays
  EXPECT_EQ(LastDosError(), 183);
  EXPECT_EQ(RenameFileByName(Path("old.txt"), Path("new.txt")), 0);
  EXPECT_EQ(Read("new.txt"), "o");
  // A lookup without regard to case finds new.txt itself under the new name. That must not count
  // as an existing target, or a change of case would fail with 183.
  EXPECT_EQ(RenameFileByName(Path("new.txt"), Path("NEW.TXT")), 0);  // a change of case only
  EXPECT_TRUE(fs::exists(Path("NEW.TXT")));
  EXPECT_FALSE(fs::exists(Path("new.txt")));
  EXPECT_EQ(DeleteFileByName(Path("new.txt")), 0);
  EXPECT_EQ(DeleteFileByName(Path("new.txt")), -1);
  EXPECT_EQ(MakeDirByName(Path("m")), 0);
  EXPECT_EQ(MakeDirByName(Path("M")), 5);

  TDosHandle h = 0;
  ASSERT_EQ(OpenFileHandle(h, Path("other.txt"), 2), 0);
  EXPECT_EQ(WriteFileBlock(h, 0, nullptr), 0);
  EXPECT_EQ(WriteFileBlock(h, 2, "AB"), 0);
  EXPECT_EQ(SeekFileHandle(h, 0), 0);
  char buffer[2] = {};
  // A count <= 0 returns before the buffer matters, so a null pointer is accepted here.
  EXPECT_EQ(ReadFileBlock(h, -1, nullptr), 0);
  EXPECT_EQ(ReadFileBlock(h, 2, buffer), 0);
  EXPECT_EQ(std::string(buffer, 2), "AB");
  EXPECT_EQ(CloseFileHandle(h), 0);
}

// The name goes into the text exactly as given, with its drive and backslash and without
// conversion to a system path.
TEST(FileError, TextNamesCodeAndFile) {
  const EFileError error(3000, "C:\\X.TXT");
  EXPECT_STREQ(error.what(), "Chyba 3000 v C:\\X.TXT");
  EXPECT_EQ(error.Code(), 3000);
}

}  // namespace
}  // namespace kv
