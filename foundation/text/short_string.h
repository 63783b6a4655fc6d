#pragma once
// Length-prefixed strings of at most 255 characters: the form nearly every text of the core is
// kept in. Every operation that writes one takes the capacity of the target and never writes past
// it; positions and counts are 1-based 16-bit numbers, 0 or less meaning none.
// Characters are bytes in the OEM code page (CP852); growable texts (std::string) appear only at
// the edges, towards the platform layer and the user-interface frame.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

inline constexpr int kShortStringMax = 255;
// A capacity as the operations take it: kept to 0..kShortStringMax.
inline int ShortStringCapacity(int max) { return max < 0 ? 0 : max > kShortStringMax ? kShortStringMax : max; }

struct TShortString {
  std::uint8_t len = 0;
  char ch[kShortStringMax] = {};

  TShortString() = default;
  // Cut to 255 characters.
  TShortString(std::string_view text);  // NOLINT(google-explicit-constructor)
  TShortString(const char* text) : TShortString(std::string_view(text)) {}  // NOLINT

  int Length() const { return len; }
  bool Empty() const { return len == 0; }
  // 1-based access; the caller keeps pos within 1..Length().
  char& At(int pos) { return ch[pos - 1]; }
  char At(int pos) const { return ch[pos - 1]; }
  std::string_view View() const { return {ch, len}; }
  std::string Str() const { return std::string(ch, len); }
  operator std::string_view() const { return View(); }  // NOLINT(google-explicit-constructor)

  friend bool operator==(const TShortString& a, const TShortString& b) { return a.View() == b.View(); }
  friend bool operator==(const TShortString& a, std::string_view b) { return a.View() == b; }
  // Resolves s == "text", which could otherwise go through either overload above.
  friend bool operator==(const TShortString& a, const char* b) { return a.View() == std::string_view(b); }
};

// Character helpers.
bool IsDigitChar(char c);
char UpCaseChar(char c);
char LowCaseChar(char c);
void IncDigitChar(char& c);

// Length-prefixed string operations.
TShortString CopySubString(std::string_view s, std::int16_t pos, std::int16_t n);
void PadStringTo(TShortString& s, int max, std::int16_t n, char ch);
TShortString FixedToString(const char* field, int n);
void StringToFixed(std::string_view s, char* field, int n);
void SetStringLength(TShortString& s, int n);
void AppendLongString(TShortString& s, int max, std::string_view text);
void AssignShortString(TShortString& s, int max, std::string_view text);
void StringToZeroText(std::string_view s, char* buffer, int n);
void ZeroTextToString(const char* text, TShortString& s, int max);
void ChangeStringCase(TShortString& s, bool upper);
void UpperCaseOem(TShortString& s);
void InsertString(TShortString& s, std::int16_t pos, std::string_view t);
void ReplaceFirst(TShortString& s, std::string_view pattern, std::string_view t);
TShortString ConcatStrings(std::string_view s, std::string_view t);
TShortString CopyStringMax(std::string_view s, int max);
void AppendStringMax(TShortString& s, int max, std::string_view t);
std::int16_t PosFrom(std::string_view pattern, std::string_view s, std::int16_t pos);
void IncrementTrailingDigits(TShortString& s);
void IncrementTrailingNumber(TShortString& s);
std::int16_t MatchWildcard(std::string_view pattern, std::string_view text, std::int16_t start);

// Growable texts at the user-interface edge.
bool HasAnsiUmlauts(std::string_view text);
std::string OemToAnsiText(std::string_view text);
std::string AnsiToOemText(std::string_view text);
std::string TrimTrailingControls(std::string_view text);
int CountTokens(std::string_view text, char delimiter);
std::string GetToken(std::string_view text, char delimiter, int n);
int PosAfterSkip(std::string_view pattern, std::string_view text, int skip);
// The string-table text of an id (ANSI code page, at most 255 characters); empty when absent.
std::string LoadResourceText(int id);

}  // namespace kv
