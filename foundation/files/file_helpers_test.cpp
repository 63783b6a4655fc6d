/*
 * Checks the file helpers against real files: building names, moving, copying, comparing by CRC,
 * measuring free space, clearing folders and reading file information. Most tests run on
 * FileHelpersTest, which joins the GoogleTest fixture to a temporary folder, and they compare the
 * returned code as well as what is left on the disk. Sharing conflicts come from a forked Holder
 * process or from a second handle opened in the test itself, and failing system calls from
 * platform::TFileFaults. A handle that stays open changes what the helpers may do, so it has to be
 * released before the next step that expects a free file.
 */
#include "foundation/files/file_helpers.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/core/crc32.h"
#include "foundation/files/file_info.h"
#include "foundation/testing/fake_ports.h"
#include "platform/text/codepages.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

class FileHelpersTest : public ::testing::Test, public testing::TTempFolder {
 protected:
  FileHelpersTest() : TTempFolder("kv_helpers") {}
  // Sorted because directory iteration has no fixed order. Links, folders and dot files are listed
  // too, so a forgotten temporary copy shows up as an extra name.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Another process that holds a file open through the file layer until it is released.
class Holder {
 public:
  // The two pipes work in opposite directions: the child reports on ready whether its open
  // succeeded, then blocks on release until the parent lets go. The constructor returns only after
  // that report, so the file is already held when the test goes on. If a pipe or the fork fails,
  // holding_ stays false.
  Holder(const std::string& name, int access, int share) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must drop its own copy of the write end. Otherwise the pipe would still have a
      // writer after the parent closes its end, and the read below would never return.
      close(release[1]);
      TWinHandle handle = kInvalidWinHandle;
      const char ok = OpenFileShared(name, access, share, handle) == 0 ? '1' : '0';
      (void)!write(ready[1], &ok, 1);
      char byte;
      (void)!read(release[0], &byte, 1);  // returns when the parent closes its end
      // _exit skips destructors and exit handlers, so the child does not run the clean-up of the
      // fixture or of GoogleTest that it inherited. Ending the process also closes the held file.
      _exit(0);
    }
    // With the parent's write end closed, a child that dies before reporting gives end of file
    // here instead of a wait without end.
    close(ready[1]);
    close(release[0]);
    releaseFd_ = release[1];
    char ok = '0';
    holding_ = read(ready[0], &ok, 1) == 1 && ok == '1';
    close(ready[0]);
  }
  ~Holder() { Release(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool Holding() const { return holding_; }
  // Closing the pipe wakes the child, and waitpid returns once it has ended, so its hold on the
  // file is gone when this returns. Both members are reset to -1, which makes a second call, such
  // as the one from the destructor, do nothing.
  void Release() {
    if (releaseFd_ >= 0) close(releaseFd_);
    releaseFd_ = -1;
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
  bool holding_ = false;
};

TEST(FileNames, CutExtensionAndTrailingBackslash) {
  struct Case {
    const char* name;
    const char* cut;
  };
  // Only dots in the last component count: "A.B.C" is cut at its first dot to "A", while the dot
  // in "V1.0" and the ".." of a relative path stay. "C:.X" shows that the drive colon ends a
  // component as well.
  for (const Case& c : {Case{"PLAN.VX6", "PLAN"}, Case{"PLAN", "PLAN"}, Case{"A.B.C", "A"},
                        Case{"C:\\V1.0\\PLAN.VX6", "C:\\V1.0\\PLAN"}, Case{"../data/plan", "../data/plan"},
                        Case{"C:.X", "C:"}, Case{"", ""}}) {
    EXPECT_EQ(CutFileExtension(c.name), c.cut) << c.name;
  }
  EXPECT_EQ(IncludeTrailingBackslash("C:\\WORK"), "C:\\WORK\\");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\WORK\\"), "C:\\WORK\\");
  EXPECT_EQ(IncludeTrailingBackslash("/home/x/"), "/home/x/");
  EXPECT_EQ(IncludeTrailingBackslash(""), "\\");
}

TEST_F(FileHelpersTest, TemporaryNames) {
  // Points the state folder at the test folder, so the private folder becomes its "kavrel/"
  // sub-folder and nothing is created in the user's own.
  const testing::TScopedEnv state("XDG_STATE_HOME", Dir());
  const std::string privateFolder = Path("kavrel/");
  EXPECT_EQ(GetTempFolderText(), privateFolder);

  EXPECT_EQ(TimeTempFileNameFor(1234), "1234____.TMP");
  EXPECT_EQ(TimeTempFileNameFor(4523017), "4523017_.TMP");
  // 86,399,999 is the last millisecond of a day. It has exactly 8 digits, so a time of day always
  // fits and needs no padding here.
  EXPECT_EQ(TimeTempFileNameFor(86399999), "86399999.TMP");
  EXPECT_EQ(TimeTempFileNameFor(0), "0_______.TMP");
  const std::string timed = TimeTempFileName();
  EXPECT_TRUE(std::regex_match(timed, std::regex(privateFolder + "[0-9]+_*\\.TMP"))) << timed;
  // 12 characters follow the folder: 8 of digits and padding, then the 4 of ".TMP".
  EXPECT_EQ(timed.size(), privateFolder.size() + 12);

  testing::FakePaths paths;
  paths.slots[11] = "/var/tmp/kv/";
  EXPECT_EQ(TempPathFileName("C:\\DATA\\PLAN.V1.VX6"), "/var/tmp/kv/PLAN.TMP");
  EXPECT_EQ(TempPathFileName("data/plan"), "/var/tmp/kv/plan.TMP");
  EXPECT_EQ(TempPathFileName(".VX6"), "/var/tmp/kv/$.TMP");
  EXPECT_EQ(TempPathFileName(""), "/var/tmp/kv/$.TMP");

  std::string kept;
  std::string dropped;
  ASSERT_EQ(MakeTempFileName(kept, {}, "KV", true), 0);
  ASSERT_EQ(MakeTempFileName(dropped), 0);
  EXPECT_NE(kept, dropped);
  EXPECT_TRUE(std::regex_match(kept, std::regex(privateFolder + "KV[A-Za-z0-9]{6}\\.TMP"))) << kept;
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(dropped));
  std::string here;
  ASSERT_EQ(MakeTempFileName(here, Dir(), "X~", true), 0);
  EXPECT_EQ(here.rfind(Path("X~"), 0), 0u);
  EXPECT_TRUE(fs::exists(here));
  // A missing folder gives 3 (path not found). The name still held the file made just before, so
  // the next check proves that a failure empties it.
  EXPECT_EQ(MakeTempFileName(here, Path("none"), "KV", false), 3);
  EXPECT_EQ(here, "");
}

TEST_F(FileHelpersTest, FileInUseWhileAnotherProcessHoldsIt) {
  Write("drawing.vx6", "x");
  const std::string name = Path("drawing.vx6");
  struct Case {
    int access, share;
    bool inUse;
  };
  // FileInUse asks for reading and writing together, so one denied right is enough: share 1
  // refuses the writing, share 2 the reading. Share 3 denies nothing, and an opener with access 0
  // does not count even with share 0.
  for (const Case& c : {Case{3, 0, true}, Case{1, 1, true}, Case{1, 2, true}, Case{3, 3, false}, Case{0, 0, false}}) {
    Holder holder(name, c.access, c.share);
    ASSERT_TRUE(holder.Holding());
    EXPECT_EQ(FileInUse(Path("DRAWING.VX6")), c.inUse) << c.access << " " << c.share;
    holder.Release();
    EXPECT_FALSE(FileInUse(name));
  }
  EXPECT_FALSE(FileInUse(Path("none")));
  EXPECT_FALSE(FileInUse(Dir()));
  if (geteuid() != 0) {  // the super-user may open anything
    fs::permissions(name, fs::perms::owner_read);
    EXPECT_TRUE(FileInUse(name));
  }
}

TEST_F(FileHelpersTest, MoveFileByNameNeverLosesTheOldTarget) {
  const auto reset = [&] {
    fs::remove_all(Dir());
    fs::create_directory(Dir());
    Write("source", "new");
    Write("target", "old");
  };
  using V = std::vector<std::string>;
  // Across file systems the rename fails (EXDEV) and the file is copied instead.
  platform::TFileFaults faults;
  // Runs the same scenarios twice, first with a plain rename and then with the first rename
  // refused. The injected fault hits one call only, so the later rename of the finished copy over
  // the target goes through.
  for (const bool crossDevice : {false, true}) {
    const auto move = [&](const std::string& from, const std::string& to) {
      if (crossDevice) faults.FailNext(platform::TFileCall::kRename, EXDEV);
      return MoveFileByName(from, to);
    };
    reset();
    // The target is named in capitals but found as the existing "target", so one entry remains,
    // under its old spelling.
    EXPECT_EQ(move(Path("source"), Path("TARGET")), 0) << crossDevice;
    EXPECT_EQ(Read("target"), "new");
    EXPECT_EQ(Entries(), (V{"target"}));

    // A target that another opener holds keeps its contents, and no copy is left behind.
    reset();
    {
      TWinHandle holder = kInvalidWinHandle;
      // Opened for reading with share 1, which denies writing. That hold must stop the rename as
      // well as the copy, although it belongs to the same process.
      ASSERT_EQ(OpenFileShared(Path("target"), 1, 1, holder), 0);
      EXPECT_EQ(move(Path("source"), Path("target")), 1) << crossDevice;
      CloseHandleChecked(holder);
    }
    EXPECT_EQ(Read("target"), "old");
    EXPECT_EQ(Entries(), (V{"source", "target"}));

    // A source that cannot be read: nothing changes.
    reset();
    fs::remove(Path("source"));
    // A folder now stands where the source was, so "source/none" names nothing readable, and
    // "source" is still in the listing afterwards.
    fs::create_directory(Path("source"));
    EXPECT_EQ(move(Path("source/none"), Path("target")), 1);
    EXPECT_EQ(Read("target"), "old");
    EXPECT_EQ(Entries(), (V{"source", "target"}));
  }
  // Copied across, but the source cannot be deleted while another opener denies writing it.
  reset();
  faults.FailNext(platform::TFileCall::kRename, EXDEV);
  // Adds group read, which a private new file would not have, so the last check can tell kept
  // permissions from default ones.
  fs::permissions(Path("source"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  TWinHandle holder = kInvalidWinHandle;
  // Share 1 still lets the copy read the source but denies the write access its deletion needs, so
  // the move ends with -1 and both files hold the new contents.
  ASSERT_EQ(OpenFileShared(Path("source"), 1, 1, holder), 0);
  EXPECT_EQ(MoveFileByName(Path("source"), Path("target")), -1);
  CloseHandleChecked(holder);
  EXPECT_EQ(Read("target"), "new");
  EXPECT_EQ(Read("source"), "new");
  EXPECT_EQ(Entries(), (V{"source", "target"}));
  // The copy keeps the source's permissions, not those of a private new file.
  EXPECT_EQ(fs::status(Path("target")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FileHelpersTest, EveryFailingCallOfACopyIsReportedAndLeavesTheTargetWhole) {
  // 100,000 bytes need more than one block of 32,768, so a later write can fail after an earlier
  // one has succeeded.
  std::string fresh(100000, '\0');
  for (std::size_t i = 0; i < fresh.size(); ++i) fresh[i] = static_cast<char>(i * 13);
  const auto reset = [&] {
    fs::remove_all(Dir());
    fs::create_directory(Dir());
    Write("source", fresh);
    Write("target", "old bytes");
  };
  using platform::TFileCall;
  // The calls one copy makes, kind by kind.
  reset();
  std::vector<int> made(static_cast<std::size_t>(TFileCall::kCount));
  {
    // Injects nothing and only counts the calls of a successful copy. These counts set the limits
    // of the loop below.
    platform::TFileFaults counting;
    ASSERT_EQ(CopyFileByName(Path("source"), Path("target")), 0);
    for (std::size_t k = 0; k < made.size(); ++k) made[k] = counting.Calls(static_cast<TFileCall>(k));
  }
  // Without these two checks a kind counted as 0 would be skipped silently, and the loop would
  // pass having tested nothing of it.
  ASSERT_GT(made[static_cast<std::size_t>(TFileCall::kWrite)], 1);
  ASSERT_EQ(made[static_cast<std::size_t>(TFileCall::kRename)], 1);
  // Each of them failing once: the copy either is whole or is reported, and then the target is as it
  // was and nothing is left beside it. A failed read, write, flush or rename always is reported (an
  // open may be a look at who else holds a file, which goes on without it).
  for (std::size_t k = 0; k < made.size(); ++k) {
    const auto kind = static_cast<TFileCall>(k);
    // The n-th call fails with n running from 1 to the count of the clean run, each time on fresh
    // files, so no attempt inherits the leftovers of the one before.
    for (int n = 1; n <= made[k]; ++n) {
      reset();
      int result = 0;
      {
        // The faults live only in this block, so the reads and listings that check the result run
        // without them.
        platform::TFileFaults faults;
        faults.FailNth(kind, n, EIO);
        result = CopyFileByName(Path("source"), Path("target"));
      }
      const std::string where = "call kind " + std::to_string(k) + ", number " + std::to_string(n);
      if (kind == TFileCall::kRead || kind == TFileCall::kWrite || kind == TFileCall::kFsync ||
          kind == TFileCall::kRename) {
        EXPECT_EQ(result, 1) << where;
      }
      // A result of 0 is accepted only with the complete new contents, anything else only with the
      // old ones. A mixture fails either way.
      EXPECT_EQ(Read("target"), result == 0 ? fresh : "old bytes") << where;
      EXPECT_EQ(Entries(), (std::vector<std::string>{"source", "target"})) << where;
    }
  }
}

TEST_F(FileHelpersTest, CopyOpenFilesReportsProgressAndStops) {
  std::string content(100000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  Write("big", content);
  // stopAfter is the number of the progress call that returns true. 0 never matches, because the
  // list already holds one entry when the sizes are compared.
  const auto copy = [&](int stopAfter, std::vector<std::int64_t>& calls) {
    TWinHandle in = kInvalidWinHandle;
    TWinHandle out = kInvalidWinHandle;
    EXPECT_EQ(OpenFileShared(Path("big"), 1, 1, in), 0);
    EXPECT_EQ(CreateFileShared(Path("copy"), 2, 1, out, true), 0);
    const std::int32_t code = CopyOpenFiles(in, out, [&](std::int64_t copied) {
      calls.push_back(copied);
      return static_cast<int>(calls.size()) == stopAfter;
    });
    CloseHandleChecked(in);
    CloseHandleChecked(out);
    EXPECT_EQ(in, kInvalidWinHandle);
    return code;
  };
  std::vector<std::int64_t> calls;
  EXPECT_EQ(copy(0, calls), 0);
  // 100,000 is three full blocks (98,304) and a rest of 1,696. The short fourth block ends the
  // copy without another call.
  EXPECT_EQ(calls, (std::vector<std::int64_t>{32768, 65536, 98304, 100000}));
  EXPECT_EQ(Read("copy"), content);
  calls.clear();
  // Stopping is not an error: the code is 0 and the target keeps the one block already written.
  EXPECT_EQ(copy(1, calls), 0);
  EXPECT_EQ(calls, (std::vector<std::int64_t>{32768}));
  EXPECT_EQ(Read("copy"), content.substr(0, 32768));

  // The times come across; an existing target is replaced only when asked.
  fs::last_write_time(Path("big"), fs::file_time_type::clock::now() - std::chrono::hours(48));
  // 80 is the Windows code for an existing file, given because overwrite is off.
  EXPECT_EQ(CopyFileByHandles(Path("big"), Path("copy"), false), 80);
  EXPECT_EQ(CopyFileByHandles(Path("big"), Path("copy"), true), 0);
  EXPECT_EQ(fs::last_write_time(Path("copy")), fs::last_write_time(Path("big")));
  EXPECT_EQ(CopyFileByHandles(Path("none"), Path("copy2"), true), 2);
  // Copying a file onto itself is refused and leaves it whole.
  EXPECT_EQ(CopyFileByName(Path("big"), Path("BIG")), 1);
  EXPECT_EQ(Read("big"), content);
}

TEST_F(FileHelpersTest, CrcAndEquality) {
  Write("abc", "abc");
  Write("abc2", "abc");
  Write("abd", "abd");
  std::string big(70000, 'q');
  // 70,000 bytes are two full blocks and 4,464 more. The only different byte is the very last, so
  // a CRC that left out the short block would not match.
  big[69999] = 'r';
  Write("big", big);
  TWinHandle h = kInvalidWinHandle;
  ASSERT_EQ(OpenFileShared(Path("abc"), 1, 3, h), 0);
  std::uint32_t crc = 0;
  EXPECT_EQ(FileCrc32(h, crc), 0);
  EXPECT_EQ(crc, 0x352441C2u);
  CloseHandleChecked(h);
  ASSERT_EQ(OpenFileShared(Path("big"), 1, 3, h), 0);
  EXPECT_EQ(FileCrc32(h, crc), 0);
  // Crc32Update returns the running value, and the final inversion is left to the caller.
  EXPECT_EQ(crc, ~Crc32Update(kCrc32Start, big.data(), big.size()));
  CloseHandleChecked(h);

  std::int32_t code = -1;
  EXPECT_TRUE(FilesEqual(Path("abc"), Path("abc2"), code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(FilesEqual(Path("abc"), Path("abd"), code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(FilesEqual(Path("abc"), Path("none"), code));
  EXPECT_EQ(code, 2);
  TWinHandle a = kInvalidWinHandle;
  TWinHandle b = kInvalidWinHandle;
  ASSERT_EQ(OpenFileShared(Path("abc"), 1, 1, a), 0);
  ASSERT_EQ(OpenFileShared(Path("abc2"), 1, 1, b), 0);
  EXPECT_TRUE(FilesEqualByCrc(a, b));
  CloseHandleChecked(a);
  // The first handle is now -1, so its CRC cannot be computed. An error counts as unequal, even
  // though the other file is readable.
  EXPECT_FALSE(FilesEqualByCrc(a, b));
  CloseHandleChecked(b);
}

TEST_F(FileHelpersTest, FreeSpace) {
  struct Case {
    std::uint64_t blockSize, freeBlocks;
    std::int32_t kb;
  };
  // Traced: 4096 x 1000 / 1024 = 4000. 4096 x 524,287 is 2,147,479,552 bytes, just under the
  // limit, and gives 2,097,148; one block more exceeds it and gives the cap. 2^40 x 2^40 would
  // wrap to 0 in 64 bits, so the cap has to be decided without trusting the plain product.
  for (const Case& c : {Case{4096, 1000, 4000}, Case{1, 2147483647, 2097151}, Case{4096, 524288, 2097151},
                        Case{4096, 524287, 2097148}, Case{std::uint64_t{1} << 40, std::uint64_t{1} << 40, 2097151},
                        Case{0, 5, 0}}) {
    EXPECT_EQ(FreeSpaceKBOf(c.blockSize, c.freeBlocks), c.kb) << c.blockSize << " x " << c.freeBlocks;
  }
  testing::FakePaths paths;
  paths.home = Dir() + "/";
  EXPECT_GE(GetFreeSpaceKB(0), 0);
  EXPECT_EQ(GetFreeSpaceKB(3), GetFreeSpaceKB(-1));
  EXPECT_TRUE(HasFreeSpace(0, 1));
  // 2^62 bytes need 2^52 + 1 KB, far above the cap of 2,097,151, so this is false on a disk of any
  // size.
  EXPECT_FALSE(HasFreeSpace(0, std::int64_t{1} << 62));
  Write("f", "12345");
  // Neither "not" nor "not/made" exists, so the question goes to the test folder, the nearest
  // ancestor that does.
  EXPECT_TRUE(HasRoomForFile(Path("f"), Path("not/made/yet.txt")));
  EXPECT_TRUE(HasRoomOnDrive(Path("not/made"), 1024));
  EXPECT_FALSE(HasRoomOnDrive(Path("not/made"), std::int64_t{1} << 62));
}

TEST_F(FileHelpersTest, RemoveFolderFilesNeverFollowsLinks) {
  fs::create_directories(Path("outside/inner"));
  Write("outside/keep.txt", "keep");
  Write("outside/inner/keep.txt", "keep");
  Write("lonely.txt", "keep");
  fs::create_directory(Path("work"));
  Write("work/a.tmp", "");
  // A dot file must be deleted as well, or the folder would not be empty and could not be removed.
  Write("work/.b", "");
  fs::create_directory_symlink(Path("outside"), Path("work/folder link"));
  fs::create_symlink(Path("lonely.txt"), Path("work/file link"));
  EXPECT_TRUE(RemoveFolderFiles(Path("WORK")));
  EXPECT_FALSE(fs::exists(Path("work")));
  EXPECT_EQ(Read("outside/keep.txt"), "keep");
  EXPECT_EQ(Read("outside/inner/keep.txt"), "keep");
  EXPECT_EQ(Read("lonely.txt"), "keep");

  // A folder name that is itself a link loses the link alone.
  fs::create_directory_symlink(Path("outside"), Path("linked"));
  EXPECT_TRUE(RemoveFolderFiles(Path("linked")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("linked"))));
  EXPECT_EQ(Read("outside/keep.txt"), "keep");

  // Sub-folders stay, so the folder does.
  EXPECT_FALSE(RemoveFolderFiles(Path("outside")));
  // The failure comes after deletions: the plain file is already gone although the call returned
  // false.
  EXPECT_FALSE(fs::exists(Path("outside/keep.txt")));
  EXPECT_EQ(Read("outside/inner/keep.txt"), "keep");
  EXPECT_TRUE(RemoveFolderFiles(Path("none")));
}

TEST_F(FileHelpersTest, SmallHelpers) {
  Write("f", "12345");
  EXPECT_EQ(GetFileSizeByName(Path("F")), 5);
  EXPECT_EQ(GetFileSizeByName(Path("none")), 0);
  EXPECT_EQ(GetFileSizeWin(Path("f")), 5);
  // The two size functions differ for a missing file: 0 from GetFileSizeByName, -1 here, which can
  // be told from an empty file.
  EXPECT_EQ(GetFileSizeWin(Path("none")), -1);

  fs::permissions(Path("f"), fs::perms::owner_read);
  EXPECT_TRUE(ClearReadOnly(Path("f")));
  EXPECT_NE(fs::status(Path("f")).permissions() & fs::perms::owner_write, fs::perms::none);

  EXPECT_EQ(MoveFileGetError(Path("f"), Path("g")), 0);
  Write("h", "");
  EXPECT_EQ(MoveFileGetError(Path("g"), Path("h")), 183);
  EXPECT_EQ(DeleteFileGetError(Path("g")), 0);
  EXPECT_EQ(DeleteFileGetError(Path("g")), 2);

  TWinHandle h = kInvalidWinHandle;
  // Access indices end at 3, so 4 is refused with 87 (invalid parameter) and the handle stays -1.
  EXPECT_EQ(OpenFileShared(Path("h"), 4, 0, h), 87);
  EXPECT_EQ(h, kInvalidWinHandle);
  EXPECT_EQ(CreateFileShared(Path("h"), 3, 0, h, false), 80);
  ASSERT_EQ(CreateFileShared(Path("new"), 3, 0, h, false), 0);
  EXPECT_EQ(RewindFile(h), 0);
  EXPECT_EQ(CloseHandleChecked(h), 0);
  EXPECT_EQ(CloseHandleChecked(h), 0);  // -1 is left alone
  EXPECT_EQ(RewindFile(h), 6);

  EXPECT_TRUE(IsFixedOrRamDrive('C'));
  EXPECT_TRUE(IsFixedOrRamDrive('a'));
  EXPECT_FALSE(IsFixedOrRamDrive('1'));
  EXPECT_FALSE(IsFixedOrRamDrive('\\'));
}

TEST(FileErrorTexts, FromTheStringTable) {
  // The texts come in the ANSI code page and are converted before they are compared with the UTF-8
  // literals here.
  EXPECT_EQ(platform::AnsiToUtf8(LoadErrorText(2)), "Zvolený soubor nelze nalézt.");
  EXPECT_EQ(platform::AnsiToUtf8(LoadErrorText(32)), "Do souboru nelze nic přidat, protože je již otevřen.");
  EXPECT_EQ(platform::AnsiToUtf8(LoadErrorText(206)), "Název souboru nebo cesta je příliš dlouhá.");
  EXPECT_EQ(LoadErrorText(9999), "");
  EXPECT_EQ(LoadErrorText(-1), "");
  EXPECT_EQ(LoadErrorText(0x7FFFFFFF), "");
}

TEST_F(FileHelpersTest, FileInfo) {
  Write("info.bin", "");
  // 3,145,728 is 3 x 1024 x 1024, so both units below give exact values: 3072 and 3.
  fs::resize_file(Path("info.bin"), 3145728);
  TFileInfo info;
  EXPECT_FALSE(info.valid);
  EXPECT_EQ(info.handle, kInvalidWinHandle);
  ASSERT_TRUE(info.ReadInfo(Path("INFO.BIN")));
  EXPECT_TRUE(info.valid);
  EXPECT_EQ(info.handle, kInvalidWinHandle);  // closed again
  EXPECT_EQ(info.size, 3145728);
  EXPECT_DOUBLE_EQ(info.sizeKB, 3072.0);
  // Unit 1 divides by 1024 once more and stores the result in sizeKB, which then no longer holds
  // kilobytes.
  info.SetSizeUnit(1);
  EXPECT_DOUBLE_EQ(info.sizeKB, 3.0);
  EXPECT_TRUE(std::regex_match(info.volumeSerial, std::regex("[0-9A-F]{4}-[0-9A-F]{4}"))) << info.volumeSerial;
  // Times are counted in days, so the allowance of 1e-6 is about 0.09 seconds.
  EXPECT_LE(info.creationTime, info.lastWriteTime + 1e-6);
  EXPECT_GT(info.lastWriteTime, 40000.0);  // after 2009

  struct stat st {};
  ASSERT_EQ(stat(Path("info.bin").c_str(), &st), 0);
  EXPECT_DOUBLE_EQ(info.lastWriteTime, UnixToLocalDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));

  // A writer keeps it from being read while denying write access.
  TWinHandle writer = kInvalidWinHandle;
  ASSERT_EQ(OpenFileShared(Path("info.bin"), 2, 3, writer), 0);
  EXPECT_FALSE(info.ReadInfo(Path("info.bin")));
  CloseHandleChecked(writer);
  EXPECT_FALSE(info.ReadInfo(Path("none")));
  // The earlier success does not linger: a failed read clears valid, while fileName takes the name
  // that was asked for.
  EXPECT_FALSE(info.valid);
  EXPECT_EQ(info.fileName, Path("none"));

  // High and low 16 bits, each as four hexadecimal digits padded with zeros.
  EXPECT_EQ(VolumeSerialText(0x1A2B3C4D), "1A2B-3C4D");
  EXPECT_EQ(VolumeSerialText(0xF), "0000-000F");
}

}  // namespace
}  // namespace kv
