#include "links/recognition/recognizer_link.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "platform/files/program_folder.h"
#include "platform/text/string_table.h"
#include "platform/testing/temp_folder.h"
#include "shell/dialogs/kv_form.h"

namespace kv {
namespace {
namespace recognizer_link_test {

// Every call a second later: 9 s pass in a few calls.
class TFastClock final : public TRecognizerClock {
 public:
  std::int64_t NowMs() override { return now += 1000; }
  void PauseMs(int ms) override { now += ms; }
  std::int64_t now = 0;
};

// Records the wait form and clicks Storno once it shows.
class TWaitFormView final : public TIcrLimitView {
 public:
  void Show(TIcrLimit&) override { events.push_back("show"); }
  void Hide(TIcrLimit&) override { events.push_back("hide"); }
  void Pump(TIcrLimit& form) override {
    if (form.shown && storno) form.StornoClick();
  }
  std::vector<std::string> events;
  bool storno = true;
};

// Claims an edit field as the active control so recognised text has a target; put holds only the
// last text handed over.
class TField final : public TKvFormControls {
 public:
  std::optional<TRecognizedControl> ActiveRecognizedControl() override { return TRecognizedControl{TRecognizedControlClass::edit}; }
  void PutRecognizedText(const std::u16string& text) override { put = text; }
  std::u16string put;
};

class RecognizerLink : public ::testing::Test {
 protected:
  RecognizerLink() {
    InitConfigFileNames();
    SetRecognizerProgram(platform::ModuleFolder() + "fakekvicr");
    clockBefore = InstallRecognizerClock(&clock);
    viewBefore = InstallIcrLimitView(&view);
    setenv("FAKE_KVICR_LOG", log.c_str(), 1);
  }
  ~RecognizerLink() override {
    // The process is stopped first, and the clock and view are uninstalled before they are
    // destroyed as members.
    StopRecognizer();
    InstallRecognizerClock(clockBefore);
    InstallIcrLimitView(viewBefore);
    SetRecognizerProgram("");
    SetRecognizerShownListener({});
    for (const char* name : {"FAKE_KVICR_LOG", "FAKE_KVICR_VERSION", "FAKE_KVICR_TYPE"}) unsetenv(name);
  }
  // The requests the fake was sent, after its arguments' line.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::istringstream in(home.Read("icr.log"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("args", 0) != 0) lines.push_back(line);
    return lines;
  }
  // Reads answers for a while (the fake answers at once).
  static void Settle(int ms = 300) {
    // Real time, not the fixture's clock: the answers come from a process that needs real
    // milliseconds to run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      ReadRecognizerAnswers();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Declared first because the members below take their paths from it; being destroyed last, the
  // folder outlives them.
  testing::TTempFolder home{"kv_icr"};
  testing::TScopedEnv data{"XDG_DATA_HOME", home.Dir()};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", home.Dir() + "/config"};
  testing::TEngineHarness h;
  std::string log = home.Path("icr.log");
  TFastClock clock;
  TWaitFormView view;
  TRecognizerClock* clockBefore = nullptr;
  TIcrLimitView* viewBefore = nullptr;
};

TEST_F(RecognizerLink, Version10MakesTheLinkReadyAfterTheInitialisation) {
  StartRecognizer(7, {"/kv96"});
  EXPECT_TRUE(RecognizerReady());
  EXPECT_FALSE(RecognizerFailed());
  EXPECT_EQ(RecognizerVersion(), 10);
  EXPECT_NE(RecognizerProcess(), 0);
  EXPECT_EQ(Requests(), std::vector<std::string>{"2 x"}) << "the window first";
  EXPECT_EQ(home.Read("icr.log").substr(0, 10), "args /kv96");
}

TEST_F(RecognizerLink, AWrongVersionIsToldAndStopsTheProcess) {
  setenv("FAKE_KVICR_VERSION", "9", 1);
  // The temporary folder is the data home, so this is the Icr folder the start looks for; without
  // it a second box would break the count of one.
  std::filesystem::create_directories(home.Path("kavrel/Icr"));
  SetRecognizerProgram(platform::ModuleFolder() + "fakekvicr");
  EXPECT_FALSE(StartRecognizerAtStartup(7));
  EXPECT_TRUE(RecognizerFailed());
  EXPECT_EQ(RecognizerProcess(), 0) << "stopped and its end collected";
  ASSERT_EQ(h.BoxTexts().size(), 1u);
  EXPECT_EQ(h.BoxTexts()[0], std::string(platform::ResourceString(kIcrWrongVersion)));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"2 x", "3 0"}));
  const std::string args = home.Read("icr.log").substr(0, home.Read("icr.log").find('\n'));
  EXPECT_EQ(args, "args /kv96 /hlp=" + home.Dir() + "/kavrel/LAN/Schrifterkennung.HLP /ini=" + home.Dir() +
                      "/kavrel/Kavrel32.ini /icr=" + home.Dir() + "/kavrel/Icr/");
}

TEST_F(RecognizerLink, WithoutAnAnswerTheWaitFormShowsAndStornoFailsTheLink) {
  setenv("FAKE_KVICR_VERSION", "none", 1);
  StartRecognizer(7, {});
  EXPECT_EQ(view.events, (std::vector<std::string>{"show", "hide"}));
  EXPECT_TRUE(RecognizerFailed());
  EXPECT_FALSE(RecognizerReady());
  Settle();
  EXPECT_FALSE(RecognizerReady()) << "the ready answer after the cancel is ignored";
  PostRecognizerValue(1);
  PostRecognizerHide(0);
  EXPECT_EQ(Requests(), (std::vector<std::string>{"2 x", "3 0"})) << "nothing posted while not ready";
}

TEST_F(RecognizerLink, WithoutAWaitFormAProcessThatNeverAnswersIsGivenUp) {
  setenv("FAKE_KVICR_VERSION", "none", 1);
  // With no form nobody can cancel, and the process neither answers nor ends, so the clock has to
  // end the wait.
  InstallIcrLimitView(nullptr);
  StartRecognizer(7, {});
  EXPECT_TRUE(RecognizerFailed());
  Settle();
  EXPECT_EQ(Requests(), (std::vector<std::string>{"2 x", "3 0"}));
}

TEST_F(RecognizerLink, ProgramsThatCannotBeStartedOrFoldersThatAreMissingAreTold) {
  SetRecognizerProgram(home.Path("kvicr"));
  EXPECT_FALSE(StartRecognizerAtStartup(7)) << "no kvicr: nothing to tell";
  EXPECT_TRUE(h.BoxTexts().empty());
  home.Write("kvicr", "not a program");
  // Executable by permission but without a program format, so the start itself fails. The Icr
  // folder is absent too, and the one call below shows two boxes, the folder's first.
  std::filesystem::permissions(home.Path("kvicr"), std::filesystem::perms::owner_all);
  EXPECT_FALSE(StartRecognizerAtStartup(7));
  std::string folderText(platform::ResourceString(2029));
  folderText.replace(folderText.find("%s"), 2, home.Dir() + "/kavrel/Icr/");
  EXPECT_EQ(h.BoxTexts(),
            (std::vector<std::string>{folderText, std::string(platform::ResourceString(kIcrNotInstalled))}));
  EXPECT_THROW(StartRecognizer(7, {}), EIcrException) << "not a program";
}

TEST_F(RecognizerLink, CharactersReachTheAnnouncedFormAndShownAnswersAreHeard) {
  setenv("FAKE_KVICR_TYPE", "12,5", 1);
  StartRecognizer(7, {});
  ASSERT_TRUE(RecognizerReady());
  std::vector<bool> shown;
  SetRecognizerShownListener([&](bool on) { shown.push_back(on); });
  TField field;
  {
    TKvFormRecognition form(field);
    Settle();
    EXPECT_EQ(field.put, u"12,5");
  }
  PostRecognizerHide(0);
  PostRecognizerHide(1);
  Settle();
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"2 x", "0 x", "0 0", "4 0", "4 x"}));
}

TEST_F(RecognizerLink, StopAsksTheProcessToEndAndWaitsForIt) {
  StartRecognizer(7, {});
  const pid_t pid = RecognizerProcess();
  ASSERT_NE(pid, 0);
  StopRecognizer();
  EXPECT_FALSE(RecognizerReady());
  EXPECT_EQ(RecognizerProcess(), 0);
  // Signal 0 only tests whether the process exists; one that ended but was not collected would
  // still be found, so failure proves both.
  EXPECT_NE(kill(pid, 0), 0) << "ended and collected";
  EXPECT_EQ(Requests(), (std::vector<std::string>{"2 x", "3 0"}));
}

TEST_F(RecognizerLink, RecordsKeepTheirFieldsAcrossTheChannel) {
  std::uint8_t bytes[kRecognizerRecordSize];
  // 1334 is 0x0536, so the low byte 0x36 comes first; -2 needs its sign kept, and 0x123456789 does
  // not fit in 32 bits.
  PackRecognizerRecord({kRecognizerRequest, -2, 0x123456789}, bytes);
  const TRecognizerRecord r = UnpackRecognizerRecord(bytes);
  EXPECT_EQ(r.message, kRecognizerRequest);
  EXPECT_EQ(r.value, -2);
  EXPECT_EQ(r.param, 0x123456789);
  EXPECT_EQ(bytes[0], 0x36);
  EXPECT_EQ(bytes[1], 0x05);
}

}  // namespace recognizer_link_test
}  // namespace
}  // namespace kv
