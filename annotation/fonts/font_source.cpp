/*
 * Turns the text form of a vector font into the bytes of a font file in one forward pass. The
 * source is first cut into tokens that remember their line. The assembler then walks them with a
 * single cursor, collects the current glyph's strokes in a buffer and writes its record when the
 * next glyph or the end of the source is reached, since the stroke count stands before the
 * strokes. A failing step fills in the error and returns false straight up the calls, so the first
 * fault ends the build.
 */
#include "annotation/fonts/font_source.h"

#include <charconv>
#include <cstdint>
#include <vector>

// Built into the core and, on its own, into the build step that compiles the shipped fonts: it
// uses nothing but the standard library.
namespace kv {
namespace {

constexpr char kFontFileSkippedByte = 0x1A;
// The record stores the count as a signed 16-bit number, so this is the largest it can hold.
constexpr int kMaxFontStrokeCount = 32767;
constexpr int kMaxGlyphArcRadius = 65535;

// The text is a view into the source, which must outlive the tokens.
struct TSourceToken {
  std::string_view text;
  int line = 0;
};

// Only '\n' advances the line and '\r' counts as a blank, so both kinds of line end give the same
// numbers. A '#' also ends a word it touches: "up#x" yields "up".
std::vector<TSourceToken> SplitFontSource(std::string_view source) {
  std::vector<TSourceToken> tokens;
  int line = 1;
  std::size_t i = 0;
  while (i < source.size()) {
    const char c = source[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      while (i < source.size() && source[i] != '\n') ++i;
    } else {
      const std::size_t start = i;
      // The word stops in front of its '\n' without consuming it, so that the outer loop counts
      // the line.
      while (i < source.size() && source[i] != ' ' && source[i] != '\t' && source[i] != '\r' &&
             source[i] != '\n' && source[i] != '#')
        ++i;
      tokens.push_back({source.substr(start, i - start), line});
    }
  }
  return tokens;
}

// A leading '+' is dropped first because from_chars does not take one. The number must use up the
// whole text, so "12x" fails, as does a value too large for an int. On a range failure value has
// already been overwritten.
bool ParseSourceInt(std::string_view text, int low, int high, int& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// A width in font units, at most two decimals, as hundredths.
bool ParseSourceWidth(std::string_view text, int& hundredths) {
  // The point is removed and the fraction filled up to two digits, which keeps the conversion in
  // integers: "-2.5" becomes "-250", "1" becomes "100" and ".5" becomes "50".
  const std::size_t point = text.find('.');
  std::string digits(text.substr(0, point));
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // This must precede the padding below, where 2 - fraction.size() would wrap around for a longer
  // fraction.
  if (fraction.size() > 2) return false;
  digits += fraction;
  digits.append(2 - fraction.size(), '0');
  // A point with nothing after it, as in "1.", is refused.
  if (point != std::string_view::npos && fraction.empty()) return false;
  return ParseSourceInt(digits, -32768, 32767, hundredths);
}

class TFontAssembler {
 public:
  TFontAssembler(std::string_view source, TFontSourceError& error) : tokens_(SplitFontSource(source)), error_(error) {}

  // Appends to file, one record per glyph. A source without any glyph is valid and adds nothing.
  bool Run(std::string& file) {
    bool inGlyph = false;
    while (next_ < tokens_.size()) {
      // The reference stays good while operands are read, as the token list does not change after
      // construction.
      const TSourceToken& word = tokens_[next_++];
      if (word.text == "glyph") {
        // The previous glyph has to be written before its successor's operands are read, because
        // they go into the same code_ and width_.
        if (inGlyph && !FinishGlyph(file)) return false;
        int width = 0;
        if (!Operand(word, 0, 255, code_) || !WidthOperand(word, width)) return false;
        width_ = width;
        strokes_.clear();
        glyphLine_ = word.line;
        inGlyph = true;
        continue;
      }
      if (!inGlyph) return Fail(word.line, "\"" + std::string(word.text) + "\" before the first glyph");
      if (!Stroke(word)) return false;
    }
    return !inGlyph || FinishGlyph(file);
  }

 private:
  // Returns false so that a caller can report and leave in one statement.
  bool Fail(int line, std::string what) {
    error_.line = line;
    error_.what = std::move(what);
    return false;
  }

  // Consumes the next token whatever it is, so "sub up" complains about "up". A missing operand is
  // reported at the line of the word, a bad one at its own line.
  bool Operand(const TSourceToken& word, int low, int high, int& value) {
    if (next_ >= tokens_.size()) return Fail(word.line, std::string(word.text) + ": an operand is missing");
    const TSourceToken& operand = tokens_[next_++];
    if (ParseSourceInt(operand.text, low, high, value)) return true;
    return Fail(operand.line, std::string(word.text) + ": \"" + std::string(operand.text) + "\" is not a number in " +
                                  std::to_string(low) + ".." + std::to_string(high));
  }

  bool WidthOperand(const TSourceToken& word, int& hundredths) {
    if (next_ >= tokens_.size()) return Fail(word.line, "glyph: the width is missing");
    const TSourceToken& operand = tokens_[next_++];
    if (ParseSourceWidth(operand.text, hundredths)) return true;
    return Fail(operand.line, "glyph: \"" + std::string(operand.text) + "\" is not a width (-327.68..327.67)");
  }

  // "dx,dy" with both parts signed bytes.
  bool ParsePair(const TSourceToken& token, int& dx, int& dy) {
    const std::size_t comma = token.text.find(',');
    if (comma != std::string_view::npos && ParseSourceInt(token.text.substr(0, comma), -128, 127, dx) &&
        ParseSourceInt(token.text.substr(comma + 1), -128, 127, dy))
      return true;
    return Fail(token.line, "\"" + std::string(token.text) + "\" is not a move dx,dy in -128..127");
  }

  void Emit(int byte) { strokes_.push_back(static_cast<std::uint8_t>(byte)); }

  // The word itself is already consumed; this takes its operands from the cursor and appends the
  // bytes. Bytes emitted before a fault do not reach the file, as the glyph is then never
  // finished.
  bool Stroke(const TSourceToken& word) {
    static constexpr struct {
      std::string_view name;
      int code;
    } kPlain[] = {{"end", 0}, {"down", 1}, {"up", 2}, {"push", 5}, {"pop", 6}};
    for (const auto& plain : kPlain) {
      if (word.text == plain.name) {
        Emit(plain.code);
        return true;
      }
    }
    int a = 0, b = 0, c = 0;
    if (word.text == "div" || word.text == "mul" || word.text == "sub" || word.text == "byte") {
      if (!Operand(word, 0, 255, a)) return false;
      // "byte" has no code of its own: "div 3" gives 3 3, but "byte 13" gives just 13.
      if (word.text != "byte") Emit(word.text == "div" ? 3 : word.text == "mul" ? 4 : 7);
      Emit(a);
      return true;
    }
    if (word.text == "move") {
      if (next_ >= tokens_.size()) return Fail(word.line, "move: dx,dy is missing");
      if (!ParsePair(tokens_[next_++], a, b)) return false;
      Emit(8);
      // Negative moves are stored as two's complement bytes: -128 becomes 128 and -1 becomes 255.
      Emit(a & 0xFF);
      Emit(b & 0xFF);
      return true;
    }
    if (word.text == "path") {
      Emit(9);
      int pairs = 0;
      // A comma is what marks a pair, so the first token without one ends the path and is left for
      // the next stroke.
      while (next_ < tokens_.size() && tokens_[next_].text.find(',') != std::string_view::npos) {
        if (!ParsePair(tokens_[next_], a, b)) return false;
        // The pair 0,0 is the terminator written below, so inside the path it would cut off the
        // rest.
        if (a == 0 && b == 0) return Fail(tokens_[next_].line, "path: 0,0 would end the path early");
        ++next_;
        Emit(a & 0xFF);
        Emit(b & 0xFF);
        ++pairs;
      }
      if (pairs == 0) return Fail(word.line, "path: no dx,dy follows");
      Emit(0);
      Emit(0);
      return true;
    }
    if (word.text == "arc" || word.text == "farc") {
      const bool fractional = word.text == "farc";
      int startOffset = 0, endOffset = 0, radius = 0;
      // The || chain reads the operands strictly from left to right, which is their order in the
      // source.
      if (fractional && (!Operand(word, 0, 255, startOffset) || !Operand(word, 0, 255, endOffset))) return false;
      if (!Operand(word, 0, fractional ? kMaxGlyphArcRadius : 255, radius) || !Operand(word, 0, 7, b) ||
          !Operand(word, 0, 7, c))
        return false;
      // Start octant 2 with count 3 gives 0x23; start 7 with count 0 and "cw" gives 0xF0.
      int octants = b << 4 | c;
      // The optional "cw" is only peeked at, so any other token stays for the next stroke.
      if (next_ < tokens_.size() && tokens_[next_].text == "cw") {
        octants |= 0x80;
        ++next_;
      }
      Emit(fractional ? 11 : 10);
      if (fractional) {
        Emit(startOffset);
        Emit(endOffset);
        // The high byte exists only in the fractional form: a radius of 300 is written as 1, 44.
        Emit(radius >> 8);
      }
      Emit(radius & 0xFF);
      Emit(octants);
      return true;
    }
    if (word.text == "vec") {
      // The length starts at 1, so the byte is at least 0x10 and cannot be mistaken for one of the
      // codes 0 to 11.
      if (!Operand(word, 1, 15, a) || !Operand(word, 0, 15, b)) return false;
      Emit(a << 4 | b);
      return true;
    }
    return Fail(word.line, "unknown stroke code \"" + std::string(word.text) + "\"");
  }

  bool FinishGlyph(std::string& file) {
    // The fault is reported at the line of the glyph word, since the cursor may be far beyond it
    // by now.
    if (strokes_.size() > kMaxFontStrokeCount)
      return Fail(glyphLine_, "glyph " + std::to_string(code_) + ": more than 32767 stroke bytes");
    const int count = static_cast<int>(strokes_.size());
    file.push_back(static_cast<char>(code_));
    // Both numbers go out low byte first; a width of -250 becomes 06 FF.
    for (const int value : {count, width_}) {
      file.push_back(static_cast<char>(value & 0xFF));
      file.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    file.append(strokes_.begin(), strokes_.end());
    return true;
  }

  std::vector<TSourceToken> tokens_;
  std::size_t next_ = 0;
  TFontSourceError& error_;
  int code_ = 0;
  int width_ = 0;
  int glyphLine_ = 0;
  std::vector<std::uint8_t> strokes_;
};

}  // namespace

bool BuildVectorFontFile(std::string_view source, std::string_view signature, std::string& file,
                         TFontSourceError& error) {
  // Earlier contents of file are replaced. After a failure it still holds the signature and the
  // records finished before the fault.
  file.assign(signature);
  file.push_back(kFontFileSkippedByte);
  return TFontAssembler(source, error).Run(file);
}

}  // namespace kv
