/*
 * Tests what becomes of the files beside a drawing when it is opened. The first part feeds made-up
 * file sets to PlanDrawingOpen and checks the pure decision; the second runs PrepareDrawingForOpen
 * on real files, where that decision leads to deleting, asking or offering rows in the recovery
 * dialog. Each file kind is one bit, so a set and an expected result are both masks. The question,
 * the store check and the dialog's view are replaced through TRecoveryServices, which lets a test
 * choose the answers and see what was asked. The last part runs the real store check, which needs
 * the one drawing store to be closed.
 */
#include "files/recovery.h"

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "database/drawing/drawing_header.h"
#include "database/testing/header_fixture.h"
#include "database/testing/store_fixture.h"
#include "files/testing/held_file.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::TTempFolder;

// ---- The decision over abstract sets ------------------------------------------------------------

constexpr TDrawingFileKind kKinds[] = {kFileAtRest, kFileInUse, kFileBackup, kFileAutosave, kFileWork};

// These paths are just compared, not opened. The autosave lies in a folder shared with other
// drawings, so it cannot be taken for this drawing's own while a live run holds the work file.
TSiblingNames AbstractNames() {
  TSiblingNames names;
  names.atRest = "/d/x.vx6";
  names.inUse = "/d/x.vx$";
  names.backup = "/d/x.BAK";
  names.autosave = "/a/x.ASV";
  names.work = "/s/x.SWP";
  names.autosaveShared = true;
  return names;
}

// A set as found, each leftover holding only the drawing file's content unless it is among
// `differing`: what a clean close that failed half-way leaves. Times play no part.
TSiblingSet AbstractSet(TDrawingFileKind mask, TDrawingFileKind held = 0, TDrawingFileKind differing = 0) {
  // Bits in held or differing that are not in mask have no effect, because the loop skips a kind
  // that was not found.
  const TSiblingNames names = AbstractNames();
  TSiblingSet set;
  set.autosaveShared = names.autosaveShared;
  for (const TDrawingFileKind kind : kKinds) {
    if ((mask & kind) == 0) continue;
    // The fourth value tells that a live process holds the file, the last that its content is the
    // drawing file's; a kind among differing therefore gets false.
    set.files.push_back({kind, names.Of(kind), 100, (held & kind) != 0, (differing & kind) == 0});
  }
  return set;
}

// Folds the list into a mask, so neither the order nor a repeated kind shows in the comparison.
TDrawingFileKind KindsOf(const std::vector<TSiblingFile>& files) {
  TDrawingFileKind kinds = 0;
  for (const TSiblingFile& f : files) kinds |= f.kind;
  return kinds;
}

// Turns planned deletions back into kinds by exact name; a name that is none of the five adds no
// bit.
TDrawingFileKind KindsOfNames(const std::vector<std::string>& names) {
  const TSiblingNames all = AbstractNames();
  TDrawingFileKind kinds = 0;
  for (const std::string& n : names)
    for (const TDrawingFileKind kind : kKinds)
      if (n == all.Of(kind)) kinds |= kind;
  return kinds;
}

// Traces of the rule: 27 = 1 + 2 + 8 + 16 has the drawing file, so it opens and the leftovers 26
// go. 10 = 2 + 8 has none, so it asks for read-only and drops the autosave 8. 18 = 2 + 16 has a
// work file but no drawing file, so both files are offered and nothing is deleted. A backup is not
// deleted in any set: 7 drops just 2.
struct TPlanCase {
  TDrawingFileKind found;
  TOpenDecision decision;
  TDrawingFileKind candidates;
  TDrawingFileKind deletions;
};

using D = TOpenDecision;
// Bits: 1 at rest, 2 in use, 4 backup, 8 autosave, 16 work file.
constexpr TPlanCase kStaleSets[] = {
    {0, D::kNothing, 0, 0},          {1, D::kOpen, 0, 0},         {2, D::kAskReadOnly, 0, 0},
    {3, D::kOpen, 0, 2},             {4, D::kRecover, 4, 0},      {5, D::kOpen, 0, 0},
    {6, D::kAskReadOnly, 0, 0},      {7, D::kOpen, 0, 2},         {8, D::kRecover, 8, 0},
    {9, D::kOpen, 0, 8},             {10, D::kAskReadOnly, 0, 8}, {11, D::kOpen, 0, 10},
    {12, D::kRecover, 12, 0},        {13, D::kOpen, 0, 8},        {14, D::kAskReadOnly, 0, 8},
    {15, D::kOpen, 0, 10},           {16, D::kRecover, 16, 0},    {17, D::kOpen, 0, 16},
    {18, D::kRecover, 18, 0},        {19, D::kOpen, 0, 18},       {20, D::kRecover, 20, 0},
    {21, D::kOpen, 0, 16},           {22, D::kRecover, 22, 0},    {23, D::kOpen, 0, 18},
    {24, D::kRecover, 24, 0},        {25, D::kOpen, 0, 24},       {26, D::kRecover, 26, 0},
    {27, D::kOpen, 0, 26},           {28, D::kRecover, 28, 0},    {29, D::kOpen, 0, 24},
    {30, D::kRecover, 30, 0},        {31, D::kOpen, 0, 26},
};

// Covers all 32 combinations of the five kinds, with no file held and each leftover equal to the
// drawing.
TEST(RecoveryPlan, EveryStaleSetWithoutAnOwner) {
  const TSiblingNames names = AbstractNames();
  for (const TPlanCase& c : kStaleSets) {
    const TOpenPlan plan = PlanDrawingOpen(names, AbstractSet(c.found));
    EXPECT_EQ(plan.decision, c.decision) << "set " << c.found;
    EXPECT_EQ(KindsOf(plan.candidates), c.candidates) << "set " << c.found;
    EXPECT_EQ(KindsOfNames(plan.deletions), c.deletions) << "set " << c.found;
    // The name to open is compared for the two decisions that lead to opening a file of the set:
    // the drawing file for kOpen, the in-use file for the read-only question.
    if (c.decision == D::kOpen) {
      EXPECT_EQ(plan.openName, names.atRest) << "set " << c.found;
    }
    if (c.decision == D::kAskReadOnly) {
      EXPECT_EQ(plan.openName, names.inUse) << "set " << c.found;
    }
  }
}

TEST(RecoveryPlan, AnInUseFileALiveOwnerHoldsIsNoUncleanEnd) {
  for (TDrawingFileKind mask = 0; mask <= kAllFileKinds; ++mask) {
    if ((mask & kFileInUse) == 0) continue;
    // The autosave and the work file are marked as differing, which would lead to recovery without
    // an owner. The hold on the in-use file has to be judged before that.
    const TOpenPlan plan = PlanDrawingOpen(AbstractNames(), AbstractSet(mask, kFileInUse, kFileAutosave | kFileWork));
    EXPECT_EQ(plan.decision, D::kOpenElsewhere) << "set " << mask;
    // The drawing file's name is planned even for sets that do not contain it.
    EXPECT_EQ(plan.openName, AbstractNames().atRest) << "set " << mask;
    EXPECT_TRUE(plan.deletions.empty()) << "set " << mask;
    EXPECT_TRUE(plan.candidates.empty()) << "set " << mask;
  }
}

TEST(RecoveryPlan, AWorkFileALiveRunHoldsAndTheSharedAutosaveAreNotOurs) {
  // Whatever else exists, the live run's files are neither offered nor deleted: the set is judged
  // as if they were not there.
  const TSiblingNames names = AbstractNames();
  for (TDrawingFileKind mask = 0; mask <= kAllFileKinds; ++mask) {
    if ((mask & kFileWork) == 0) continue;
    const TOpenPlan held = PlanDrawingOpen(names, AbstractSet(mask, kFileWork));
    // Both kinds are taken out for the comparison: with 26 = 2 + 8 + 16 and the work file held,
    // the set is judged as 2 alone, so the question is asked and nothing is deleted.
    const TOpenPlan without = PlanDrawingOpen(names, AbstractSet(mask & ~(kFileWork | kFileAutosave)));
    EXPECT_EQ(held.decision, without.decision) << "set " << mask;
    EXPECT_EQ(KindsOf(held.candidates), KindsOf(without.candidates)) << "set " << mask;
    EXPECT_EQ(KindsOfNames(held.deletions), KindsOfNames(without.deletions)) << "set " << mask;
  }
  // An autosave beside the drawing is this drawing's own.
  TSiblingSet beside = AbstractSet(kFileInUse | kFileAutosave | kFileWork, kFileWork);
  // With its own autosave the same set is judged as 10 = 2 + 8, so the autosave may go while the
  // held work file stays.
  beside.autosaveShared = false;
  const TOpenPlan plan = PlanDrawingOpen(names, beside);
  EXPECT_EQ(plan.decision, D::kAskReadOnly);
  EXPECT_EQ(KindsOfNames(plan.deletions), kFileAutosave);
}

// One differing leftover turns the whole set to recovery: 10 = 2 + 8 asks for read-only while the
// autosave equals the in-use file, but is offered as a whole once it differs.
TEST(RecoveryPlan, ALeftoverHoldingMoreThanTheDrawingIsOfferedNotDeleted) {
  struct TDifferingCase {
    TDrawingFileKind found;
    TDrawingFileKind differing;
    TOpenDecision decision;
  };
  const TDifferingCase cases[] = {
      {kFileAtRest | kFileInUse, kFileInUse, D::kRecover},
      {kFileAtRest | kFileAutosave | kFileBackup, kFileAutosave, D::kRecover},
      {kFileAtRest | kFileWork | kFileInUse, kFileWork, D::kRecover},
      {kFileAtRest | kFileBackup, kFileBackup, D::kOpen},  // a backup is no leftover
      {kFileInUse | kFileAutosave, kFileAutosave, D::kRecover},
      {kFileInUse | kFileAutosave | kFileBackup, kFileBackup, D::kAskReadOnly},
  };
  for (const TDifferingCase& c : cases) {
    const TOpenPlan plan = PlanDrawingOpen(AbstractNames(), AbstractSet(c.found, 0, c.differing));
    EXPECT_EQ(plan.decision, c.decision) << "set " << c.found;
    // The sets that do not recover differ in the backup alone, and their decision is what is
    // checked for them.
    if (c.decision == D::kRecover) {
      EXPECT_EQ(KindsOf(plan.candidates), c.found) << "every file offered, the drawing file too: " << c.found;
      EXPECT_TRUE(plan.deletions.empty()) << "set " << c.found;
    }
  }
}

// The kind is told by the extension in either case, and just the first match per kind is dropped:
// /d/x.bak goes, /t/y.bak stays. Kinds not asked for remain, and so does the order of the rest.
TEST(RecoverySiblings, DropSiblingKindsTakesTheFirstOfEachKindWithoutCase) {
  std::vector<std::string> list = {"/d/x.VX6", "/d/x.vx$", "/d/x.bak", "/a/x.ASV", "/s/x.SWP", "/t/y.bak"};
  DropSiblingKinds(kFileAtRest | kFileBackup | kFileWork, list);
  EXPECT_EQ(list, (std::vector<std::string>{"/d/x.vx$", "/a/x.ASV", "/t/y.bak"}));
}

// ---- Files on disk ------------------------------------------------------------------------------

std::string RecoveryBlock(char fill) { return std::string(4096, fill); }

void SetModified(const std::string& path, std::int64_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A view that records what it was shown and answers Cancel, or runs `act` as the user would.
class TScriptedCorrView final : public TCorrDialogView {
 public:
  // seen is not owned and must outlive the view. An empty act stands for Cancel.
  explicit TScriptedCorrView(std::vector<TCorrRow>* seen, std::function<bool(TCorrDialog&, TCorrDialogView&)> act)
      : seen_(seen), act_(std::move(act)) {}
  bool RunCorrDialog(TCorrDialog& dialog) override {
    // The rows are copied before act runs, so a test sees them as first shown and not as act
    // changed them.
    for (int n = 0; n < dialog.RowCount(); ++n) seen_->push_back(dialog.Row(n));
    return act_ ? act_(dialog, *this) : false;
  }
  void FocusNewName(int) override {}

 private:
  std::vector<TCorrRow>* seen_;
  std::function<bool(TCorrDialog&, TCorrDialogView&)> act_;
};

// Sets up a drawing folder, a work file folder and a shared autosave folder, and services whose
// answers the tests control through answerYes and act. What the code under test did is read from
// asked, from rows and from the files on disk.
class RecoveryFiles : public ::testing::Test {
 protected:
  RecoveryFiles() {
    platform::MakeFolder(folder.Path("d"));
    platform::MakeFolder(folder.Path("swap"));
    platform::MakeFolder(folder.Path("asv"));
    // Slot 11 leads to the work files and slot 27 to the autosaves; PrepareDrawingForOpen looks
    // for those leftovers there, not beside the drawing.
    SetConfiguredPath(11, folder.Path("swap"));
    SetConfiguredPath(27, folder.Path("asv"));
    services.askOpenReadOnly = [this] {
      // Counted so that a test can prove that no question was asked at all.
      ++asked;
      return answerYes;
    };
    // The finding is chosen by the file's fill letter: a ! anywhere in the content makes it
    // damaged, anything else is sound.
    services.checkStore = [](const std::string& name) {
      TStoreFinding f;
      f.kind = testing::ReadFileBytes(SystemName(name)).find('!') == std::string::npos ? TStoreFindingKind::kSound
                                                                           : TStoreFindingKind::kDamaged;
      f.code = 11;
      return f;
    };
    // act is copied into each new view, so a test must set it before calling
    // PrepareDrawingForOpen.
    services.makeView = [this] { return std::make_unique<TScriptedCorrView>(&rows, act); };
  }

  // Hides the alias D within the fixture, which is why the tests below write TOpenDecision out.
  std::string D(const std::string& name) const { return folder.Path("d/" + name); }
  // The path slots end in "\", and so do the names built in them.
  std::string Swap(const std::string& name) const { return folder.Path("swap\\" + name); }
  std::string Asv(const std::string& name) const { return folder.Path("asv\\" + name); }
  // The helpers that read and write bytes need the slashes of the system, while the program's own
  // names keep their backslash.
  static std::string SystemName(std::string name) {
    for (char& c : name)
      if (c == '\\') c = '/';
    return name;
  }
  // One block filled with one letter: two files made with the same letter have equal content. The
  // time is set last, because writing would change it again.
  void Make(const std::string& path, char fill, std::int64_t modified) {
    testing::WriteFileBytes(SystemName(path), RecoveryBlock(fill));
    SetModified(SystemName(path), modified);
  }
  static bool Exists(const std::string& path) { return platform::FileExists(path); }

  testing::FreshContext fresh;
  TTempFolder folder{"kv_recovery"};
  // Keeps the program's state inside the temporary folder. It uses folder, so it must be declared
  // after it.
  testing::TScopedEnv state{"XDG_STATE_HOME", folder.Path("state")};
  TRecoveryServices services;
  std::vector<TCorrRow> rows;
  std::function<bool(TCorrDialog&, TCorrDialogView&)> act;
  bool answerYes = true;
  int asked = 0;
};

// The full set 31 on disk: the in-use file, the autosave and the work file hold the drawing's
// content and go, whether written before or after it. The backup differs and stays, and the name
// comes back with its extension.
TEST_F(RecoveryFiles, TheAtRestFileOpensAndLeftoversHoldingOnlyItGo) {
  Make(D("x.vx6"), 'a', 1000);
  Make(D("x.BAK"), 'b', 500);
  Make(D("x.vx$"), 'a', 600);
  Make(Asv("x.ASV"), 'a', 700);
  Make(Swap("x.SWP"), 'a', 1800);
  std::string name = D("x");
  const TOpenPreparation prep = PrepareDrawingForOpen(name, services);
  EXPECT_TRUE(prep.openNow);
  EXPECT_FALSE(prep.readOnly);
  EXPECT_EQ(name, D("x.vx6"));
  EXPECT_TRUE(Exists(D("x.vx6")));
  EXPECT_TRUE(Exists(D("x.BAK")));
  EXPECT_FALSE(Exists(D("x.vx$")));
  EXPECT_FALSE(Exists(Asv("x.ASV")));
  EXPECT_FALSE(Exists(Swap("x.SWP")));
  EXPECT_TRUE(rows.empty());
}

// Times say nothing: a drawing file touched outside the program, or a leftover written after it,
// has any time. Only a leftover holding the drawing file's content goes unseen.
TEST_F(RecoveryFiles, OnlyALeftoverHoldingTheDrawingsContentGoesUnseenWhateverItsTime) {
  struct TCase {
    const char* what;
    char fill;
    std::int64_t modified;  // the drawing file's is 1000
    bool deleted;
  };
  const TCase cases[] = {
      {"older, the same content", 'a', 500, true},
      {"newer, the same content", 'a', 2000, true},
      {"older, other content", 'z', 500, false},
      {"newer, other content", 'z', 2000, false},
  };
  // Each leftover kind meets each of the four cases, twelve rounds in all, and is the only
  // leftover in its round.
  const std::pair<TDrawingFileKind, std::string> leftovers[] = {
      {kFileInUse, D("x.vx$")}, {kFileAutosave, Asv("x.ASV")}, {kFileWork, Swap("x.SWP")}};
  for (const auto& [kind, path] : leftovers) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(path + ": " + c.what);
      Make(D("x.vx6"), 'a', 1000);
      Make(path, c.fill, c.modified);
      // The views append to rows, so without this the count of 2 would fail after the first
      // offered round.
      rows.clear();
      std::string name = D("x");
      const TOpenPreparation prep = PrepareDrawingForOpen(name, services);
      EXPECT_EQ(prep.openNow, c.deleted);
      EXPECT_EQ(Exists(path), !c.deleted);
      // act is empty, so the dialog is cancelled and a differing leftover must still be there. Row
      // 0 is the drawing file, row 1 the leftover.
      if (!c.deleted) {
        EXPECT_EQ(prep.decision, TOpenDecision::kRecover);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].file.kind, kind);
      }
      EXPECT_EQ(testing::ReadFileBytes(D("x.vx6")), RecoveryBlock('a'));
      // Removes a leftover that was kept, so that the next kind is tested without it.
      platform::DeleteFile(SystemName(path));
    }
  }
}

// A work file is the store's file: the drawing's blocks, and after them only blocks the store
// appended before any record landed in them.
TEST_F(RecoveryFiles, AWorkFileGoesUnseenWhenItHoldsTheDrawingsBlocksAndNoRecordBeyond) {
  // Builds the block a store adds at the end: the bitmap of used places in byte 0, the block's
  // number in byte 22 and the count of set bits in byte 24. An empty block already has bit 0 set,
  // so 0x01 gives count 1 and no record, while 0x03 gives count 2 and one record.
  const auto appended = [](std::uint8_t bitmap) {
    std::string block(4096, '\0');
    block[0] = static_cast<char>(bitmap);
    block[22] = 2;  // its number
    block[24] = static_cast<char>(__builtin_popcount(bitmap));
    return block;
  };
  // Two blocks, numbers 0 and 1, so the appended one is number 2 and starts at byte 8192.
  const std::string drawing = RecoveryBlock('a') + RecoveryBlock('b');
  struct TCase {
    const char* what;
    TDrawingFileKind kind;
    std::string bytes;
    bool deleted;
  };
  // Each case breaks one condition: the drawing's blocks must all be there unchanged, and whatever
  // follows must be whole blocks without records. The torn case ends 100 bytes into the third
  // block. The last one shows that the allowance is for work files alone; an autosave must match
  // exactly.
  const TCase cases[] = {
      {"the drawing's blocks", kFileWork, drawing, true},
      {"an empty block appended", kFileWork, drawing + appended(0x01), true},
      {"a block holding a record appended", kFileWork, drawing + appended(0x03), false},
      {"a block of the drawing changed", kFileWork, RecoveryBlock('a') + RecoveryBlock('c'), false},
      {"cut short", kFileWork, RecoveryBlock('a'), false},
      {"a torn block appended", kFileWork, drawing + appended(0x01).substr(0, 100), false},
      {"an autosave with an empty block appended", kFileAutosave, drawing + appended(0x01), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteFileBytes(D("x.vx6"), drawing);
    const std::string path = c.kind == kFileWork ? Swap("x.SWP") : Asv("x.ASV");
    testing::WriteFileBytes(SystemName(path), c.bytes);
    std::string name = D("x");
    // Opening at once and deleting the leftover go together: if the file is kept, the dialog comes
    // up and the empty act cancels it.
    EXPECT_EQ(PrepareDrawingForOpen(name, services).openNow, c.deleted);
    EXPECT_EQ(Exists(path), !c.deleted);
    EXPECT_EQ(testing::ReadFileBytes(D("x.vx6")), drawing);
    platform::DeleteFile(SystemName(path));
  }
}

TEST_F(RecoveryFiles, ANewerAutosaveIsOfferedWithTheDrawingFileAndNothingGoesOnCancel) {
  Make(D("x.vx6"), 'a', 1000);
  Make(Asv("x.ASV"), 's', 2000);
  // The ! makes the replaced store check call this file damaged.
  Make(Swap("x.SWP"), '!', 900);
  std::string name = D("x.vx6");
  const TOpenPreparation prep = PrepareDrawingForOpen(name, services);
  EXPECT_FALSE(prep.openNow);
  EXPECT_EQ(prep.decision, TOpenDecision::kRecover);
  // The rows follow the order of the kinds: drawing file, autosave, work file.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].file.name, D("x.vx6"));
  EXPECT_FALSE(rows[0].checked) << "the whole drawing file is not renamed unasked";
  EXPECT_EQ(rows[1].file.name, Asv("x.ASV"));
  EXPECT_TRUE(rows[1].checked);
  EXPECT_EQ(rows[2].file.name, Swap("x.SWP"));
  EXPECT_FALSE(rows[2].checked) << "a damaged work file starts unchecked";
  EXPECT_EQ(rows[2].file.finding.kind, TStoreFindingKind::kDamaged);
  // The row shows the text of the same finding that the store check returned, so the user reads
  // what was really found.
  EXPECT_EQ(rows[2].finding, std::string(StoreFindingText(rows[2].file.finding)));
  // After Cancel the caller's name is unchanged, as no new drawing was made.
  EXPECT_EQ(name, D("x.vx6"));
  for (const std::string& f : {D("x.vx6"), Asv("x.ASV"), Swap("x.SWP")}) EXPECT_TRUE(Exists(f)) << f;
}

// The set 14 = 2 + 4 + 8 asks for read-only. On No everything stays; on Yes the in-use file
// becomes the drawing file and the autosave goes, while the backup stays in both rounds.
TEST_F(RecoveryFiles, AStaleInUseFileIsTakenOverReadOnlyOnYesOnly) {
  for (const bool yes : {false, true}) {
    Make(D("x.vx$"), 'u', 1000);
    Make(D("x.BAK"), 'b', 500);
    // Lies beside the drawing instead of in the shared folder and holds the same content as the
    // in-use file, so it may be deleted.
    Make(D("x.asv"), 'u', 600);
    SetConfiguredPath(27, "");
    answerYes = yes;
    std::string name = D("x");
    const TOpenPreparation prep = PrepareDrawingForOpen(name, services);
    EXPECT_EQ(prep.openNow, yes);
    EXPECT_EQ(prep.readOnly, yes);
    EXPECT_EQ(Exists(D("x.vx6")), yes);
    EXPECT_EQ(Exists(D("x.vx$")), !yes);
    EXPECT_EQ(Exists(D("x.asv")), !yes) << "the autosave goes only once the user chose";
    EXPECT_TRUE(Exists(D("x.BAK")));
    if (yes) {
      EXPECT_EQ(name, D("x.vx6"));
    }
    if (yes) {
      // The new drawing file has the in-use file's content, so it was renamed and not started
      // afresh.
      EXPECT_EQ(testing::ReadFileBytes(D("x.vx6")), RecoveryBlock('u'));
    }
  }
  // One question per round; the answer No does not lead to a second one.
  EXPECT_EQ(asked, 2);
}

// The set 30 has a work file but no drawing file, so all four files are offered. Accept turns the
// checked work file into a drawing, then clears the unchecked in-use file and autosave; the
// unchecked backup is no leftover and stays.
TEST_F(RecoveryFiles, AnInUseFileWithAWorkFileOffersEveryFileAndMovesOnlyWhatWasChosen) {
  Make(D("x.vx$"), 'u', 1000);
  Make(D("x.BAK"), 'b', 500);
  Make(Asv("x.ASV"), 's', 900);
  Make(Swap("x.SWP"), 'w', 1100);
  act = [](TCorrDialog& dialog, TCorrDialogView& view) {
    dialog.SetChecked(0, false);  // the in-use file
    dialog.SetChecked(1, false);  // the backup
    dialog.SetChecked(2, false);  // the autosave
    return dialog.Accept(view);   // the work file alone
  };
  std::string name = D("x");
  // Even after a successful conversion the drawing is not opened at once; the new name goes back
  // to the caller instead.
  EXPECT_FALSE(PrepareDrawingForOpen(name, services).openNow);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].file.kind, kFileWork);
  // Four rows take the numbers 0 to 3, so the work file in row 3 gets x-3 although the other names
  // are not used.
  EXPECT_EQ(rows[3].newName, "x-3");
  EXPECT_EQ(name, D("x-3.vx6")) << "the caller offers the new file";
  EXPECT_EQ(testing::ReadFileBytes(D("x-3.vx6")), RecoveryBlock('w'));
  EXPECT_FALSE(Exists(Swap("x.SWP")));
  EXPECT_FALSE(Exists(D("x.vx$")));
  EXPECT_FALSE(Exists(Asv("x.ASV")));
  EXPECT_TRUE(Exists(D("x.BAK")));
}

// A backup alone is enough for an offer, and being sound it starts checked. For y there is no file
// at all, so no dialog is made and rows stays empty.
TEST_F(RecoveryFiles, OnlyABackupGivesOneRowProposingXDash0) {
  Make(D("x.BAK"), 'b', 500);
  std::string name = D("x");
  EXPECT_FALSE(PrepareDrawingForOpen(name, services).openNow);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].newName, "x-0");
  EXPECT_TRUE(rows[0].checked);
  rows.clear();
  std::string nothing = D("y");
  const TOpenPreparation prep = PrepareDrawingForOpen(nothing, services);
  EXPECT_EQ(prep.decision, TOpenDecision::kNothing);
  EXPECT_FALSE(prep.openNow);
  EXPECT_TRUE(rows.empty());
}

// The hold on the in-use file decides before anything else, so the differing autosave and work
// file lead neither to a question nor to a row.
TEST_F(RecoveryFiles, ALiveOwnerKeepsEveryFileAndIsNeitherAskedNorRecovered) {
  Make(D("x.vx$"), 'u', 1000);
  Make(Asv("x.ASV"), 's', 2000);
  Make(Swap("x.SWP"), 'w', 2000);
  testing::THeldFile owner(D("x.vx$"));
  // The case depends on the hold; without it the set would be an unclean end and be offered.
  ASSERT_TRUE(owner.Holding());
  std::string name = D("x");
  const TOpenPreparation prep = PrepareDrawingForOpen(name, services);
  EXPECT_EQ(prep.decision, TOpenDecision::kOpenElsewhere);
  EXPECT_TRUE(prep.openNow);
  // The name is that of the drawing file although only the in-use file exists on disk.
  EXPECT_EQ(name, D("x.vx6"));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(rows.empty());
  for (const std::string& f : {D("x.vx$"), Asv("x.ASV"), Swap("x.SWP")}) EXPECT_TRUE(Exists(f)) << f;

  std::string inUse = D("x.vx$");
  // The functions that move and delete check the hold themselves and do not rely on the plan. A
  // refused takeover leaves both the name and the file as they were.
  EXPECT_FALSE(TakeOverInUseFile(inUse));
  EXPECT_EQ(inUse, D("x.vx$"));
  EXPECT_FALSE(Exists(D("x.vx6")));
  std::vector<std::string> list = {D("x.vx$")};
  DeleteSiblingFiles(list);
  EXPECT_TRUE(Exists(D("x.vx$")));
}

// With both files there, the rename would destroy the drawing file, so the takeover is refused and
// both contents stay.
TEST_F(RecoveryFiles, TakeOverNeverReplacesAnAtRestFile) {
  Make(D("x.vx$"), 'u', 1000);
  Make(D("x.vx6"), 'a', 900);
  std::string name = D("x.vx$");
  EXPECT_FALSE(TakeOverInUseFile(name));
  EXPECT_EQ(testing::ReadFileBytes(D("x.vx6")), RecoveryBlock('a'));
  EXPECT_EQ(testing::ReadFileBytes(D("x.vx$")), RecoveryBlock('u'));
}

// The files are made in reverse, so the order of the list comes from the kinds and not from the
// disk. The mask is 1 + 4 + 16 = 21, and kinds not found leave no gap in the list.
TEST_F(RecoveryFiles, FindDrawingSiblingsListsInTheOrderOfTheKinds) {
  Make(Swap("x.SWP"), 'w', 1);
  Make(D("x.BAK"), 'b', 1);
  Make(D("x.vx6"), 'a', 1);
  std::vector<std::string> list;
  EXPECT_EQ(FindDrawingSiblings(D("x"), list), kFileAtRest | kFileBackup | kFileWork);
  EXPECT_EQ(list, (std::vector<std::string>{D("x.vx6"), D("x.BAK"), Swap("x.SWP")}));
}

TEST(RecoveryQuestion, TheReadOnlyQuestionIsYesNoOnFourLines) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  // 6 is the answer that counts as Yes, 7 is No and must give false.
  for (const int answer : {6, 7}) {
    boxes.answer = answer;
    EXPECT_EQ(AskOpenReadOnly(), answer == 6);
  }
  ASSERT_EQ(boxes.boxes.size(), 2u);
  // The low four bits of the style choose the buttons; the mask leaves out the icon and other
  // flags.
  EXPECT_EQ(boxes.boxes[0].style & 0x0F, 0x04u) << "Yes and No";
  const std::string& text = boxes.boxes[0].text;
  int breaks = 0;
  // Counts the line breaks; three of them make four lines.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) ++breaks;
  EXPECT_EQ(breaks, 3);
  // A backslash followed by r in the text would mean that the escapes of the string table were
  // shown to the user instead of being turned into line breaks.
  EXPECT_EQ(text.find("\\r"), std::string::npos);
}

// ---- The store check on real drawing files ----------------------------------------------------

TEST(RecoveryStoreCheck, EachCandidateIsCheckedOnACopyAndLeftAsItWas) {
  // The bytes are kept outside the block, so the fixture that made them is gone before the next
  // one sets up the shared store.
  std::string sound;
  {
    testing::THeaderFixture h;
    ASSERT_TRUE(WriteDrawingHeader());
    // The store is closed before its file is read back as the sound sample.
    CloseRecordStore(DrawingStore(), false);
    sound = h.FileBytes();
  }
  // The spoilt sizes below only mean something if the sample itself is a whole number of blocks.
  ASSERT_EQ(sound.size() % 4096, 0u);
  std::string badVersion = sound;
  // Changes just the two digits before the point and leaves the length alone, so the version is
  // what gets refused and not the size.
  badVersion[32 + 31] = '0';
  badVersion[32 + 32] = '7';  // "07.00": 700
  std::string wrongLayers = sound;
  // The count has its low byte first: 9 + 0 * 256 = 9. The size and the version stay good, so the
  // check has to read on to find this.
  wrongLayers[232] = 9;  // a layer count the list does not hold
  wrongLayers[233] = 0;

  testing::TStoreFixture store(kDefaultCachePages, false);
  // A number without a text comes back in braces, such as {42}, so that a message is still told
  // apart. The texts are moved into the function and live as long as the hook.
  Hooks().messageText = [texts = testing::HeaderMessages()](int n) {
    const auto it = texts.find(n);
    return it != texts.end() ? it->second : "{" + std::to_string(n) + "}";
  };
  struct TCheckCase {
    const char* what;
    std::string bytes;
    TStoreFindingKind kind;
  };
  // The empty file counts as a bad size although 0 is a multiple of 4096; one byte beyond the
  // sound size is refused as well.
  const TCheckCase cases[] = {
      {"sound", sound, TStoreFindingKind::kSound},
      {"empty", "", TStoreFindingKind::kBadSize},
      {"4097 bytes", sound + "x", TStoreFindingKind::kBadSize},
      {"version 700", badVersion, TStoreFindingKind::kBadVersion},
      {"wrong layer count", wrongLayers, TStoreFindingKind::kDamaged},
  };
  for (const TCheckCase& c : cases) {
    const std::string path = store.Folder().Path("x.SWP");
    testing::WriteFileBytes(path, c.bytes);
    const TStoreFinding finding = CheckCandidateStore(path);
    EXPECT_EQ(finding.kind, c.kind) << c.what;
    EXPECT_EQ(testing::ReadFileBytes(path), c.bytes) << c.what << ": the candidate itself is never written";
    // The check borrows the drawing store and must give it back closed, or the next round would
    // end in kNotChecked.
    EXPECT_FALSE(DrawingStore().FileOpen) << c.what;
  }
  // With a drawing open, the store is not borrowed.
  testing::WriteFileBytes(store.Folder().Path("x.SWP"), sound);
  // Creating a store leaves it open. The candidate is sound again, so kNotChecked can only come
  // from the open drawing.
  ASSERT_TRUE(CreateRecordStore(store.FileName(), DrawingStore()));
  EXPECT_EQ(CheckCandidateStore(store.Folder().Path("x.SWP")).kind, TStoreFindingKind::kNotChecked);
}

}  // namespace
}  // namespace kv
