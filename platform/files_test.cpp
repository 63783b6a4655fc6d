/*
 * Checks the file layer's Windows-like behaviour on a real Linux file system: error codes,
 * case-free paths, DOS patterns, handles, sharing, moves, private files, free space and file
 * times. Tests that need files work in a temporary folder, and calls that report failure through
 * their result are followed by LastFileError, which must be read before another file call can
 * change it. Expected error codes are written as plain numbers, so the tests pin the values
 * themselves and not just the constants' names.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// GoogleTest constructs the fixture anew for each test, so files and handles' targets from one
// test do not meet those of another.
class FilesTest : public ::testing::Test, public testing::TTempFolder {
 protected:
  FilesTest() : TTempFolder("kv_files") {}
};

TEST_F(FilesTest, ErrnoBecomesWindowsCode) {
  // The folder and the file must exist, because some codes depend on what the path's parents are.
  fs::create_directory(Path("folder"));
  Write("file", "");
  struct Case {
    int error;
    TFileOp op;
    std::string path;
    std::int32_t code;
  };
  // ENOENT gives 2 when the parent folder exists and 3 when it does not. EEXIST and ENOTDIR depend
  // on the operation as well: an existing target is 80 for a file but 183 for making a folder or
  // moving. The path is empty where it plays no part in the expected code.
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
  // The literal is split after \x98 because a hex escape takes every hex digit that follows, and
  // the "e" of "ez" would be read as one. The other split literals here have the same reason.
  fs::create_directories(Path("Data/\xC5\x98" "ez"));  // "Řez"
  Write("Data/\xC5\x98" "ez/Plan.vx6", "");
  // Two names that differ only in case need a case-sensitive file system. "Readme" equals neither
  // exactly, and "README" wins because capitals come before small letters in byte order.
  Write("Data/readme", "");
  Write("Data/README", "");
  // Dir() without its leading slash, so that "C:\" plus tail names the same folder in Windows
  // form. The result mixes both kinds of separator, which ResolvePath has to accept.
  const std::string tail = Dir().substr(1);
  struct Case {
    std::string name;
    std::string expected;
  };
  // The drive letter is dropped and backslashes become slashes. A drive without a following
  // separator leaves the path relative, and "." parts and a final slash are kept.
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
  // One byte over NAME_MAX in a single part is refused. The next name has no separator, so it
  // exceeds the limit for a part as well as the one for a path. A part of exactly NAME_MAX bytes
  // passes, although no such file exists.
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
  // The capitals follow no single offset: 0x10C is even and 0x147 odd, yet both fold to the next
  // code. Adding 0x20 throughout the Latin-1 range would turn the multiplication sign 0xD7 into
  // the division sign 0xF7.
  for (auto [c, folded] : folds) EXPECT_EQ(FoldCase(c), folded) << static_cast<unsigned>(c);
  EXPECT_EQ(CompareCaseFree("\xC5\xBDlut\xC3\xBD", "\xC5\xBELUT\xC3\x9D"), 0);  // "Žlutý" / "žLUTÝ"
  // In byte order "B" (0x42) precedes "a" (0x61), so this holds only if the order is taken after
  // folding.
  EXPECT_LT(CompareCaseFree("a", "B"), 0);

  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // "*.*" also matches a name without a dot, and "*." matches just such names. "?" stands for one
  // character, so "?.txt" does not match "ab.txt". Letters outside ASCII must be folded as whole
  // characters, not byte by byte.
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
  // Both opens share reading and writing, so neither keeps the other out and two handles to one
  // file exist at once.
  const THandle a = OpenFile(Path("a"), kAccessRead, kShareRead | kShareWrite, TDisposition::kOpenExisting);
  const THandle b = OpenFile(Path("a"), kAccessRead, kShareRead | kShareWrite, TDisposition::kOpenExisting);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_LE(std::max(a, b), kMaxHandle);
  EXPECT_TRUE(CloseFile(a));
  EXPECT_FALSE(CloseFile(a));
  EXPECT_EQ(LastFileError(), 6);
  // The first handle is free again while b is still open, so the lowest free number is the one a
  // had.
  const THandle c = OpenFile(Path("a"), kAccessRead, kShareRead | kShareWrite, TDisposition::kOpenExisting);
  EXPECT_EQ(c, a);  // the lowest free handle again
  EXPECT_TRUE(CloseFile(b));
  EXPECT_TRUE(CloseFile(c));
  // Zero is no handle, so it fails like kInvalidHandle and a forgotten zero value cannot reach an
  // open file.
  EXPECT_FALSE(CloseFile(0));
  char byte;
  EXPECT_EQ(ReadFile(0, &byte, 1), -1);
  EXPECT_EQ(ReadFile(kInvalidHandle, &byte, 1), -1);
  EXPECT_EQ(LastFileError(), 6);

  // kCreateNew demands that the file does not exist yet, and "a" does.
  EXPECT_EQ(OpenFile(Path("a"), kAccessRead, 0, TDisposition::kCreateNew), kInvalidHandle);
  EXPECT_EQ(LastFileError(), 80);
}

TEST_F(FilesTest, FilesInUseCannotBeDeletedOrReplaced) {
  Write("held", "held");
  Write("other", "other");
  // The holder shares reading but neither writing nor deleting, which is what makes the delete,
  // the replacing move and the creating open below fail.
  const THandle holder = OpenFile(Path("held"), kAccessRead, kShareRead, TDisposition::kOpenExisting);
  ASSERT_NE(holder, kInvalidHandle);
  // The name is resolved without case before the check, so "HELD" finds "held".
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
  EXPECT_TRUE(CloseFile(holder));
  EXPECT_FALSE(FileInUse(Path("held")));
  // The same move that failed above succeeds once the holder is closed, so the refusal came from
  // the open handle.
  EXPECT_TRUE(MoveFile(Path("other"), Path("held"), true));
  EXPECT_EQ(Read("held"), "other");
  // A lock another program holds on the whole file counts as denying everything.
  const int fd = open(Path("held").c_str(), O_RDWR | O_CLOEXEC);
  // The zeroed start and length make the lock cover the whole file, since a length of 0 reaches to
  // its end. Open file description locks also require l_pid to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // This kind of lock belongs to the open file description, so it conflicts with other opens even
  // within this process. A classic F_SETLK lock belongs to the process and would not stand in for
  // another program here.
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  EXPECT_TRUE(FileInUse(Path("held")));
  EXPECT_EQ(OpenFile(Path("held"), kAccessRead, kShareRead | kShareWrite, TDisposition::kOpenExisting),
            kInvalidHandle);
  // Closing the descriptor also releases the lock.
  close(fd);
}

TEST_F(FilesTest, MoveWithoutReplaceAndChangesOfCase) {
  Write("a", "a");
  Write("b", "b");
  // "B" finds the existing "b" without case, so the move counts as replacing and is refused.
  EXPECT_FALSE(MoveFile(Path("a"), Path("B"), false));
  EXPECT_EQ(LastFileError(), 183);
  // Here the target found without case is the source itself. That must not count as an existing
  // file, or a name's case could not be changed.
  EXPECT_TRUE(MoveFile(Path("a"), Path("A"), false));
  EXPECT_TRUE(fs::exists(Path("A")));
  EXPECT_FALSE(fs::exists(Path("a")));
  EXPECT_TRUE(MoveFile(Path("A"), Path("c"), false));
  EXPECT_EQ(Read("c"), "a");
  EXPECT_FALSE(MoveFile(Path("none"), Path("d"), false));
  EXPECT_EQ(LastFileError(), 2);
}

TEST_F(FilesTest, PrivateFolderFilesAreNewAndNeverOpenedThroughLinks) {
  // Must be set before PrivateFolder is called, so that the private folder lies inside the test's
  // temporary folder.
  const testing::TScopedEnv state("XDG_STATE_HOME", Dir());
  const std::string privateFolder = PrivateFolder();
  ASSERT_EQ(privateFolder, Path("kavrel/"));
  EXPECT_EQ(fs::status(privateFolder).permissions() & fs::perms::all, fs::perms::owner_all);
  std::string first;
  std::string second;
  // The empty folder argument selects the private folder, as the check of the path's start below
  // confirms.
  const THandle a = CreateUniqueFile("", "KV", ".TMP", first);
  const THandle b = CreateUniqueFile("", "KV", ".TMP", second);
  ASSERT_NE(a, kInvalidHandle);
  ASSERT_NE(b, kInvalidHandle);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(privateFolder + "KV", 0), 0u);
  // The name is the 2 characters of "KV", 6 that make it unique, and the 4 of ".TMP".
  EXPECT_EQ(first.size(), privateFolder.size() + 2 + 6 + 4);
  EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  CloseFile(a);
  CloseFile(b);

  Write("outside", "outside");
  fs::create_symlink(Path("outside"), privateFolder + "link.tmp");
  // kCreateAlways would truncate the target if the link were followed. The open must fail with 5,
  // and reading "outside" afterwards shows that its content is unharmed.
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
  // None of these parts exist, so the search climbs to the test folder. The block sizes can be
  // compared exactly, while the free space may change between the two calls.
  ASSERT_TRUE(GetFreeSpace(Path("not/yet/made.txt"), below));
  EXPECT_GT(here.blockSize, 0u);
  EXPECT_EQ(here.blockSize, below.blockSize);
}

TEST_F(FilesTest, FindFilesAtTheRootGivesNoDots) {
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(FindFiles("C:\\*", kAttrDirectory, entries));
  // Reading "/" on Linux does deliver "." and "..", so FindFiles has to leave them out for the
  // root.
  for (const TFolderEntry& entry : entries) EXPECT_TRUE(entry.name != "." && entry.name != "..");
}

TEST_F(FilesTest, FileTimesAndInformation) {
  Write("t", "12345");
  const THandle h = OpenFile(Path("t"), kAccessRead | kAccessWrite, kShareRead, TDisposition::kOpenExisting);
  ASSERT_NE(h, kInvalidHandle);
  // The first time is the last access and the second the last write, each as seconds and
  // nanoseconds.
  ASSERT_TRUE(SetFileTimes(h, {1000000000, 5}, {1100000000, 7}));
  TFileInformation info;
  ASSERT_TRUE(GetFileInformation(h, info));
  EXPECT_EQ(info.size, 5);
  EXPECT_EQ(info.lastAccess.seconds, 1000000000);
  EXPECT_EQ(info.lastWrite.seconds, 1100000000);
  EXPECT_EQ(info.lastWrite.nanoseconds, 7);
  // The creation time is not among the times set above, so the test can ask only that it is
  // present.
  EXPECT_GT(info.creation.seconds, 0);
  EXPECT_EQ(info.attributes, kAttrArchive);
  CloseFile(h);
}

}  // namespace
}  // namespace kv::platform
