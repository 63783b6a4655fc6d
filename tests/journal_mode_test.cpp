// The journal mode driven through the engine harness: a work period from the task name to the "@"
// that ends it, and the journal file closed whenever the period is cut short.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <vector>

#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/work_journal.h"
#include "foundation/testing/fake_ports.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::kEnterKey;
using testing::TEngineHarness;

std::string Record(std::string text) {
  text.resize(kJournalRecordText, ' ');
  return text + "\r\n";
}

class JournalModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterJournalModes());
    std::filesystem::create_directory(temp.Path("jnl"));
    SetConfiguredPath(kJournalPathSlot, temp.Path("jnl") + "/");
    Sys().userName = "NOVAK";
    Sys().stationName = "STANICE1";
    Sys().monitors = 2;
    testing::SetJournalClock([this] { return now; });
  }

  std::string JournalName() const { return temp.Path("jnl/NOVAK.JNL"); }
  std::string Journal() const { return temp.Read("jnl/NOVAK.JNL"); }

  // How many descriptors of this process have the journal open.
  int JournalOpenCount() const {
    std::error_code ec;
    const auto journal = std::filesystem::canonical(JournalName(), ec);
    if (ec) return 0;
    int count = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(fd.path(), linkError) == journal) ++count;
    }
    return count;
  }

  // The period begun at 23:59:30 on the last day of 2001, with the task name and an empty comment:
  // the mode waits for the event that ends it.
  void StartPeriod(std::vector<std::string> comments = {}) {
    now = {2001, 12, 31, 23, 59, 30};
    h.Text("PROJEKT1");
    for (const std::string& c : comments) h.Text(c);
    h.Key(kEnterKey);
    h.Run(kJournalMode);
  }

  TEngineHarness h;  // first: it starts the process state afresh
  testing::TTempFolder temp{"kv_journal_mode"};
  testing::FakeJournalDrawing drawing;
  testing::FakeTextConsole console;
  // The main window's input line: the typed names and comments are edited in its box.
  testing::FakeInputLineEdit inputLine;
  TJournalTime now{2001, 12, 31, 23, 59, 30};
};

const std::string kStart = "PROJEKT1 @ <C>31.12.2001 <ST>23:59:30 <U>NOVAK <S>STANICE1";

TEST_F(JournalModeTest, APeriodAcrossMidnightIsWrittenCountedAndShown) {
  StartPeriod({std::string(70, 'k'), "druha"});
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kJournalMode})) << "waits for the event that ends it";
  EXPECT_EQ(JournalOpenCount(), 1);

  now = {2002, 1, 1, 0, 0, 15};
  h.Keys({'x', 'y'});  // an event, then a key other than "@": the period goes on
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kJournalMode}));
  h.Keys({' ', '@'});
  h.Run();

  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(drawing.counters[2], 45) << "the work-period counter grows by the period's seconds";
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{1868}  0:00:45"}));
  EXPECT_EQ(h.InputLines(), (std::vector<std::string>{"{1882}", "{1883}", "{1883}", "{1883}", "{1867}", "{1867}"}));
  const std::string comment = "           " + std::string(60, 'k');
  EXPECT_EQ(Journal(), Record(kStart) + Record(comment) + Record("           druha") +
                           Record("           <C>01.01.2002 <ET>00:00:15"));
  EXPECT_EQ(JournalOpenCount(), 0);
  EXPECT_EQ(console.calls, (std::vector<std::string>{"reset 12", "write 1 2 " + kStart, "write 1 3 " + comment,
                                                     "write 1 4            druha", "reset 2"}));
}

TEST_F(JournalModeTest, ThePeriodAppendsToAnExistingJournalAndEchoesOnlyOnTwoScreens) {
  temp.Write("jnl/NOVAK.JNL", Record("earlier") + "xx");
  Sys().monitors = 1;
  StartPeriod();
  now = {2002, 1, 1, 0, 1, 0};
  h.Keys({'x', '@'});
  h.Run();
  EXPECT_EQ(Journal(), Record("earlier") + Record(kStart) + Record("           <C>01.01.2002 <ET>00:01:00"));
  EXPECT_EQ(console.calls, (std::vector<std::string>{"reset 12"}));
  EXPECT_EQ(drawing.counters[2], 90);
}

TEST_F(JournalModeTest, CtrlCClosesTheJournalAfterItsEndRecord) {
  struct Case {
    const char* name;
    std::vector<std::string> comments;
    bool waitInComment;  // Ctrl+C while a comment is typed, else while the period waits
  };
  for (const Case& c : {Case{"waiting", {"prvni"}, false}, Case{"typing", {}, true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(JournalName());
    drawing.counters[2] = 0;
    now = {2001, 12, 31, 23, 59, 30};
    h.Text("PROJEKT1");
    for (const std::string& comment : c.comments) h.Text(comment);
    if (!c.waitInComment) h.Key(kEnterKey);
    h.Run(kJournalMode);
    // Waiting in a comment is waiting in the line editor, which reads its keys through mode 2.
    ASSERT_EQ(h.Frames().size(), c.waitInComment ? 4u : 2u);
    ASSERT_EQ(JournalOpenCount(), 1);

    now = {2002, 1, 1, 0, 0, 5};
    ASSERT_TRUE(h.Buffer({kResetKey}));
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(JournalOpenCount(), 0);
    std::string expected = Record(kStart);
    for (const std::string& comment : c.comments) expected += Record("           " + comment);
    EXPECT_EQ(Journal(), expected + Record("           <C>01.01.2002 <ET>00:00:05"));
    EXPECT_EQ(drawing.counters[2], 0) << "a cancelled period is not counted";
  }
}

TEST_F(JournalModeTest, WithoutAJournalTheModeEnds) {
  struct Case {
    const char* name;
    const char* user;
    bool folder;
    std::vector<std::string> info;
    std::vector<std::int16_t> frames;  // after the mode was started
  };
  for (const Case& c : {Case{"no user", "", true, {}, {0}}, Case{"nothing of the user left", "..", true, {"{1881}"}, {0}},
                        Case{"a journal folder that cannot be made", "NOVAK", false, {}, {0, kJournalMode, 8, 2}}}) {
    SCOPED_TRACE(c.name);
    h.ClearShown();
    Sys().userName = c.user;
    // The journal makes a missing folder of one level only, so one two levels deep stays missing.
    if (!c.folder) SetConfiguredPath(kJournalPathSlot, temp.Path("missing") + "/deeper/");
    h.Run(kJournalMode);
    EXPECT_EQ(h.Frames(), c.frames);
    EXPECT_EQ(h.InfoTexts(), c.info);
    if (c.folder) continue;
    h.Text("ULOHA");  // the task name: the journal cannot be created and the mode ends
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{1881}"}));
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path("jnl")));
}

}  // namespace
}  // namespace kv
