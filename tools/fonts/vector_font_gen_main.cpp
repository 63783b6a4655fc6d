// Build-time tool: compiles a vector font from its stroke-code source (annotation/fonts/font_source.h)
// into a font file. The signature is message 1224 as the message file holds it, in the OEM code
// page, so that the loader's comparison with that message matches byte for byte.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "annotation/fonts/font_source.h"
#include "platform/text/message_file_gen.h"

namespace {

constexpr int kSignatureMessage = 1224;
constexpr std::size_t kNumberColumns = 4;

bool ReadWholeText(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Line n of the message file is message n: its number in columns 1-4, the text up to the delimiter.
bool SignatureFromMessages(const std::string& messages, const char* path, std::string& signature) {
  std::string file;
  kv::platform::TMessageSourceError error;
  if (!kv::platform::BuildMessageFile(messages, file, error)) {
    std::fprintf(stderr, "%s:%d: %s\n", path, error.line, error.what.c_str());
    return false;
  }
  std::size_t start = 0;
  for (int line = 0; line < kSignatureMessage && start != std::string::npos; ++line) {
    start = file.find("\r\n", start);
    if (start != std::string::npos) start += 2;
  }
  const std::size_t end = start == std::string::npos ? start : file.find(kv::platform::kMessageDelimiter, start);
  if (end == std::string::npos || end <= start + kNumberColumns) {
    std::fprintf(stderr, "%s: message %d, the font files' signature, has no text\n", path, kSignatureMessage);
    return false;
  }
  signature = file.substr(start + kNumberColumns, end - start - kNumberColumns);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s messages.txt font.src font.chr\n", argv[0]);
    return 2;
  }
  std::string messages, source, signature;
  for (const auto& [path, text] : {std::pair{argv[1], &messages}, std::pair{argv[2], &source}}) {
    if (!ReadWholeText(path, *text)) {
      std::fprintf(stderr, "%s: cannot open\n", path);
      return 1;
    }
  }
  if (!SignatureFromMessages(messages, argv[1], signature)) return 1;
  std::string file;
  kv::TFontSourceError error;
  if (!kv::BuildVectorFontFile(source, signature, file, error)) {
    std::fprintf(stderr, "%s:%d: %s\n", argv[2], error.line, error.what.c_str());
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << file;
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write\n", argv[3]);
    std::remove(argv[3]);
    return 1;
  }
  return 0;
}
