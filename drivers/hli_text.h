#pragma once
// The texts of the HLI records are CP1250, as the program keeps them; the files are UTF-8. Shared
// by the reader and the writer module. A byte that cannot be converted becomes "?".
#include <iconv.h>

#include <string>
#include <string_view>

namespace kv::hliabi {

inline std::string ConvertHliText(std::string_view text, const char* to, const char* from) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  char buffer[1024];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    char* target = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &inLeft, &target, &outLeft);
    out.append(buffer, static_cast<std::size_t>(target - buffer));
    if (done == static_cast<std::size_t>(-1) && inLeft > 0 && outLeft == sizeof buffer) {
      out.push_back('?');
      ++in;
      --inLeft;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(converter);
  return out;
}
inline std::string HliTextToUtf8(std::string_view text) { return ConvertHliText(text, "UTF-8", "CP1250"); }
inline std::string HliTextFromUtf8(std::string_view text) { return ConvertHliText(text, "CP1250", "UTF-8"); }

}  // namespace kv::hliabi
