// The warning box's logic: a named warning shows until it is closed with "do not show again"
// ticked, which the INI file then keeps; unnamed warnings share one name; without an INI file
// nothing is kept.
#include "shell/dialogs/warnbox.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"
#include "platform/testing/temp_folder.h"
#include "shell/testing/startup_home.h"

namespace kv {
namespace {

// The user's answer to each form made, and what each form was given.
class WarnboxTest : public ::testing::Test {
 protected:
  class TScriptedWarnbox final : public TWarnboxView {
   public:
    TScriptedWarnbox(WarnboxTest& test, int result, bool tick) : test_(test), result_(result), tick_(tick) {}
    void SetWarnboxCaption(std::string_view ansi) override { calls_.push_back("caption " + std::string(ansi)); }
    void SetWarnboxText(std::string_view ansi) override { calls_.push_back("text " + std::string(ansi)); }
    int ShowWarnboxModal() override {
      calls_.push_back("show");
      test_.shown.push_back(calls_);
      return result_;
    }
    bool DontShowAgain() const override { return tick_; }

   private:
    WarnboxTest& test_;
    int result_;
    bool tick_;
    std::vector<std::string> calls_;
  };

  // A form that answers `result`, with the box ticked or not.
  TWarnboxViewMaker Answer(int result, bool tick) {
    return [this, result, tick] {
      ++made;
      return std::make_unique<TScriptedWarnbox>(*this, result, tick);
    };
  }
  std::string Ini() const { return folder.Path("Kavrel32.ini"); }

  testing::FreshContext context;
  testing::TTempFolder folder{"kv_warnbox"};
  std::vector<std::vector<std::string>> shown;  // what each shown form was given
  int made = 0;
};

TEST_F(WarnboxTest, ANewNameShowsAndOnceTickedIsNeverShownAgain) {
  EXPECT_EQ(ShowWarnbox(Answer(kWarnboxOk, true), Ini(), "Pozor", "Jméno je dlouhé.", "XREF_WARN_FILENAME_TO_LONG"),
            kWarnboxOk);
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0], (std::vector<std::string>{"caption Pozor", "text Jméno je dlouhé.", "show"}));
  EXPECT_EQ(folder.Read("Kavrel32.ini"), "[Warnboxes]\r\nWarnbox@XREF_WARN_FILENAME_TO_LONG=0\r\n");

  EXPECT_EQ(ShowWarnbox(Answer(2, false), Ini(), "Pozor", "Jméno je dlouhé.", "XREF_WARN_FILENAME_TO_LONG"),
            kWarnboxOk);
  EXPECT_EQ(made, 1) << "no form is made for a silenced warning";
  // Another name still shows, and its own answer comes back.
  EXPECT_EQ(ShowWarnbox(Answer(2, false), Ini(), "", "", "XREF_WARN_DRAWING_INCOMPATIBLE"), 2);
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[1], (std::vector<std::string>{"show"})) << "the form keeps its own caption and text";
}

TEST_F(WarnboxTest, UnnamedWarningsShareTheNameCommon) {
  folder.Write("Kavrel32.ini", "[OPTIONS]\r\nX=1\r\n");
  ShowWarnbox(Answer(kWarnboxOk, false), Ini(), "", "a", "");
  EXPECT_EQ(folder.Read("Kavrel32.ini"), "[OPTIONS]\r\nX=1\r\n") << "not ticked: nothing kept";
  ShowWarnbox(Answer(kWarnboxOk, true), Ini(), "", "b", "");
  EXPECT_EQ(folder.Read("Kavrel32.ini"), "[OPTIONS]\r\nX=1\r\n[Warnboxes]\r\nWarnbox@Common=0\r\n");
  EXPECT_EQ(ShowWarnbox(Answer(kWarnboxOk, false), Ini(), "", "c", ""), kWarnboxOk);
  EXPECT_EQ(ShowWarnbox(Answer(kWarnboxOk, false), Ini(), "", "d", "Common"), kWarnboxOk);
  EXPECT_EQ(made, 2);
  ShowWarnbox(Answer(kWarnboxOk, false), Ini(), "", "e", "OTHER");
  EXPECT_EQ(made, 3);
}

TEST_F(WarnboxTest, WithoutAnIniFileEveryWarningShowsAndNothingIsKept) {
  for (int i = 0; i < 2; ++i) ShowWarnbox(Answer(kWarnboxOk, true), "", "", "a", "NAME");
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Dir()));
}

// The flag is read as the system reads a boolean from its INI file: a whole number, 0 false; any
// other value, or none, leaves the warning shown.
TEST_F(WarnboxTest, OnlyAWholeNumberZeroSilences) {
  struct TCase {
    const char* line;
    bool silenced;
  };
  const TCase cases[] = {
      {"Warnbox@N=0", true},      {"warnbox@n = 0", true}, {"Warnbox@N=-0", true},   {"Warnbox@N=000", true},
      {"Warnbox@N=1", false},     {"Warnbox@N=2", false},  {"Warnbox@N=", false},    {"Warnbox@N=-", false},
      {"Warnbox@N=false", false}, {"Warnbox@N=0x", false}, {"Warnbox@NX=0", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.line);
    folder.Write("Kavrel32.ini", std::string("[warnboxes]\n") + c.line + "\n");
    EXPECT_EQ(WarnboxSilenced(Ini(), "N"), c.silenced);
  }
  folder.Write("Kavrel32.ini", "[Other]\nWarnbox@N=0\n");
  EXPECT_FALSE(WarnboxSilenced(Ini(), "N")) << "only section Warnboxes counts";
}

TEST_F(WarnboxTest, ANameThatCannotStandInAKeyShowsEveryTime) {
  for (int i = 0; i < 2; ++i) ShowWarnbox(Answer(kWarnboxOk, true), Ini(), "", "", "A=B");
  EXPECT_EQ(made, 2);
  EXPECT_EQ(folder.Read("Kavrel32.ini"), "");
}

// The program's own call: the installed form and the INI file of the home directory; without a
// form the program's box shows the warning.
TEST(WarnboxProgramTest, UsesTheInstalledFormAndTheHomesIniFile) {
  testing::TStartupHome start("kv_warnbox_home");
  EXPECT_EQ(WarnboxIniFile(), OemNameToSystem(IniFileName()));
  ASSERT_FALSE(WarnboxIniFile().empty());

  testing::FakeMessageBoxes boxes;
  EXPECT_EQ(ShowWarnbox("", platform::Utf8ToAnsi("Výkres je starší."), "OLD"), kWarnboxOk);
  ASSERT_EQ(boxes.boxes.size(), 1U);
  EXPECT_EQ(boxes.boxes[0].caption, platform::Utf8ToAnsi("Varování"));
  EXPECT_EQ(boxes.boxes[0].text, platform::Utf8ToAnsi("Výkres je starší."));

  int made = 0;
  struct TTicked final : TWarnboxView {
    void SetWarnboxCaption(std::string_view) override {}
    void SetWarnboxText(std::string_view) override {}
    int ShowWarnboxModal() override { return kWarnboxOk; }
    bool DontShowAgain() const override { return true; }
  };
  EXPECT_FALSE(InstallWarnboxForm([&made] {
    ++made;
    return std::make_unique<TTicked>();
  }));
  ShowWarnbox("", "a", "OLD");
  ShowWarnbox("", "a", "OLD");
  EXPECT_EQ(made, 1);
  EXPECT_EQ(ReadOptionString("Warnboxes", "Warnbox@OLD"), "0");
  EXPECT_EQ(boxes.boxes.size(), 1U);
}

}  // namespace
}  // namespace kv
