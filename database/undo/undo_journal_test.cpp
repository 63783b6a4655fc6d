/*
 * Checks the undo and redo journals from single records up to whole replayed steps, on real spill
 * files that some tests cut short, alter or make impossible to write. Records go in on the append
 * side, normally the undo journal, and are read or dropped on the read side, normally the redo
 * journal, so a test that inspects the undo journal first turns the direction with TReadFrom. Both
 * journals and the direction are global, and each test starts with a fixture of its own. Expected
 * texts show most messages as their number in braces, so they fix which messages are joined and in
 * what order.
 */
#include "database/undo/undo_journal.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/undo_fixture.h"
#include "database/undo/entity_journal.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "platform/files/files.h"

namespace kv {
namespace {

using testing::TReadFrom;
using testing::TUndoFixture;

std::uint16_t PageWord(TJournalWhich which, int w) { return LoadUInt16(&UndoJournal(which).page[2 * w]); }

// A record of `bytes` bytes, each the fill byte, on the append side.
bool AppendFilled(std::int16_t kind, int bytes, std::uint8_t fill) {
  // The fill byte tells one record's payload from its neighbour's, so a read at the wrong offset
  // would show up in the comparison.
  const std::vector<std::uint8_t> payload(static_cast<std::size_t>(bytes), fill);
  return JournalAppend(kind, static_cast<std::uint16_t>(bytes), payload.data());
}

// The payload of the journal's last record.
std::vector<std::uint8_t> LastPayload(TJournalWhich which) {
  // ReadLastJournalRecord works on the read side only, so the direction is turned for this call
  // and is back as it was afterwards; callers go on appending to the same journal.
  TReadFrom from(which);
  // The buffer is as large as a page, so no payload is cut by the capacity. The resize then trims
  // it to the returned length, which gives an empty vector for an empty page.
  std::vector<std::uint8_t> bytes(16008);
  bytes.resize(ReadLastJournalRecord(bytes.data(), static_cast<std::uint16_t>(bytes.size())));
  return bytes;
}

// Fifteen records of 998 bytes (502 words each with the trailer): the undo journal's top is 7530.
void FillPage() {
  // Kinds 16 and 9 alternate, so the last record, number 15, has kind 16 and fill 15, and the one
  // below it kind 9 and fill 14. Each takes 499 payload words and 3 trailer words, and 15 * 502 =
  // 7530. A failed ASSERT here leaves only this helper, not the calling test.
  for (int i = 1; i <= 15; ++i) ASSERT_TRUE(AppendFilled(i % 2 ? 16 : 9, 998, static_cast<std::uint8_t>(i)));
  ASSERT_EQ(PageWord(TJournalWhich::undo, 1), 7530);
}

std::string Text(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& p : parts) text += p;
  return text;
}

// Tests both sides of kJournalTopLimit. 934 bytes need 467 + 3 = 470 words, which would bring the
// top to 8000; a record must end below that, so the page is spilled and the record starts page 1
// with top 470.
TEST(UndoJournal, RecordsFillAPageAndSpillAtItsEnd) {
  struct Case {
    int bytes;
    int page, top;
  };
  // 7530 + 466 + 3 = 7999 is the highest top a page takes; one word more goes to a new page.
  for (const Case c : {Case{932, 0, 7999}, Case{934, 1, 470}}) {
    TUndoFixture u;
    FillPage();
    ASSERT_TRUE(AppendFilled(12, c.bytes, 99));
    EXPECT_EQ(PageWord(TJournalWhich::undo, 0), c.page) << c.bytes;
    EXPECT_EQ(PageWord(TJournalWhich::undo, 1), c.top) << c.bytes;
    EXPECT_EQ(LastJournalKind(TJournalSide::append), 12);
    EXPECT_EQ(LastPayload(TJournalWhich::undo), std::vector<std::uint8_t>(static_cast<std::size_t>(c.bytes), 99));
    if (c.page == 1) {
      // The spilled page is written whole: its number, top and the state of its last record.
      const std::string file = testing::ReadFileBytes(TUndoFixture::SpillFile(TJournalWhich::undo));
      ASSERT_EQ(file.size(), 16008u);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
      EXPECT_EQ(LoadUInt16(bytes), 0);
      EXPECT_EQ(LoadUInt16(bytes + 2), 7530);
      EXPECT_EQ(LoadUInt16(bytes + 4), 16);
    }
  }
}

TEST(UndoJournal, DroppingAcrossAPageReloadsItOrEmptiesTheJournal) {
  enum Damage { kNone, kShortFile, kBadTrailer, kWrongPageNumber };
  // Each damage needs a fresh journal, because a failed reload empties it.
  for (const Damage damage : {kNone, kShortFile, kBadTrailer, kWrongPageNumber}) {
    TUndoFixture u;
    FillPage();
    // This record needs 503 words and 7530 + 503 passes the limit, so it becomes the only record
    // of page 1. Dropping it must therefore fetch page 0 from the file.
    ASSERT_TRUE(AppendFilled(12, 1000, 77));
    ASSERT_EQ(PageWord(TJournalWhich::undo, 0), 1);
    const std::string file = TUndoFixture::SpillFile(TJournalWhich::undo);
    if (damage == kShortFile) std::filesystem::resize_file(file, 16000);
    if (damage == kBadTrailer || damage == kWrongPageNumber) {
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      // The length word of the page's last record (word 7530), or the page number.
      f.seekp(damage == kBadTrailer ? 2 * 7530 : 0);
      // Only the low byte changes. The length 998 (0x03E6) becomes 0x0355 = 853, whose 427 words
      // no longer lead from the earlier top 7028 to 7530; the page number 0 becomes 85.
      f.put(static_cast<char>(0x55));
    }
    TReadFrom from(TJournalWhich::undo);
    DropLastJournalRecord();
    if (damage == kNone) {
      EXPECT_EQ(PageWord(TJournalWhich::undo, 0), 0);
      EXPECT_EQ(PageWord(TJournalWhich::undo, 1), 7530);
      EXPECT_EQ(LastJournalKind(TJournalSide::read), 16);
      EXPECT_EQ(LastPayload(TJournalWhich::undo), std::vector<std::uint8_t>(998, 15));
      // A second drop shows that the reloaded page can be walked by its trailers: the state word
      // stored with record 15 gives back kind 9.
      DropLastJournalRecord();
      EXPECT_EQ(LastJournalKind(TJournalSide::read), 9);
      EXPECT_EQ(LastPayload(TJournalWhich::undo), std::vector<std::uint8_t>(998, 14));
      continue;
    }
    // Never used half-read: the journal is empty and says why.
    EXPECT_EQ(LastJournalKind(TJournalSide::read), kJournalEmpty) << damage;
    EXPECT_TRUE(LastPayload(TJournalWhich::undo).empty());
    EXPECT_TRUE(u.Shown(Text({"{6357}", UndoJournal(TJournalWhich::undo).fileName.Str()}))) << damage;
    // The file error is expected just for the short file. The other two can be read whole, so
    // their damage is found in the page's contents.
    if (damage == kShortFile) {
      EXPECT_EQ(u.display.Count("file error 38 "), 1);
    }
  }
}

// Running out of records is the normal end of a journal, not a loss: the spill file is open again
// and no message appears.
TEST(UndoJournal, DroppingTheFirstRecordOfTheOnlyPageEmptiesTheJournal) {
  TUndoFixture u;
  ASSERT_TRUE(AppendFilled(5, 20, 1));
  TReadFrom from(TJournalWhich::undo);
  DropLastJournalRecord();
  EXPECT_EQ(LastJournalKind(TJournalSide::read), kJournalEmpty);
  EXPECT_TRUE(UndoJournal(TJournalWhich::undo).fileOpen);
  EXPECT_TRUE(u.Infos().empty());
}

TEST(UndoJournal, AStepThatJournalsNothingLeavesNoTraceButEmptiesTheRedoJournal) {
  TUndoFixture u;
  const TEntityAddress line = u.AddLine(u.layers[0], 1);
  TEntityRecord r;
  ASSERT_TRUE(ReadEntity(r, line));
  BeginUndoStep();
  JournalEntityCreated(r);
  EndUndoStep(Msg(3279));
  const std::uint16_t top = PageWord(TJournalWhich::undo, 1);
  // Undo moves the step into the redo journal, so that the empty step below has something to
  // clear.
  Undo();
  ASSERT_EQ(LastJournalKind(TJournalSide::read), kJournalLabel);  // the redo journal

  BeginUndoStep();
  EndUndoStep(Msg(3279));
  // The undo journal is empty again because the step's only record, its mark, was removed and no
  // label was written.
  EXPECT_EQ(LastJournalKind(TJournalSide::append), kJournalEmpty);
  EXPECT_EQ(LastJournalKind(TJournalSide::read), kJournalEmpty);
  EXPECT_EQ(u.shell.calls.back(), "redo hint ");

  // After a step, an empty one drops only its own mark.
  ASSERT_TRUE(ReadEntity(r, u.AddLine(u.layers[0], 2)));
  BeginUndoStep();
  JournalEntityCreated(r);
  EndUndoStep(Msg(3279));
  // This top lies just after the label of a completed step. The empty step must come back to
  // exactly this value, taking neither that label nor any record below it.
  const std::uint16_t after = PageWord(TJournalWhich::undo, 1);
  BeginUndoStep();
  EndUndoStep(0);
  EXPECT_EQ(PageWord(TJournalWhich::undo, 1), after);
  EXPECT_EQ(LastJournalKind(TJournalSide::append), kJournalLabel);
  EXPECT_NE(top, 0);
}

TEST(UndoJournal, LabelsAreEightCharactersAndTheEarlierOfTwoIsShown) {
  TUndoFixture u;
  // Message 3279 gets a text of 11 characters here, so that the label has to be cut; its eighth
  // character is the blank between the words.
  Hooks().messageText = [](int n) { return n == 3279 ? std::string("Vymazat zdi") : "{" + std::to_string(n) + "}"; };
  TEntityRecord r;
  ASSERT_TRUE(ReadEntity(r, u.AddLine(u.layers[0], 1)));
  BeginUndoStep();
  JournalEntityCreated(r);
  EndUndoStep(Msg(3279));
  EXPECT_EQ(LastPayload(TJournalWhich::undo), (std::vector<std::uint8_t>{'V', 'y', 'm', 'a', 'z', 'a', 't', ' '}));
  // No new step was begun, so the last record is a label and not a mark. This call therefore
  // appends a second label to the same step.
  EndUndoStep(0);
  EXPECT_EQ(LastPayload(TJournalWhich::undo), std::vector<std::uint8_t>(8, ' '));
  EndUndoStep(Msg(102));  // "{102}": padded with blanks, shown without them

  EXPECT_EQ(u.shell.calls[u.shell.calls.size() - 2], "undo hint {6348}{6349}{102}{6350}{6373}");
  // All three labels lie above one mark, so a single Undo takes back the whole step. The hint
  // before it named the last label, {102}, while the text after it names the first one written.
  Undo();
  EXPECT_EQ(u.LastInfo(), "{6348}{6349}Vymazat{6350}{6352}");
  EXPECT_EQ(u.Layer(u.layers[0]).cnt, 0);
}

TEST(UndoJournal, UndoAndRedoShowTheirTextsAndSetTheButtons) {
  TUndoFixture u;
  Undo();
  EXPECT_EQ(u.LastInfo(), "{6359}");
  Redo();
  EXPECT_EQ(u.LastInfo(), "{6370}");

  TEntityRecord r;
  ASSERT_TRUE(ReadEntity(r, u.AddLine(u.layers[0], 1)));
  BeginUndoStep();
  JournalEntityCreated(r);
  EndUndoStep(Msg(3279));
  // A completed step ends with four button calls in fixed order: undo state, redo state, undo
  // hint, redo hint. Other tests rely on this when they count back from the end of the list.
  const std::vector<std::string> afterStep(u.shell.calls.end() - 4, u.shell.calls.end());
  EXPECT_EQ(afterStep, (std::vector<std::string>{"undo on", "redo off", "undo hint {6348}{6349}{3279}{6350}{6373}",
                                                 "redo hint "}));
  u.status.calls.clear();
  Undo();
  EXPECT_NE(std::find(u.status.calls.begin(), u.status.calls.end(), "input {6348}{6349}{3279}{6350}{6351}"),
            u.status.calls.end());
  EXPECT_EQ(u.LastInfo(), "{6348}{6349}{3279}{6350}{6352}");
  const std::vector<std::string> afterUndo(u.shell.calls.end() - 4, u.shell.calls.end());
  EXPECT_EQ(afterUndo, (std::vector<std::string>{"undo off", "redo on", "undo hint ",
                                                 "redo hint {6365}{6366}{3279}{6367}{6374}"}));
  // Undo turns the direction only while it runs. If it stayed at 0, the next edits would be
  // appended to the redo journal.
  EXPECT_EQ(JournalDirection(), 1);
  Redo();
  EXPECT_EQ(u.LastInfo(), "{6365}{6366}{3279}{6367}{6369}");
  EXPECT_EQ(u.display.calls.front(), "begin");
  EXPECT_EQ(u.display.calls.back(), "end");
}

TEST(UndoJournal, SpillFilesAreNamedByTheInstanceAndGoAtTheEnd) {
  std::string undoFile, redoFile;
  {
    // The block ends the fixture's life before the last two checks, while the names kept outside
    // it are still at hand. The 7 in the names is the instance number.
    TUndoFixture u;
    undoFile = TUndoFixture::SpillFile(TJournalWhich::undo);
    redoFile = TUndoFixture::SpillFile(TJournalWhich::redo);
    EXPECT_EQ(undoFile, platform::PrivateFolder() + "{6347}7.tmp");
    EXPECT_EQ(redoFile, platform::PrivateFolder() + "{6379}7.tmp");
    EXPECT_TRUE(platform::FileExists(undoFile));
    EXPECT_TRUE(platform::FileExists(redoFile));
  }
  EXPECT_FALSE(std::filesystem::exists(undoFile));
  EXPECT_FALSE(std::filesystem::exists(redoFile));
}

TEST(UndoJournal, TheDefaultInstanceNumberIsTheSwapFilesNumber) {
  testing::TDrawingFixture d;
  EXPECT_EQ(UndoShellPort().GetSwapInstanceNumber(), 0);
  ASSERT_TRUE(CreateSwapStore());
  EXPECT_EQ(UndoShellPort().GetSwapInstanceNumber(), 1);
}

TEST(UndoJournal, AFailedSpillEmptiesBothJournalsAndSuspendsTheStep) {
  TUndoFixture u;
  FillPage();
  {
    // The disk is full only for this append, so what follows tests the state left behind and not a
    // second disk error.
    testing::TDiskFull full;
    EXPECT_FALSE(AppendFilled(12, 1000, 1));
  }
  const std::string name = UndoJournal(TJournalWhich::undo).fileName.Str();
  EXPECT_EQ(u.LastInfo(), "{6522}{6523}{6524}" + name + "{6525}");
  EXPECT_EQ(PageWord(TJournalWhich::undo, 0), 0);
  EXPECT_EQ(LastJournalKind(TJournalSide::append), kJournalSuspended);
  // Twenty bytes would fit easily in the emptied page; the record is refused because the step is
  // suspended. Accepting it would leave a step with only its later changes journalled.
  EXPECT_FALSE(AppendFilled(5, 20, 1));
  // The next step boundary ends the suspension; the journal works again.
  EXPECT_EQ(AppendStepMark(), kJournalEmpty);
  EXPECT_TRUE(AppendFilled(5, 20, 1));
  EXPECT_EQ(u.shell.calls[u.shell.calls.size() - 4], "undo off");
}

TEST(UndoJournal, ASpillFileThatCannotBeMadeIsReportedAtEveryTurn) {
  TUndoFixture u;
  // The folder does not exist. InitUndoJournals must follow to rebuild the file names from the new
  // path, and only ClearUndoJournals then tries to create the files.
  SetPath(kPathSlotTemp, u.Folder().Path("missing") + "/");
  ASSERT_TRUE(InitUndoJournals());
  ClearUndoJournals();
  const std::string name = UndoJournal(TJournalWhich::undo).fileName.Str();
  EXPECT_EQ(u.display.Count("file error 3 " + name), 1);
  EXPECT_FALSE(UndoJournal(TJournalWhich::undo).fileOpen);
  // Records need no file until the page is full, so all fifteen are accepted although none is
  // open.
  FillPage();
  EXPECT_FALSE(AppendFilled(12, 1000, 1));
  EXPECT_TRUE(u.Shown("{6522}6{6524}" + name + "{6525}"));
}

TEST(UndoJournal, JournallingStopsBeforeThePageNumberWraps) {
  TUndoFixture u;
  FillPage();
  // The number is set directly, since reaching it would take 65,535 spills. One more page would
  // need 65,536, which wraps to 0 in 16 bits.
  StoreUInt16(UndoJournal(TJournalWhich::undo).page.data(), kMaxJournalPage);
  EXPECT_FALSE(AppendFilled(12, 1000, 1));
  EXPECT_EQ(u.LastInfo(), "{6363}");
  // Nothing journalled is lost: the page keeps its records and its number.
  EXPECT_EQ(PageWord(TJournalWhich::undo, 0), kMaxJournalPage);
  EXPECT_EQ(PageWord(TJournalWhich::undo, 1), 7530);
  EXPECT_EQ(LastJournalKind(TJournalSide::append), kJournalSuspended);
  EXPECT_EQ(AppendStepMark(), kJournalMark);
}

// A spill of the redo journal failing while Undo replays: the step is still undone whole, then
// both journals are emptied and the failure is the last text shown.
TEST(UndoJournal, ASpillFailingDuringAReplayDoesNotCutTheStepShort) {
  TUndoFixture u(1);
  // Enough lines for the step to pass one page, which is checked before the Undo. The inverse
  // records then fill a page of the redo journal too and force the spill that is to fail.
  constexpr int kLines = 400;
  for (int i = 0; i < kLines; ++i) u.AddLine(u.layers[0], float(i));
  BeginUndoStep();
  TEntityRecord r;
  for (TEntityAddress at = u.Layer(u.layers[0]).first; ReadEntity(r, at); at = r.next) {
    // The journal must get the record while it still holds the old colour; after the assignment,
    // Undo would have only 5 to restore.
    JournalEntityChanged(r);
    r.color = 5;
    ASSERT_TRUE(UpdateEntity(r));
  }
  EndUndoStep(Msg(3279));
  ASSERT_GT(PageWord(TJournalWhich::undo, 0), 0);
  {
    testing::TDiskFull full;
    Undo();
  }
  int restored = 0;
  // The comparison adds 1 for each line that has its old colour 1 again, so one line left at 5
  // makes the sum fall short of 400.
  for (TEntityAddress at = u.Layer(u.layers[0]).first; ReadEntity(r, at); at = r.next) restored += r.color == 1;
  EXPECT_EQ(restored, kLines);
  // The redo journal's file is named, because during Undo that is the journal being written.
  EXPECT_EQ(u.LastInfo(), "{6522}{6523}{6524}" + UndoJournal(TJournalWhich::redo).fileName.Str() + "{6525}");
  EXPECT_EQ(LastJournalKind(TJournalSide::read), kJournalEmpty);
  EXPECT_EQ(LastJournalKind(TJournalSide::append), kJournalEmpty);
  EXPECT_EQ(JournalDirection(), 1);
}

}  // namespace
}  // namespace kv
