#include "shell/dialogs/rtf_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {
namespace {

// Destinations whose contents are no text of the document.
constexpr std::array<std::string_view, 22> kRtfSkippedDestinations = {
    "fonttbl",   "colortbl",   "stylesheet", "info",          "pict",       "object",
    "header",    "footer",     "headerl",    "headerr",       "footerl",    "footerr",
    "listtable", "listoverridetable", "rsidtbl", "generator", "themedata", "colorschememapping",
    "datastore", "latentstyles", "filetbl", "revtbl"};

// State that ends with its group: an opening brace copies the parent's, so skipping is inherited,
// and the closing brace brings the parent's back.
struct TRtfGroup {
  bool skip = false;
  int unicodeSkip = 1;  // characters that stand in for a \u character
};

// Good for one Read, which moves the result out. It holds a view, so the input must outlive it.
class TRtfReader {
 public:
  TRtfReader(std::string_view in, std::size_t limit) : in_(in), limit_(limit) {}

  std::string Read() {
    // The state outside all groups. Closing braces leave it in place, so Group() has an entry even
    // when the braces do not balance.
    groups_.push_back({});
    while (at_ < in_.size() && !full_) {
      const char c = in_[at_++];
      switch (c) {
        case '{':
          if (groups_.size() < kRtfDepthLimit) {
            groups_.push_back(groups_.back());
          } else {
            // Groups past the limit are merely counted, so their number costs no memory.
            ++ignoredDepth_;
          }
          break;
        case '}':
          // Closing braces pay off the uncounted depth first; otherwise they would pop kept groups
          // that are still open.
          if (ignoredDepth_ > 0) {
            --ignoredDepth_;
          } else if (groups_.size() > 1) {
            groups_.pop_back();
          }
          break;
        case '\\':
          Control();
          break;
        // Raw line ends in the source are layout, not text; breaks come from control words.
        case '\r':
        case '\n':
          break;
        default:
          Character(platform::AnsiToUnicode(static_cast<std::uint8_t>(c)));
          break;
      }
    }
    while (!out_.empty() && (out_.back() == '\n' || out_.back() == '\r')) out_.pop_back();
    return std::move(out_);
  }

 private:
  TRtfGroup& Group() { return groups_.back(); }

  void Emit(char32_t u) {
    if (Group().skip || ignoredDepth_ > 0 || full_) return;
    std::string piece;
    platform::AppendUtf8(piece, u);
    // Checked before appending, so no character is cut in half. full_ then ends the reading, so
    // that a shorter character further on cannot slip in after a gap.
    if (out_.size() + piece.size() > limit_) {
      full_ = true;
      return;
    }
    out_ += piece;
  }

  // A character of the text, unless it stands in for the \u character just read.
  void Character(char32_t u) {
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    Emit(u);
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Called with the cursor just after the backslash.
  void Control() {
    if (at_ >= in_.size()) return;
    const char c = in_[at_];
    if (!IsLetter(c)) {
      ++at_;
      switch (c) {
        case '\\':
        case '{':
        case '}':
          Character(static_cast<unsigned char>(c));
          break;
        case '~':
          Character(U'\u00A0');
          break;
        case '_':
          Character(U'-');
          break;
        case '*':
          // Past the depth limit Group() is still the last kept group, and marking that one would
          // lose its later text.
          if (ignoredDepth_ == 0) Group().skip = true;
          break;
        case '\r':
        case '\n':
          Character(U'\n');
          break;
        case '\'': {
          const int high = at_ < in_.size() ? HexValue(in_[at_]) : -1;
          const int low = at_ + 1 < in_.size() ? HexValue(in_[at_ + 1]) : -1;
          // Nothing is consumed here, so a brace after \' still opens or closes its group.
          if (high < 0) break;
          if (low < 0) {
            ++at_;  // half a character: nothing to show
            break;
          }
          at_ += 2;
          // For example \'e1 is 14 * 16 + 1 = 225, looked up in the ANSI code page.
          Character(platform::AnsiToUnicode(static_cast<std::uint8_t>(high * 16 + low)));
          break;
        }
        default:
          break;  // an optional hyphen and the rest of the symbols: no text
      }
      return;
    }
    std::string_view word;
    const std::size_t wordStart = at_;
    while (at_ < in_.size() && IsLetter(in_[at_])) ++at_;
    // The cursor passes the whole word but 32 letters are kept; every word compared below is
    // shorter, so a cut word matches none.
    word = in_.substr(wordStart, std::min<std::size_t>(at_ - wordStart, 32));
    bool hasNumber = false;
    bool negative = false;
    // The digit loop stops adding at a thousand million, so the value can reach 9999999999: too
    // much for 32 bits, no trouble for 64.
    std::int64_t number = 0;
    if (at_ < in_.size() && in_[at_] == '-') {
      negative = true;
      ++at_;
    }
    while (at_ < in_.size() && in_[at_] >= '0' && in_[at_] <= '9') {
      // Digits past any sensible parameter are read and dropped.
      if (number < 1'000'000'000) number = number * 10 + (in_[at_] - '0');
      hasNumber = true;
      ++at_;
    }
    if (negative) number = -number;
    // One space ends the control word and belongs to it; a second one is text.
    if (at_ < in_.size() && in_[at_] == ' ') ++at_;
    Word(word, hasNumber, number);
  }

  // "bin" is obeyed even in groups too deep to keep, because braces among its bytes would upset
  // the nesting count.
  void Word(std::string_view word, bool hasNumber, std::int64_t number) {
    // Inside the groups too deep to keep, nothing is shown and no group's state may change.
    if (ignoredDepth_ > 0 && word != "bin") return;
    if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
      Character(U'\n');
    } else if (word == "tab" || word == "cell") {
      Character(U'\t');
    } else if (word == "uc" && hasNumber) {
      // Holds for this group and those opened inside it later, until it closes.
      Group().unicodeSkip = static_cast<int>(std::clamp<std::int64_t>(number, 0, 16));
    } else if (word == "u" && hasNumber) {
      // The parameter is a signed 16-bit number: -10179 + 65536 = 55357, or D83D, a surrogate,
      // which becomes U+FFFD below.
      std::int64_t code = number < 0 ? number + 65536 : number;
      char32_t u = code >= 0 && code <= 0xFFFF ? static_cast<char32_t>(code) : U'\uFFFD';
      if (u >= 0xD800 && u <= 0xDFFF) u = U'\uFFFD';
      pendingSkip_ = 0;
      Emit(u);
      pendingSkip_ = Group().unicodeSkip;
    } else if (word == "bin" && hasNumber) {
      // Binary data: its bytes are no text, and a count beyond the input ends it.
      at_ += static_cast<std::size_t>(std::clamp<std::int64_t>(number, 0, static_cast<std::int64_t>(in_.size() - at_)));
    } else if (std::find(kRtfSkippedDestinations.begin(), kRtfSkippedDestinations.end(), word) !=
               kRtfSkippedDestinations.end()) {
      // Silences the rest of the group the word stands in, with its nested groups.
      Group().skip = true;
    }
  }

  std::string_view in_;
  std::size_t limit_;
  std::size_t at_ = 0;
  std::vector<TRtfGroup> groups_;
  int ignoredDepth_ = 0;
  int pendingSkip_ = 0;
  bool full_ = false;
  std::string out_;
};

// Plain text: ANSI lines as they stand, cut at whole characters.
std::string RtfPlainAnsiText(std::string_view text, std::size_t limit) {
  std::string out;
  for (const char c : text) {
    // Makes "\r\n" a plain "\n".
    if (c == '\r') continue;
    std::string piece;
    platform::AppendUtf8(piece, platform::AnsiToUnicode(static_cast<std::uint8_t>(c)));
    if (out.size() + piece.size() > limit) break;
    out += piece;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

std::string RtfToPlainText(std::string_view rtf, std::size_t outputLimit) {
  if (!rtf.starts_with("{\\rtf")) return RtfPlainAnsiText(rtf, outputLimit);
  return TRtfReader(rtf, outputLimit).Read();
}

bool ReadRtfDescription(std::string_view fileName, std::string& text) {
  // Cleared first, so a failure leaves no earlier text behind.
  text.clear();
  const platform::THandle handle =
      platform::OpenFile(fileName, platform::kAccessRead, platform::kShareRead | platform::kShareWrite,
                         platform::TDisposition::kOpenExisting);
  if (handle == platform::kInvalidHandle) return false;
  std::string bytes(kRtfInputLimit, '\0');
  std::size_t filled = 0;
  bool ok = true;
  // A read may give fewer bytes than asked for; 0 is the end of the file.
  while (filled < bytes.size()) {
    const std::int64_t n = platform::ReadFile(handle, bytes.data() + filled, static_cast<std::int64_t>(bytes.size() - filled));
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // Closed before the result is looked at, so the handle is released after a failed read too.
  platform::CloseFile(handle);
  if (!ok) return false;
  // Drops the unfilled zero bytes, which would otherwise be read as characters.
  bytes.resize(filled);
  text = RtfToPlainText(bytes);
  return true;
}

}  // namespace kv
