#pragma once
// Texts of a DXF file into the CP1250 the program reads: from the file's code page ($DWGCODEPAGE
// up to AC1018, UTF-8 from AC1021 on) by iconv, with the "\U+XXXX" and "\M+nXXXX" escapes decoded
// here; a character CP1250 lacks becomes "?". "%%", "^" and the paragraph codes stay as they are.
#include <iconv.h>

#include <string>
#include <string_view>

namespace kv::dxf {

class TTextDecoder {
 public:
  TTextDecoder();
  ~TTextDecoder();
  TTextDecoder(const TTextDecoder&) = delete;
  TTextDecoder& operator=(const TTextDecoder&) = delete;

  // The file's code page: a $DWGCODEPAGE value ("ANSI_1250", "DOS852"), or "UTF-8".
  void SetSource(std::string_view codePage);
  // The text in CP1250, at most limit bytes.
  std::string Decode(std::string_view raw, std::size_t limit);

 private:
  std::string ToUtf8(std::string_view raw);
  void AppendEscapes(std::string_view utf8, std::string& out);
  void ToCp1250(std::string_view utf8, std::string& out);

  std::string source_ = "CP1252";
  iconv_t toUtf8_ = reinterpret_cast<iconv_t>(-1);
  iconv_t toTarget_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace kv::dxf
