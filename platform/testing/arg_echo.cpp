// A child program for the tests of program starting. It writes its working folder and then each
// of its arguments (argv[1] onwards), every one followed by a zero byte, to the file named by the
// environment variable KV_ARG_ECHO_OUT. The text is written beside that file and renamed onto it,
// so a test that waits for the file never reads half of it.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("KV_ARG_ECHO_OUT");
  if (!out || !*out) return 2;
  std::string text;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) text += cwd;
  text += '\0';
  for (int i = 1; i < argc; ++i) {
    text += argv[i];
    text += '\0';
  }
  const std::string part = std::string(out) + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return 3;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) return 4;
  return std::rename(part.c_str(), out) == 0 ? 0 : 5;
}
