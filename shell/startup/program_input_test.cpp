// The program's options, and the input that --keys feeds, on the engine harness.
#include "shell/startup/program_input.h"

#include <gtest/gtest.h>

#include "engine/input/key_buffer.h"
#include "engine/input/key_conversion.h"
#include "engine/testing/engine_harness.h"

namespace kv {
namespace {

TEST(ProgramOptions, OptionsAreTakenAndEverythingElseLeft) {
  const TProgramOptions o =
      ParseProgramOptions({"plan.vx6", "--keys=abc", "--ports", "MAKRO", "--keys=", "--bogus", "--unattended", "-x",
                           "--help", "--version", "--keys", "--help=1", "--grab=", "--grab=shot.png"});
  EXPECT_EQ(o.keys, (std::vector<std::string>{"abc", ""}));
  EXPECT_EQ(o.grab, "shot.png");
  EXPECT_TRUE(o.listPorts);
  EXPECT_TRUE(o.unattended);
  EXPECT_TRUE(o.help);
  EXPECT_TRUE(o.version);
  EXPECT_EQ(o.unknown, (std::vector<std::string>{"--bogus", "--keys", "--help=1", "--grab="}));
  const TProgramOptions none = ParseProgramOptions({"plan.vx6"});
  EXPECT_TRUE(none.keys.empty());
  EXPECT_FALSE(none.listPorts || none.unattended || none.help || none.version);
  EXPECT_TRUE(none.grab.empty());
}

// `#n^` is a program key code only for n in 1..32767 closed by "^"; anything else is macro text,
// and the text around an item stays whole on either side.
TEST(ProgramOptions, KeyCodeItemsInTheKeysText) {
  using I = std::vector<TKeysItem>;
  const struct {
    const char* text;
    I items;
  } cases[] = {
      {"#6051^", {{"", 6051}}},
      {"#528^", {{"", 528}}},
      {"#32767^", {{"", 32767}}},
      {"#1^", {{"", 1}}},
      {"#0^", {{"#0^", 0}}},
      {"#40000^", {{"#40000^", 0}}},
      {"#32768^", {{"#32768^", 0}}},
      {"#^", {{"#^", 0}}},
      {"#528", {{"#528", 0}}},
      {"#52a^", {{"#52a^", 0}}},
      {"a^#528^0.2$", {{"a^", 0}, {"", 528}, {"0.2$", 0}}},
      {"#6051^#6051^#528^", {{"", 6051}, {"", 6051}, {"", 528}}},
      {"##7^x", {{"#", 0}, {"", 7}, {"x", 0}}},
      {"", {{"", 0}}},
      {"#@Sparrengenerierung1^", {{"", 0, "Sparrengenerierung1"}}},
      {"S0^#@Mnu_2^x", {{"S0^", 0}, {"", 0, "Mnu_2"}, {"x", 0}}},
      {"#@^", {{"#@^", 0}}},
      {"#@a b^", {{"#@a b^", 0}}},
      {"#@abc", {{"#@abc", 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseKeysText(c.text), c.items) << c.text;
}

// A text longer than the key buffer holds goes in as several turns, each cut after an item so that
// nothing is lost or split; an item longer than a turn stays whole.
TEST(ProgramOptions, LongKeysTextsGoInAsTurnsTheKeyBufferHolds) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "S1^ 1$0$^";
  const std::vector<TKeysItem> items = ParseKeysText(text + "#528^S0^");
  ASSERT_GT(items.size(), 3U);
  std::string joined;
  for (std::size_t i = 0; i + 2 < items.size(); ++i) {
    EXPECT_LT(items[i].text.size(), static_cast<std::size_t>(kKeyBufferCapacity));
    EXPECT_EQ(items[i].text.back(), '^');
    joined += items[i].text;
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(items[items.size() - 2], (TKeysItem{"", 528}));
  EXPECT_EQ(items.back(), (TKeysItem{"S0^", 0}));

  const std::string item(300, 'x');
  EXPECT_EQ(ParseKeysText(item + "^y"), (std::vector<TKeysItem>{{item + "^", 0}, {"y", 0}}));
}

// The usage names every option the parser takes and the exit codes main ends with.
TEST(ProgramOptions, UsageNamesEveryOptionAndExitCode) {
  const std::string usage = ProgramUsageText();
  for (const char* text : {"--keys=TEXT", "--grab=FILE", "--ports", "--unattended", "--help", "--version", "DRAWING [MACRO]", " 0 ",
                           " 2 ", " 9 ", " 11 ", " 12 "})
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  EXPECT_EQ(ProgramVersionLine(), "Kavrel 10.3.0\n");
}

class ProgramInputTest : public ::testing::Test {
 protected:
  ProgramInputTest() : before_(InstallPort<TInputEventPort>(nullptr)) {}
  ~ProgramInputTest() override { InstallPort<TInputEventPort>(before_); }

  // Macro text is handed over from the window system's loop, as the program does it.
  TProgramInput MakeInput(TProgramOptions options) {
    return TProgramInput(
        h.Gate(), [this](std::function<void()> post) { h.Raw().Call(std::move(post)).Then(); }, std::move(options));
  }

  testing::TEngineHarness h;
  TInputEventPort* before_;
};

// Each text goes in when a wait finds the key buffer empty, so keys already waiting are read first
// and the texts keep their order; a key code goes in at its turn between the texts around it, as
// the ready code itself.
TEST_F(ProgramInputTest, KeysAreTypedOneTextAtATimeAfterWaitingKeys) {
  TProgramOptions options;
  options.keys = {"x", "yz", "a#6051^b", "#528^"};
  TProgramInput input = MakeInput(options);
  InstallInputEventPort(&input);
  ASSERT_TRUE(h.Buffer({'q'}));
  h.Run();
  EXPECT_EQ(h.RootKeys(), (std::vector<std::int16_t>{'q', 'x', 'y', 'z', 'a', 6051, 'b', 528}));
  EXPECT_TRUE(h.Waiting());
}

// --grab takes its picture once before each text, a text cut into several turns or a key code
// included, with the keys before it read and none of its own: the last picture is the window as
// the texts before the last one left it.
TEST_F(ProgramInputTest, TheDrawingWindowIsGrabbedBeforeEachKeysText) {
  std::string turns;
  for (int i = 0; i < 80; ++i) turns += "a^";  // longer than the key buffer holds
  TProgramOptions options;
  options.keys = {"x", "yz", "#528^b", turns, "c"};
  options.grab = "shot.png";
  TProgramInput input = MakeInput(options);
  std::vector<std::size_t> read;  // the keys read at each picture
  input.SetGrab([&](const std::string& file) {
    EXPECT_EQ(file, "shot.png");
    read.push_back(h.RootKeys().size());
  });
  InstallInputEventPort(&input);
  ASSERT_TRUE(h.Buffer({'q'}));
  h.Run();
  EXPECT_EQ(read, (std::vector<std::size_t>{1, 2, 4, 6, 86}));
  EXPECT_EQ(h.RootKeys().size(), 87U);
}

// A menu item that does its work at once posts nothing the engine reads (a module run to its end,
// an item missing or dimmed): the next text goes in all the same, after the item's work.
TEST_F(ProgramInputTest, AMenuItemThatPostsNothingIsFollowedByTheNextText) {
  TProgramOptions options;
  options.keys = {"#@Okno3D^", "x", "#@Missing^y"};
  TProgramInput input = MakeInput(options);
  std::vector<std::string> chosen;
  input.SetChooseItem([&](const std::string& name) {
    chosen.push_back(name);
    EXPECT_EQ(h.RootKeys().size(), chosen.size() == 1 ? 0U : 1U);
  });
  InstallInputEventPort(&input);
  h.Run();
  EXPECT_EQ(chosen, (std::vector<std::string>{"Okno3D", "Missing"}));
  EXPECT_EQ(h.RootKeys(), (std::vector<std::int16_t>{'x', 'y'}));
  EXPECT_TRUE(h.Waiting());
}

// A menu item whose work asks for a file name finds nothing typed ahead: the next text goes into
// the key buffer at once for it to take, and the text after that follows once the work is done. A
// key code next is no name.
TEST_F(ProgramInputTest, AnItemsFileNameInputTakesTheNextTextTypedAhead) {
  TProgramOptions options;
  options.keys = {"#@MnuExport^", "ab$", "z", "#@MnuExport^", "#528^"};
  TProgramInput input = MakeInput(options);
  std::vector<std::vector<std::int16_t>> taken;
  input.SetChooseItem([&](const std::string&) {
    std::vector<std::int16_t> keys;
    if (input.TypeNextTextAhead())
      while (KeyWaiting()) keys.push_back(TakeKey());
    taken.push_back(keys);
  });
  InstallInputEventPort(&input);
  h.Run();
  EXPECT_EQ(taken, (std::vector<std::vector<std::int16_t>>{{'a', 'b', kKeyEnter}, {}}));
  EXPECT_EQ(h.RootKeys(), (std::vector<std::int16_t>{'z', 528}));
  EXPECT_FALSE(input.TypeNextTextAhead()) << "outside an item's work";
}

// The text-mode parts read single keys outside the input wait: each item goes into the key buffer
// as its key is asked for, a picture before each text, and nothing is left over for the modes.
TEST_F(ProgramInputTest, TheTextModePartsReadTheKeysTextsKeyByKey) {
  TProgramOptions options;
  options.keys = {"F2", "#6100^", "xy"};
  options.grab = "shot.png";
  TProgramInput input = MakeInput(options);
  int grabs = 0;
  input.SetGrab([&](const std::string&) { ++grabs; });
  InstallInputEventPort(&input);
  const std::pair<std::int16_t, int> reads[] = {{316, 1}, {6100, 2}, {'x', 3}, {'y', 3}};
  for (const auto& [key, pictures] : reads) {
    EXPECT_EQ(input.ReadKey(), key);
    EXPECT_EQ(grabs, pictures) << key;
  }
}

}  // namespace
}  // namespace kv
