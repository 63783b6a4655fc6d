/*
 * Turns a raw DXF text into CP1250 of bounded length in three steps: the source bytes become
 * UTF-8, the backslash escapes are expanded within that UTF-8, and the result is converted to
 * CP1250. SetSource picks the converter of the first step, so it has to run before the texts of
 * that code page are decoded. Both long-lived iconv descriptors carry conversion state between
 * calls, so one decoder must not serve two threads at once. A descriptor that could not be opened
 * equals kNoConverter, and the steps then fall back to plain byte handling.
 */
#include "drivers/rududor/dxf_text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kv::dxf {
namespace {

// iconv_open reports failure with this value, not with null.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value is overwritten even when a later digit fails, so use it after true alone. "00E9" gives
// 233.
bool Hex4(std::string_view text, std::size_t at, unsigned& value) {
  if (at + 4 > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int digit = HexDigit(text[at + i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

void AppendUtf8(unsigned code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    if (code >= 0xD800 && code <= 0xDFFF) code = '?';
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the UTF-8 character at text[at], 0 when the bytes are not one.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // The top bits of the lead byte give the length: 0xE2 >> 4 is 14, so three bytes. A continuation
  // byte in the lead position matches none and gives 0.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  return length;
}

// Runs a converter over input, a character it cannot take becoming "?" (skipping step(input)
// bytes of the input).
template <class Step>
void Convert(iconv_t converter, std::string_view input, std::string& out, Step step) {
  // Returns the converter to its initial state, as an earlier text may have left it in the middle
  // of a sequence.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char buffer[512];
  while (inLeft > 0) {
    char* target = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &inLeft, &target, &outLeft);
    // iconv advances its pointers even when it stops early, so the converted part is kept before
    // the error is looked at.
    out.append(buffer, static_cast<std::size_t>(target - buffer));
    if (done != static_cast<std::size_t>(-1)) break;
    // The buffer is full: the next round goes on from the same input with an empty one.
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: one character cannot be taken.
    out += '?';
    // At least one byte is skipped, otherwise a refused character would hold the loop forever.
    const std::size_t skip = std::max<std::size_t>(1, step(std::string_view(in, inLeft)));
    in += std::min(skip, inLeft);
    inLeft -= std::min(skip, inLeft);
  }
}

// \M+n: the code page of a double-byte text.
const char* MultiByteCodePage(char n) {
  switch (n) {
    case '1':
      return "CP932";
    case '2':
      return "CP950";
    case '3':
      return "CP949";
    case '4':
      return "JOHAB";
    case '5':
      return "CP936";
    default:
      return nullptr;
  }
}

}  // namespace

TTextDecoder::TTextDecoder() {
  toTarget_ = iconv_open("CP1250", "UTF-8");
  toUtf8_ = iconv_open("UTF-8", source_.c_str());
}

TTextDecoder::~TTextDecoder() {
  if (toUtf8_ != kNoConverter) iconv_close(toUtf8_);
  if (toTarget_ != kNoConverter) iconv_close(toTarget_);
}

void TTextDecoder::SetSource(std::string_view codePage) {
  std::string upper;
  // Spaces are dropped and letters raised first, so "dos 852" becomes "DOS852" and then "CP852".
  for (char c : codePage)
    if (c != ' ') upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  std::string name = "CP1252";
  if (upper == "UTF-8" || upper == "UTF8")
    name = "UTF-8";
  else if (upper.starts_with("ANSI_") && upper.size() > 5)
    name = "CP" + upper.substr(5);
  else if (upper.starts_with("DOS") && upper.size() > 3)
    name = "CP" + upper.substr(3);
  else if (upper.starts_with("ISO8859-"))
    name = "ISO-8859-" + upper.substr(8);
  if (name == source_) return;
  const iconv_t converter = iconv_open("UTF-8", name.c_str());
  // An unknown code page reads as the DXF default.
  if (converter == kNoConverter) return;
  // The old converter is closed once the new one is open, so a failed open leaves source_ and
  // toUtf8_ as a matching pair.
  if (toUtf8_ != kNoConverter) iconv_close(toUtf8_);
  toUtf8_ = converter;
  source_ = name;
}

std::string TTextDecoder::ToUtf8(std::string_view raw) {
  std::string out;
  if (source_ == "UTF-8" || toUtf8_ == kNoConverter) {
    // Only whole characters pass; a broken sequence becomes "?".
    for (std::size_t i = 0; i < raw.size();) {
      const std::size_t length = Utf8Length(raw, i);
      if (length == 0) {
        out += '?';
        ++i;
      } else {
        out.append(raw.substr(i, length));
        i += length;
      }
    }
    return out;
  }
  Convert(toUtf8_, raw, out, [](std::string_view) { return std::size_t{1}; });
  return out;
}

void TTextDecoder::AppendEscapes(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned code = 0;
    if (text[i] == '\\' && i + 2 < text.size() && text[i + 2] == '+') {
      const char letter = text[i + 1];
      if ((letter == 'U' || letter == 'u') && Hex4(text, i + 3, code)) {
        AppendUtf8(code, out);
        // Six here and one from the loop pass the seven characters of \U+XXXX. A malformed escape
        // falls through and is copied as text.
        i += 6;
        continue;
      }
      if ((letter == 'M' || letter == 'm') && i + 3 < text.size() && MultiByteCodePage(text[i + 3]) &&
          Hex4(text, i + 4, code)) {
        // The high byte goes first: 82A0 becomes the bytes 82 A0.
        const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        const iconv_t converter = iconv_open("UTF-8", MultiByteCodePage(text[i + 3]));
        if (converter == kNoConverter) {
          out += '?';
        } else {
          std::string decoded;
          // A code below 0x100 is no pair, so nothing is converted and "?" results. The step of 2
          // makes a refused pair one "?", not two.
          Convert(converter, std::string_view(bytes, code < 0x100 ? 0 : 2), decoded,
                  [](std::string_view) { return std::size_t{2}; });
          iconv_close(converter);
          out += decoded.empty() ? "?" : decoded;
        }
        i += 7;
        continue;
      }
    }
    out += text[i];
  }
}

void TTextDecoder::ToCp1250(std::string_view utf8, std::string& out) {
  if (toTarget_ == kNoConverter) {
    for (char c : utf8) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return;
  }
  // Skips the whole UTF-8 character, so one that CP1250 lacks gives a single "?".
  Convert(toTarget_, utf8, out, [](std::string_view rest) {
    const std::size_t length = rest.empty() ? 1 : Utf8Length(rest, 0);
    return length == 0 ? std::size_t{1} : length;
  });
}

std::string TTextDecoder::Decode(std::string_view raw, std::size_t limit) {
  bool plain = true;
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') {
      plain = false;
      break;
    }
  // Most texts are ASCII without escapes: they pass unchanged.
  if (plain) return std::string(raw.substr(0, limit));
  // A raw text longer than any field is cut first, so that no field's conversion runs long.
  if (raw.size() > 8 * limit + 16) raw = raw.substr(0, 8 * limit + 16);
  std::string escaped;
  // Escapes are sought after the conversion because a double-byte character may hold the backslash
  // byte as its second half.
  AppendEscapes(ToUtf8(raw), escaped);
  std::string out;
  ToCp1250(escaped, out);
  // CP1250 has one byte a character, so the cut splits none.
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace kv::dxf
