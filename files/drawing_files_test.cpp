/*
 * Checks on real files how a drawing file is taken, copied to its work file, opened, saved and
 * closed, down to which files remain in the folder. The fixture supplies a temporary folder and a
 * record store, and its helpers build a valid empty drawing or bring one to the open state. A
 * forked child plays the other run that holds a file, while injected faults play denied access.
 * The drawing state, the store and the settings are shared by the whole process, so tests that
 * loop over cases close or release the drawing before the next round.
 */
#include "files/drawing_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "files/drawing_file_names.h"
#include "foundation/core/system_variables.h"
#include "platform/files/files.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/read_denied_for.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Another run holding files: a forked child opens them (reading, writing denied, as an open
// drawing's in-use file is held) and keeps them until the object goes.
class TRolesChildHolder {
 public:
  // Two pipes keep parent and child in step. The child sends one byte once it has all the files
  // open, and the constructor waits for it, so the holds are in place when it returns. If an open
  // fails, the child exits without the byte, the read meets the end of the pipe and Held() is
  // false. An empty list gives a child that holds nothing and still reports true.
  explicit TRolesChildHolder(const std::vector<std::string>& paths) {
    int ready[2];
    int quit[2];
    if (pipe(ready) != 0 || pipe(quit) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // Without this the child would keep a writer of its own on the quit pipe, and its read below
      // would not end when the parent closes the other one.
      close(quit[1]);
      for (const std::string& path : paths) {
        // The handle is dropped on purpose: the file stays open until the child exits.
        if (platform::OpenFile(path, platform::kAccessRead, platform::kShareRead,
                               platform::TDisposition::kOpenExisting) == platform::kInvalidHandle) {
          _exit(1);
        }
      }
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      (void)!read(quit[0], &c, 1);
      // Leaves without running the exit handlers or flushing the buffered output that the fork
      // copied from the test program.
      _exit(0);
    }
    // The parent's copy of the write end has to go before the read, or a child that failed would
    // leave the parent waiting forever.
    close(ready[1]);
    close(quit[0]);
    quit_ = quit[1];
    char c = 0;
    held_ = read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~TRolesChildHolder() {
    // Closing the pipe ends the child's read. Waiting for the child afterwards means its files are
    // released by the time the destructor returns, so a test may open them on the next line.
    close(quit_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int quit_ = -1;
  bool held_ = false;
};

class DrawingFilesTest : public ::testing::Test {
 protected:
  DrawingFilesTest() : store_(kDefaultCachePages, false) {
    // Without a message file the extensions are the fixed ones.
    Hooks().messageText = [](int) { return std::string(); };
  }

  std::string Path(const std::string& name) const { return store_.Folder().Path(name); }
  void Write(const std::string& name, const std::string& bytes) const { store_.Folder().Write(name, bytes); }
  std::string Read(const std::string& name) const { return store_.Folder().Read(name); }

  // A whole empty drawing of the given header version in the file name.
  void MakeDrawing(const std::string& name, char versionDigit = '6') {
    ASSERT_EQ(CreateDrawingStore(Path(name)), 0);
    DefaultDrawingHeader();
    ASSERT_TRUE(WriteDrawingHeader());
    // The store is closed but its file stays, as the bytes are read back from it next.
    CloseRecordStore(DrawingStore(), false);
    std::string bytes = Read(name);
    ASSERT_GE(bytes.size(), 68u);
    // The version's first digit lies at byte 64. Checking for the '6' first makes a moved header
    // layout fail here instead of letting the next line change some other byte. A '7' turns the
    // drawing into version 700.
    ASSERT_EQ(bytes[64], '6');
    bytes[64] = versionDigit;
    Write(name, bytes);
  }

  // The open drawing named dum in the test folder, taken and copied as the open path does.
  void OpenDrawing() {
    // Path and name come first because the work file's name is built from the drawing name.
    DrawingFileState().drawingPath = TShortString(Path("dum"));
    Sys().drawingName = "dum";
    MakeDrawing("dum.vx6");
    ASSERT_EQ(TakeDrawingFile(Path("dum.vx6"), Path("dum.vx$")), kTakeOk);
    TShortString work;
    ASSERT_TRUE(GetWorkFileName(work));
    // Taking has renamed dum.vx6, so the copy is made from dum.vx$.
    ASSERT_EQ(OpenDrawingCopy(Path("dum.vx$"), work.Str()), kOpenCopyOk);
  }

  testing::TStoreFixture store_;
};

// Each case lists the files present, those the child holds, the expected code and the files left.
// Only the at-rest file that nobody holds changes its name; a stale in-use file is reported but
// stays where it is, for the caller to decide.
TEST_F(DrawingFilesTest, TakingTheDrawingFileAnswersEachSituation) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> childHolds;
    int expected;
    std::vector<std::string> afterwards;
  };
  const Case cases[] = {
      {"at rest only", {"d.vx6"}, {}, kTakeOk, {"d.vx$"}},
      {"nothing", {}, {}, kTakeNoDrawing, {}},
      {"in use by a live run", {"d.vx$"}, {"d.vx$"}, kTakeOpenElsewhere, {"d.vx$"}},
      {"both, in use by a live run", {"d.vx6", "d.vx$"}, {"d.vx$"}, kTakeOpenElsewhere, {"d.vx6", "d.vx$"}},
      {"stale in use", {"d.vx$"}, {}, kTakeStaleInUse, {"d.vx$"}},
      {"at rest held by another", {"d.vx6"}, {"d.vx6"}, kTakeRefused, {"d.vx6"}},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so the listing below shows that case's files alone.
    testing::TTempFolder folder("kv_take");
    for (const std::string& f : c.files) folder.Write(f, "x");
    std::vector<std::string> held;
    for (const std::string& f : c.childHolds) held.push_back(folder.Path(f));
    TRolesChildHolder child(held);
    ASSERT_TRUE(child.Held()) << c.what;
    EXPECT_EQ(TakeDrawingFile(folder.Path("d.vx6"), folder.Path("d.vx$")), c.expected) << c.what;
    std::vector<std::string> present;
    for (const auto& entry : fs::directory_iterator(folder.Dir())) present.push_back(entry.path().filename());
    // The directory is listed in no fixed order, so both sides are sorted before they are
    // compared.
    std::sort(present.begin(), present.end());
    std::vector<std::string> expected = c.afterwards;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(present, expected) << c.what;
    // Our lock: no other run may write the taken file, and giving it back restores its name.
    if (c.expected == kTakeOk) {
      EXPECT_TRUE(platform::FileInUse(folder.Path("d.vx$"))) << c.what;
      // Giving back also frees the lock, which is kept in the process-wide state, before the next
      // case starts.
      EXPECT_TRUE(GiveBackDrawingFile()) << c.what;
      EXPECT_TRUE(fs::exists(folder.Path("d.vx6"))) << c.what;
      EXPECT_FALSE(platform::FileInUse(folder.Path("d.vx6"))) << c.what;
    }
  }
}

TEST_F(DrawingFilesTest, AnUnwritableDrawingFileIsNotTaken) {
  Write("d.vx6", "x");
  {
    platform::TFileFaults faults;
    // The first open made while taking fails with EACCES. The rename comes only after a successful
    // lock, so the file must still lie under its at-rest name.
    faults.FailNth(platform::TFileCall::kOpen, 1, EACCES);
    EXPECT_EQ(TakeDrawingFile(Path("d.vx6"), Path("d.vx$")), kTakeRefused);
  }
  EXPECT_TRUE(fs::exists(Path("d.vx6")));
  EXPECT_FALSE(fs::exists(Path("d.vx$")));
}

TEST_F(DrawingFilesTest, OpeningByCopyRefusesBadFilesAndLeavesThemAlone) {
  MakeDrawing("v700.vx6", '7');
  Write("empty.vx6", "");
  Write("odd.vx6", std::string(4097, '\0'));
  struct Case {
    const char* what;
    std::string source;
    int expected;
  };
  Write("huge.vx6", "");
  // Grows the empty file to 4097 whole blocks without writing them. The cast comes before the
  // multiplication so that the product is formed in the wide type. Against the 4097 bytes of
  // odd.vx6 this separates a wrong size (8) from too many blocks (-123).
  fs::resize_file(Path("huge.vx6"), static_cast<std::uintmax_t>(4097) * kBlockSize);
  const Case cases[] = {
      {"0 bytes", "empty.vx6", kOpenCopyBadSize},
      {"4097 bytes", "odd.vx6", kOpenCopyBadSize},
      {"missing", "none.vx6", kOpenCopyBadSize},
      {"4097 blocks", "huge.vx6", kOpenCopyTooLarge},
      {"version 700", "v700.vx6", kOpenCopyBadVersion},
  };
  for (const Case& c : cases) {
    // The huge file is not read into memory for the before and after comparison.
    const bool whole = c.expected != kOpenCopyTooLarge;
    const std::string before = whole ? Read(c.source) : std::string();
    EXPECT_EQ(OpenDrawingCopy(Path(c.source), Path("work.SWP")), c.expected) << c.what;
    EXPECT_FALSE(fs::exists(Path("work.SWP"))) << c.what;
    // A handle of 0 or less means that no store file was left open.
    EXPECT_LE(DrawingStore().FileHandle, 0) << c.what;
    if (whole) {
      EXPECT_EQ(Read(c.source), before) << c.what;
    }
  }
}

// A copy that fails because the drawing file may not be read says so; any other failed copy (the
// disk, the work file) keeps its code. Neither leaves a store open or touches the file.
TEST_F(DrawingFilesTest, AFailedCopyTellsAFileWeMayNotReadFromOtherFailures) {
  MakeDrawing("d.vx6");
  const std::string before = Read("d.vx6");
  EXPECT_FALSE(FileReadDenied(Path("d.vx6")));
  // A missing file does not count as denied; opening one by copy gives the bad-size code instead.
  EXPECT_FALSE(FileReadDenied(Path("none.vx6")));
  {
    platform::TReadDeniedFor denied("d.vx6");
    EXPECT_TRUE(FileReadDenied(Path("d.vx6")));
    EXPECT_EQ(OpenDrawingCopy(Path("d.vx6"), Path("work.SWP")), kOpenCopyAccessDenied);
  }
  EXPECT_LE(DrawingStore().FileHandle, 0);
  // The folder does not exist, so here the work file fails and not the source, which gives 5
  // rather than 13.
  EXPECT_EQ(OpenDrawingCopy(Path("d.vx6"), Path("no folder/work.SWP")), kOpenCopyFailed);
  EXPECT_LE(DrawingStore().FileHandle, 0);
  EXPECT_EQ(Read("d.vx6"), before);
}

TEST_F(DrawingFilesTest, DamagedFilesOpenOrAreRefusedSafely) {
  MakeDrawing("good.vx6");
  const std::string good = Read("good.vx6");
  // The fixed seed makes every run damage the same bytes, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 24; ++round) {
    std::string bytes = good;
    // Overwrites up to 64 bytes, as a position may be drawn twice. The length stays that of the
    // good file, which is why the bad-size code is not among the accepted answers.
    for (int n = 0; n < 64; ++n) bytes[random() % bytes.size()] = static_cast<char>(random());
    Write("bad.vx6", bytes);
    const int code = OpenDrawingCopy(Path("bad.vx6"), Path("work.SWP"));
    EXPECT_TRUE(code == kOpenCopyOk || code == kOpenCopyTooLarge || code == kOpenCopyBadVersion) << code;
    EXPECT_EQ(Read("bad.vx6"), bytes);
    // Called whether the round opened or was refused, so the next one starts with no store and no
    // work file.
    ReleaseDrawingFiles();
    EXPECT_FALSE(fs::exists(Path("work.SWP")));
  }
}

TEST_F(DrawingFilesTest, AWorkFileAnotherRunHoldsIsNeverOverwritten) {
  MakeDrawing("d.vx6");
  Write("work.SWP", "theirs");
  {
    TRolesChildHolder child({Path("work.SWP")});
    ASSERT_TRUE(child.Held());
    EXPECT_EQ(OpenDrawingCopy(Path("d.vx6"), Path("work.SWP")), kOpenCopyFailed);
    // Creating would truncate the file, so it must be refused just as copying over it is.
    EXPECT_EQ(CreateNewDrawingStore(Path("work.SWP")), -1);
    EXPECT_EQ(Read("work.SWP"), "theirs");
  }
  // Once free, it is ours, and held against others while the drawing is open.
  EXPECT_EQ(OpenDrawingCopy(Path("d.vx6"), Path("work.SWP")), kOpenCopyOk);
  EXPECT_TRUE(platform::FileInUse(Path("work.SWP")));
  ReleaseDrawingFiles();
}

// Each case opens a full drawing, adds an autosave and a snapshot, and compares what closing
// leaves. The snapshot and the work file go in all three. A read-only drawing keeps its autosave,
// yet its file still returns to dum.vx6 because this run holds the lock.
TEST_F(DrawingFilesTest, ClosingGivesTheFileBackAndDeletesWhatTheDrawingLeft) {
  struct Case {
    const char* what;
    bool readOnly;
    bool isNew;
    std::vector<std::string> afterwards;
  };
  const Case cases[] = {
      {"saved drawing", false, false, {"dum.vx6"}},
      {"new drawing never saved", false, true, {}},
      {"read-only", true, false, {"dum.asv", "dum.vx6"}},
  };
  for (const Case& c : cases) {
    OpenDrawing();
    Write("dum.asv", "autosave");
    TShortString work;
    ASSERT_TRUE(GetWorkFileName(work));
    testing::WriteFileBytes(SnapshotFileNameFor(work.Str()), "snapshot");
    // Set only after opening, so that all cases start from the same taken file and differ in the
    // closing alone.
    DrawingFileState().readOnlyDrawing = c.readOnly;
    SetNewDrawing(c.isNew);
    CloseDrawingFiles();
    CloseDrawingFiles();  // harmless again, as after a save on closing
    std::vector<std::string> present;
    for (const auto& entry : fs::directory_iterator(store_.Folder().Dir())) {
      // Counts plain files only; folders inside the test folder are passed over.
      if (entry.is_regular_file()) present.push_back(entry.path().filename());
    }
    std::sort(present.begin(), present.end());
    EXPECT_EQ(present, c.afterwards) << c.what;
    EXPECT_FALSE(fs::exists(work.Str())) << c.what;
    EXPECT_FALSE(fs::exists(SnapshotFileNameFor(work.Str()))) << c.what;
    EXPECT_FALSE(IsNewDrawing()) << c.what;
    // The cases share one folder, so what a case rightly left is removed before the next builds
    // dum.vx6 again.
    for (const auto& name : c.afterwards) fs::remove(Path(name));
    DrawingFileState().readOnlyDrawing = false;
  }
}

TEST_F(DrawingFilesTest, AReadOnlyOpeningGivesBackAStaleFileItTookOver) {
  Write("dum.vx$", "stale");
  DrawingFileState().drawingPath = TShortString(Path("dum"));
  Sys().drawingName = "dum";
  const platform::THandle hold =
      platform::OpenFile(Path("dum.vx$"), platform::kAccessRead, platform::kShareRead, platform::TDisposition::kOpenExisting);
  ASSERT_NE(hold, platform::kInvalidHandle);
  // The stale file is moved to its at-rest name under the lock, so the names adopted next run
  // opposite to an ordinary taking: held as dum.vx6, given back as dum.vx$.
  ASSERT_TRUE(platform::MoveHeldFile(hold, Path("dum.vx$"), Path("dum.vx6"), false));
  AdoptDrawingFileHold(hold, Path("dum.vx6"), Path("dum.vx$"));
  DrawingFileState().readOnlyDrawing = true;
  // No store was opened here, so the drawing is marked open by hand for the closing to have
  // something to do.
  DrawingFileState().filesOpen = true;
  CloseDrawingFiles();
  EXPECT_EQ(Read("dum.vx$"), "stale");
  EXPECT_FALSE(fs::exists(Path("dum.vx6")));
  // A read-only opening beside a live owner holds nothing and moves nothing.
  TRolesChildHolder child({Path("dum.vx$")});
  ASSERT_TRUE(child.Held());
  // Set again for a second closing, now without a lock of our own: the file in the child's hands
  // must keep its name.
  DrawingFileState().filesOpen = true;
  CloseDrawingFiles();
  EXPECT_TRUE(fs::exists(Path("dum.vx$")));
}

TEST_F(DrawingFilesTest, NewDrawingStoreReservesTheHeaderBlockAndHoldsItsFile) {
  DrawingFileState().drawingPath = TShortString(Path("neu"));
  Sys().drawingName = "neu";
  TShortString work;
  ASSERT_TRUE(GetWorkFileName(work));
  ASSERT_EQ(CreateNewDrawingStore(work.Str()), 0);
  // All slots of block 0 count as used, so no record can be placed over the header.
  EXPECT_EQ(BlockUsedCount(DrawingStore(), 0), kSlotsPerBlock);
  EXPECT_TRUE(platform::FileInUse(work.Str()));
  SetNewDrawing(true);
  CloseDrawingFiles();
  EXPECT_FALSE(fs::exists(work.Str()));
}

// A drawing whose plot paper (settings parameter 153, 0..23) was stored as -1 opens with the
// paper of a new drawing, and the header the next save writes holds that.
TEST_F(DrawingFilesTest, AnOutOfRangePlotPaperOpensAsTheDefaultAndIsSavedSo) {
  ASSERT_EQ(CreateDrawingStore(Path("paper.vx6")), 0);
  DefaultDrawingHeader();
  // Read before the bad value goes in, so the later checks compare with what a new drawing really
  // gets.
  const std::int16_t fresh = DrawingSettings().PlotPaperIndex();
  DrawingSettings().SetPlotPaperIndex(-1);
  ASSERT_TRUE(WriteDrawingHeader());
  CloseRecordStore(DrawingStore(), false);

  ASSERT_EQ(OpenDrawingCopy(Path("paper.vx6"), Path("work.SWP")), kOpenCopyOk);
  EXPECT_EQ(DrawingSettings().PlotPaperIndex(), fresh);
  EXPECT_EQ(fresh, 0);
  ASSERT_TRUE(WriteDrawingHeader());
  // Closes the store and keeps the work file, which the next line opens again.
  CloseRecordStore(DrawingStore(), false);
  ASSERT_EQ(OpenRecordStore(Path("work.SWP"), DrawingStore()), kOpenStoreOk);
  // Memory gets a value unlike the expected one, so the 0 checked below has to come from reading
  // the header: -1 was stored, opening made it 0, the save wrote it, and -7 is overwritten.
  DrawingSettings().SetPlotPaperIndex(-7);
  std::int16_t version = 0;
  EXPECT_TRUE(ReadDrawingHeader(version));
  EXPECT_EQ(DrawingSettings().PlotPaperIndex(), fresh);
  ReleaseDrawingFiles();
}

// The hole editing's way (view state 424) is saved with the drawing; a stored word that names no
// way opens as the first, making holes.
TEST_F(DrawingFilesTest, TheHoleEditingsWayIsSavedAndAnUnknownOneOpensAsMakingHoles) {
  const struct {
    std::int16_t stored, opened;
  } cases[] = {{2, 2}, {1, 1}, {7, 0}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_EQ(CreateDrawingStore(Path("holes.vx6")), 0);
    DefaultDrawingHeader();
    ViewState().SetHoleSubcommand(c.stored);
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
    // 5 is none of the expected results, so a value merely left in memory cannot pass for one that
    // was read.
    ViewState().SetHoleSubcommand(5);
    ASSERT_EQ(OpenDrawingCopy(Path("holes.vx6"), Path("work.SWP")), kOpenCopyOk);
    EXPECT_EQ(ViewState().HoleSubcommand(), c.opened);
    ReleaseDrawingFiles();
    fs::remove(Path("holes.vx6"));
    // Releasing may already have deleted the work file; removing a missing file is no error.
    fs::remove(Path("work.SWP"));
  }
}

// The placement of lying cylinders, tori, domes and surfaces of revolution (view state 204) keeps a
// stored 2, the top height, through saving and opening; a word beyond it opens as 2.
TEST_F(DrawingFilesTest, TheTopHeightPlacementIsSavedAndOpened) {
  const struct {
    std::int16_t stored, opened;
  } cases[] = {{2, 2}, {1, 1}, {5, 2}};
  // A word out of range goes to the top value here, not to 0 as with the hole editing: a stored 5
  // opens as 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_EQ(CreateDrawingStore(Path("lying.vx6")), 0);
    DefaultDrawingHeader();
    ViewState().SetLyingCylHeightMode(c.stored);
    ASSERT_TRUE(WriteDrawingHeader());
    CloseRecordStore(DrawingStore(), false);
    std::ifstream in(Path("lying.vx6"), std::ios::binary);
    // Looks at the word in the file itself, low byte first: 5 must lie there as 05 00. This shows
    // that saving writes the word as it stands and that the limit is applied on opening.
    in.seekg(header_at::kViewState + view_at::kLyingCylHeightMode);
    char word[2] = {};
    in.read(word, 2);
    EXPECT_EQ(word[0], c.stored);
    EXPECT_EQ(word[1], 0);
    in.close();
    // 0 is not among the expected results, so the check below depends on the value read from the
    // file.
    ViewState().SetLyingCylHeightMode(0);
    ASSERT_EQ(OpenDrawingCopy(Path("lying.vx6"), Path("work.SWP")), kOpenCopyOk);
    EXPECT_EQ(ViewState().LyingCylHeightMode(), c.opened);
    ReleaseDrawingFiles();
    fs::remove(Path("lying.vx6"));
    fs::remove(Path("work.SWP"));
  }
}

}  // namespace
}  // namespace kv
