#include "engine/input/key_conversion.h"

#include <gtest/gtest.h>
#include <string>

#include "foundation/core/trace.h"
#include "foundation/testing/fresh_context.h"
#include "platform/desktop/event_source.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

namespace pf = platform;
using testing::FreshContext;

struct Entry {
  int table;
  int index;
  int value;
};

TEST(KeyConversionTables, DefaultEntries) {
  FreshContext fresh;
  TKeyConversionTables t;
  SetDefaultKeyTables(t);
  const Entry entries[] = {
      // 1: the OEM counterpart, but for the characters that keep their number.
      {1, 'a', 'a'}, {1, 138, 230} /* Š */, {1, 228, 132} /* ä */, {1, 94, 94}, {1, 130, 130}, {1, 201, 201},
      {1, 241, 241}, {1, 0, 0},
      // 2: no modifier; Esc, Enter, Backspace and Tab come as characters.
      {2, pf::kVkF1, 315}, {2, pf::kVkF1 + 9, 324}, {2, pf::kVkF1 + 10, 389}, {2, pf::kVkF1 + 11, 390},
      {2, pf::kVkHome, 327}, {2, pf::kVkUp, 328}, {2, pf::kVkPrior, 329}, {2, pf::kVkLeft, 331},
      {2, pf::kVkRight, 333}, {2, pf::kVkEnd, 335}, {2, pf::kVkDown, 336}, {2, pf::kVkNext, 337},
      {2, pf::kVkInsert, 338}, {2, pf::kVkDelete, 339}, {2, pf::kVkEscape, -1}, {2, pf::kVkReturn, -1},
      {2, 'A', -1},
      // 3: Shift.
      {3, pf::kVkTab, 271}, {3, pf::kVkF1, 340}, {3, pf::kVkF1 + 9, 349}, {3, pf::kVkF1 + 10, 391},
      {3, pf::kVkF1 + 11, 392}, {3, pf::kVkNext, 337}, {3, pf::kVkDelete, 339},
      // 4: Alt, with the layout keys and the keypad minus.
      {4, pf::kVkBack, 270}, {4, pf::kVkTab, 271}, {4, pf::kVkReturn, 270}, {4, pf::kVkEscape, 257},
      {4, 'A', 1065}, {4, 'Q', 1081}, {4, 'Z', 1090}, {4, '1', 376}, {4, '9', 384}, {4, '0', 385},
      {4, pf::kVkF1, 340}, {4, pf::kVkF1 + 11, 392}, {4, pf::kVkHome, 407}, {4, pf::kVkUp, 408},
      {4, pf::kVkPrior, 409}, {4, pf::kVkLeft, 411}, {4, pf::kVkRight, 413}, {4, pf::kVkEnd, 415},
      {4, pf::kVkDown, 416}, {4, pf::kVkNext, 417}, {4, pf::kVkInsert, 418}, {4, pf::kVkDelete, 419},
      {4, pf::kVkMinusKey, 309}, {4, pf::kVkPeriodKey, 308}, {4, pf::kVkApostropheKey, 387},
      {4, pf::kVkSharpSKey, 386}, {4, pf::kVkEqualsKey, 385}, {4, pf::kVkSubtract, 309}, {4, pf::kVkClear, -1},
      // 5: Shift+Alt: nothing.
      {5, 'A', -1}, {5, pf::kVkF1, -1},
      // 6: Ctrl.
      {6, pf::kVkBack, 127}, {6, pf::kVkTab, 271}, {6, pf::kVkReturn, 127}, {6, pf::kVkEscape, 27}, {6, 'A', 1},
      {6, 'C', 3}, {6, 'H', 8}, {6, 'I', 7000}, {6, 'J', 10}, {6, 'X', 24}, {6, 'Y', 6057}, {6, 'Z', 6056},
      {6, pf::kVkF1, 350}, {6, pf::kVkF1 + 11, 394}, {6, pf::kVkHome, 375}, {6, pf::kVkUp, 397},
      {6, pf::kVkPrior, 388}, {6, pf::kVkLeft, 371}, {6, pf::kVkRight, 372}, {6, pf::kVkEnd, 373},
      {6, pf::kVkDown, 401}, {6, pf::kVkNext, 374}, {6, pf::kVkInsert, 402}, {6, pf::kVkDelete, 403},
      // 7: the keypad digits under Alt.
      {7, pf::kVkInsert, 0}, {7, pf::kVkEnd, 1}, {7, pf::kVkDown, 2}, {7, pf::kVkNext, 3}, {7, pf::kVkLeft, 4},
      {7, pf::kVkClear, 5}, {7, pf::kVkRight, 6}, {7, pf::kVkHome, 7}, {7, pf::kVkUp, 8}, {7, pf::kVkPrior, 9},
      {7, pf::kVkNumpad0 + 5, -1}, {7, '5', -1},
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(t.At(e.table, e.index), e.value) << "table " << e.table << " index " << e.index;
  }
  // Nothing beyond the listed keys: the number of codes in tables 2 to 7.
  const int codes[] = {22, 23, 68, 0, 52, 10};
  for (int table = 2; table <= 7; ++table) {
    int n = 0;
    for (int index = 0; index < 256; ++index) n += IsTableCode(table, t.At(table, index)) ? 1 : 0;
    EXPECT_EQ(n, codes[table - 2]) << "table " << table;
  }
}

TEST(KeyConversionTables, VirtualKeysByModifierClass) {
  FreshContext fresh;
  TKeyConversionTables t;
  SetDefaultKeyTables(t);
  struct Case {
    int key;
    unsigned set;
    int code, modifierClass, digit;
  };
  const unsigned shift = pf::kShiftSetShift, alt = pf::kShiftSetAlt, ctrl = pf::kShiftSetCtrl;
  const Case cases[] = {
      {pf::kVkF1 + 9, shift, 349, 2, -1},  {'C', ctrl, 3, 4, -1},          {'A', ctrl | shift, 0, 6, -1},
      {'Q', ctrl | alt, 0, 12, -1},        {'A', alt | shift, 0, 10, -1},  {pf::kVkHome, alt, 407, 8, 7},
      {pf::kVkClear, alt, 0, 8, 5},        {pf::kVkHome, 0, 327, 0, -1},   {pf::kVkHome, alt | ctrl, 0, 12, -1},
      {300, 0, 0, 0, -1},                  {-1, alt, 0, 8, -1},
  };
  for (const Case& c : cases) {
    const TConvertedKey k = ConvertVirtualKey(t, c.key, c.set);
    EXPECT_EQ(k.code, c.code) << c.key << " " << c.set;
    EXPECT_EQ(k.modifierClass, c.modifierClass) << c.key << " " << c.set;
    EXPECT_EQ(k.digit, c.digit) << c.key << " " << c.set;
  }
  EXPECT_EQ(ConvertChar(t, 'x'), 'x');
  EXPECT_EQ(ConvertChar(t, 138), 230);
  t.At(kKeyTableAnsi, 'x') = -1;  // no entry: converted all the same
  EXPECT_EQ(ConvertChar(t, 'x'), 'x');
}

TEST(KeyConversionTables, KeyNames) {
  EXPECT_EQ(KeyTableKeyName(13), "Key_x0D");
  EXPECT_EQ(KeyTableKeyName(223), "Key_xDF");
  EXPECT_EQ(KeyTableSection(4), "VK_ALT");
  EXPECT_EQ(KeyTableSection(7), "ALT_NUMPAD");
}

// The conversion file changes entries and is written back with every effective entry, keeping
// the sections it does not own byte for byte.
TEST(KeyConversionTables, ConversionFileIsReadAndWrittenBack) {
  FreshContext fresh;
  testing::TTempFolder folder("kv_keyconv");
  const std::string name = folder.Path("Kvkey_conv.cfg");
  const std::string foreign = "[CHR_TO_UNICODE]\r\n; the font layer's\r\nKey_x80=8364\r\n\r\n";
  testing::WriteFileBytes(name, foreign +
                                    "[VK_ALT]\r\nKey_x41=1200\r\n"
                                    "[VK]\r\nKey_x70=-1\r\nKey_x71=abc\r\n"
                                    "[VK_SHIFT_ALT]\r\nKey_x41= 77 \r\n");
  TKeyConversionTables t;
  ASSERT_TRUE(LoadKeyTables(t, name));
  EXPECT_EQ(t.At(kKeyTableAlt, 'A'), 1200);
  EXPECT_EQ(t.At(kKeyTablePlain, pf::kVkF1), -1);      // made no code
  EXPECT_EQ(t.At(kKeyTablePlain, pf::kVkF1 + 1), 316);  // not a number: the default stays
  EXPECT_EQ(t.At(kKeyTableShiftAlt, 'A'), 77);
  EXPECT_EQ(t.At(kKeyTableAlt, 'B'), 1066);

  const std::string written = testing::ReadFileBytes(name);
  EXPECT_EQ(written.substr(0, foreign.size()), foreign);
  for (const char* line : {"Key_x41=1200\r\n", "Key_x42=1066\r\n", "Key_x70=-1\r\n", "Key_x71=316\r\n",
                           "Key_x41= 77 \r\n" /* equal: kept as written */, "[ANSI_CHAR]\r\n", "Key_x61=97\r\n", "[VK_CTRL]\r\n",
                           "Key_x49=7000\r\n", "[ALT_NUMPAD]\r\n", "Key_x2D=0\r\n", "[VK_SHIFT]\r\n"}) {
    EXPECT_NE(written.find(line), std::string::npos) << line;
  }

  // Loading again reads the same tables and leaves the file as it is.
  TKeyConversionTables again;
  ASSERT_TRUE(LoadKeyTables(again, name));
  EXPECT_EQ(testing::ReadFileBytes(name), written);
  for (int table = 1; table <= kKeyTableCount; ++table) {
    for (int index = 0; index < 256; ++index) ASSERT_EQ(again.At(table, index), t.At(table, index));
  }

  // Without a file the defaults stand and none is made.
  const std::string missing = folder.Path("none.cfg");
  ASSERT_TRUE(LoadKeyTables(again, missing));
  EXPECT_EQ(again.At(kKeyTableAlt, 'A'), 1065);
  EXPECT_TRUE(testing::ReadFileBytes(missing).empty());
}

// The key channel traces each typed character, but never one of a secret being typed.
TEST(KeyConversion, ASecretStaysOutOfTheKeyTrace) {
  testing::FreshContext context;
  testing::TTempFolder folder("kv_keytrace");
  testing::TScopedEnv state("XDG_STATE_HOME", folder.Path("state"));
  (void)IsTraceChannelOn(kTraceKeyEvents);  // the channels are read once, before the switch
  SetTraceChannel(kTraceKeyEvents, true);
  TKeyConversionTables tables;
  SetDefaultKeyTables(tables);
  const auto logged = [] {
    FlushTrace();
    return testing::ReadFileBytes(GetTraceLogName(1));
  };
  ConvertChar(tables, 'q');
  const std::string before = logged();
  EXPECT_NE(before.find("ConvertWinCharToKavrelKey"), std::string::npos);
  SetSecretTyping(true);
  ConvertChar(tables, 'j');
  SetSecretTyping(false);
  EXPECT_EQ(logged(), before);
}

}  // namespace
}  // namespace kv
