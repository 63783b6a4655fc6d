/*
 * Checks how macro text becomes key codes, how those keys enter the key buffer, how the macro file
 * is searched, and how the name stack behaves. The fixture directs the macro path and the XDG
 * folders to a temporary folder before a test body runs. Expansion is compared as a returned
 * vector, while playing is checked by draining the key buffer in reading order. Draining empties
 * it, so a later check in the same test sees just the keys added since.
 */
#include "engine/input/keyboard_macros.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "engine/input/key_buffer.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// A fresh context, the user's folders in a temporary folder (the home directory is its data
// folder), the macro file in path slot 6 and CheckBreak answered by a fake.
class KeyboardMacrosTest : public ::testing::Test, public testing::TTempFolder {
 protected:
  // The macro path and this message text together name the file that WriteMacros creates; other
  // messages read as empty.
  KeyboardMacrosTest() : TTempFolder("kv_macros") {
    Hooks().messageText = [](int n) { return n == kMacroFileMessage ? std::string("KLMAKRA.TXT") : std::string(); };
    SetConfiguredPath(kMacroPathSlot, Dir());
  }
  std::string Home() { return HomeDirectory(); }
  void WriteMacros(const std::string& text) { Write("KLMAKRA.TXT", text); }
  static std::vector<int> Buffered() {
    std::vector<int> keys;
    while (KeyWaiting()) keys.push_back(TakeKey());
    return keys;
  }
  static std::vector<int> Codes(const std::string& text) {
    std::vector<int> codes;
    for (char c : text) codes.push_back(static_cast<unsigned char>(c));
    return codes;
  }

  testing::FreshContext context;
  // The TTempFolder base is constructed before the members, so Path can be used in these
  // initializers.
  const testing::TScopedEnv configHome{"XDG_CONFIG_HOME", Path("config")};
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", Path("data")};
  const testing::TScopedEnv stateHome{"XDG_STATE_HOME", Path("state")};
  testing::FakeBreak breaks;
};

std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(KeyboardMacrosTest, Notation) {
  const std::string home = Home();
  Write("data/kavrel/vxad.cfg", "[ROOT]\r\nPATHTEMPLATE=C:\\KAVREL\\Tpl\\PROTO\\\r\n");
  struct Case {
    std::string text;
    std::vector<int> keys;
  };
  // F and S digits count from 314 and 339, with 0 as ten: S0 gives 339 + 10 = 349. In "A:ab$^;"
  // the "$" before "^" makes ":" text, while the last ";" has none after it and gives Ctrl+C. "F1"
  // in "Hello, F1" stays text because a plain run lasts to the next "^".
  const Case cases[] = {
      {"AF1S0$", {315, 349, 13}},
      {"Af9s1F0", {323, 340, 324}},
      {"A^E^T^", {27, 9}},
      {"A;", {3}},
      {"A;x$", {';', 'x', 13}},
      {"A:", {3, 349}},
      {"A:^F2", {3, 349, 316}},
      {"A:ab$^;", {':', 'a', 'b', 13, 3}},
      {"AHello, F1^$", {'H', 'e', 'l', 'l', 'o', ',', ' ', 'F', '1', 13}},
      {"AEXIT^E", {'E', 'X', 'I', 'T', 'E'}},
      {"AE", {'E'}},
      {"AF", {'F'}},
      {"Ax\r\nF1", {'x'}},
      {"A$$^", {13, 13}},
      {"AF1     ", {315}},
      {"A\xB7\xB8\xC8\xC9", {183, 184, 200, 201}},
      {"A%dSYM\\^F1", Cat(Codes(home + "SYM\\"), {315})},
      {"A%d~DIR^", Codes(home + "DIR")},
      {"A%dSYM", {'S', 'Y', 'M'}},
      {"A\xF8%dX^%D\\ABS^", Cat(Cat({14}, Codes("C:\\KAVREL\\X")), Codes("C:\\KAVREL\\\\ABS"))},
      {"A", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandKeyboardMacro(c.text), std::vector<std::int16_t>(c.keys.begin(), c.keys.end())) << c.text;
  }
}

TEST_F(KeyboardMacrosTest, ABreakStopsTheExpansionAndKeepsItsKeys) {
  // A break is asked for once per item: two answers let F1 and F2 through, the third ends the loop
  // before F3.
  breaks.breaks = {kBreakNone, kBreakNone, kBreakSkip};
  PlayKeyboardMacro("AF1F2F3F4");
  EXPECT_EQ(Buffered(), (std::vector<int>{315, 316}));
  EXPECT_EQ(breaks.checks, 3);
}

TEST_F(KeyboardMacrosTest, KeysGoInFrontOfThePendingOnes) {
  PushKey(65);
  // Z is the hotkey and gives no key. The search for "$" after ";" ends at "^", so the later Enter
  // does not make ";" text.
  PlayKeyboardMacro("Z;^F1$");
  EXPECT_EQ(Buffered(), (std::vector<int>{3, 315, 13, 65}));
}

// More keys than the ring takes: the macro keeps its first keys, the pending keys all stay.
TEST_F(KeyboardMacrosTest, AnExpansionTooLongForTheRingIsCutAtItsEnd) {
  for (int i = 0; i < 10; ++i) PushKey(static_cast<std::int16_t>(1000 + i));
  const std::string name(120, 'N');
  // The text has 5 + 120 + 1 = 126 characters, under the text limit of 132, so it is the key limit
  // that bounds the expansion.
  const std::string macro = "A;^%d" + name + "^";
  const std::vector<std::int16_t> expanded = ExpandKeyboardMacro(macro);
  ASSERT_EQ(expanded.size(), static_cast<std::size_t>(kMacroKeysMax));  // 200 keys and more, bounded
  PlayKeyboardMacro(macro);
  const std::vector<int> keys = Buffered();
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(kKeyBufferCapacity));
  EXPECT_EQ(keys[0], 3);
  // Ten waiting keys leave 117 places in a ring of 127, so the last 11 of the 128 expanded keys
  // are dropped.
  for (std::size_t i = 0; i < 117; ++i) EXPECT_EQ(keys[i], expanded[i]) << i;
  EXPECT_EQ(std::vector<int>(keys.begin() + 117, keys.end()),
            (std::vector<int>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}));
}

TEST_F(KeyboardMacrosTest, RunFindsTheHotkeyAndItsContinuations) {
  WriteMacros("BF5\r\n"
              "aF9\r\n"
              "AF1\r\n"
              "+S0\r\n"
              "+" + std::string(126, 'x') + "\r\n"  // would pass 128 characters: skipped
              "+$\r\n"
              "CF2\r\n"
              "+F3\r\n");
  // The hotkey passed in is upper-cased but the file's is not, so 'a' skips "aF9" and finds "AF1".
  // After "+S0" the macro has 5 characters; the 127 of the long line would make 132, yet "+$" is
  // still joined.
  RunKeyboardMacro('a');
  EXPECT_EQ(Buffered(), (std::vector<int>{315, 349, 13}));
  RunKeyboardMacro('C');
  EXPECT_EQ(Buffered(), (std::vector<int>{316, 317}));
  RunKeyboardMacro('Q');
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(KeyboardMacrosTest, TheRestOfALongLineIsNoLineOfItsOwn) {
  // A line of 135 characters: read up to 132, the rest "ZF7" skipped, never a macro for Z.
  WriteMacros("D" + std::string(131, 'y') + "ZF7\nEF8");
  RunKeyboardMacro('Z');
  EXPECT_FALSE(KeyWaiting());
  RunKeyboardMacro('E');
  EXPECT_EQ(Buffered(), (std::vector<int>{322}));
  // The cut line has 131 characters after its hotkey; the expansion stops at 128 keys and the
  // empty ring takes 127.
  RunKeyboardMacro('D');
  EXPECT_EQ(Buffered(), std::vector<int>(127, 'y'));
}

TEST_F(KeyboardMacrosTest, NoMacroFileNoKeys) {
  RunKeyboardMacro('A');
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(KeyboardMacrosTest, NameStack) {
  EXPECT_TRUE(PopName().Empty());
  for (int i = 1; i <= 11; ++i) PushName("MACRO" + std::to_string(i) + "XYZ");
  EXPECT_EQ(Sys().nameCount, kNameStackSlots);
  EXPECT_EQ(PopName(), "MACRO10X");  // the eleventh was not stored
  EXPECT_EQ(PopName(), "MACRO9XY");
  ClearNameStack();
  EXPECT_TRUE(PopName().Empty());
  EXPECT_EQ(Sys().nameCount, 0);

  StartCommandLineMacro("START");
  EXPECT_TRUE(Sys().startMacro);
  EXPECT_EQ(Buffered(), (std::vector<int>{348}));
  EXPECT_EQ(PopName(), "START");
}

}  // namespace
}  // namespace kv
