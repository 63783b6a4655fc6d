// Build-time tool: writes the message file from its UTF-8 source (see message_file_gen.h).
// A fault of the source stops the build with its line and what is wrong.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/text/message_file_gen.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s messages.txt Kavrel9.msg\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open\n", argv[1]);
    return 1;
  }
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string file;
  kv::platform::TMessageSourceError error;
  if (!kv::platform::BuildMessageFile(source, file, error)) {
    std::fprintf(stderr, "%s:%d: %s\n", argv[1], error.line, error.what.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << file;
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
