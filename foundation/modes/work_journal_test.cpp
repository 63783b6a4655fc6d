// The journal's texts and the bytes of its file: records of 82 bytes appended after the last
// complete one, the save block, and where the file lies for a given user.
#include "foundation/modes/work_journal.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// Builds the expected bytes without JournalRecordBytes, so that function can itself be checked
// against this one.
std::string Record(std::string text) {
  text.resize(kJournalRecordText, ' ');
  return text + "\r\n";
}

TEST(WorkJournalTexts, StampsDurationsAndPeriodsAcrossMidnight) {
  TShortString stamp;
  FormatDateTimeStamp(stamp, TJournalTime{2002, 3, 5, 8, 4, 9}, false);
  EXPECT_EQ(stamp, "<C>05.03.2002 <ET>08:04:09");
  // The stamp string is reused without clearing it: FormatDateTimeStamp replaces the text, while
  // FormatDuration below appends.
  FormatDateTimeStamp(stamp, TJournalTime{1999, 12, 31, 23, 59, 30}, true);
  EXPECT_EQ(stamp, "<C>31.12.1999 <ST>23:59:30");

  struct Case {
    std::int64_t value;
    bool inMinutes;
    const char* text;
  };
  // Hours are not wrapped into days: 360000 seconds and 6000 minutes both give 100 hours. The
  // negative value counts as 0.
  for (const Case& c : {Case{125, true, "02:05:00"}, Case{45, false, "00:00:45"}, Case{3661, false, "01:01:01"},
                        Case{360000, false, "100:00:00"}, Case{6000, true, "100:00:00"}, Case{-7, true, "00:00:00"}}) {
    // The leading "x" has to survive, which shows that the duration is appended.
    TShortString text("x");
    FormatDuration(text, c.value, c.inMinutes);
    EXPECT_EQ(text, std::string("x") + c.text) << c.value;
  }

  EXPECT_EQ(ElapsedSecondsOfDay(HmsToSeconds(23, 59, 30), HmsToSeconds(0, 0, 15)), 45);
  EXPECT_EQ(ElapsedSecondsOfDay(HmsToSeconds(8, 0, 0), HmsToSeconds(9, 30, 5)), 5405);
  std::int32_t h = 0, m = 0, s = 0;
  SecondsToHms(5405, h, m, s);
  EXPECT_EQ((std::vector<std::int32_t>{h, m, s}), (std::vector<std::int32_t>{1, 30, 5}));

  TShortString padded("7");
  PadChars(padded, 3, ' ', true);
  EXPECT_EQ(padded, "  7");
  // Continues with the padded string, so its three characters get two more on the right.
  PadChars(padded, 5, '.', false);
  EXPECT_EQ(padded, "  7..");
  PadChars(padded, 2, '.', false);
  EXPECT_EQ(padded, "  7..") << "a longer text stays";

  EXPECT_EQ(JournalRecordBytes(std::string(85, 'A')), std::string(80, 'A') + "\r\n") << "cut to 80";
  EXPECT_EQ(JournalRecordBytes("ab"), Record("ab"));
}

TEST(WorkJournalTexts, TheUserNameIsReducedToFileNameCharacters) {
  struct Case {
    const char* user;
    const char* name;
  };
  // The last case holds bytes above 127, which have to be kept whether char is signed or not. A
  // name of dots alone reduces to nothing.
  for (const Case& c : {Case{"NOVAK", "NOVAK"}, Case{"../x", "x"}, Case{"..\\..\\a", "a"}, Case{"C:j*n?", "Cjn"},
                        Case{"a b\t|<>\"", "ab"}, Case{"..", ""}, Case{"", ""}, Case{"\x8f\xa6", "\x8f\xa6"}})
    EXPECT_EQ(JournalUserFileName(c.user), c.name) << c.user;
}

TEST(WorkJournalTexts, TheEchoScrollsOnceItReachesTheLastLine) {
  testing::FakeTextConsole console;
  WriteJournalScreenLine("a", 1);
  WriteJournalScreenLine("b", 23);
  WriteJournalScreenLine(std::string(85, 'c'), 24);
  EXPECT_EQ(console.calls, (std::vector<std::string>{"write 1 2 a", "write 1 24 b", "scroll 2 24",
                                                     "write 1 24 " + std::string(80, 'c')}));
}

// Fixes the clock, user, paths, message texts and drawing values, so that every byte of a save
// block can be foretold.
class WorkJournalFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Message 274 supplies the drawing extension; other messages appear as their number in braces,
    // which lets a test recognise "info {1881}".
    Hooks().messageText = [](int n) { return n == 274 ? std::string(".VX6") : "{" + std::to_string(n) + "}"; };
    std::filesystem::create_directory(Folder());
    SetConfiguredPath(kJournalPathSlot, Folder() + "/");
    SetConfiguredPath(0, "/data/vykresy/");
    Sys().userName = "NOVAK";
    Sys().drawingName = "plan";
    testing::SetJournalClock([] { return TJournalTime{2002, 3, 5, 8, 4, 9}; });
    // With the clock at 08:04:09 the drawing has been open for 64 minutes.
    ASSERT_TRUE(PackDateTime(Sys().drawingOpenedTime, 2002, 3, 5, 7, 0));
    drawing.shortName = "PLAN";
    drawing.editingMinutes = 100;
    // The indexes follow the order of the tags in the third record: 0 is HT, 1 is PT, 2 is UT, all
    // in seconds.
    drawing.counters[0] = 3661;
    drawing.counters[1] = 59;
    drawing.counters[2] = 45;
  }

  std::string Folder() const { return temp.Path("jnl"); }
  std::string Journal() const { return temp.Read("jnl/NOVAK.JNL"); }

  // The block of a save at 08:04:09, an hour and four minutes after the drawing was opened.
  static std::string SaveBlock(const char* event) {
    // The four-letter name is padded to eight characters, and the ninth is the blank before the
    // event.
    return Record(std::string("PLAN     ") + event + " <C>05.03.2002 <ET>08:04:09") +
           Record("           <D>/DATA/VYKRESY/PLAN.VX6") +
           Record("           <TT>02:44:00 <AT>01:04:00 <HT>01:01:01 <PT>00:00:59 <UT>00:00:45");
  }

  // Declared first, so the context is constructed before the fakes and destroyed after them.
  testing::FreshContext context;
  testing::TTempFolder temp{"kv_journal"};
  testing::FakeJournalDrawing drawing;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
};

TEST_F(WorkJournalFile, SavesAppendTheirBlocksToTheUsersJournal) {
  AppendJournalRecord(kJournalSaveEvent);
  EXPECT_EQ(Journal(), SaveBlock("S"));
  AppendJournalRecord(kJournalCommandEvent);
  // The first block leaves 3 * 82 = 246 bytes, so the second starts at record 3 and the first
  // stays as it was.
  EXPECT_EQ(Journal(), SaveBlock("S") + SaveBlock("J"));
  EXPECT_TRUE(status.calls.empty());
}

TEST_F(WorkJournalFile, AppendingStartsAfterTheLastCompleteRecordOverwritingStrayBytes) {
  const std::string two = Record("first") + Record("second");
  temp.Write("jnl/NOVAK.JNL", two + "STRAY!");
  // Makes sure of the starting size, 2 * 82 + 6, on which the division in OpenJournal depends.
  ASSERT_EQ(temp.Read("jnl/NOVAK.JNL").size(), 170u);
  AppendJournalRecord(kJournalSaveEvent);
  // The new block is longer than the six stray bytes, so nothing of them is left behind it.
  EXPECT_EQ(Journal(), two + SaveBlock("S")) << "written from byte 164";

  // A size of 0 takes the creating branch, not the one that opens and seeks.
  temp.Write("jnl/NOVAK.JNL", "");
  AppendJournalRecord(kJournalSaveEvent);
  EXPECT_EQ(Journal(), SaveBlock("S")) << "an empty journal is made afresh";
}

TEST_F(WorkJournalFile, WithoutAUserNameNothingIsWritten) {
  Sys().userName = "";
  AppendJournalRecord(kJournalSaveEvent);
  AppendJournalRecord(kJournalSaveEvent);
  EXPECT_TRUE(std::filesystem::is_empty(Folder()));
  // An empty user name is no error: neither a file nor a message results.
  EXPECT_TRUE(status.calls.empty());
}

TEST_F(WorkJournalFile, AUserNameReachingOutsideWritesInsideTheJournalFolder) {
  Sys().userName = "../x";
  AppendJournalRecord(kJournalSaveEvent);
  EXPECT_EQ(temp.Read("jnl/x.JNL"), SaveBlock("S"));
  // Taken literally, the name would have put the file here, beside the journal folder.
  EXPECT_FALSE(std::filesystem::exists(temp.Path("x.JNL")));

  // Not empty, so it passes the first test in AppendJournalRecord, but no character of it is left
  // for a file name and OpenJournal reports that.
  Sys().userName = "../";
  AppendJournalRecord(kJournalSaveEvent);
  EXPECT_EQ(status.calls, (std::vector<std::string>{"info {1881}"})) << "no name is left to write under";
}

// A missing journal folder is made, as a home prepared before it had one lacks it; one whose
// parent is missing too is not, and the journal is reported.
TEST_F(WorkJournalFile, AMissingFolderIsMadeAndAJournalThatCannotBeCreatedIsReported) {
  SetConfiguredPath(kJournalPathSlot, temp.Path("missing") + "/");
  AppendJournalRecord(kJournalSaveEvent);
  EXPECT_EQ(temp.Read("missing/NOVAK.JNL"), SaveBlock("S"));
  EXPECT_TRUE(status.calls.empty());

  // Two levels are missing here, and OpenJournal makes only the last one.
  SetConfiguredPath(kJournalPathSlot, temp.Path("absent/deeper") + "/");
  AppendJournalRecord(kJournalSaveEvent);
  EXPECT_EQ(status.calls, (std::vector<std::string>{"info {1881}"}));
  EXPECT_FALSE(std::filesystem::exists(temp.Path("absent")));
}

TEST_F(WorkJournalFile, ADrawingNeverMarkedOpenedCountsNoTimeSinceOpening) {
  // Without an opening time the <AT> value is 0, and <TT> shows the 100 editing minutes alone,
  // 01:40:00.
  Sys().drawingOpenedTime = 0;
  drawing.counters[0] = drawing.counters[1] = drawing.counters[2] = 0;
  AppendJournalRecord(kJournalSaveEvent);
  // Skips the first two records, 164 bytes, to compare the one with the times.
  EXPECT_EQ(Journal().substr(2 * kJournalRecordSize),
            Record("           <TT>01:40:00 <AT>00:00:00 <HT>00:00:00 <PT>00:00:00 <UT>00:00:00"));
}

}  // namespace
}  // namespace kv
