// The text file browser on files of a temporary folder, driven by scripted keys on the headless
// console: how far the highlight goes, what a pick returns, and what editing, inserting and
// deleting leave in the file and beside it.
#include "shell/console/text_browser.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/temp_folder.h"
#include "shell/console/crt_screen.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::TScopedEnv;
using testing::TTempFolder;

constexpr char kBrowserSchemes[] = "711311611070470731030170";
// The browser's own key constants sit in an unnamed namespace of its source file and cannot be
// reached from here, so these values have to be kept equal to them by hand.
constexpr std::int16_t kBrowseDown = 336, kBrowseUp = 328, kBrowseEnd = 335, kBrowseEnter = 13, kBrowseEsc = 27, kBrowseF10 = 324, kBrowseEdit = 8,
                       kBrowseInsert = 338, kBrowseDelete = 339, kBrowsePageDown = 337, kBrowseCtrlPageDown = 374;

// Feeds one script to whatever asks for a key, the browser loop and its pop-ups alike, so a case
// lists its keys in the order they are consumed.
class BrowserKeys final : public testing::TPortFake<TInputEventPort> {
 public:
  bool ReadInputEvent(TInputEvent&) override { return false; }
  std::int16_t ReadKey() override {
    // An exhausted script gives 0, which the browser treats as Esc and its pop-ups take as an end
    // too, so a script that is too short cannot hang a test.
    if (script.empty()) return 0;
    const std::int16_t key = script.front();
    script.pop_front();
    return key;
  }
  std::deque<std::int16_t> script;
};

// Each line carries its own 1-based number, so a picked text tells directly which line was
// highlighted.
std::string BrowserNumberedLines(int n) {
  std::string text;
  for (int k = 1; k <= n; ++k) text += "line " + std::to_string(k) + "\r\n";
  return text;
}

// The members are set up before the constructor body runs, and `fresh` comes first, so it is also
// the last to be destroyed. The browser gets no key source as an argument; it asks
// InputEventPort() for its keys.
class TextBrowser : public ::testing::Test {
 protected:
  TextBrowser() {
    // Answers only the colour schemes and the allowed characters. Other messages come back empty,
    // so the status lines are blank and the second half of the allowed characters adds nothing.
    Hooks().messageText = [](int n) {
      if (n == kCrtSchemeMessage) return std::string(kBrowserSchemes);
      if (n == 2362) return std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ");
      return std::string();
    };
    Sys().msgDelimiter = '~';
    // Comes after the hook is set, so a message asked for during the set-up already gets the
    // test's answer.
    InitCrt(false, 0);
  }

  // Browses file `name` (written with `text` first unless it is null) with the keys; the result.
  int Browse(const std::string& name, const char* text, std::vector<std::int16_t> script) {
    // A null text leaves the folder as it is, which is how a missing file is tested.
    if (text) folder.Write(name, text);
    keys.script.assign(script.begin(), script.end());
    return BrowseTextFile(folder.Path(name), picked);
  }
  int Browse(const std::string& name, const std::string& text, std::vector<std::int16_t> script) {
    return Browse(name, text.c_str(), std::move(script));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.Dir())) names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. Sorting goes by character code, so "PLAN.TXT" comes
    // before "PLAN.bak".
    std::sort(names.begin(), names.end());
    return names;
  }
  // Reads the 78 text columns of a screen row, which start at column 2 inside the frame. Trailing
  // blanks are cut, so a blank row compares as "".
  static std::string Row(int y) {
    std::string row;
    for (int x = 2; x <= 79; ++x) row += static_cast<char>(GetCrtChar(x, y));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
  }

  testing::FreshContext fresh;
  TTempFolder folder{"kv_browse"};
  TTempFolder state{"kv_browse_state"};
  // Points the user's state folder at a temporary one, so the index file is made there and the
  // test can look for leftovers.
  TScopedEnv stateHome{"XDG_STATE_HOME", state.Dir()};
  BrowserKeys keys;
  TShortString picked;
};

TEST_F(TextBrowser, TheHighlightAndThePick) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::int16_t> keys;
    std::string picked;
  } cases[] = {
      {"a 20-line file: line 20 is reached, nothing below it", BrowserNumberedLines(20),
       std::vector<std::int16_t>(25, kBrowseDown), "line 20        "},
      {"up again", BrowserNumberedLines(20), {kBrowseDown, kBrowseDown, kBrowseUp}, "line 2         "},
      {"the view scrolls at its last row", BrowserNumberedLines(30), std::vector<std::int16_t>(24, kBrowseDown), "line 25        "},
      {"page down keeps the row", BrowserNumberedLines(100), {kBrowseDown, kBrowsePageDown}, "line 22        "},
      {"to the last page", BrowserNumberedLines(100), {kBrowseCtrlPageDown}, "line 80        "},
      {"a 5-character line and 10 blanks", "abcde\r\n", {}, "abcde          "},
      {"the first 15 characters", "abcdefghijklmnopqrstuvwxyz\r\n", {}, "abcdefghijklmno"},
      {"a line ended by LF alone", "one\ntwo\n", {kBrowseDown}, "two            "},
      {"a last line without its end", "one\r\ntwo", {kBrowseDown}, "two            "},
  };
  for (const auto& c : cases) {
    std::vector<std::int16_t> script = c.keys;
    script.push_back(kBrowseEnter);
    // A value that no case expects and no line equals, so a pick that was not written would show.
    picked = TShortString("before");
    ASSERT_EQ(Browse("LIST.TXT", c.text, script), 0) << c.what;
    EXPECT_EQ(picked.View(), c.picked) << c.what;
  }
  // Esc leaves the picked text as it was.
  picked = TShortString("kept");
  Browse("LIST.TXT", BrowserNumberedLines(3), {kBrowseDown, kBrowseEsc});
  EXPECT_EQ(picked.View(), "kept");
}

TEST_F(TextBrowser, EndShowsTheLinesLastCharacterFirstUnlessTheLineIsBlank) {
  // The rows as the browser leaves them are gone with its window: look while it waits.
  struct BrowserLook final : public testing::TPortFake<TInputEventPort> {
    bool ReadInputEvent(TInputEvent&) override { return false; }
    std::int16_t ReadKey() override {
      if (script.empty()) return 0;
      // The last key is asked for only after the one before it has been drawn, so the screen now
      // shows the result of End. Text row 1 is screen row 3, because the window starts at row 2
      // with its frame.
      if (script.size() == 1) rows = {Row(3), Row(4)};
      const std::int16_t key = script.front();
      script.pop_front();
      return key;
    }
    std::deque<std::int16_t> script;
    std::vector<std::string> rows;
  };
  // On the blank line End does nothing and "abc" stays whole. On "abc" the offset becomes 2, which
  // applies to both rows: the blank line still shows nothing and the other shows "c".
  const struct {
    std::vector<std::int16_t> keys;
    std::vector<std::string> rows;
  } cases[] = {
      {{kBrowseEnd, kBrowseEsc}, {"", "abc"}},
      {{kBrowseDown, kBrowseEnd, kBrowseEsc}, {"", "c"}},
  };
  for (const auto& c : cases) {
    BrowserLook look;
    look.script.assign(c.keys.begin(), c.keys.end());
    folder.Write("BLANK.TXT", "   \r\nabc\r\n");
    ASSERT_EQ(BrowseTextFile(folder.Path("BLANK.TXT"), picked), 0);
    EXPECT_EQ(look.rows, c.rows);
  }
}

TEST_F(TextBrowser, EditingInsertingAndDeletingChangeTheFileAndNothingBesideIt) {
  // Longer than the 255 characters of a short string, so it survives only if a rewrite copies the
  // file's bytes and not the line buffer.
  const std::string longLine(300, 'X');
  const struct {
    const char* what;
    std::string before;
    std::vector<std::int16_t> keys;
    std::string after;
  } cases[] = {
      {"an edited shorter line keeps its bytes", "abcdefgh\r\nxyz\r\n", {kBrowseEdit, kBrowseDelete, kBrowseDelete, kBrowseDelete, kBrowseF10, kBrowseEsc},
       "defgh   \r\nxyz\r\n"},
      {"a line typed anew is padded", "abcdefgh\r\n", {kBrowseEdit, 'd', 'e', kBrowseF10, kBrowseEsc}, "de      \r\n"},
      {"an edit left with Esc changes nothing", "abcdefgh\r\n", {kBrowseEdit, kBrowseDelete, kBrowseEsc, kBrowseEsc}, "abcdefgh\r\n"},
      {"an edit cannot lengthen the line", "abc\r\n", {kBrowseEdit, 'w', 'x', 'y', 'z', 'q', kBrowseF10, kBrowseEsc}, "wxq\r\n"},
      {"insert before line 1 keeps the last line", "one\r\ntwo\r\nlast", {kBrowseInsert, 'N', 'E', 'W', kBrowseF10, kBrowseEsc},
       "NEW\r\none\r\ntwo\r\nlast"},
      {"insert before a later line", "one\r\ntwo\r\n", {kBrowseDown, kBrowseInsert, 'm', 'i', 'd', kBrowseF10, kBrowseEsc},
       "one\r\nmid\r\ntwo\r\n"},
      {"an insert left with Esc changes nothing", "one\r\n", {kBrowseInsert, 'x', kBrowseEsc, kBrowseEsc}, "one\r\n"},
      {"n to the delete question changes nothing", "one\r\ntwo\r\n", {kBrowseDelete, 'n', kBrowseEsc}, "one\r\ntwo\r\n"},
      {"Esc to it neither", "one\r\ntwo\r\n", {kBrowseDelete, 'x', kBrowseEsc, kBrowseEsc}, "one\r\ntwo\r\n"},
      {"j deletes, and the file ends after its last line", "one\r\ntwo\r\nthree\r\n", {kBrowseDown, kBrowseDelete, 'j', kBrowseEsc},
       "one\r\nthree\r\n"},
      {"J deletes the last line", "one\r\ntwo\r\n", {kBrowseDown, kBrowseDelete, 'J', kBrowseEsc}, "one\r\n"},
      {"a 300-character line survives an insert and a delete whole", "first\r\n" + longLine + "\r\nlast\r\n",
       {kBrowseInsert, 'n', kBrowseF10, kBrowseDelete, 'j', kBrowseDown, kBrowseInsert, 'm', kBrowseF10, kBrowseDown, kBrowseDown, kBrowseDelete, 'j', kBrowseEsc},
       "first\r\nm\r\n" + longLine + "\r\n"},
  };
  for (const auto& c : cases) {
    // Neighbours with names close to PLAN.TXT, written anew for each case. They would be hit if
    // the index or the temporary file took a name derived from the text's.
    folder.Write("PLAN", "the user's own PLAN");
    folder.Write("PLAN.bak", "the user's own backup");
    folder.Write("PLAN.IDX", "the user's own index");
    ASSERT_EQ(Browse("PLAN.TXT", c.before, c.keys), 0) << c.what;
    EXPECT_EQ(folder.Read("PLAN.TXT"), c.after) << c.what;
    EXPECT_EQ(folder.Read("PLAN"), "the user's own PLAN") << c.what;
    EXPECT_EQ(folder.Read("PLAN.bak"), "the user's own backup") << c.what;
    EXPECT_EQ(folder.Read("PLAN.IDX"), "the user's own index") << c.what;
    // The exact list also shows that no temporary file of a rewrite stayed behind.
    EXPECT_EQ(Names(), (std::vector<std::string>{"PLAN", "PLAN.IDX", "PLAN.TXT", "PLAN.bak"})) << c.what;
  }
  // The index went with the browser.
  EXPECT_TRUE(fs::is_empty(state.Path("kavrel")));
}

TEST_F(TextBrowser, AMissingFileReturnsMinusOneWithoutAWindow) {
  // A mark in the area the window would cover; it stays only if no window is drawn over it.
  PutCrtChar(40, 12, 'x');
  picked = TShortString("kept");
  EXPECT_EQ(Browse("NONE.TXT", nullptr, {kBrowseEnter}), -1);
  EXPECT_EQ(picked.View(), "kept");
  EXPECT_EQ(GetCrtChar(40, 12), 'x');
  // The Enter is still in the script, so the browser returned without asking for a key.
  EXPECT_EQ(keys.script.size(), 1U);
}

}  // namespace
}  // namespace kv
