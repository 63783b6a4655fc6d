/*
 * Assembles a line-based source into a byte image indexed by VM address, then cuts that image into
 * the page blocks of a macro file. Two passes run over the same text: the first collects the
 * labels' addresses, the second emits the bytes with every label known. This holds together
 * because the width of an operand comes from the opcode table or the directive, not from its
 * value, so both passes lay the code out alike. Paging and writing to disk are separate static
 * steps that need only the finished bytes.
 */
#pragma once
// Turns the machine's mnemonics into a compiled macro (".VXX") for tests, benchmarks and the fuzzer.
//
//   ; a comment            label:               MNEMONIC operand, operand
//   .org 4000              places what follows at that VM address
//   .entry label           the entry address (default: the first instruction)
//   .stack 60000           the first free address, the stack's base (default: behind the image)
//   .byte 1, 2   .word -3   .long label   .real 2.5   .string "text", capacity
//   OP 229                 a raw opcode byte
//
// Operands are numbers or labels; a label stands for its address wherever a number may stand.
// Opcode rows that no compiled code distinguishes share a name (NOP, DROP8, ISNIL).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv::testing {

// Each letter in `operands` stands for one operand, in the order its bytes follow the opcode, and
// "" means the opcode stands alone. PUSH4 and PUSH4R both carry four bytes; the letter decides
// whether the text is read as an integer or label, or as a real.
struct TVxxOpcode {
  const char* name;
  std::uint8_t op;
  const char* operands;  // b byte, w int16, l int32 (or label), r real
};

// Rows are found by name, so their order is free but a name may appear only once. An opcode
// without a row, such as 229, can still be written with OP. CALLA, CALLB and CALLC take a second
// byte as operand: "CALLA 198" becomes the bytes 222, 198.
inline const std::vector<TVxxOpcode>& VxxOpcodes() {
  static const std::vector<TVxxOpcode> table = {
      {"ADDI", 0, ""}, {"SUBI", 1, ""}, {"MULI", 2, ""}, {"DIVI", 3, ""}, {"MODI", 4, ""}, {"NEGI", 5, ""},
      {"ABSI", 6, ""}, {"NOP", 7, ""}, {"ADDR", 14, ""}, {"SUBR", 15, ""}, {"MULR", 16, ""}, {"DIVR", 17, ""},
      {"MODR", 18, ""}, {"NEGR", 19, ""}, {"ABSR", 20, ""}, {"ADDB", 21, ""}, {"SUBB", 22, ""}, {"MULB", 23, ""},
      {"DIVB", 24, ""}, {"MODB", 25, ""}, {"NEGB", 26, ""}, {"GTI", 28, ""}, {"LTI", 29, ""}, {"GEI", 30, ""},
      {"LEI", 31, ""}, {"GTR", 36, ""}, {"LTR", 37, ""}, {"GER", 38, ""}, {"LER", 39, ""}, {"GTB", 40, ""},
      {"LTB", 41, ""}, {"GEB", 42, ""}, {"LEB", 43, ""}, {"LDSV", 44, "ww"}, {"STSV", 45, "ww"},
      {"EQN", 46, "w"}, {"NEN", 47, "w"}, {"NOT", 48, ""}, {"JF", 49, "l"}, {"JNONE", 50, "l"}, {"JT", 51, "l"},
      {"JMP", 52, "l"}, {"JMPS", 53, ""}, {"LDIND", 54, "w"}, {"LDABS", 55, "wl"}, {"STIND", 56, "w"},
      {"STABS", 57, "wl"}, {"LDLOC", 58, "www"}, {"STLOC", 59, "www"}, {"PUSH2", 60, "w"}, {"PUSH4", 61, "l"},
      {"PUSH4R", 62, "r"}, {"PUSH1", 63, "b"}, {"PUSH4A", 64, "l"}, {"ADDOFS", 65, "w"}, {"HALT", 66, ""},
      {"CALL", 67, "lw"}, {"RET", 68, "w"}, {"RETV", 69, "ww"}, {"ABORT", 70, ""}, {"MINI", 71, ""},
      {"MOVE", 72, ""}, {"DUPN", 73, "w"}, {"ADJSP", 74, "w"}, {"INDEX", 75, "ww"}, {"LEALOC", 76, "ww"},
      {"LINE", 77, "ww"}, {"SQRT", 78, ""}, {"SQR", 79, ""}, {"POWR", 80, ""}, {"EXPR", 81, ""}, {"LNR", 82, ""},
      {"SINR", 83, ""}, {"COSR", 84, ""}, {"ATANR", 85, ""}, {"RNDR", 86, ""}, {"TRUNCR", 87, ""}, {"I2R", 88, ""},
      {"ANGLEPP", 89, ""}, {"DISTPP", 90, ""}, {"POLARPT", 91, ""}, {"YIELD2002", 92, ""}, {"YIELD2003", 93, ""},
      {"YIELD2010", 94, ""}, {"YIELD2004", 95, ""}, {"YIELD2001", 96, ""}, {"SHOWINPUT", 97, ""},
      {"SHOWINFO", 98, ""}, {"STUFFKEYS", 99, ""}, {"STRCAT", 100, ""}, {"STRLEN", 101, ""}, {"STRCASE", 102, ""},
      {"STRCOPY", 103, ""}, {"STRDEL", 104, ""}, {"STRINS", 105, ""}, {"STRASG", 106, ""}, {"STRCMPN", 107, ""},
      {"STRPOS", 108, ""}, {"STRPAD", 109, ""}, {"STRINCR", 110, ""}, {"I2S", 111, ""}, {"LEN2S", 112, ""},
      {"R2S", 113, ""}, {"ANG2S", 114, ""}, {"B2I", 117, ""}, {"I2B", 118, ""}, {"YIELD2009", 119, ""},
      {"DEG2RAD", 120, ""}, {"RAD2DEG", 121, ""}, {"UPCASE", 122, ""}, {"LOWCASE", 123, ""}, {"ISUPPER", 124, ""},
      {"ISLOWER", 125, ""}, {"KEYSCLEAR", 126, ""}, {"KEYLABEL", 127, ""}, {"KEYSSHOW", 128, ""}, {"SHOWMENUNAME", 173, ""},
      {"YIELD405", 134, ""}, {"DROP8", 138, ""}, {"FIXREC40", 141, ""}, {"KEYPRESSED", 146, ""},
      {"DELAY", 148, ""}, {"FOPEN", 150, ""}, {"FCREATE", 151, ""}, {"FCLOSE", 152, ""}, {"FREADI", 153, ""},
      {"FREADR", 154, ""}, {"FREADS", 155, ""}, {"FREADB", 156, ""}, {"FSKIPLINE", 157, ""}, {"FWRITEI", 158, ""},
      {"FWRITER", 159, ""}, {"FWRITES", 160, ""}, {"FWRITEB", 161, ""}, {"FNEWLINE", 162, ""}, {"FSTATUS", 163, ""},
      {"FRECSIZE", 177, ""}, {"YIELD2029", 164, ""}, {"YIELD2022", 165, ""},
      {"YIELD2026", 167, ""}, {"YIELD2013", 169, ""}, {"ASINR", 170, ""}, {"ACOSR", 171, ""},
      {"YIELD2005", 172, ""}, {"YIELD2012", 174, ""}, {"ANGLEXY", 175, ""}, {"FSEEK", 176, ""},
      {"MINR", 179, ""}, {"MAXR", 180, ""}, {"ORDER2", 181, ""}, {"SPLITADDR", 183, ""}, {"ISNIL", 199, ""},
      {"S2I", 200, ""}, {"S2R", 201, ""}, {"SETNIL", 202, ""},
      {"GDCLOSE", 132, ""}, {"GDOPEN", 133, ""}, {"W2SCREEN", 147, ""}, {"LAYERCLOSEGROUP", 168, ""},
      {"SHOWLAYERSTATUS", 207, ""},
      {"LAYERMAKECURRENT", 203, ""}, {"LAYERCURRENT", 204, ""}, {"LAYERNAME", 205, ""},
      {"LAYERRENAME", 206, ""}, {"LAYERVISIBLE", 209, ""}, {"LAYERFIRST", 210, ""}, {"LAYERNEXT", 212, ""},
      {"SETCLEAR", 216, ""}, {"SETCOUNT", 220, ""}, {"DRAWINGNAME", 221, ""}, {"YIELD2006", 214, ""}, {"YIELD2011", 215, ""},
      {"CALLA", 222, "b"}, {"CALLB", 223, "b"}, {"CALLC", 224, "b"}, {"YIELD2045", 226, ""},
      {"YIELD2049", 230, ""},
      {"ENTUPDATE", 129, ""}, {"ENTDRAW", 130, ""}, {"ENTDELETE", 131, ""}, {"ENTPICK", 166, ""},
      {"ENTADD", 178, ""}, {"ENTMOVE", 182, ""}, {"FILTERFIRST", 185, ""}, {"FILTERNEXT", 186, ""},
      {"ENTREAD", 187, ""}, {"FILTERINIT", 188, ""}, {"FILTERINITALL", 189, ""}, {"FILTERSCOPE", 190, ""},
      {"FILTERLAYEREND", 191, ""}, {"FILTERLAYER", 192, ""}, {"FILTERWINDOW", 193, ""}, {"FILTERTYPE", 194, ""},
      {"FILTERCHAIN", 195, ""}, {"FILTERGROUP", 196, ""}, {"FILTERSET", 197, ""}, {"FILTERSYMBOL", 198, ""},
      {"SHOWSCALESTATUS", 208, ""}, {"ENTGROUPSTART", 213, ""}, {"SETADD", 217, ""}, {"SETREMOVE", 218, ""},
      {"SETHAS", 219, ""}, {"FILTERATTR", 225, ""}, {"SETREMOVEALL", 227, ""}, {"ENTNEAR", 228, ""},
  };
  return table;
}

// An object can assemble one source after another, since Image drops the old labels and each pass
// resets the image and the write position.
class TVxxAssembler {
 public:
  // The VM image (from address 0) of the source; throws std::runtime_error on a fault of the source.
  std::vector<std::uint8_t> Image(const std::string& source) {
    labels_.clear();
    // This pass serves only to fill labels_; its image is thrown away when the second pass starts.
    // A label used by .org, or as the capacity of a .string, must be defined above that line,
    // because there its value shapes the layout and a forward label still counts as 0 here.
    Pass(source, false);
    Pass(source, true);
    return image_;
  }
  // The ".VXX" bytes: the image in 4064-byte pages behind the header of a fresh block each.
  std::string File(const std::string& source) { return FileOf(Image(source)); }
  static std::string FileOf(const std::vector<std::uint8_t>& image) {
    // Rounds up, with one page even for an empty image: 4064 bytes give one page, 4065 give (4065
    // + 4063) / 4064 = 2.
    const std::size_t pages = std::max<std::size_t>(1, (image.size() + 4063) / 4064);
    std::string file(pages * 4096, '\0');
    for (std::size_t p = 0; p < pages; ++p) {
      char* block = file.data() + p * 4096;
      block[0] = 1;
      // The page number goes in low byte first: page 300 is stored as 44, 1.
      block[22] = static_cast<char>(p & 0xFF);
      block[23] = static_cast<char>(p >> 8);
      block[24] = 1;
      const std::size_t from = p * 4064;
      // The last page is usually filled only in part; the rest keeps the zeros the string was
      // created with.
      if (from < image.size()) std::memcpy(block + 32, image.data() + from, std::min<std::size_t>(4064, image.size() - from));
    }
    return file;
  }
  static void Write(const std::string& path, const std::string& bytes) {
    // Binary mode keeps bytes equal to a newline from being translated on Windows, which would
    // shift everything behind them. The stream closes on return, so the file can be loaded right
    // after.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  // Kept from the first pass to the second; this is what makes forward jumps possible.
  std::map<std::string, std::int64_t> labels_;
  std::vector<std::uint8_t> image_;
  // The VM address the next byte goes to, which is also its index in image_.
  std::int64_t at_ = 0;
  bool final_ = false;

  [[noreturn]] static void Fault(const std::string& what) { throw std::runtime_error("vxx: " + what); }

  std::int64_t Value(std::string token) {
    while (!token.empty() && (token.back() == ' ' || token.back() == ',')) token.pop_back();
    while (!token.empty() && token.front() == ' ') token.erase(0, 1);
    if (token.empty()) Fault("missing operand");
    // A leading digit or sign makes the token a number, so a label must not begin with one. Base 0
    // lets the prefix choose the notation: 0x10 is 16, and 010 is octal 8.
    if (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' || token[0] == '+') {
      return std::stoll(token, nullptr, 0);
    }
    const auto found = labels_.find(token);
    if (found != labels_.end()) return found->second;
    // In the first pass an unknown name may still be defined further down, so it yields 0; in the
    // second it can only be a mistake.
    if (final_) Fault("unknown label " + token);
    return 0;
  }
  // Writes the low n bytes of v, lowest first, whatever the size of v: -3 as a word gives 253,
  // 255, and 300 as a byte gives 44.
  void Emit(std::int64_t v, int n) {
    // The limit is 4096 pages of 4064 bytes, so a page number always fits the two header bytes.
    if (at_ < 0 || at_ + n > 16'646'144) Fault("address outside the space");
    // The image only grows. Gaps left by .org read as zero, and going back to a lower address
    // overwrites what was emitted there.
    if (image_.size() < static_cast<std::size_t>(at_ + n)) image_.resize(static_cast<std::size_t>(at_ + n), 0);
    for (int i = 0; i < n; ++i) image_[static_cast<std::size_t>(at_ + i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    at_ += n;
  }
  // Stores the float's bit pattern, not its rounded value: 2.5 becomes the bytes 0, 0, 32, 64.
  // Labels are not accepted here.
  void EmitReal(const std::string& token) {
    const float f = std::stof(token);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Emit(bits, 4);
  }
  // Cuts at commas outside quotes and leaves the quotes in place for .string to strip. A blank
  // last part is dropped, so a line without operands gives an empty list, which is what opcodes
  // without operands are checked against.
  static std::vector<std::string> Split(const std::string& rest) {
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false;
    for (char c : rest) {
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) {
        parts.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    if (part.find_first_not_of(' ') != std::string::npos) parts.push_back(part);
    return parts;
  }

  void Pass(const std::string& source, bool final) {
    final_ = final;
    // The first 12 bytes are reserved: the entry address goes to 4 and the stack base to 8 once
    // the whole source is read.
    image_.assign(12, 0);
    at_ = 12;
    std::int64_t entry = -1, stack = -1;
    std::string entryLabel;
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
      // Cuts a comment only when no quote stands before the semicolon, so a semicolon inside a
      // text survives.
      if (const auto semi = line.find(';'); semi != std::string::npos && line.find('"') > semi) line.erase(semi);
      std::istringstream words(line);
      std::string word;
      if (!(words >> word)) continue;
      if (word.back() == ':') {
        // An instruction may follow on the same line. Label names must be unique, since a second
        // definition replaces the first.
        labels_[word.substr(0, word.size() - 1)] = at_;
        if (!(words >> word)) continue;
      }
      std::string rest;
      std::getline(words, rest);
      const std::vector<std::string> args = Split(rest);
      if (word == ".org") {
        at_ = Value(args.at(0));
      } else if (word == ".entry") {
        entryLabel = args.at(0);
      } else if (word == ".stack") {
        stack = Value(args.at(0));
      } else if (word == ".byte" || word == ".word" || word == ".long") {
        const int n = word == ".byte" ? 1 : word == ".word" ? 2 : 4;
        for (const std::string& a : args) Emit(Value(a), n);
      } else if (word == ".real") {
        for (const std::string& a : args) EmitReal(a);
      } else if (word == ".string") {
        const std::string& quoted = args.at(0);
        const auto first = quoted.find('"'), last = quoted.rfind('"');
        if (first == std::string::npos || last == first) Fault("string without quotes");
        const std::string text = quoted.substr(first + 1, last - first - 1);
        const std::int64_t capacity = args.size() > 1 ? Value(args[1]) : static_cast<std::int64_t>(text.size());
        // A length byte, then the characters padded with zeros to the capacity: "PLAN", 40 takes
        // 41 bytes, with 4 in the first. The text must not be longer than its capacity, because
        // the length byte counts the whole text.
        Emit(static_cast<std::int64_t>(text.size()), 1);
        for (std::int64_t i = 0; i < capacity; ++i) Emit(i < static_cast<std::int64_t>(text.size()) ? static_cast<unsigned char>(text[i]) : 0, 1);
      } else if (word == "OP") {
        // The default entry is the first instruction in source order, not the lowest address; data
        // directives do not set it.
        if (entry < 0) entry = at_;
        Emit(Value(args.at(0)), 1);
      } else {
        const TVxxOpcode* row = nullptr;
        for (const TVxxOpcode& r : VxxOpcodes()) {
          if (word == r.name) row = &r;
        }
        if (!row) Fault("unknown mnemonic " + word);
        if (entry < 0) entry = at_;
        Emit(row->op, 1);
        const std::string kinds = row->operands;
        // The count must match exactly, or the machine would read the following opcodes as
        // operands. "LDABS 2, 2100" has the kinds "wl" and takes 1 + 2 + 4 = 7 bytes.
        if (args.size() != kinds.size()) Fault(word + ": operands");
        for (std::size_t i = 0; i < kinds.size(); ++i) {
          if (kinds[i] == 'r') {
            EmitReal(args[i]);
          } else {
            Emit(Value(args[i]), kinds[i] == 'b' ? 1 : kinds[i] == 'w' ? 2 : 4);
          }
        }
      }
    }
    // Resolved only after the last line, so .entry may stand above the label it names.
    if (!entryLabel.empty()) entry = Value(entryLabel);
    // One past the highest address emitted, which is the stack base when no .stack is given; data
    // placed far up by .org therefore moves the stack behind it.
    const std::int64_t end = static_cast<std::int64_t>(image_.size());
    at_ = 4;
    Emit(entry < 0 ? 12 : entry, 4);
    Emit(stack < 0 ? end : stack, 4);
  }
};

}  // namespace kv::testing
