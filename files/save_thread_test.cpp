#include "files/save_thread.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "files/autosave.h"
#include "files/drawing_caption.h"
#include "files/drawing_file_names.h"
#include "foundation/files/file_helpers.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/files/file_calls.h"
#include "platform/files/files.h"
#include "platform/testing/crash_points.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/full_disk_for.h"
#include "platform/testing/temp_folder.h"
#include "shell/startup/engine_startup.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using platform::THandle;
using platform::kInvalidHandle;

// The files of a folder and their bytes.
using TSaveFolderImage = std::map<std::string, std::string>;

// A file's bytes told apart shortly: its size and a hash, so that a failure prints lines, not files.
std::string SaveDigest(const std::string& bytes) {
  return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

// The drawing files of a folder; with stages false, a backup's staging name is left out: one left by
// a save whose backup rename failed after it succeeded is cleared by the next save first.
TSaveFolderImage SaveImageOf(const std::string& folder, bool stages = true) {
  TSaveFolderImage image;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!stages && entry.path().extension() == ".~AK") continue;
    if (entry.is_regular_file()) {
      image[entry.path().filename().string()] = SaveDigest(testing::ReadFileBytes(entry.path()));
    }
  }
  return image;
}

std::string SaveVersion(char tag, std::size_t blocks = 3) {
  std::string bytes(blocks * 4096, tag);
  bytes[0] = 'V';
  return bytes;
}

THandle SaveHoldForReading(const std::string& name) {
  return platform::OpenFile(name, platform::kAccessRead, platform::kShareRead, platform::TDisposition::kOpenExisting);
}

// The info line as the saves leave it.
class SaveInfoLine final : public testing::FakeStatusParts {
 public:
  void SetInfoIcon(int kind) override { icons.push_back(kind); }
  void SetInfoText(std::string_view text) override { texts.emplace_back(text); }
  void ShowHourglass() override {}
  void RestoreCursor() override {}
  std::vector<int> icons;
  std::vector<std::string> texts;
};

// ---- The write sequence on plain files ----------------------------------------------------------

class SaveWriteTest : public ::testing::Test {
 protected:
  SaveWriteTest() {
    folder_.Write("plan.vx$", SaveVersion('a'));
    folder_.Write("source", SaveVersion('b'));
  }
  TSaveWrite Commit() const {
    TSaveWrite write;
    write.target = folder_.Path("plan.vx$");
    write.backup = folder_.Path("plan.BAK");
    write.backupStage = folder_.Path("plan.~AK");
    return write;
  }
  testing::TTempFolder folder_{"kv_save"};
};

// Each commit keeps the version it replaces as the backup and leaves no staging name; the new file
// takes the mode of the one it replaces.
TEST_F(SaveWriteTest, TwoCommitsKeepThePreviousVersionAsTheBackup) {
  chmod(folder_.Path("plan.vx$").c_str(), 0640);
  ASSERT_EQ(WriteFileSafelyFrom(folder_.Path("source"), Commit()).code, 0);
  folder_.Write("source", SaveVersion('c'));
  ASSERT_EQ(WriteFileSafelyFrom(folder_.Path("source"), Commit()).code, 0);
  const TSaveFolderImage image = SaveImageOf(folder_.Path(""));
  EXPECT_EQ(image.at("plan.vx$"), SaveDigest(SaveVersion('c')));
  EXPECT_EQ(image.at("plan.BAK"), SaveDigest(SaveVersion('b')));
  EXPECT_EQ(image.size(), 3u) << "no staging name nor temporary is left";
  struct stat st {};
  ASSERT_EQ(stat(folder_.Path("plan.vx$").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The in-use file is held by us (reading, writing denied): our own hold never stops the commit, the
// new file comes back held, and another process's hold on the target refuses the save.
TEST_F(SaveWriteTest, OurHoldNeverStopsTheCommitAnothersAlways) {
  TSaveWrite write = Commit();
  write.heldTarget = SaveHoldForReading(write.target);
  write.holdTarget = true;
  ASSERT_NE(write.heldTarget, kInvalidHandle);
  const TSaveWriteResult result = WriteFileSafelyFrom(folder_.Path("source"), write);
  ASSERT_EQ(result.code, 0);
  EXPECT_EQ(folder_.Read("plan.vx$"), SaveVersion('b'));
  EXPECT_EQ(folder_.Read("plan.BAK"), SaveVersion('a'));
  EXPECT_TRUE(platform::FileInUse(write.target)) << "the new in-use file is held from the start";
  platform::CloseFile(write.heldTarget);
  platform::CloseFile(result.hold);

  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  if (child == 0) {
    const THandle hold = SaveHoldForReading(write.target);
    char c = hold == kInvalidHandle ? 'n' : 'y';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(release[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  folder_.Write("source", SaveVersion('c'));
  const TSaveFolderImage before = SaveImageOf(folder_.Path(""));
  write.heldTarget = kInvalidHandle;
  EXPECT_EQ(WriteFileSafelyFrom(folder_.Path("source"), write).code, platform::kErrorSharingViolation);
  EXPECT_EQ(SaveImageOf(folder_.Path("")), before);
  (void)!::write(release[1], &c, 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// A copy that does not read back as its source (bytes changed on their way to the disk) is
// refused with 23: the in-use file and the backup stay as they were, no temporary is left.
TEST_F(SaveWriteTest, ACrcMismatchLeavesEveryFileAsItWas) {
  folder_.Write("plan.BAK", SaveVersion('z'));
  const TSaveFolderImage before = SaveImageOf(folder_.Path(""));
  static platform::TFileCalls below;
  below = platform::FileCalls();
  platform::FileCalls().write = [](int fd, const void* buffer, size_t n) -> ssize_t {
    std::string bytes(static_cast<const char*>(buffer), n);
    if (!bytes.empty()) bytes[bytes.size() / 2] ^= 0x40;
    return below.write(fd, bytes.data(), n);
  };
  const int code = WriteFileSafelyFrom(folder_.Path("source"), Commit()).code;
  platform::FileCalls() = below;
  EXPECT_EQ(code, kSaveCrcMismatch);
  EXPECT_EQ(SaveImageOf(folder_.Path("")), before);
}

// A full disk or a read-only folder at any one step: either the save failed and every file is as it
// was, or the step came after the new version took the name and the save succeeded.
TEST_F(SaveWriteTest, AFailureAtAnyStepLeavesTheOldFilesOrTheNewOnes) {
  folder_.Write("plan.BAK", SaveVersion('z'));
  const TSaveFolderImage before = SaveImageOf(folder_.Path(""));
  TSaveFolderImage after = before;
  after["plan.vx$"] = SaveDigest(SaveVersion('b'));
  after["plan.BAK"] = SaveDigest(SaveVersion('a'));
  std::map<platform::TFileCall, int> calls;
  {
    platform::TFileFaults count;
    ASSERT_EQ(WriteFileSafelyFrom(folder_.Path("source"), Commit()).code, 0);
    for (auto kind : {platform::TFileCall::kOpen, platform::TFileCall::kWrite, platform::TFileCall::kFsync,
                      platform::TFileCall::kRename, platform::TFileCall::kRenameat2, platform::TFileCall::kLink,
                      platform::TFileCall::kUnlink}) {
      calls[kind] = count.Calls(kind);
    }
  }
  ASSERT_EQ(SaveImageOf(folder_.Path("")), after);
  int failures = 0;
  for (const auto& [kind, count] : calls) {
    for (int n = 1; n <= count; ++n) {
      for (int error : {ENOSPC, EROFS}) {
        folder_.Write("plan.vx$", SaveVersion('a'));
        folder_.Write("plan.BAK", SaveVersion('z'));
        platform::TFileFaults faults;
        faults.FailNth(kind, n, error);
        const int code = WriteFileSafelyFrom(folder_.Path("source"), Commit()).code;
        const TSaveFolderImage image = SaveImageOf(folder_.Path(""));
        SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(kind)) + " #" + std::to_string(n) + " errno " +
                     std::to_string(error));
        if (code != 0) {
          ++failures;
          EXPECT_EQ(image, before);
        } else if (image.count("plan.~AK")) {
          // The backup's last rename failed after the new version took the name: the previous
          // version waits under the staging name, which the next commit clears first.
          EXPECT_EQ(image.at("plan.vx$"), after.at("plan.vx$"));
          EXPECT_EQ(image.at("plan.~AK"), after.at("plan.BAK"));
        } else {
          EXPECT_EQ(image, after);
        }
      }
    }
  }
  EXPECT_GT(failures, 0);
}

// ---- A crash before each file operation -------------------------------------------------------

// Runs `save` in a forked child killed before its n-th file operation, for every n the save takes,
// and hands `check` what the folder holds after each.
template <class TSave, class TReset, class TCheck>
void SaveKilledAtEachStep(const TSave& save, const TReset& reset, const TCheck& check) {
  reset();
  int steps = 0;
  {
    platform::TCrashPoints count;
    ASSERT_EQ(save(), 0);
    steps = count.Operations();
  }
  ASSERT_GT(steps, 3);
  for (int n = 1; n <= steps + 1; ++n) {
    reset();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::TCrashPoints crash;
      crash.ExitBefore(n, 77);
      _exit(save() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    SCOPED_TRACE("killed before operation " + std::to_string(n) + " of " + std::to_string(steps));
    EXPECT_EQ(WEXITSTATUS(status), n <= steps ? 77 : 0);
    check(n > steps);
  }
}

// Commit, copy and autosave as the thread runs them: killed at any point, each name of the drawing
// holds a whole version, the in-use file the previous or the new one; once the save ran to its
// end, the new one.
TEST_F(SaveWriteTest, AJobKilledAtAnyPointLeavesWholeVersionsOnly) {
  const std::string previous = SaveVersion('a');
  const std::string older = SaveVersion('z');
  const std::string next = SaveVersion('b');
  struct TCase {
    TSaveKind kind;
    const char* target;
  };
  for (const TCase& c : {TCase{TSaveKind::kCommit, "plan.vx$"}, TCase{TSaveKind::kCopy, "copy.vx6"},
                         TCase{TSaveKind::kAutosave, "plan.asv"}}) {
    SCOPED_TRACE(c.target);
    TSaveJob job;
    job.kind = c.kind;
    job.snapshot = folder_.Path("work.TMP");
    job.write.target = folder_.Path(c.target);
    if (c.kind == TSaveKind::kCommit) {
      job.write.backup = folder_.Path("plan.BAK");
      job.write.backupStage = folder_.Path("plan.~AK");
    }
    const auto reset = [&] {
      fs::remove_all(folder_.Path(""));
      fs::create_directory(folder_.Path(""));
      folder_.Write(c.target, previous);
      folder_.Write("plan.BAK", older);
      folder_.Write("work.TMP", next);
    };
    const auto check = [&](bool finished) {
      for (const auto& [name, digest] : SaveImageOf(folder_.Path(""))) {
        if (name == "work.TMP" || name.rfind("SWP", 0) == 0) continue;
        SCOPED_TRACE(name);
        EXPECT_TRUE(digest == SaveDigest(previous) || digest == SaveDigest(next) || digest == SaveDigest(older))
            << "a partial file";
      }
      const std::string target = folder_.Read(c.target);
      EXPECT_TRUE(target == previous || target == next);
      if (finished) {
        EXPECT_EQ(target, next);
        EXPECT_FALSE(fs::exists(folder_.Path("work.TMP"))) << "the thread deletes the snapshot";
      }
      if (c.kind == TSaveKind::kCommit) {
        // The previous version is never lost: under the in-use name or as the backup.
        const bool kept = target == previous || folder_.Read("plan.BAK") == previous ||
                          folder_.Read("plan.~AK") == previous;
        EXPECT_TRUE(kept);
      }
    };
    SaveKilledAtEachStep([&] { return RunSaveJob(job).code; }, reset, check);
  }
}

// ---- Saves of an open drawing ------------------------------------------------------------------

// An open drawing: the store's file is the work file, the drawing lies in "d" as "plan", its in-use
// file held by us as the file layer holds it.
class SaveDrawingTest : public ::testing::Test {
 protected:
  SaveDrawingTest() {
    fs::create_directory(Path("d"));
    drawing_.open = true;
    drawing_.drawingPath = Path("d/plan");
    drawing_.drawingName = "plan";
    TSaveHooks hooks;
    hooks.drawing = [this] { return drawing_; };
    hooks.adoptInUseHold = [this](THandle hold) {
      platform::CloseFile(drawing_.inUseHold);
      drawing_.inUseHold = hold;
    };
    hooks.savedAs = [this](const TSavedAs& saved) {
      platform::CloseFile(drawing_.inUseHold);
      drawing_.inUseHold = saved.inUseHold;
      drawing_.drawingPath = saved.drawingPath;
      drawing_.drawingName = saved.drawingName;
      drawing_.isNew = false;
      drawing_.readOnly = false;
    };
    hooks.setNewDrawing = [this](bool flag) { drawing_.isNew = flag; };
    SetSaveHooks(hooks);
    FlushRecordStores();
    store_.Folder().Write("d/plan.vx$", Work());
    drawing_.inUseHold = SaveHoldForReading(InUse());
  }
  ~SaveDrawingTest() override {
    WaitForSaveThread();
    if (drawing_.inUseHold != kInvalidHandle) platform::CloseFile(drawing_.inUseHold);
  }
  std::string Path(const std::string& name) const { return store_.Folder().Path(name); }
  std::string InUse() const { return Path("d/plan.vx$"); }
  std::string Work() const { return store_.FileBytes(); }
  // Changes the drawing in memory: one more record.
  void Edit() {
    TEntityAddress address;
    std::uint8_t* pointer = nullptr;
    ASSERT_TRUE(AllocRecordSlot(store_.Store(), address, pointer));
    pointer[4] = static_cast<std::uint8_t>(++edits_);
  }

  testing::TStoreFixture store_;
  SaveInfoLine info_;
  TSaveDrawing drawing_;
  int edits_ = 0;
};

// The synchronous saves killed before each file operation: the drawing's names hold the previous
// version or the new one, whole; a save as leaves the drawing under its old name or its new one.
TEST_F(SaveDrawingTest, ASyncSaveOrSaveAsKilledAtAnyPointLeavesWholeVersionsOnly) {
  const std::string previous = store_.Folder().Read("d/plan.vx$");
  Edit();
  // The new version as a save writes it.
  ASSERT_EQ(SaveDrawingSync(), 0);
  const std::string next = store_.Folder().Read("d/plan.vx$");
  ASSERT_NE(next, previous);
  const auto reset = [&] {
    for (const auto& entry : fs::directory_iterator(Path("d"))) fs::remove(entry.path());
    store_.Folder().Write("d/plan.vx$", previous);
    platform::CloseFile(drawing_.inUseHold);
    drawing_.inUseHold = SaveHoldForReading(InUse());
  };
  const auto whole = [&] {
    for (const auto& [name, digest] : SaveImageOf(Path("d"))) {
      if (name.rfind("SWP", 0) == 0) continue;
      SCOPED_TRACE(name);
      EXPECT_TRUE(digest == SaveDigest(previous) || digest == SaveDigest(next)) << "a partial file";
    }
  };
  SaveKilledAtEachStep([] { return SaveDrawingSync(); }, reset, [&](bool finished) {
    whole();
    const std::string inUse = store_.Folder().Read("d/plan.vx$");
    EXPECT_TRUE(inUse == previous || inUse == next);
    if (finished) {
      EXPECT_EQ(store_.Folder().Read("d/plan.BAK"), previous);
    }
  });
  const std::string work = store_.FileName();
  SaveKilledAtEachStep([this] { return SaveDrawingAs(Path("d/other")); }, [&] {
    if (!fs::exists(work)) fs::rename(Path("other.SWP"), work);
    SetStoreFileName(DrawingStore(), work);
    drawing_.drawingPath = Path("d/plan");
    drawing_.drawingName = "plan";
    reset();
  }, [&](bool finished) {
    whole();
    const bool oldName = fs::exists(InUse()) || fs::exists(Path("d/plan.vx6"));
    const bool newName = store_.Folder().Read("d/other.vx$") == next;
    EXPECT_TRUE(oldName || newName) << "the drawing is under one of its names";
    if (finished) {
      EXPECT_TRUE(newName);
      EXPECT_EQ(store_.Folder().Read("d/plan.vx6"), previous) << "the old drawing is at rest again";
    }
  });
}

// A synchronous save or a save as that meets a full disk or a read-only folder at any one step
// either succeeds or undoes what it did: the drawing keeps its names, its in-use file, its backup
// and its work file, and no file of a new name is left.
TEST_F(SaveDrawingTest, AFailureAtAnyStepOfASyncSaveOrSaveAsLeavesEveryFileAsItWas) {
  using platform::TFileCall;
  const TFileCall kinds[] = {TFileCall::kOpen,   TFileCall::kWrite,     TFileCall::kFsync, TFileCall::kRename,
                             TFileCall::kRenameat2, TFileCall::kLink, TFileCall::kUnlink};
  struct TCase {
    const char* what;
    std::function<int()> save;
    std::function<void()> undo;  // after a success: the drawing put back as it was
  };
  const TCase cases[] = {
      {"sync save", [] { return SaveDrawingSync(); }, [] {}},
      {"save as", [this] { return SaveDrawingAs(Path("d/other")); },
       [this] { ASSERT_EQ(SaveDrawingAs(Path("d/plan")), 0); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Edit();
    std::map<TFileCall, int> calls;
    {
      platform::TFileFaults count;
      ASSERT_EQ(c.save(), 0);
      for (TFileCall kind : kinds) calls[kind] = count.Calls(kind);
    }
    c.undo();
    int failures = 0;
    for (const auto& [kind, count] : calls) {
      for (int n = 1; n <= count; ++n) {
        for (int error : {ENOSPC, EROFS}) {
          Edit();
          const TSaveFolderImage start = SaveImageOf(Path("d"), false);
          const std::string path = drawing_.drawingPath;
          const std::string work = GetStoreFileNameText(DrawingStore());
          int code = 0;
          {
            platform::TFileFaults faults;
            faults.FailNth(kind, n, error);
            code = c.save();
          }
          if (code == 0) {
            c.undo();
            continue;
          }
          ++failures;
          SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(kind)) + " #" + std::to_string(n));
          EXPECT_EQ(SaveImageOf(Path("d"), false), start);
          EXPECT_EQ(drawing_.drawingPath, path);
          EXPECT_EQ(GetStoreFileNameText(DrawingStore()), work);
          EXPECT_TRUE(fs::exists(work));
          EXPECT_TRUE(platform::FileInUse(InUse())) << "the in-use file is still held";
        }
      }
    }
    EXPECT_GT(failures, 3);
  }
}

// Saving under the name of another drawing replaces it: its stale autosave and work file go only
// once the save went through, and its backup stays. A save that fails at any step leaves them all.
TEST_F(SaveDrawingTest, ASaveAsOverAnotherDrawingClearsItsLeftoversOnlyOnSuccess) {
  const std::vector<std::string> leftovers = {"d/other.vx6", "d/other.BAK", "d/other.asv", "other.SWP"};
  const auto plant = [&] {
    for (const std::string& name : leftovers) store_.Folder().Write(name, "old " + name);
  };
  const auto kept = [&](const std::string& name) {
    return fs::exists(Path(name)) && store_.Folder().Read(name) == "old " + name;
  };
  plant();
  int failures = 0;
  for (int n = 1; n <= 4; ++n) {
    Edit();
    int code = 0;
    {
      platform::TFileFaults faults;
      faults.FailNth(platform::TFileCall::kRename, n, EROFS);
      code = SaveDrawingAs(Path("d/other"));
    }
    if (code == 0) {
      ASSERT_EQ(SaveDrawingAs(Path("d/plan")), 0);
      plant();
      continue;
    }
    ++failures;
    SCOPED_TRACE("rename #" + std::to_string(n));
    for (const std::string& name : leftovers) EXPECT_TRUE(kept(name)) << name;
  }
  EXPECT_GT(failures, 0);
  ASSERT_EQ(SaveDrawingAs(Path("d/other")), 0);
  EXPECT_FALSE(fs::exists(Path("d/other.vx6")));
  EXPECT_FALSE(fs::exists(Path("d/other.asv")));
  EXPECT_TRUE(kept("d/other.BAK"));
  EXPECT_FALSE(kept("other.SWP")) << "the drawing's own work file took the name";
  EXPECT_EQ(GetStoreFileNameText(DrawingStore()), Path("other.SWP"));
  EXPECT_FALSE(fs::exists(Path("other.~WP")));
}

// Holds the save thread at its first file opening until released, so that a test sees it running.
class SaveThreadGate {
 public:
  SaveThreadGate() {
    Below() = platform::FileCalls();
    Active() = this;
    main_ = std::this_thread::get_id();
    platform::FileCalls().open = [](int dirFd, const char* path, int flags, mode_t mode) {
      SaveThreadGate* gate = Active();
      if (gate && std::this_thread::get_id() != gate->main_) {
        std::unique_lock lock(gate->mutex_);
        gate->cv_.wait(lock, [gate] { return gate->open_; });
      }
      return Below().open(dirFd, path, flags, mode);
    };
  }
  ~SaveThreadGate() {
    Release();
    WaitForSaveThread();
    platform::FileCalls() = Below();
    Active() = nullptr;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  static platform::TFileCalls& Below() {
    static platform::TFileCalls below;
    return below;
  }
  static SaveThreadGate*& Active() {
    static SaveThreadGate* active = nullptr;
    return active;
  }
  std::thread::id main_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// While the thread runs every further start gives 1159, and its report is a warning with the file
// name on the second line; the end is reported on the main thread and the commit's file is held.
TEST_F(SaveDrawingTest, ASecondSaveWhileTheThreadRunsIsRefused) {
  const std::string previous = store_.Folder().Read("d/plan.vx$");
  Edit();
  testing::FakeMessageBoxes& boxes = store_.MessageBoxes();
  {
    SaveThreadGate gate;
    ASSERT_EQ(StartCommitSave(), 0);
    EXPECT_TRUE(SaveRunning());
    for (int code : {StartCommitSave(), StartAutosave(), StartSaveAsCopy(Path("d/copy"))}) {
      EXPECT_EQ(code, kSaveStillRunning);
    }
    boxes.boxes.clear();
    ReportSaveError(InUse(), StartCommitSave());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, LoadErrorText(kSaveStillRunning) + "\r\n" + InUse());
    EXPECT_EQ(boxes.boxes[0].style, kMbOk | kSaveWarningBoxStyle);
    EXPECT_EQ(info_.icons.back(), kInfoIconWarning);
  }
  EXPECT_FALSE(SaveRunning());
  EXPECT_EQ(LastSaveResult(), 0);
  EXPECT_EQ(store_.Folder().Read("d/plan.BAK"), previous);
  EXPECT_EQ(store_.Folder().Read("d/plan.vx$"), Work());
  EXPECT_FALSE(fs::exists(Path("drawing.TMP"))) << "the snapshot goes with the thread";
  EXPECT_TRUE(platform::FileInUse(InUse())) << "the new in-use file is held";
  EXPECT_EQ(info_.icons.back(), kInfoIconInfo);
  EXPECT_EQ(info_.texts.back(), platform::AnsiToOem(LoadResourceText(kSaveDoneText)));
}

// Only a save of the drawing under its own name is noted for the office link: a copy or an
// autosave is not, and a failed save is not either.
TEST_F(SaveDrawingTest, OnlyTheDrawingsOwnSavesAreNotedForTheOfficeLink) {
  int saves = 0;
  OfficeFileHooks().drawingSaved = [&saves] { ++saves; };
  const auto finish = [] {
    WaitForSaveThread();
    EXPECT_FALSE(SaveRunning());
    EXPECT_EQ(LastSaveResult(), 0);
  };
  Edit();
  ASSERT_EQ(StartSaveAsCopy(Path("d/copy")), 0);
  finish();
  ASSERT_EQ(StartAutosave(), 0);
  finish();
  EXPECT_EQ(saves, 0);
  ASSERT_EQ(StartCommitSave(), 0);
  finish();
  EXPECT_EQ(saves, 1);
  ASSERT_EQ(SaveDrawingSync(), 0);
  EXPECT_EQ(saves, 2);
  OfficeFileHooks().drawingSaved = nullptr;
}

// An autosave due while a save runs is skipped, and its interval starts again: the running save
// has just written the drawing.
TEST_F(SaveDrawingTest, AnAutosaveDueDuringASaveIsSkipped) {
  std::chrono::steady_clock::time_point now{};
  SetAutosaveClock([&now] { return now; });
  ResetAutosaveClock();
  DrawingSettings().SetShort(kAutosaveIntervalAt, 5);
  Edit();
  {
    SaveThreadGate gate;
    ASSERT_EQ(StartCommitSave(), 0);
    now += std::chrono::minutes(5);
    ASSERT_TRUE(AutosaveDue(5, false));
    CheckAutosave();
    EXPECT_FALSE(AutosaveDue(5, false)) << "the interval starts again";
  }
  SetAutosaveClock(nullptr);
  EXPECT_EQ(LastSaveResult(), 0);
  EXPECT_FALSE(fs::exists(CurrentAutosaveName(drawing_)));
  EXPECT_EQ(store_.Folder().Read("d/plan.vx$"), Work());
}

// A full disk under the snapshot: 1158, no snapshot left, and the drawing goes on as it was: its
// work file open, edited and saved again.
TEST_F(SaveDrawingTest, ADiskFullOnTheSnapshotKeepsTheDrawingUsable) {
  std::optional<platform::TFullDiskFor> full(std::in_place, ".TMP");
  Edit();
  const std::string inUse = store_.Folder().Read("d/plan.vx$");
  EXPECT_EQ(StartCommitSave(), kSaveStoreFailed);
  full.reset();
  EXPECT_FALSE(SaveRunning());
  EXPECT_FALSE(fs::exists(Path("drawing.TMP")));
  EXPECT_EQ(store_.Folder().Read("d/plan.vx$"), inUse);
  EXPECT_TRUE(DrawingStore().FileOpen);
  Edit();
  ASSERT_EQ(StartCommitSave(), 0);
  WaitForSaveThread();
  EXPECT_EQ(LastSaveResult(), 0);
  EXPECT_EQ(store_.Folder().Read("d/plan.vx$"), Work());
}

// The report of a failed save: the code's text on the info line and in an error box, followed by
// the advice; the formatted fallback when the code has no text.
TEST_F(SaveDrawingTest, AFailedSaveIsReportedWithItsCodeAndTheAdvice) {
  testing::FakeMessageBoxes& boxes = store_.MessageBoxes();
  struct TCase {
    int code;
    std::string shown;
  };
  const std::string advice = LoadErrorText(kSaveAdvice);
  ASSERT_FALSE(advice.empty());
  for (const TCase& c : {TCase{kSaveCrcMismatch, LoadErrorText(kSaveCrcMismatch)},
                         TCase{kSaveStoreFailed, LoadErrorText(kSaveStoreFailed)},
                         TCase{9999, "Soubor \"plan.vx$\" nelze ulo\x9Eit: Chyba 9999"}}) {
    boxes.boxes.clear();
    ReportSaveError("plan.vx$", c.code);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, c.shown + advice);
    EXPECT_EQ(boxes.boxes[0].style, kMbOk | kMbIconError);
    EXPECT_EQ(info_.icons.back(), kInfoIconError);
    EXPECT_EQ(info_.texts.back(), platform::AnsiToOem(c.shown));
  }
}

}  // namespace
}  // namespace kv
