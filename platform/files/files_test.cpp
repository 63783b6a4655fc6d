/*
 * Runs the file layer against real files in a temporary folder and compares what each call
 * returns, the last error it leaves and what is then on disk. The fixture supplies the folder and
 * the Path, Read, Write and Dir helpers; the test of case folding and patterns touches no file and
 * does without it. Conflicts between processes are played inside one process by opening a file
 * twice, since each open has markers of its own. The order of opens and closes therefore decides
 * which holds are in force at each check. The last error is read straight after the failing call
 * it belongs to, because a later failure replaces it.
 */
#include "platform/files/files.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// The leading "::" is needed: a plain testing in this namespace finds the project's own helpers,
// not gtest's.
class FilesTest : public ::testing::Test, public testing::TTempFolder {
 protected:
  FilesTest() : TTempFolder("kv_files") {}
};

TEST_F(FilesTest, ErrnoBecomesWindowsCode) {
  fs::create_directory(Path("folder"));
  Write("file", "");
  struct Case {
    int error;
    TFileOp op;
    std::string path;
    std::int32_t code;
  };
  // Only the missing-name and not-a-folder rows depend on what is on disk. "folder/none" gives 2
  // because "folder" exists, "none/none" gives 3 because its folder does not, and "relative" has
  // no folder part, so the current folder counts and it gives 2. ENOTDIR gives 3 for "file/x",
  // where a file stands in the middle of the path, but 267 when the call named "file" itself as a
  // folder.
  const std::vector<Case> cases = {
      {ENOENT, TFileOp::kFile, Path("folder/none"), 2},  {ENOENT, TFileOp::kFile, Path("none/none"), 3},
      {ENOENT, TFileOp::kFile, "relative", 2},           {EACCES, TFileOp::kFile, "", 5},
      {EPERM, TFileOp::kFile, "", 5},                    {EISDIR, TFileOp::kFile, "", 5},
      {EROFS, TFileOp::kFile, "", 19},                   {EEXIST, TFileOp::kFile, "", 80},
      {EEXIST, TFileOp::kMakeFolder, "", 183},           {EEXIST, TFileOp::kMove, "", 183},
      {ENOSPC, TFileOp::kFile, "", 112},                 {EDQUOT, TFileOp::kFile, "", 112},
      {EBUSY, TFileOp::kFile, "", 32},                   {EAGAIN, TFileOp::kFile, "", 32},
      {ENAMETOOLONG, TFileOp::kFile, "", 206},           {ENOTDIR, TFileOp::kFile, Path("file/x"), 3},
      {ENOTDIR, TFileOp::kFolder, Path("file"), 267},    {ENOTEMPTY, TFileOp::kFolder, "", 145},
      {EXDEV, TFileOp::kMove, "", 17},                   {EMFILE, TFileOp::kFile, "", 4},
      {EBADF, TFileOp::kFile, "", 6},                    {EIO, TFileOp::kFile, "", 31},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorFromErrno(c.error, c.op, c.path), c.code) << c.error << " " << c.path;
}

TEST_F(FilesTest, ResolvePathTranslatesAndFindsWithoutCase) {
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the "e" of
  // "ez" would join "\x98" and make a value too large for a char.
  fs::create_directories(Path("Data/\xC5\x98" "ez"));  // "Řez"
  Write("Data/\xC5\x98" "ez/Plan.vx6", "");
  // Two names that differ only in case, so the lookup of "Readme" matches neither exactly and has
  // to choose. "R" is 0x52 and "r" is 0x72, so "README" comes first in byte order. This needs a
  // file system that tells case apart.
  Write("Data/readme", "");
  Write("Data/README", "");
  // The folder without its leading "/", so that "C:\" + tail has one separator after the drive and
  // becomes the same absolute path once the drive letter is dropped.
  const std::string tail = Dir().substr(1);
  struct Case {
    std::string name;
    std::string expected;
  };
  // Resolving corrects case and separators but does not tidy the path: "." and a trailing "/" come
  // back as given. "C:relative\name" has no separator after the colon, so it stays relative.
  const std::vector<Case> cases = {
      {Path("Data/\xC5\x98" "ez/Plan.vx6"), Path("Data/\xC5\x98" "ez/Plan.vx6")},  // exact
      {"C:\\" + tail + "\\DATA\\\xC5\x99" "EZ\\PLAN.VX6", Path("Data/\xC5\x98" "ez/Plan.vx6")},  // "ř" finds "Ř"
      {"c:/" + tail + "/data/Readme", Path("Data/README")},  // of two matches the first in byte order
      {Path("DATA/new/x.txt"), Path("Data/new/x.txt")},  // missing parts kept as given
      {Path("data/./\xC5\x98" "EZ/"), Path("Data/./\xC5\x98" "ez/")},
      {"C:relative\\name", "relative/name"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(ResolvePath(c.name, path), 0) << c.name;
    EXPECT_EQ(path, c.expected) << c.name;
  }
  std::string path;
  // The limits are counted differently. NAME_MAX leaves out the closing null, so a component of
  // exactly NAME_MAX bytes passes, even though no such file exists, and one byte more fails.
  // PATH_MAX includes the null, so a text of PATH_MAX bytes is already one too long.
  EXPECT_EQ(ResolvePath(Path(std::string(NAME_MAX + 1, 'a')), path), 206);
  EXPECT_EQ(ResolvePath(std::string(PATH_MAX, 'a'), path), 206);
  EXPECT_EQ(ResolvePath(Path(std::string(NAME_MAX, 'a')), path), 0);
}

TEST(Files, CaseFoldingAndPatterns) {
  // Czech capitals fold to their small letters; the multiplication sign and other signs stay.
  const std::vector<std::pair<char32_t, char32_t>> folds = {
      {U'A', U'a'},         {U'z', U'z'},         {0xC1, 0xE1} /* Á */,  {0xD7, 0xD7} /* × */,
      {0x10C, 0x10D} /* Č */, {0x10E, 0x10F} /* Ď */, {0x11A, 0x11B} /* Ě */, {0x147, 0x148} /* Ň */,
      {0x158, 0x159} /* Ř */, {0x160, 0x161} /* Š */, {0x164, 0x165} /* Ť */, {0x16E, 0x16F} /* Ů */,
      {0x17D, 0x17E} /* Ž */, {0x139, 0x13A} /* Ĺ */, {0x148, 0x148},       {0x2591, 0x2591},
  };
  // The cast makes a failure print the code point as a number; a char32_t cannot be streamed as it
  // is in newer C++ standards.
  for (auto [c, folded] : folds) EXPECT_EQ(FoldCase(c), folded) << static_cast<unsigned>(c);
  // Folding has to work on code points, not bytes: "Ž" is C5 BD and "ž" is C5 BE, that is U+017D
  // folding to U+017E.
  EXPECT_EQ(CompareCaseFree("\xC5\xBDlut\xC3\xBD", "\xC5\xBELUT\xC3\x9D"), 0);  // "Žlutý" / "žLUTÝ"
  // By bytes "a" (0x61) would come after "B" (0x42); folded, it is compared with "b" and comes
  // first.
  EXPECT_LT(CompareCaseFree("a", "B"), 0);

  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // "?" takes exactly one character, so "?.txt" misses "ab.txt". The dot in "*.*" is not required
  // of the name, which also lets "A*.*" find "AB". The pattern "." ends in a dot yet must still
  // find the name ".", so the rule that a final dot means names without one may not shut out that
  // entry.
  for (const Case& c : {Case{"*", "anything.txt", true}, Case{"*.*", "README", true}, Case{"*.*", "a.b.c", true},
                        Case{"*.txt", "A.TXT", true}, Case{"*.txt", "a.txt.bak", false},
                        Case{"?.txt", "ab.txt", false}, Case{"a?c", "ABC", true}, Case{"*.", "README", true},
                        Case{"*.", "a.txt", false}, Case{"A*.*", "AB", true}, Case{"*b*", "abc", true},
                        Case{"plan.vx6", "PLAN.VX6", true}, Case{"pl*n.vx?", "plan.vx6", true},
                        Case{"\xC4\x8D*", "\xC4\x8C" "ap", true} /* "č*" finds "Čap" */, Case{"", "a", false},
                        Case{".", ".", true}, Case{"..", ".", false}}) {
    EXPECT_EQ(MatchDosPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST_F(FilesTest, HandlesAreSmallPositiveAndReused) {
  Write("a", "1");
  // Both opens share reading and writing, so neither denies the other and the test is about handle
  // numbers alone.
  const THandle a = OpenFile(Path("a"), kAccessRead, kShareRead | kShareWrite, TDisposition::kOpenExisting);
  const THandle b = OpenFile(Path("a"), kAccessRead, kShareRead | kShareWrite, TDisposition::kOpenExisting);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_LE(std::max(a, b), kMaxHandle);
  EXPECT_TRUE(CloseFile(a));
  // A second close must find the slot empty and fail, not close whatever has been opened since.
  EXPECT_FALSE(CloseFile(a));
  EXPECT_EQ(LastFileError(), 6);
  // Only the slot of a is free here, as b is still open, so the number must come back as a.
  const THandle c = OpenFile(Path("a"), kAccessRead, kShareRead | kShareWrite, TDisposition::kOpenExisting);
  EXPECT_EQ(c, a);  // the lowest free handle again
  EXPECT_TRUE(CloseFile(b));
  EXPECT_TRUE(CloseFile(c));
  EXPECT_FALSE(CloseFile(0));
  char byte;
  EXPECT_EQ(ReadFile(0, &byte, 1), -1);
  EXPECT_EQ(ReadFile(kInvalidHandle, &byte, 1), -1);
  EXPECT_EQ(LastFileError(), 6);

  // Every handle is closed by now, so the 80 can only come from the existing name and not from a
  // sharing conflict.
  EXPECT_EQ(OpenFile(Path("a"), kAccessRead, 0, TDisposition::kCreateNew), kInvalidHandle);
  EXPECT_EQ(LastFileError(), 80);
}

TEST_F(FilesTest, FilesInUseCannotBeDeletedOrReplaced) {
  Write("held", "held");
  Write("other", "other");
  // Sharing only reading denies writing. That is enough to make the file in use, because FileInUse
  // asks whether it could be opened for both reading and writing.
  const THandle holder = OpenFile(Path("held"), kAccessRead, kShareRead, TDisposition::kOpenExisting);
  ASSERT_NE(holder, kInvalidHandle);
  EXPECT_TRUE(FileInUse(Path("HELD")));
  EXPECT_FALSE(FileInUse(Path("other")));
  EXPECT_FALSE(DeleteFile(Path("held")));
  EXPECT_EQ(LastFileError(), 32);
  EXPECT_FALSE(MoveFile(Path("other"), Path("held"), true));
  EXPECT_EQ(LastFileError(), 32);
  EXPECT_EQ(Read("held"), "held");
  // A creating opener is refused before anything is truncated.
  EXPECT_EQ(OpenFile(Path("held"), kAccessWrite, kShareRead | kShareWrite, TDisposition::kCreateAlways),
            kInvalidHandle);
  EXPECT_EQ(Read("held"), "held");
  // The markers go with the handle, so the same replacing move that failed above succeeds below
  // with nothing else changed.
  EXPECT_TRUE(CloseFile(holder));
  EXPECT_FALSE(FileInUse(Path("held")));
  EXPECT_TRUE(MoveFile(Path("other"), Path("held"), true));
  EXPECT_EQ(Read("held"), "other");
  // A lock another program holds on the whole file counts as denying everything.
  const int fd = open(Path("held").c_str(), O_RDWR | O_CLOEXEC);
  // Zeroed start and length, counted from SEEK_SET, cover the file from byte 0 without an end, and
  // so also the marker bytes far beyond the data. An open-file-description lock also requires
  // l_pid to be 0. The write lock conflicts with the layer's read locks even within this process,
  // because it belongs to another description.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  EXPECT_TRUE(FileInUse(Path("held")));
  EXPECT_EQ(OpenFile(Path("held"), kAccessRead, kShareRead | kShareWrite, TDisposition::kOpenExisting),
            kInvalidHandle);
  close(fd);
}

TEST_F(FilesTest, MoveWithoutReplaceAndChangesOfCase) {
  Write("a", "a");
  Write("b", "b");
  // No file is named exactly "B", but the lookup finds "b", so the new name counts as taken.
  EXPECT_FALSE(MoveFile(Path("a"), Path("B"), false));
  EXPECT_EQ(LastFileError(), 183);
  // Here the lookup of "A" finds the very file being moved. That is a change of case, not an
  // existing target, and must pass even without replace.
  EXPECT_TRUE(MoveFile(Path("a"), Path("A"), false));
  EXPECT_TRUE(fs::exists(Path("A")));
  EXPECT_FALSE(fs::exists(Path("a")));
  EXPECT_TRUE(MoveFile(Path("A"), Path("c"), false));
  EXPECT_EQ(Read("c"), "a");
  EXPECT_FALSE(MoveFile(Path("none"), Path("d"), false));
  EXPECT_EQ(LastFileError(), 2);
}

// Another open file description stands for another process: the markers do not tell them apart.
TEST_F(FilesTest, HeldFilesMoveAndLinkUnlessAnotherHoldsThem) {
  Write("dum.vx6", "drawing");
  THandle hold = OpenFile(Path("dum.vx6"), kAccessRead, kShareRead, TDisposition::kOpenExisting);
  ASSERT_NE(hold, kInvalidHandle);
  // The plain rename would take our own hold for another's; by the handle it goes.
  EXPECT_TRUE(MoveHeldFile(hold, Path("DUM.VX6"), Path("dum.vx$"), false));
  EXPECT_EQ(Read("dum.vx$"), "drawing");
  // The handle follows the file through the rename, but the name passed in has to be the current
  // one, "dum.vx$".
  EXPECT_TRUE(LinkHeldFile(hold, Path("dum.vx$"), Path("dum.BAK")));
  EXPECT_FALSE(LinkHeldFile(hold, Path("dum.vx$"), Path("dum.BAK")));
  EXPECT_EQ(LastFileError(), 183);
  struct Refusal {
    const char* what;
    unsigned access;
    unsigned share;
  };
  // Sharing everything does not make another holder harmless: a move or link is refused for any
  // access it has announced.
  const Refusal others[] = {
      {"a reader sharing everything", kAccessRead, kShareRead | kShareWrite},
      {"a reader denying writes", kAccessRead, kShareRead},
      {"a writer", kAccessWrite, kShareRead | kShareWrite},
  };
  for (const Refusal& other : others) {
    // Our hold denies writes: a writer has to come first.
    ASSERT_TRUE(CloseFile(hold)) << other.what;
    const THandle theirs = OpenFile(Path("dum.vx$"), other.access, other.share, TDisposition::kOpenExisting);
    ASSERT_NE(theirs, kInvalidHandle) << other.what;
    // Ours must share writing too. Otherwise, in the writer's round, this open would fail with 32
    // and the move and link would never be tried.
    const THandle ours = OpenFile(Path("dum.vx$"), kAccessRead, kShareRead | kShareWrite, TDisposition::kOpenExisting);
    ASSERT_NE(ours, kInvalidHandle) << other.what;
    EXPECT_FALSE(MoveHeldFile(ours, Path("dum.vx$"), Path("dum.vx6"), false)) << other.what;
    EXPECT_EQ(LastFileError(), 32) << other.what;
    EXPECT_FALSE(LinkHeldFile(ours, Path("dum.vx$"), Path("dum.lnk"))) << other.what;
    EXPECT_EQ(LastFileError(), 32) << other.what;
    EXPECT_TRUE(fs::exists(Path("dum.vx$"))) << other.what;
    EXPECT_FALSE(fs::exists(Path("dum.lnk"))) << other.what;
    CloseFile(theirs);
    CloseFile(ours);
    // Every round begins by closing hold, so it is taken again here; the last one is closed after
    // the loop.
    hold = OpenFile(Path("dum.vx$"), kAccessRead, kShareRead, TDisposition::kOpenExisting);
    ASSERT_NE(hold, kInvalidHandle);
  }
  CloseFile(hold);
}

TEST_F(FilesTest, HeldFileMovesOnlyWhileTheNameReachesIt) {
  Write("a", "a");
  Write("b", "b");
  const THandle hold = OpenFile(Path("a"), kAccessRead, kShareRead, TDisposition::kOpenExisting);
  ASSERT_NE(hold, kInvalidHandle);
  // The handle holds "a" while the name reaches "b". The check compares the files themselves, so
  // "b" is not moved by mistake.
  EXPECT_FALSE(MoveHeldFile(hold, Path("b"), Path("c"), false));
  EXPECT_EQ(LastFileError(), 5);
  EXPECT_FALSE(MoveHeldFile(hold, Path("none"), Path("c"), false));
  EXPECT_EQ(LastFileError(), 2);
  EXPECT_FALSE(MoveHeldFile(kInvalidHandle, Path("a"), Path("c"), false));
  EXPECT_EQ(LastFileError(), 6);
  EXPECT_TRUE(fs::exists(Path("b")));
  EXPECT_FALSE(fs::exists(Path("c")));
  CloseFile(hold);
}

TEST_F(FilesTest, HeldFileReplacesATargetHeldOnlyByItsOwnHandle) {
  Write("new", "new");
  Write("target", "old");
  const THandle fresh = OpenFile(Path("new"), kAccessRead, kShareRead, TDisposition::kOpenExisting);
  const THandle target = OpenFile(Path("target"), kAccessRead, kShareRead, TDisposition::kOpenExisting);
  ASSERT_NE(fresh, kInvalidHandle);
  ASSERT_NE(target, kInvalidHandle);
  // Without replace the existing name alone decides: 183 comes back although the target is also
  // held.
  EXPECT_FALSE(MoveHeldFile(fresh, Path("new"), Path("target"), false));
  EXPECT_EQ(LastFileError(), 183);
  // Without naming the target's hold, ours counts as another's.
  EXPECT_FALSE(MoveHeldFile(fresh, Path("new"), Path("target"), true));
  EXPECT_EQ(LastFileError(), 32);
  // The target's hold denies writing only, so a reader that shares everything can still join it.
  const THandle stranger = OpenFile(Path("target"), kAccessRead, kShareRead | kShareWrite, TDisposition::kOpenExisting);
  ASSERT_NE(stranger, kInvalidHandle);
  // Naming our own hold excuses that one description and no other, so the stranger still blocks
  // the move.
  EXPECT_FALSE(MoveHeldFile(fresh, Path("new"), Path("target"), true, target));
  EXPECT_EQ(LastFileError(), 32);
  EXPECT_EQ(Read("target"), "old");
  CloseFile(stranger);
  EXPECT_TRUE(MoveHeldFile(fresh, Path("new"), Path("target"), true, target));
  EXPECT_EQ(Read("target"), "new");
  EXPECT_FALSE(fs::exists(Path("new")));
  CloseFile(fresh);
  // This handle still refers to the old file, which lost its name to the rename and lives on only
  // until it is closed.
  CloseFile(target);
}

TEST_F(FilesTest, PrivateFolderFilesAreNewAndNeverOpenedThroughLinks) {
  // Set before PrivateFolder is asked, so that the private folder, also meant by an empty folder
  // name below, lies inside the test's own folder.
  const testing::TScopedEnv state("XDG_STATE_HOME", Dir());
  const std::string privateFolder = PrivateFolder();
  ASSERT_EQ(privateFolder, Path("kavrel/"));
  EXPECT_EQ(fs::status(privateFolder).permissions() & fs::perms::all, fs::perms::owner_all);
  std::string first;
  std::string second;
  const THandle a = CreateUniqueFile("", "KV", ".TMP", first);
  const THandle b = CreateUniqueFile("", "KV", ".TMP", second);
  ASSERT_NE(a, kInvalidHandle);
  ASSERT_NE(b, kInvalidHandle);
  EXPECT_NE(first, second);
  // rfind from position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(first.rfind(privateFolder + "KV", 0), 0u);
  // 2 for "KV", 6 random characters and 4 for ".TMP".
  EXPECT_EQ(first.size(), privateFolder.size() + 2 + 6 + 4);
  EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  CloseFile(a);
  CloseFile(b);

  Write("outside", "outside");
  fs::create_symlink(Path("outside"), privateFolder + "link.tmp");
  // kCreateAlways is the telling case: had the link been followed, "outside" would have been
  // emptied, which the read below would show.
  EXPECT_EQ(OpenFile(privateFolder + "link.tmp", kAccessWrite, kShareRead, TDisposition::kCreateAlways),
            kInvalidHandle);
  EXPECT_EQ(LastFileError(), 5);
  EXPECT_EQ(Read("outside"), "outside");
  // Elsewhere a link is a way to a file like any other.
  fs::create_symlink(Path("outside"), Path("link"));
  const THandle h = OpenFile(Path("link"), kAccessRead, kShareRead, TDisposition::kOpenExisting);
  EXPECT_NE(h, kInvalidHandle);
  CloseFile(h);
}

TEST_F(FilesTest, FreeSpaceOfTheNearestExistingFolder) {
  TFreeSpace here;
  TFreeSpace below;
  ASSERT_TRUE(GetFreeSpace(Dir(), here));
  // None of the three components exists, so the search climbs to the test's folder. Only block
  // sizes are compared, as other programs may change the free blocks between the two calls.
  ASSERT_TRUE(GetFreeSpace(Path("not/yet/made.txt"), below));
  EXPECT_GT(here.blockSize, 0u);
  EXPECT_EQ(here.blockSize, below.blockSize);
}

TEST_F(FilesTest, FindFilesAtTheRootGivesNoDots) {
  std::vector<TFolderEntry> entries;
  // Folders are asked for, so anywhere else "." and ".." would be listed. "C:\*" loses its drive
  // letter and searches "/".
  ASSERT_TRUE(FindFiles("C:\\*", kAttrDirectory, entries));
  for (const TFolderEntry& entry : entries) EXPECT_TRUE(entry.name != "." && entry.name != "..");
}

TEST_F(FilesTest, FileTimesAndInformation) {
  Write("t", "12345");
  const THandle h = OpenFile(Path("t"), kAccessRead | kAccessWrite, kShareRead, TDisposition::kOpenExisting);
  ASSERT_NE(h, kInvalidHandle);
  ASSERT_TRUE(SetFileTimes(h, {1000000000, 5}, {1100000000, 7}));
  TFileInformation info;
  ASSERT_TRUE(GetFileInformation(h, info));
  EXPECT_EQ(info.size, 5);
  EXPECT_EQ(info.lastAccess.seconds, 1000000000);
  EXPECT_EQ(info.lastWrite.seconds, 1100000000);
  EXPECT_EQ(info.lastWrite.nanoseconds, 7);
  // The creation time cannot be set, and where it comes from depends on the file system, so only
  // its presence is checked.
  EXPECT_GT(info.creation.seconds, 0);
  // Archive alone: the name has no leading dot and the owner can write, so neither hidden nor
  // read-only is added.
  EXPECT_EQ(info.attributes, kAttrArchive);
  CloseFile(h);
}

// ---- Writing files that survive a crash ------------------------------------------------------

// The folder's write-through and the second name go through the fault table, so that a save can be
// failed or stopped at them; a link never replaces a name, and a file system without links says so
// with 1, so that the save copies instead.
TEST_F(FilesTest, FolderSyncAndLinksGoThroughTheFaultTable) {
  Write("file", "bytes");
  Write("taken", "other");
  TFileFaults faults;
  EXPECT_TRUE(SyncFolderOf(Path("file")));
  // Exactly one fsync, so the call syncs the folder and not the file as well.
  EXPECT_EQ(faults.Calls(TFileCall::kFsync), 1);
  EXPECT_TRUE(LinkFile(Path("file"), Path("second")));
  EXPECT_EQ(Read("second"), "bytes");
  EXPECT_FALSE(LinkFile(Path("file"), Path("taken")));
  EXPECT_EQ(LastFileError(), kErrorAlreadyExists);
  EXPECT_EQ(Read("taken"), "other");
  struct TCase {
    int error;
    std::int32_t code;
  };
  // For a link EPERM means 1, not the usual 5, because file systems without hard links report it
  // that way. EXDEV and ENOSPC keep their usual codes.
  for (const TCase& c : {TCase{EPERM, kErrorInvalidFunction}, TCase{EOPNOTSUPP, kErrorInvalidFunction},
                         TCase{EXDEV, kErrorNotSameDevice}, TCase{ENOSPC, kErrorDiskFull}}) {
    // One failure is armed for each round. "third" is never made, so the error cannot come from an
    // existing name.
    faults.FailNext(TFileCall::kLink, c.error);
    EXPECT_FALSE(LinkFile(Path("file"), Path("third")));
    EXPECT_EQ(LastFileError(), c.code) << c.error;
  }
  faults.FailNext(TFileCall::kFsync, EIO);
  EXPECT_FALSE(SyncFolderOf(Path("file")));
}

// A name of a held file goes while we hold it; another's hold keeps it, and a name that reaches
// another file is never removed in its stead.
TEST_F(FilesTest, HeldFileLosesASecondNameUnlessAnotherHoldsIt) {
  Write("file", "bytes");
  Write("other", "other");
  const THandle held = OpenFile(Path("file"), kAccessRead, kShareRead, TDisposition::kOpenExisting);
  ASSERT_NE(held, kInvalidHandle);
  ASSERT_TRUE(LinkFile(Path("file"), Path("stage")));
  // The markers lie on the file, not on a name, so the hold taken through "file" also protects
  // "stage".
  EXPECT_FALSE(DeleteFile(Path("stage")));
  EXPECT_FALSE(DeleteHeldFile(held, Path("other")));
  EXPECT_EQ(LastFileError(), kErrorAccessDenied);
  EXPECT_TRUE(DeleteHeldFile(held, Path("stage")));
  EXPECT_FALSE(fs::exists(Path("stage")));
  ASSERT_TRUE(LinkFile(Path("file"), Path("stage")));
  // Both handles read and deny only writing, so they can be open together; being compatible does
  // not stop the second from blocking the removal.
  const THandle another = OpenFile(Path("file"), kAccessRead, kShareRead, TDisposition::kOpenExisting);
  ASSERT_NE(another, kInvalidHandle);
  EXPECT_FALSE(DeleteHeldFile(held, Path("stage")));
  EXPECT_EQ(LastFileError(), kErrorSharingViolation);
  CloseFile(another);
  CloseFile(held);
}

// A new file we made takes the mode a new file of ours has, whatever mode it was made with.
TEST_F(FilesTest, NewFileModeFollowsTheUmask) {
  std::string path;
  const THandle handle = CreateUniqueFile(Path(""), "SWP", ".TMP", path);
  ASSERT_NE(handle, kInvalidHandle);
  // The umask belongs to the whole process, so it is changed for this one call and put back before
  // the next check that can end the test. The result is 0666 without the bits of 027, that is
  // 0640, which differs from the 0600 the file was created with.
  const mode_t mask = umask(027);
  EXPECT_TRUE(SetNewFileMode(handle));
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  CloseFile(handle);
}

// Copies to the network, to shared and to removable file systems are read back; local disks and
// memory are trusted.
TEST_F(FilesTest, CopiesAreVerifiedOffTheLocalDisks) {
  struct TCase {
    std::int64_t type;
    bool verified;
  };
  // The long value is 0xFF534D42 widened from a signed 32-bit number, which fills the upper half
  // with ones. It must give the same answer as the short form, so the upper bits may not count.
  for (const TCase& c : {TCase{0x6969, true}, TCase{0xFF534D42, true}, TCase{0xFE534D42, true},
                         TCase{0x65735546, true}, TCase{0x4D44, true}, TCase{0x2011BAB0, true},
                         TCase{static_cast<std::int64_t>(0xFFFFFFFFFF534D42), true}, TCase{0xEF53, false},
                         TCase{0x58465342, false}, TCase{0x9123683E, false}, TCase{0x01021994, false}}) {
    EXPECT_EQ(NeedsCopyVerificationOfType(c.type), c.verified) << std::hex << c.type;
  }
  // A name that does not exist yet is answered by its folder's file system: the same as the folder.
  EXPECT_EQ(NeedsCopyVerification(Path("not/yet/there.vx6")), NeedsCopyVerification(Path("")));
}

// A background copy's thread gives way to the user's work: nice 19 and the idle I/O class, for
// that thread alone.
TEST_F(FilesTest, ALoweredThreadIsNiceAndIdleAlone) {
  int nice = 0;
  long ioClass = 0;
  bool lowered = false;
  // A thread of its own, because an ordinary process may not be able to lower its nice value again
  // and the later tests would stay slow. The results are read only after join, so they need no
  // lock.
  std::thread([&] {
    lowered = LowerThreadPriority();
    errno = 0;
    // On Linux the nice value belongs to the thread, so the thread's id is asked about and not the
    // process's.
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    // The class lies above the 13 bits of the priority level, so 24576 shifted right by 13 gives
    // 3. The call is made by number because glibc has no wrapper for it.
    ioClass = syscall(SYS_ioprio_get, 1, static_cast<int>(gettid())) >> 13;
  }).join();
  EXPECT_TRUE(lowered);
  EXPECT_EQ(nice, 19);
  EXPECT_EQ(ioClass, 3);
  // The calling thread must be untouched; this supposes that the tests were not themselves started
  // at nice 19.
  EXPECT_NE(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 19);
}

}  // namespace
}  // namespace kv::platform
