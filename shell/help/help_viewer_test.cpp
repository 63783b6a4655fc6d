// The help viewer on the headless console: the index search, the page's window and keys, the
// fallback to the default help file, and the scroll bars it draws.
#include "shell/help/help_viewer.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/temp_folder.h"
#include "shell/console/crt_screen.h"
#include "shell/console/list_bars.h"
#include "shell/help/help_files.h"

namespace kv {
namespace {

constexpr char kHelpSchemes[] = "711311611070470731030170";

// HelpKeys from a script; each read first runs `onRead` (to look at the screen as the viewer waits).
class HelpKeys final : public testing::TPortFake<TInputEventPort> {
 public:
  bool ReadInputEvent(TInputEvent&) override { return false; }
  std::int16_t ReadKey() override {
    ++reads;
    if (onRead) onRead();
    if (script.empty()) return 0;
    const std::int16_t key = script.front();
    script.pop_front();
    return key;
  }
  std::deque<std::int16_t> script;
  std::function<void()> onRead;
  int reads = 0;
};

// A page source of n lines "line k".
std::string HelpPageLines(int n) {
  std::string text;
  for (int k = 1; k <= n; ++k) text += "line " + std::to_string(k) + "\n";
  return text;
}

class HelpViewer : public ::testing::Test {
 protected:
  HelpViewer() {
    Hooks().messageText = [](int n) {
      if (n == kCrtSchemeMessage) return std::string(kHelpSchemes);
      if (n == kDefaultHelpMessage) return std::string("BASIC");
      return "{" + std::to_string(n) + "}";
    };
    Sys().msgDelimiter = '~';
    InitCrt(false, 0);
    HideCrtWindow();
    SetConfiguredPath(6, folder.Dir() + "/");
    InitHelpFileName();
  }

  // Help file `name` made from one source.
  void Make(const std::string& name, const std::string& source) {
    std::string index, pages, error;
    ASSERT_TRUE(BuildHelpFiles({{name, source}}, index, pages, error)) << error;
    folder.Write(name + ".idx", index);
    folder.Write(name + ".hlp", pages);
  }

  // The text of screen row y, columns from..to.
  static std::string Row(int y, int from = 2, int to = 79) {
    std::string row;
    for (int x = from; x <= to; ++x) row += static_cast<char>(GetCrtChar(x, y));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
  }
  // The vertical bar's column (screen column 80) over the view's rows 3..23.
  static std::string Bar() {
    std::string bar;
    for (int y = 3; y <= 23; ++y) bar += static_cast<char>(GetCrtChar(80, y));
    return bar;
  }

  testing::FreshContext fresh;
  testing::TTempFolder folder{"kv_help"};
  HelpKeys keys;
};

TEST_F(HelpViewer, TheIndexSearchFindsEachRecordAsItsKeyAsks) {
  Make("ANY", "@A *\n" + HelpPageLines(1));
  Make("MENUS", "@A M1\none\n@A M2\ntwo\n@B M1\nthree\n@C *\nfour\n@D M9\nfive\n");
  const struct {
    const char* file;
    const char* menu;
    const char* topic;
    const char* found;  // the record's key, nullptr for none
  } cases[] = {
      // A record valid under any menu is found under every menu, and without one.
      {"ANY", "M1", "A", "A       *       "},
      {"ANY", "ZZZ", "A", "A       *       "},
      {"ANY", "", "A", "A       *       "},
      {"ANY", "M1", "B", nullptr},
      // The menu picks among the records of one topic.
      {"MENUS", "M2", "A", "A       M2      "},
      {"MENUS", "M1", "A", "A       M1      "},
      {"MENUS", "M3", "A", nullptr},
      {"MENUS", "M1", "B", "B       M1      "},
      {"MENUS", "X", "C", "C       *       "},
      // The last record, which the halving never reaches by itself.
      {"MENUS", "M9", "D", "D       M9      "},
      // An empty topic is the menu's name.
      {"MENUS", "C", "", "C       *       "},
      {"MISSING", "M1", "A", nullptr},
  };
  for (const auto& c : cases) {
    THelpEntry entry;
    const bool found = HelpLookup(entry, c.file, HelpName8(c.menu), HelpName8(c.topic));
    EXPECT_EQ(found, c.found != nullptr) << c.file << " " << c.menu << " " << c.topic;
    if (found && c.found) {
      EXPECT_EQ(std::string(entry.key, 16), c.found) << c.menu << " " << c.topic;
    }
  }
}

TEST_F(HelpViewer, AnIndexWhoseCountOrOffsetsPassItsFilesFindsNothing) {
  Make("H", "@A *\n" + HelpPageLines(3));
  const std::string index = folder.Read("H.idx");
  const std::string pages = folder.Read("H.hlp");
  const struct {
    const char* what;
    std::string index;
    std::string pages;
    bool lookup;
    bool shown;
  } cases[] = {
      {"as made", index, pages, true, true},
      {"a count beyond the records", std::string(index).replace(1, 1, "\x02"), pages, false, false},
      {"a negative count", std::string(index).replace(1, 4, "\xff\xff\xff\xff"), pages, false, false},
      {"the header cut", index.substr(0, 3), pages, false, false},
      {"the page file shorter than the page", index, pages.substr(0, pages.size() - 1), true, false},
  };
  for (const auto& c : cases) {
    folder.Write("H.idx", c.index);
    folder.Write("H.hlp", c.pages);
    THelpEntry entry;
    const bool found = HelpLookup(entry, "H", HelpName8("M"), HelpName8("A"));
    EXPECT_EQ(found, c.lookup) << c.what;
    if (found) {
      EXPECT_EQ(ShowHelpPage(entry, "H", HelpName8("M"), HelpName8("A")), c.shown) << c.what;
    }
  }
}

TEST_F(HelpViewer, APageShowsItsLinesAndPagesThroughThem) {
  Make("H", "@SHORT *\n" + HelpPageLines(5) + "@LONG *\n" + HelpPageLines(100));
  const auto show = [&](const char* topic, std::vector<std::int16_t> script, std::function<void()> atLastKey) {
    keys.script.assign(script.begin(), script.end());
    keys.script.push_back(27);
    keys.reads = 0;
    const int last = static_cast<int>(keys.script.size());
    keys.onRead = [&, last, atLastKey] {
      if (keys.reads == last) atLastKey();
    };
    THelpEntry entry;
    ASSERT_TRUE(HelpLookup(entry, "H", HelpName8("M"), HelpName8(topic)));
    EXPECT_TRUE(ShowHelpPage(entry, "H", HelpName8("M"), HelpName8(topic)));
  };
  // Five lines: shown, a dark bar without a thumb and both arrows off; page down changes nothing.
  show("SHORT", {337, 316}, [] {
    EXPECT_EQ(Row(3), "line 1");
    EXPECT_EQ(Row(7), "line 5");
    EXPECT_EQ(Row(8), "");
    EXPECT_EQ(Bar(), "\xb3" + std::string(19, '\xb2') + "\xb3");
    EXPECT_NE(Row(2, 1, 80).find("\xc4 SHORT  \xc4"), std::string::npos) << Row(2, 1, 80);
  });
  // A hundred lines: page down shows 22 to 42, the last one 80 to 100, page up goes back.
  const std::string thumbAtTop = "\xb3" + std::string(4, '\xb2') + std::string(15, '\xb0') + "\x1f";
  show("LONG", {}, [&] {
    EXPECT_EQ(Row(3), "line 1");
    EXPECT_EQ(Row(23), "line 21");
    EXPECT_EQ(Bar(), thumbAtTop);
  });
  show("LONG", {337}, [] {
    EXPECT_EQ(Row(3), "line 22");
    EXPECT_EQ(Row(23), "line 42");
    EXPECT_EQ(Bar(), "\x1e" + std::string(4, '\xb0') + std::string(4, '\xb2') + std::string(11, '\xb0') + "\x1f");
  });
  show("LONG", {337, 316, 337, 337, 337}, [] {
    EXPECT_EQ(Row(3), "line 80");
    EXPECT_EQ(Row(23), "line 100");
    // The thumb's last cell is the down arrow's, turned off at the end.
    EXPECT_EQ(Bar(), "\x1e" + std::string(16, '\xb0') + std::string(3, '\xb2') + "\xb3");
  });
  show("LONG", {337, 329}, [&] {
    EXPECT_EQ(Row(3), "line 1");
    EXPECT_EQ(Bar(), thumbAtTop);
  });
  // Down and up scroll by one line.
  show("LONG", {336, 336, 328}, [] {
    EXPECT_EQ(Row(3), "line 2");
    EXPECT_EQ(Row(23), "line 22");
  });
}

TEST_F(HelpViewer, HelpShowsInTheConsoleWithItsKeysAndPutsBackWhatItFound) {
  Make("BASIC", "@Soubor *\nThe ~file~ menu.\n");
  SetKeyLabelText(1, "Open");
  SetKeyLabelText(7, "Seven");
  SetCrtCaption("before");
  PutCrtChar(40, 12, 'x');
  std::vector<std::string> seen;
  keys.script = {27};
  const auto label = [](int n) {
    const TBtnState* key = GetKey(n);
    std::string text = key->set ? std::string(key->label.View()) : std::string();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  keys.onRead = [&] {
    seen = {Row(3), label(1), label(2), label(20), label(7)};
    EXPECT_TRUE(CrtWindowState().visible);
    // The delimiters highlight and take no cell of their own.
    EXPECT_EQ(GetCrtAttr(7, 3), 0x1E);
  };
  ShowContextHelpFor("Soubor");
  ASSERT_EQ(seen.size(), 5U);
  EXPECT_EQ(seen[0], "The  file  menu.");
  EXPECT_EQ(seen[1], "{4117}");
  EXPECT_EQ(seen[2], "{4118}");
  EXPECT_EQ(seen[3], "{4119}");
  EXPECT_EQ(seen[4], "");
  // Afterwards: the labels, the screen, the caption and the hidden window as they were.
  EXPECT_EQ(label(1), "Open");
  EXPECT_EQ(label(7), "Seven");
  EXPECT_EQ(GetCrtChar(40, 12), 'x');
  EXPECT_EQ(CrtWindowState().caption.substr(0, 6), "before");
  EXPECT_FALSE(CrtWindowState().visible);
}

TEST_F(HelpViewer, WithoutAPageTheDefaultFileIsTriedOnceAndNothingShows) {
  Make("BASIC", "@BASIC *\nThe default page.\n@Other *\nx\n");
  Make("OWN", "@Mine *\nOwn page.\n");
  const struct {
    const char* current;
    const char* menu;
    const char* shows;  // the first line shown, nullptr for nothing
  } cases[] = {
      {"OWN", "Mine", "Own page."},
      // Not in the current file: the default file's page.
      {"OWN", "Other", "x"},
      // The current file is the default: nothing more is tried, nothing is shown.
      {"BASIC", "Nowhere", nullptr},
      {"OWN", "Nowhere", nullptr},
      // Without a menu's name the default page.
      {"OWN", "", "The default page."},
      {"GONE", "Mine", nullptr},
  };
  for (const auto& c : cases) {
    SetHelpFileName(c.current);
    std::string shown;
    keys.reads = 0;
    keys.script = {27};
    keys.onRead = [&] { shown = Row(3); };
    ShowContextHelpFor(c.menu);
    if (c.shows) {
      EXPECT_EQ(shown, c.shows) << c.current << " " << c.menu;
    } else {
      EXPECT_EQ(keys.reads, 0) << c.current << " " << c.menu;
    }
  }
}

TEST(ScrollBars, TheThumbStandsWhereThePositionIs) {
  const struct {
    int length, scale, position, total;
    TBarSplit split;
  } cases[] = {
      {20, 21, 0, 100, {0, 4, 16}},
      {20, 21, 21, 100, {4, 4, 12}},
      {20, 21, 79, 100, {16, 4, 0}},
      // Halves go to the even neighbour.
      {20, 21, 5, 40, {2, 10, 8}},
      // A thumb that rounds to nothing takes one cell, from after it or, at the end, from before.
      {76, 78, 0, 32767, {0, 1, 75}},
      {76, 78, 32767, 32767, {75, 1, 0}},
  };
  for (const auto& c : cases) {
    const TBarSplit s = SplitScrollBar(c.length, c.scale, c.position, c.total);
    EXPECT_EQ(s.before, c.split.before) << c.position << "/" << c.total;
    EXPECT_EQ(s.thumb, c.split.thumb) << c.position << "/" << c.total;
    EXPECT_EQ(s.after, c.split.after) << c.position << "/" << c.total;
  }
}

}  // namespace
}  // namespace kv
