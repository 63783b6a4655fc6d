// kv_macro_asm SOURCE OUTPUT: assembles a shipped macro from its mnemonics into a compiled macro.
// The source is UTF-8; its texts go into the macro in the OEM code page, as macros keep them.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "macro/testing/vxx_assembler.h"
#include "platform/text/codepages.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kv_macro_asm SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kv_macro_asm: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    const std::string compiled = kv::testing::TVxxAssembler().File(kv::platform::Utf8ToOem(text.str()));
    kv::testing::TVxxAssembler::Write(argv[2], compiled);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kv_macro_asm: %s: %s\n", argv[1], e.what());
    return 1;
  }
  std::ifstream check(argv[2], std::ios::binary);
  if (!check) {
    std::fprintf(stderr, "kv_macro_asm: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
