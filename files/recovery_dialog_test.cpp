/*
 * Tests the recovery dialog's model without a real form. Each case writes leftover files into a
 * temporary folder, builds a TCorrDialog from candidates whose findings are given by hand, and
 * then checks the rows, the files on disk and the message boxes. Control runs from candidates to
 * rows to Accept, which renames the checked files; Result then names the new drawing.
 * ShowRecoveryDialog wraps that path and gets its user from a view maker. The one-letter contents
 * serve as markers that tell which source file ended under which name.
 */
#include "files/recovery_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <vector>

#include "files/testing/held_file.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/text/string_table.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// Stands in for the form where a test calls Accept itself: a refusal shows up as the row number
// whose name field should get the focus.
class TFocusRecorder final : public TCorrDialogView {
 public:
  bool RunCorrDialog(TCorrDialog&) override { return false; }
  void FocusNewName(int row) override { focused.push_back(row); }
  std::vector<int> focused;
};

TStoreFinding CorrSound() { return {TStoreFindingKind::kSound, 0}; }

class CorrDialogModel : public ::testing::Test {
 protected:
  // The work files of the cases lie below swap, so the folder is made before a test body runs.
  CorrDialogModel() { platform::MakeFolder(folder.Path("swap")); }
  // Returns the full path, so a candidate can be built and its file written in one expression.
  std::string Make(const std::string& name, const std::string& bytes) {
    folder.Write(name, bytes);
    return folder.Path(name);
  }
  bool Exists(const std::string& name) const { return platform::FileExists(folder.Path(name)); }
  // Box texts come in the ANSI code page and are turned into UTF-8 to match the literals here.
  // at() throws when the box was not shown, so a missing box fails the test.
  std::string BoxText(std::size_t n) const { return platform::AnsiToUtf8(boxes.boxes.at(n).text); }

  testing::FreshContext fresh;
  testing::TTempFolder folder{"kv_corr"};
  testing::FakeMessageBoxes boxes;
  TFocusRecorder view;
};

// The number belongs to the run, not to a row or a dialog. Row 0 takes 0, x-1.vx6 blocks 1 so row
// 1 takes 2, and x-3 blocks 3 so row 2 takes 4.
TEST_F(CorrDialogModel, ProposalsCountOnThroughTheRunAndSkipNamesTaken) {
  Make("x-1.vx6", "taken");
  // A file without the extension blocks its number as well.
  Make("x-3", "taken too");
  const std::vector<TRecoveryCandidate> candidates = {
      {Make("x.vx$", "u"), kFileInUse, CorrSound()},
      {Make("x.BAK", "b"), kFileBackup, CorrSound()},
      {Make("swap/x.SWP", "w"), kFileWork, CorrSound()},
  };
  TCorrDialog first(folder.Dir(), candidates);
  EXPECT_EQ(first.Row(0).newName, "x-0");
  EXPECT_EQ(first.Row(1).newName, "x-2") << "x-1.vx6 exists";
  EXPECT_EQ(first.Row(2).newName, "x-4") << "x-3 exists";
  // No file of the first dialog has been made yet, so x-0 is still free on disk; x-5 shows that
  // the count goes on rather than starting from the first free name.
  TCorrDialog second(folder.Dir(), {candidates[0]});
  EXPECT_EQ(second.Row(0).newName, "x-5");
}

// Unattended, the dialog's own proposal is taken with OK and said in one line: the sound leftovers
// become drawing files under their proposed names, the damaged one goes. With nothing sound OK
// cannot be taken: the dialog is cancelled, said too, and every file stays.
TEST_F(CorrDialogModel, UnattendedTheProposalIsTakenAndSaid) {
  std::vector<std::string> said;
  const TCorrDialogViewMaker maker = UnattendedRecoveryMaker([&said](const std::string& line) { said.push_back(line); });
  std::string name = folder.Path("p.vx6");
  ASSERT_TRUE(ShowRecoveryDialog(name, {{Make("p.vx$", "u"), kFileInUse, CorrSound()},
                                        {Make("swap/p.SWP", "w"), kFileWork, CorrSound()},
                                        {Make("p.asv", "s"), kFileAutosave, {TStoreFindingKind::kDamaged, 7}}},
                                 maker));
  // The name handed back is that of the last converted row: u went to p-0, w to p-1.
  EXPECT_EQ(name, folder.Path("p-1.vx6"));
  EXPECT_EQ(folder.Read("p-0.vx6"), "u");
  EXPECT_EQ(folder.Read("p-1.vx6"), "w");
  // The damaged autosave starts unchecked, and an unchecked leftover is cleared once another row
  // was converted.
  EXPECT_FALSE(Exists("p.asv"));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].find('\n'), std::string::npos);
  EXPECT_NE(said[0].find("OK: " + folder.Path("p.vx$") + " -> " + folder.Path("p-0.vx6") + ", " +
                         folder.Path("swap/p.SWP") + " -> " + folder.Path("p-1.vx6")),
            std::string::npos)
      << said[0];

  // The maker keeps appending to the same vector, so it is emptied before the next run is counted.
  said.clear();
  name = folder.Path("q.vx6");
  // The sole file has a bad size, so no row starts checked and there is nothing to take with OK.
  EXPECT_FALSE(ShowRecoveryDialog(name, {{Make("q.vx$", "u"), kFileInUse, {TStoreFindingKind::kBadSize, 0}}}, maker));
  EXPECT_EQ(name, folder.Path("q.vx6"));
  EXPECT_EQ(folder.Read("q.vx$"), "u");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("cancelled"), std::string::npos) << said[0];
}

// Unattended, a sound backup (the version before the last save) becomes a drawing file only when
// no newer file is sound; otherwise it stays in its place.
TEST_F(CorrDialogModel, UnattendedABackupIsTakenOnlyWhenNothingNewerIsSound) {
  const TCorrDialogViewMaker maker = UnattendedRecoveryMaker([](const std::string&) {});
  const struct {
    // Each case has its own base name, so files made in one round cannot be met in the next.
    const char* base;
    TStoreFinding work;
    bool backupMade;
  } cases[] = {
      {"s", CorrSound(), false},
      {"d", {TStoreFindingKind::kDamaged, 7}, true},
      {"u", {TStoreFindingKind::kUnreadable, 0}, true},
  };
  for (const auto& c : cases) {
    const std::string base = c.base;
    std::string name = folder.Path(base + ".vx6");
    ASSERT_TRUE(ShowRecoveryDialog(name, {{Make(base + ".BAK", "b"), kFileBackup, CorrSound()},
                                          {Make("swap/" + base + ".SWP", "w"), kFileWork, c.work}},
                                   maker))
        << base;
    EXPECT_EQ(Exists(base + ".BAK"), !c.backupMade) << base;
    bool backupMade = false, workMade = false;
    // The numbers run on through all the cases, so the exact name is not fixed here. Three dialogs
    // of two rows use 0 to 5, and twenty tries cover that with room to spare.
    for (int n = 0; n < 20; ++n) {
      const std::string file = base + "-" + std::to_string(n) + ".vx6";
      if (!Exists(file)) continue;
      // The content tells the origin: b was the backup, w the work file.
      backupMade = backupMade || folder.Read(file) == "b";
      workMade = workMade || folder.Read(file) == "w";
    }
    EXPECT_EQ(backupMade, c.backupMade) << base;
    EXPECT_EQ(workMade, c.work.Sound()) << base;
  }
}

// Traces the count from 1 (the sound backup) to 0, where OK is disabled, and back to 1 through a
// damaged file, which the user may still check by hand.
TEST_F(CorrDialogModel, OkIsEnabledWhileARowIsChecked) {
  TCorrDialog dialog(folder.Dir(), {{Make("x.vx6", "a"), kFileAtRest, CorrSound()},
                                    {Make("x.BAK", "b"), kFileBackup, CorrSound()},
                                    {Make("x.asv", "s"), kFileAutosave, {TStoreFindingKind::kDamaged, 7}}});
  EXPECT_FALSE(dialog.Row(0).checked) << "the at-rest file";
  EXPECT_TRUE(dialog.Row(1).checked);
  EXPECT_FALSE(dialog.Row(2).checked) << "a damaged file";
  EXPECT_EQ(dialog.CheckedCount(), 1);
  dialog.SetChecked(1, false);
  EXPECT_FALSE(dialog.OkEnabled());
  dialog.SetChecked(2, true);
  // Repeated on purpose: checking a checked row must leave the count at 1, not raise it to 2.
  dialog.SetChecked(2, true);
  EXPECT_EQ(dialog.CheckedCount(), 1);
  EXPECT_TRUE(dialog.OkEnabled());
}

// All names are judged before the first file moves. In the last case row 0 has a good name, yet
// its file stays because row 1 is refused.
TEST_F(CorrDialogModel, ARefusedNameMovesNothingAtAll) {
  // focused is the row that gets the focus. A null box stands for the text that holds the
  // temporary folder's path and so can only be put together at run time.
  struct TRefusalCase {
    const char* what;
    const char* name0;
    const char* name1;
    int focused;
    const char* box;
  };
  // For a name given twice the focus goes to the first of the two rows. Names are compared without
  // case and with the extension added, so plan and plan.vx6 are one target.
  const TRefusalCase cases[] = {
      {"the same name twice", "nový", "nový", 0, "Jméno výkresu bylo zadáno několikrát!"},
      {"twice in another case", "Plan", "plan", 0, "Jméno výkresu bylo zadáno několikrát!"},
      {"twice with the extension written out", "plan", "plan.vx6", 0, "Jméno výkresu bylo zadáno několikrát!"},
      {"an empty name", "a", "", 1, "Prosím zadejte jméno výkresu,\r\nnebo deaktivujte konverzi pro tento soubor."},
      {"a name leaving the folder", "../a", "b", 0,
       "Prosím zadejte jméno výkresu,\r\nnebo deaktivujte konverzi pro tento soubor."},
      {"the second target exists", "a", "old", 1, nullptr},
  };
  Make("old.vx6", "the user's");
  for (const TRefusalCase& c : cases) {
    // The recorders outlive a round; without clearing them the check for exactly one box and one
    // focus call would fail from the second round on.
    boxes.boxes.clear();
    view.focused.clear();
    TCorrDialog dialog(folder.Dir(), {{Make("x.vx$", "u"), kFileInUse, CorrSound()},
                                      {Make("swap/x.SWP", "w"), kFileWork, CorrSound()}});
    // The model holds names as OEM text, so the accented ones must be converted before they go in.
    dialog.SetNewName(0, platform::Utf8ToOem(c.name0));
    dialog.SetNewName(1, platform::Utf8ToOem(c.name1));
    EXPECT_FALSE(dialog.Accept(view)) << c.what;
    EXPECT_EQ(view.focused, std::vector<int>{c.focused}) << c.what;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
    if (c.box) EXPECT_EQ(BoxText(0), c.box) << c.what;
    else EXPECT_EQ(BoxText(0), "Soubor \"" + folder.Path("old.vx6") + "\" již existuje!") << c.what;
    EXPECT_EQ(folder.Read("x.vx$"), "u") << c.what;
    EXPECT_EQ(folder.Read("swap/x.SWP"), "w") << c.what;
    EXPECT_EQ(folder.Read("old.vx6"), "the user's") << c.what;
    // Result stays empty until a file was converted, which is how a caller can tell a refusal.
    EXPECT_TRUE(dialog.Result().empty()) << c.what;
  }
}

// Rows 3 and 4 are converted. Of the unchecked rows only the in-use file is a leftover and goes;
// the drawing file and the backup are not, and stay.
TEST_F(CorrDialogModel, OkConvertsTheCheckedAndClearsOnlyUncheckedLeftovers) {
  TCorrDialog dialog(folder.Dir(), {{Make("x.vx6", "a"), kFileAtRest, CorrSound()},
                                    {Make("x.vx$", "u"), kFileInUse, CorrSound()},
                                    {Make("x.BAK", "b"), kFileBackup, CorrSound()},
                                    {Make("x.asv", "s"), kFileAutosave, CorrSound()},
                                    {Make("swap/x.SWP", "w"), kFileWork, CorrSound()}});
  dialog.SetChecked(1, false);
  dialog.SetChecked(2, false);
  // An extension the user wrote is kept in its own case, while the bare name in the next row gets
  // .vx6.
  dialog.SetNewName(3, "fromasv.VX6");
  dialog.SetNewName(4, "fromwork");
  EXPECT_TRUE(dialog.Accept(view));
  EXPECT_EQ(folder.Read("fromasv.VX6"), "s");
  EXPECT_EQ(folder.Read("fromwork.vx6"), "w");
  EXPECT_EQ(dialog.Result(), folder.Path("fromwork.vx6"));
  EXPECT_FALSE(Exists("x.vx$")) << "an unchecked leftover goes";
  EXPECT_TRUE(Exists("x.vx6")) << "the drawing file stays";
  EXPECT_TRUE(Exists("x.BAK")) << "the backup stays";
  EXPECT_TRUE(boxes.boxes.empty());
}

// Clearing comes after converting and depends on it: the one checked row cannot be moved, so the
// unchecked autosave must survive too.
TEST_F(CorrDialogModel, AFileAnotherProcessHoldsIsNotMovedAndNothingIsCleared) {
  const std::string held = Make("x.vx$", "u");
  Make("x.asv", "s");
  testing::THeldFile owner(held);
  // Without a real hold the move would succeed and the case would prove nothing.
  ASSERT_TRUE(owner.Holding());
  TCorrDialog dialog(folder.Dir(), {{held, kFileInUse, CorrSound()}, {folder.Path("x.asv"), kFileAutosave, CorrSound()}});
  dialog.SetChecked(1, false);
  EXPECT_FALSE(dialog.Accept(view)) << "nothing moved: the dialog stays open";
  EXPECT_EQ(folder.Read("x.vx$"), "u");
  EXPECT_TRUE(Exists("x.asv")) << "nothing is cleared without a conversion";
  EXPECT_FALSE(Exists("x-0.vx6"));
}

// Up to 1024 the size is told in bytes, above that in KB with one decimal: 1025 / 1024 gives 1.0,
// 1536 / 1024 gives 1.5, and 1048575 / 1024 is rounded to 1024.0.
TEST_F(CorrDialogModel, CaptionsTellNameTimeAndSize) {
  struct TSizeCase {
    std::int64_t size;
    const char* text;
  };
  const TSizeCase sizes[] = {{0, "0 Bytes"},     {1024, "1024 Bytes"}, {1025, "1.0 KB"},
                             {1536, "1.5 KB"},   {4096, "4.0 KB"},     {1048575, "1024.0 KB"}};
  for (const TSizeCase& s : sizes) EXPECT_EQ(CorrSizeText(s.size), s.text) << s.size;

  // The caption shows local time, so the zone is pinned; tzset makes the C library take up the
  // changed variable.
  testing::TScopedEnv tz("TZ", std::string("UTC"));
  tzset();
  const std::string name = Make("x.BAK", std::string(4096, 'b'));
  const struct timespec times[2] = {{1709647629, 0}, {1709647629, 0}};  // 05.03.2024 14:07:09 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  EXPECT_EQ(CorrRowCaption(name), "x.BAK, 05.03.2024, 14:07:09, 4.0 KB -->");
  // A file that is gone has no time or size to tell, so its full path is the whole caption.
  EXPECT_EQ(CorrRowCaption(folder.Path("gone.BAK")), folder.Path("gone.BAK"));
  tzset();
}

// The two refused calls come first, while x.BAK is still in its place. The x-0 at the end shows
// that they used up no number.
TEST_F(CorrDialogModel, ShowRecoveryDialogHandsBackTheNewFileOnlyOnOk) {
  struct TOkView final : TCorrDialogView {
    bool RunCorrDialog(TCorrDialog& dialog) override { return dialog.Accept(*this); }
    void FocusNewName(int) override {}
  };
  std::string name = folder.Path("x");
  const std::vector<TRecoveryCandidate> candidates = {{Make("x.BAK", "b"), kFileBackup, CorrSound()}};
  // Without candidates the answer is false even though this view would accept.
  EXPECT_FALSE(ShowRecoveryDialog(name, {}, [] { return std::make_unique<TOkView>(); }));
  EXPECT_FALSE(ShowRecoveryDialog(name, candidates, {})) << "no form: cancelled";
  EXPECT_EQ(name, folder.Path("x"));
  EXPECT_TRUE(ShowRecoveryDialog(name, candidates, [] { return std::make_unique<TOkView>(); }));
  EXPECT_EQ(name, folder.Path("x-0.vx6"));
  EXPECT_EQ(folder.Read("x-0.vx6"), "b");
}

}  // namespace
}  // namespace kv
