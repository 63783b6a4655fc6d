/*
 * Exercises the short-string operations and the growable-text helpers with small literal inputs,
 * mostly at the edges where a length, position or capacity is clamped, cut or refused. The tests
 * share no variables, but inside many of them one string is carried from step to step, so an
 * expectation depends on the calls above it and lines cannot be reordered freely. Table-driven
 * tests stream the inputs into the failure message, because a loop would otherwise not show which
 * row failed. The code-page and resource checks go through to the platform layer and so depend on
 * its conversions and string table.
 */
#include "foundation/text/short_string.h"

#include <gtest/gtest.h>
#include <string>

#include "platform/text/string_table.h"

namespace kv {
namespace {

// Takes bytes as numbers so that codes above 127 reach the string exactly, whatever encoding the
// source file is saved in.
std::string Chars(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

TEST(ShortString, ConstructionCutsTo255) {
  EXPECT_EQ(TShortString(std::string(300, 'x')).Length(), 255);
  EXPECT_EQ(TShortString("abc").Str(), "abc");
  EXPECT_TRUE(TShortString().Empty());
}

TEST(ShortString, CharacterHelpers) {
  EXPECT_TRUE(IsDigitChar('0'));
  EXPECT_TRUE(IsDigitChar('9'));
  // '/' and ':' are the direct neighbours of '0' and '9' in ASCII, so a range that is off by one
  // fails here; '{' and '@' do the same for the letters below.
  EXPECT_FALSE(IsDigitChar('/'));
  EXPECT_FALSE(IsDigitChar(':'));
  EXPECT_EQ(UpCaseChar('a'), 'A');
  EXPECT_EQ(UpCaseChar('z'), 'Z');
  EXPECT_EQ(UpCaseChar('{'), '{');
  EXPECT_EQ(UpCaseChar(static_cast<char>(132)), static_cast<char>(132));
  EXPECT_EQ(LowCaseChar('A'), 'a');
  EXPECT_EQ(LowCaseChar('@'), '@');
  EXPECT_EQ(LowCaseChar(static_cast<char>(142)), static_cast<char>(142));
  char c = '8';
  IncDigitChar(c);
  EXPECT_EQ(c, '9');
  IncDigitChar(c);
  EXPECT_EQ(c, '0');
}

TEST(ShortString, CopySubString) {
  struct Case {
    const char* s;
    int pos, n;
    const char* expected;
  };
  // A count past the end is clipped, while a position outside the text or a count below 1 gives an
  // empty result. The negative values must be stopped before the cast to size_t, where -1 would
  // become a huge count.
  for (const Case& c : {Case{"ABC", 2, 5, "BC"}, Case{"ABC", 4, 1, ""}, Case{"ABC", 0, 2, ""},
                        Case{"ABC", -3, 2, ""}, Case{"ABC", 1, 0, ""}, Case{"ABC", 2, -1, ""},
                        Case{"ABC", 1, 3, "ABC"}, Case{"", 1, 1, ""}}) {
    EXPECT_EQ(CopySubString(c.s, static_cast<std::int16_t>(c.pos), static_cast<std::int16_t>(c.n)), c.expected)
        << c.s << " " << c.pos << " " << c.n;
  }
  std::string longText(400, 'a');
  EXPECT_EQ(CopySubString(longText, 1, 300).Length(), 255);
}

TEST(ShortString, PadStringTo) {
  TShortString s("AB");
  PadStringTo(s, 255, 5, '.');
  EXPECT_EQ(s, "AB...");
  // A target below the current length shortens the string: nothing is filled and only the length
  // drops from 2 to 1.
  PadStringTo(s, 255, 1, '.');
  EXPECT_EQ(s, "A");
  // The capacity wins over the requested length.
  PadStringTo(s, 3, 10, '-');
  // The target is clamp(10, 0, 3) = 3, so two dashes follow the remaining "A" and overwrite the
  // old dots still stored behind it.
  EXPECT_EQ(s, "A--");
  PadStringTo(s, 255, -4, '-');
  EXPECT_EQ(s, "");
}

TEST(ShortString, FixedFields) {
  EXPECT_EQ(FixedToString("AB  ", 4), "AB");
  EXPECT_EQ(FixedToString("    ", 4), "");
  EXPECT_EQ(FixedToString(" A B", 4), " A B");
  EXPECT_EQ(FixedToString("ABCD", 0), "");
  std::string wide(300, 'w');
  // The width is cut to 255 before trailing blanks are looked for, so characters beyond that have
  // no influence.
  EXPECT_EQ(FixedToString(wide.c_str(), 300).Length(), 255);

  // The field is wider than the widths passed in, so the '#' bytes behind them reveal any write
  // past n.
  char field[6] = {'#', '#', '#', '#', '#', '#'};
  StringToFixed("ABCDE", field, 3);
  EXPECT_EQ(std::string(field, 6), "ABC###");
  StringToFixed("A", field, 3);
  EXPECT_EQ(std::string(field, 6), "A  ###");
  StringToFixed("Z", field, 0);
  StringToFixed("Z", field, -1);
  EXPECT_EQ(std::string(field, 6), "A  ###");
}

TEST(ShortString, LengthAndAssignment) {
  TShortString s("ABCDEF");
  SetStringLength(s, 3);
  EXPECT_EQ(s, "ABC");
  // Raising the length fills nothing: the bytes exposed are whatever the array held, here starting
  // with the old "DEF". That is why only the length is compared.
  SetStringLength(s, 1000);
  EXPECT_EQ(s.Length(), 255);
  SetStringLength(s, -1);
  EXPECT_EQ(s.Length(), 0);

  AssignShortString(s, 4, "ABCDEFG");
  EXPECT_EQ(s, "ABCD");
  AppendLongString(s, 6, "XYZ");
  EXPECT_EQ(s, "ABCDXY");
  AppendLongString(s, 255, std::string(400, 'q'));
  EXPECT_EQ(s.Length(), 255);
  // A capacity above 255 is 255; a text already past the capacity is cut to it.
  AssignShortString(s, 1000, std::string(300, 'a'));
  EXPECT_EQ(s.Length(), 255);
  // The 255 characters are first cut to 10, which leaves no room, so the "b" is dropped and not
  // put in place of an "a".
  AppendStringMax(s, 10, "b");
  EXPECT_EQ(s, "aaaaaaaaaa");

  EXPECT_EQ(ConcatStrings(std::string(200, 'a'), std::string(100, 'b')).Length(), 255);
  EXPECT_EQ(ConcatStrings("AB", "CD"), "ABCD");
  EXPECT_EQ(CopyStringMax("ABCDEF", 2), "AB");
  EXPECT_EQ(CopyStringMax("ABCDEF", -2), "");

  // Appending a string to itself reads what it is about to overwrite.
  TShortString self("abc");
  AppendStringMax(self, 255, self.View());
  EXPECT_EQ(self, "abcabc");
}

TEST(ShortString, ZeroTexts) {
  char buffer[8];
  // The count excludes the terminator, so the buffer needs n + 1 bytes; 7 is the most that this
  // one of 8 can take.
  StringToZeroText("ABCDEF", buffer, 3);
  EXPECT_STREQ(buffer, "ABC");
  StringToZeroText("AB", buffer, 7);
  EXPECT_STREQ(buffer, "AB");
  // A negative count is taken as 0, yet the terminator is still written, so even then one byte
  // must be available.
  StringToZeroText("AB", buffer, -5);
  EXPECT_STREQ(buffer, "");

  TShortString s("old");
  ZeroTextToString("HELLO", s, 3);
  EXPECT_EQ(s, "HEL");
  ZeroTextToString("HI", s, 255);
  EXPECT_EQ(s, "HI");
  ZeroTextToString(nullptr, s, 255);
  EXPECT_EQ(s, "");
  // Reads no further than the capacity: the text needs no terminator within it.
  const char unterminated[3] = {'x', 'y', 'z'};
  ZeroTextToString(unterminated, s, 3);
  EXPECT_EQ(s, "xyz");
}

TEST(ShortString, CaseChanges) {
  TShortString s(Chars({'a', 'Z', 132, 148, 129, '1'}));
  ChangeStringCase(s, true);
  EXPECT_EQ(s, Chars({'A', 'Z', 132, 148, 129, '1'}));
  ChangeStringCase(s, false);
  EXPECT_EQ(s, Chars({'a', 'z', 132, 148, 129, '1'}));

  TShortString oem(Chars({129, 'b', 'e', 'r', 132, 148, 142}));
  // 132, 148 and 129 have their own cases; 142 is already a capital and passes through the ASCII
  // rule unchanged.
  UpperCaseOem(oem);
  EXPECT_EQ(oem, Chars({154, 'B', 'E', 'R', 142, 153, 142}));
}

TEST(ShortString, InsertStringRefusesRatherThanCuts) {
  TShortString s("ACE");
  InsertString(s, 2, "B");
  EXPECT_EQ(s, "ABCE");
  InsertString(s, 4, "D");
  EXPECT_EQ(s, "ABCDE");
  InsertString(s, 6, "F");
  EXPECT_EQ(s, "ABCDEF");
  InsertString(s, 3, "");
  EXPECT_EQ(s, "ABCDEF");
  // Positions outside 1..length+1 go to the nearer end.
  InsertString(s, 0, "<");
  InsertString(s, 100, ">");
  EXPECT_EQ(s, "<ABCDEF>");

  TShortString full(std::string(250, 'x'));
  // 250 + 10 = 260 exceeds 255, so nothing is inserted at all; 245 + 10 below lands exactly on the
  // limit and is accepted.
  InsertString(full, 1, "0123456789");
  EXPECT_EQ(full.Length(), 250);
  EXPECT_EQ(full.At(1), 'x');
  TShortString fits(std::string(245, 'x'));
  InsertString(fits, 1, "0123456789");
  EXPECT_EQ(fits.Length(), 255);
  EXPECT_EQ(fits.View().substr(0, 11), "0123456789x");

  // Inserting a string into itself.
  TShortString self("ab");
  // The result is "a" + "ab" + "b". Without the private copy, source bytes 0 to 1 would overlap
  // target bytes 1 to 2 in the memcpy.
  InsertString(self, 2, self.View());
  EXPECT_EQ(self, "aabb");
}

TEST(ShortString, ReplaceFirst) {
  TShortString s("A-B-C");
  ReplaceFirst(s, "-", "+");
  EXPECT_EQ(s, "A+B-C");
  ReplaceFirst(s, "B", "");
  EXPECT_EQ(s, "A+-C");
  ReplaceFirst(s, "Q", "x");
  // An empty pattern is turned away before the search, since find would report it at index 0 and
  // "x" would be put in front.
  ReplaceFirst(s, "", "x");
  EXPECT_EQ(s, "A+-C");
  ReplaceFirst(s, "A", "AAA");
  EXPECT_EQ(s, "AAA+-C");
  // A result past 255 characters leaves the string as it was, pattern included.
  TShortString big(std::string(250, 'x') + "PAT");
  ReplaceFirst(big, "PAT", std::string(10, 'y'));
  EXPECT_EQ(big, std::string(250, 'x') + "PAT");
}

TEST(ShortString, PosFrom) {
  EXPECT_EQ(PosFrom("B", "ABAB", 1), 2);
  // The result counts from the start of the whole text, not from the search start, unlike
  // PosAfterSkip.
  EXPECT_EQ(PosFrom("B", "ABAB", 3), 4);
  EXPECT_EQ(PosFrom("B", "ABAB", 5), 0);
  EXPECT_EQ(PosFrom("AB", "ABAB", 2), 3);
  EXPECT_EQ(PosFrom("X", "ABAB", 1), 0);
  EXPECT_EQ(PosFrom("", "ABAB", 1), 0);
  EXPECT_EQ(PosFrom("A", "ABAB", 0), 1);
  EXPECT_EQ(PosFrom("A", "ABAB", -7), 1);
}

TEST(ShortString, IncrementTrailingDigitsKeepsTheLength) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A carry that meets a letter or the start of the string is lost, so "A9" becomes "A0". In "1A"
  // the last character is no digit and the loop never begins.
  for (const Case& c : {Case{"A19", "A20"}, Case{"A9", "A0"}, Case{"99", "00"}, Case{"", ""},
                        Case{"AB", "AB"}, Case{"1A", "1A"}, Case{"X0", "X1"}}) {
    TShortString s(c.in);
    IncrementTrailingDigits(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(ShortString, IncrementTrailingNumberGrows) {
  struct Case {
    const char* in;
    const char* out;
  };
  // For "A-99" both digits wrap to 0 and the scan stops at the '-' with i = 1, so the "1" goes in
  // at position 3, giving "A-100". "WALL" stops at once with i = 3, and position 5 appends.
  for (const Case& c : {Case{"A19", "A20"}, Case{"A9", "A10"}, Case{"99", "100"}, Case{"WALL", "WALL1"},
                        Case{"", ""}, Case{"9", "10"}, Case{"A-99", "A-100"}, Case{"LAYER1", "LAYER2"}}) {
    TShortString s(c.in);
    IncrementTrailingNumber(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
  // A full string cannot grow: its digits wrap, so the next name still differs.
  TShortString full(std::string(255, '9'));
  IncrementTrailingNumber(full);
  EXPECT_EQ(full, std::string(255, '0'));
}

TEST(ShortString, MatchWildcard) {
  struct Case {
    const char* pattern;
    const char* text;
    int start;
    int expected;
  };
  // The first and last pattern characters choose the branch. For "*?N*" on "PLAN" one wild
  // character is skipped, N is found at index 3, and 3 + 1 - 1 gives 3, the place of the character
  // that '?' stands for. For "*A*B" on "XXB" the backward scan stops at the last '*', so only "B"
  // is compared and the 'A' has no effect.
  const Case cases[] = {
      // Plain and leading patterns: the start or 0.
      {"PLAN", "PLAN", 1, 1},
      {"PLAN", "PLANS", 1, 0},
      {"PLANS", "PLAN", 1, 0},
      {"PL*", "PLAN", 1, 1},
      {"P?AN", "PLAN", 1, 1},
      {"A*B", "AXXX", 1, 1},  // only the part up to the first inner '*' counts
      {"AN", "PLAN", 3, 3},
      {"", "", 1, 1},
      {"", "A", 1, 0},
      {"A", "", 1, 0},
      {"A", "A", 0, 1},  // a start before the text counts as its first character
      {"AN", "PLAN", 30000, 0},
      // Contains tests.
      {"*AN*", "PLAN", 1, 3},
      {"*?N*", "PLAN", 1, 3},
      {"*A?*", "PLAN", 1, 3},
      {"*A?*", "PLA", 1, 0},
      {"*LA*", "PLAN", 3, 0},
      {"*N*", "NAN", 2, 3},
      {"*", "PLAN", 1, 0},
      {"*?*", "PLAN", 1, 0},
      {"**", "", 1, 0},
      {"*X*", "PLAN", 1, 0},
      {"*AB*CD*", "XABY", 1, 2},  // succeeds at the next '*'
      {"*AN*", "PLAN", 40, 0},
      // Ends-with tests: where the matched tail begins.
      {"*.DWG", "PLAN.DWG", 1, 5},
      {"*.DWG", "PLAN.DXF", 1, 0},
      {"*?", "", 1, 0},
      {"*?", "A", 1, 1},
      {"*A*B", "XXB", 1, 3},
      {"*LAN", "PLAN", 2, 2},
      {"*LAN", "PLAN", 3, 0},
      {"*PLAN", "LAN", 1, 0},
      {"*G", "G", -5, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.text, static_cast<std::int16_t>(c.start)), c.expected)
        << "'" << c.pattern << "' on '" << c.text << "' from " << c.start;
  }
}

TEST(ShortString, AnsiUmlautsAndCodePages) {
  EXPECT_FALSE(HasAnsiUmlauts("Plan"));
  for (int code : {196, 214, 220, 223, 228, 246, 252}) {
    EXPECT_TRUE(HasAnsiUmlauts(Chars({'x', code}))) << code;
  }
  EXPECT_FALSE(HasAnsiUmlauts(Chars({132, 148, 129})));

  // Already ANSI: returned unchanged, even with OEM codes beside it.
  const std::string ansi = Chars({'a', 228, 132});
  EXPECT_EQ(OemToAnsiText(ansi), ansi);
  // OEM a umlaut (132) becomes ANSI 228; OEM c caron (159) becomes ANSI 232.
  EXPECT_EQ(OemToAnsiText(Chars({'x', 132, 159})), Chars({'x', 228, 232}));
  EXPECT_EQ(OemToAnsiText(""), "");

  // Only a text with an ANSI umlaut is taken for ANSI and converted.
  EXPECT_EQ(AnsiToOemText(Chars({'x', 228, 232})), Chars({'x', 132, 159}));
  // 232 is a converted letter in the pair above, but it is not among the umlaut codes, so alone it
  // does not trigger a conversion.
  const std::string noUmlaut = Chars({'x', 232});
  EXPECT_EQ(AnsiToOemText(noUmlaut), noUmlaut);
}

TEST(ShortString, TrimTrailingControls) {
  // The explicit length of 8 keeps the embedded zero byte and the blank after it; built from the
  // bare literal, the string would end at the zero.
  EXPECT_EQ(TrimTrailingControls(std::string("AB \r\n\t\0 ", 8)), "AB");
  EXPECT_EQ(TrimTrailingControls(" A B"), " A B");
  EXPECT_EQ(TrimTrailingControls(" \x01"), "");
  // Where char is signed, 200 is negative and would count as a control without the unsigned cast.
  EXPECT_EQ(TrimTrailingControls(Chars({'A', 200})), Chars({'A', 200}));
}

TEST(ShortString, Tokens) {
  struct Case {
    const char* text;
    int count;
    const char* tokens[3];
  };
  for (const Case& c : {Case{";A;;B;", 2, {"A", "B", ""}}, Case{"A;B;C", 3, {"A", "B", "C"}},
                        Case{"", 0, {"", "", ""}}, Case{";;;", 0, {"", "", ""}}, Case{"ABC", 1, {"ABC", "", ""}}}) {
    EXPECT_EQ(CountTokens(c.text, ';'), c.count) << c.text;
    // Tokens are never empty, so an empty result means that there is no n-th token.
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(GetToken(c.text, ';', n), c.tokens[n - 1]) << c.text << " " << n;
  }
  EXPECT_EQ(GetToken("A;B", ';', 0), "");
  EXPECT_EQ(GetToken("A;B", ';', -1), "");
}

TEST(ShortString, PosAfterSkip) {
  EXPECT_EQ(PosAfterSkip("B", "ABAB", 0), 2);
  // The position is relative to the text left after the skip: "AB" remains, so B is at 2, although
  // it is the fourth character of the whole.
  EXPECT_EQ(PosAfterSkip("B", "ABAB", 2), 2);
  EXPECT_EQ(PosAfterSkip("A", "ABAB", 1), 2);
  EXPECT_EQ(PosAfterSkip("A", "ABAB", 3), 0);
  EXPECT_EQ(PosAfterSkip("A", "ABAB", 10), 0);
  EXPECT_EQ(PosAfterSkip("A", "ABAB", -2), 1);
  EXPECT_EQ(PosAfterSkip("", "ABAB", 0), 0);
}

TEST(ShortString, LoadResourceText) {
  EXPECT_EQ(LoadResourceText(1158), std::string(platform::ResourceString(1158)));
  // Guards the comparison above, which would also hold if both sides were empty.
  EXPECT_FALSE(LoadResourceText(1158).empty());
  for (int id : {-1, 0, 999999, INT32_MIN, INT32_MAX}) EXPECT_EQ(LoadResourceText(id), "") << id;
}

}  // namespace
}  // namespace kv
