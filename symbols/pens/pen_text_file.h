#pragma once
// The plain text files of the pen tables (".pen", ".RGB", TEMP.PEN, TEMP.RGB): lines of OEM bytes
// ending in CR LF. A file is never rewritten in place: the new text goes to a fresh file beside the
// old one, is written through to the disk and renamed over it, so a failure at any step leaves the
// user's file as it was.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

// The lines of a text file, without their line ends (CR LF or LF); a last line without an end
// counts. false, and no lines, when the file cannot be opened or read.
bool ReadTextLines(std::string_view name, std::vector<std::string>& lines);

// Each line followed by CR LF. false when any step failed; the file named is then as it was and no
// temporary is left behind.
bool SaveTextLinesReplacing(std::string_view name, const std::vector<std::string>& lines);

// A seam kept for tests: the step of the next saves that fails (1 making the temporary, 2 writing,
// 3 flushing, 4 closing, 5 renaming); 0 none.
enum class TTextSaveStep : int { kNone = 0, kCreate, kWrite, kFlush, kClose, kRename };
TTextSaveStep& TextSaveFaultStep();

// Lines read one after the other, as the pen files are read line by line.
class TTextLineReader {
 public:
  TTextLineReader() = default;
  explicit TTextLineReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool Eof() const { return next_ >= lines_.size(); }
  // The next line; empty at the end.
  std::string ReadLine() { return Eof() ? std::string() : lines_[next_++]; }
  void Skip(std::size_t n) { next_ = std::min(lines_.size(), next_ + n); }
  std::size_t Remaining() const { return lines_.size() - next_; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

}  // namespace kv
