#include "foundation/text/short_string.h"

#include <algorithm>
#include <cstring>

#include "platform/text/codepages.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {

// A capacity as given by a caller, kept to what a short string can hold.
void Assign(TShortString& s, std::string_view text, int max) {
  const int n = std::min<int>(static_cast<int>(std::min<std::size_t>(text.size(), kShortStringMax)), ShortStringCapacity(max));
  if (n > 0) std::memmove(s.ch, text.data(), static_cast<std::size_t>(n));
  s.len = static_cast<std::uint8_t>(n);
}

// Appends text to s, cutting the result to max (s itself is first cut to max).
void Append(TShortString& s, std::string_view text, int max) {
  const int cap = ShortStringCapacity(max);
  int n = std::min<int>(s.len, cap);
  const int room = cap - n;
  const int add = static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(room)));
  if (add > 0) std::memmove(s.ch + n, text.data(), static_cast<std::size_t>(add));
  n += add;
  s.len = static_cast<std::uint8_t>(n);
}

// Texts searched by position are seen no further than a 16-bit position can count.
std::string_view Positional(std::string_view s) { return s.substr(0, std::min<std::size_t>(s.size(), INT16_MAX)); }

bool IsAnsiUmlaut(unsigned char c) {
  switch (c) {
    case 196: case 214: case 220: case 223: case 228: case 246: case 252:
      return true;
    default:
      return false;
  }
}

}  // namespace

TShortString::TShortString(std::string_view text) { Assign(*this, text, kShortStringMax); }

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

char UpCaseChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char LowCaseChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void IncDigitChar(char& c) {
  if (c == '9') {
    c = '0';
  } else if (IsDigitChar(c)) {
    ++c;
  }
}

TShortString CopySubString(std::string_view s, std::int16_t pos, std::int16_t n) {
  TShortString r;
  if (pos < 1 || n < 1 || static_cast<std::size_t>(pos) > s.size()) return r;
  Assign(r, s.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(n)), kShortStringMax);
  return r;
}

void PadStringTo(TShortString& s, int max, std::int16_t n, char ch) {
  const int target = std::clamp<int>(n, 0, ShortStringCapacity(max));
  for (int i = s.len; i < target; ++i) s.ch[i] = ch;
  s.len = static_cast<std::uint8_t>(target);
}

TShortString FixedToString(const char* field, int n) {
  TShortString r;
  if (field == nullptr || n < 1) return r;
  n = std::min(n, kShortStringMax);
  while (n > 0 && field[n - 1] == ' ') --n;
  Assign(r, std::string_view(field, static_cast<std::size_t>(n)), kShortStringMax);
  return r;
}

void StringToFixed(std::string_view s, char* field, int n) {
  if (field == nullptr || n < 1) return;
  const std::size_t count = std::min(s.size(), static_cast<std::size_t>(n));
  if (count > 0) std::memmove(field, s.data(), count);
  std::memset(field + count, ' ', static_cast<std::size_t>(n) - count);
}

void SetStringLength(TShortString& s, int n) { s.len = static_cast<std::uint8_t>(std::clamp(n, 0, kShortStringMax)); }

void AppendLongString(TShortString& s, int max, std::string_view text) { Append(s, text, max); }

void AssignShortString(TShortString& s, int max, std::string_view text) { Assign(s, text, max); }

void StringToZeroText(std::string_view s, char* buffer, int n) {
  if (buffer == nullptr) return;
  const std::size_t count = std::min(s.size(), static_cast<std::size_t>(std::max(n, 0)));
  if (count > 0) std::memmove(buffer, s.data(), count);
  buffer[count] = '\0';
}

void ZeroTextToString(const char* text, TShortString& s, int max) {
  const int cap = ShortStringCapacity(max);
  int n = 0;
  // Never reads past the capacity, so the text needs no terminator within its first max characters.
  if (text != nullptr) {
    while (n < cap && text[n] != '\0') ++n;
  }
  Assign(s, std::string_view(text == nullptr ? "" : text, static_cast<std::size_t>(n)), cap);
}

void ChangeStringCase(TShortString& s, bool upper) {
  for (int i = 0; i < s.len; ++i) s.ch[i] = upper ? UpCaseChar(s.ch[i]) : LowCaseChar(s.ch[i]);
}

void UpperCaseOem(TShortString& s) {
  for (int i = 0; i < s.len; ++i) {
    switch (static_cast<unsigned char>(s.ch[i])) {
      case 132: s.ch[i] = static_cast<char>(142); break;  // a umlaut
      case 148: s.ch[i] = static_cast<char>(153); break;  // o umlaut
      case 129: s.ch[i] = static_cast<char>(154); break;  // u umlaut
      default: s.ch[i] = UpCaseChar(s.ch[i]); break;
    }
  }
}

void InsertString(TShortString& s, std::int16_t pos, std::string_view t) {
  if (t.empty() || s.len + t.size() > static_cast<std::size_t>(kShortStringMax)) return;
  // A position outside 1..length+1 is taken as the nearer end.
  const int at = std::clamp<int>(pos, 1, s.len + 1) - 1;
  const auto add = static_cast<int>(t.size());
  // t may be a view into s itself: keep a copy before moving the tail.
  char copy[kShortStringMax];
  std::memcpy(copy, t.data(), t.size());
  std::memmove(s.ch + at + add, s.ch + at, static_cast<std::size_t>(s.len - at));
  std::memcpy(s.ch + at, copy, t.size());
  s.len = static_cast<std::uint8_t>(s.len + add);
}

void ReplaceFirst(TShortString& s, std::string_view pattern, std::string_view t) {
  if (pattern.empty()) return;
  const std::size_t found = s.View().find(pattern);
  if (found == std::string_view::npos) return;
  // Refused as a whole when the result would not fit, so the pattern is not lost on its own.
  if (s.len - pattern.size() + t.size() > static_cast<std::size_t>(kShortStringMax)) return;
  TShortString r;
  Assign(r, s.View().substr(0, found), kShortStringMax);
  Append(r, t, kShortStringMax);
  Append(r, s.View().substr(found + pattern.size()), kShortStringMax);
  s = r;
}

TShortString ConcatStrings(std::string_view s, std::string_view t) {
  TShortString r;
  Assign(r, s, kShortStringMax);
  Append(r, t, kShortStringMax);
  return r;
}

TShortString CopyStringMax(std::string_view s, int max) {
  TShortString r;
  Assign(r, s, max);
  return r;
}

void AppendStringMax(TShortString& s, int max, std::string_view t) { Append(s, t, max); }

std::int16_t PosFrom(std::string_view pattern, std::string_view s, std::int16_t pos) {
  s = Positional(s);
  if (pattern.empty()) return 0;
  // A start before the first character searches from the first.
  const std::size_t from = static_cast<std::size_t>(std::max<int>(pos, 1) - 1);
  if (from >= s.size()) return 0;
  const std::size_t found = s.find(pattern, from);
  return found == std::string_view::npos ? 0 : static_cast<std::int16_t>(found + 1);
}

void IncrementTrailingDigits(TShortString& s) {
  for (int i = s.len - 1; i >= 0 && IsDigitChar(s.ch[i]); --i) {
    IncDigitChar(s.ch[i]);
    if (s.ch[i] != '0') return;
  }
}

void IncrementTrailingNumber(TShortString& s) {
  int i = s.len - 1;
  for (; i >= 0 && IsDigitChar(s.ch[i]); --i) {
    IncDigitChar(s.ch[i]);
    if (s.ch[i] != '0') return;
  }
  // The carry ran into a non-digit at i (0-based) or past the start (i = -1). A full string keeps
  // its wrapped digits ("999" -> "000"), so the next increment still gives a new name.
  if (s.len > 0) InsertString(s, static_cast<std::int16_t>(i + 2), "1");
}

namespace {

// Compares pattern from index p and text from index t (0-based) left to right, up to the first '*'
// of the pattern (success) or the end of the pattern (success only at the end of the text).
bool MatchForward(std::string_view pattern, std::size_t p, std::string_view text, std::size_t t) {
  for (;; ++p, ++t) {
    if (p >= pattern.size()) return t >= text.size();
    if (pattern[p] == '*') return true;
    if (t >= text.size()) return false;
    if (pattern[p] != '?' && pattern[p] != text[t]) return false;
  }
}

}  // namespace

std::int16_t MatchWildcard(std::string_view pattern, std::string_view text, std::int16_t start) {
  text = Positional(text);
  pattern = Positional(pattern);
  // A start before the first character counts as the first.
  const int from = std::max<int>(start, 1);
  const int textLen = static_cast<int>(text.size());
  if (pattern.empty() || pattern.front() != '*') {
    return MatchForward(pattern, 0, text, static_cast<std::size_t>(from - 1)) ? static_cast<std::int16_t>(from) : 0;
  }
  if (pattern.back() == '*') {
    // Contains test: the wild characters after the leading '*' each stand for one text character;
    // a pattern of wild characters alone ("*", "*?*") looks for nothing and matches nothing.
    std::size_t k = 1;
    while (k < pattern.size() && (pattern[k] == '*' || pattern[k] == '?')) ++k;
    if (k >= pattern.size()) return 0;
    const int skipped = static_cast<int>(k) - 1;
    for (int t = from - 1 + skipped; t < textLen; ++t) {
      if (text[static_cast<std::size_t>(t)] == pattern[k] &&
          MatchForward(pattern, k, text, static_cast<std::size_t>(t))) {
        return static_cast<std::int16_t>(t + 1 - skipped);
      }
    }
    return 0;
  }
  // Ends-with test: from the right end back to the last '*' of the pattern.
  int p = static_cast<int>(pattern.size()) - 1;
  int t = textLen - 1;
  while (pattern[static_cast<std::size_t>(p)] != '*') {
    if (t < from - 1) return 0;
    const char c = pattern[static_cast<std::size_t>(p)];
    if (c != '?' && c != text[static_cast<std::size_t>(t)]) return 0;
    --p;
    --t;
  }
  return static_cast<std::int16_t>(t + 2);
}

bool HasAnsiUmlauts(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return IsAnsiUmlaut(static_cast<unsigned char>(c)); });
}

std::string OemToAnsiText(std::string_view text) {
  // A text that already holds an ANSI umlaut was converted before; converting again would garble it.
  if (text.empty() || HasAnsiUmlauts(text)) return std::string(text);
  return platform::OemToAnsi(text);
}

std::string AnsiToOemText(std::string_view text) {
  if (!HasAnsiUmlauts(text)) return std::string(text);
  return platform::AnsiToOem(text);
}

std::string TrimTrailingControls(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
  return std::string(text.substr(0, n));
}

namespace {

// Calls visit(token) for each token until it returns false; runs of delimiters separate once.
template <typename Visit>
void ForEachToken(std::string_view text, char delimiter, Visit visit) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == delimiter) ++i;
    if (i >= text.size()) return;
    std::size_t end = text.find(delimiter, i);
    if (end == std::string_view::npos) end = text.size();
    if (!visit(text.substr(i, end - i))) return;
    i = end;
  }
}

}  // namespace

int CountTokens(std::string_view text, char delimiter) {
  int count = 0;
  ForEachToken(text, delimiter, [&](std::string_view) {
    ++count;
    return true;
  });
  return count;
}

std::string GetToken(std::string_view text, char delimiter, int n) {
  std::string result;
  if (n < 1) return result;
  int index = 0;
  ForEachToken(text, delimiter, [&](std::string_view token) {
    if (++index < n) return true;
    result = std::string(token);
    return false;
  });
  return result;
}

int PosAfterSkip(std::string_view pattern, std::string_view text, int skip) {
  const std::size_t from = static_cast<std::size_t>(std::max(skip, 0));
  if (pattern.empty() || from >= text.size()) return 0;
  const std::size_t found = text.substr(from).find(pattern);
  return found == std::string_view::npos ? 0 : static_cast<int>(found + 1);
}

std::string LoadResourceText(int id) {
  const std::string_view text = platform::ResourceString(id);
  return std::string(text.substr(0, std::min<std::size_t>(text.size(), kShortStringMax)));
}

}  // namespace kv
