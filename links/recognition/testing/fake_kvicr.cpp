// A stand-in for the recognition process: it talks over descriptor 3 as kvicr does and logs what
// it is asked. FAKE_KVICR_LOG: the log file (one line per request: "<code> <value>", first the
// arguments); FAKE_KVICR_VERSION: the version it reports ("none": no answer at all);
// FAKE_KVICR_TYPE: the characters it types (then Enter) when a window is announced.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kChannel = 3;

void Put(std::uint8_t* b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t Get(const std::uint8_t* b, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}
void Answer(std::uint32_t message, std::int64_t value, std::int64_t param) {
  std::uint8_t b[24] = {};
  Put(b, message, 4);
  Put(b + 8, static_cast<std::uint64_t>(value), 8);
  Put(b + 16, static_cast<std::uint64_t>(param), 8);
  send(kChannel, b, sizeof b, MSG_NOSIGNAL);
}
std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v != nullptr ? v : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  FILE* log = std::fopen(Env("FAKE_KVICR_LOG", "/dev/null").c_str(), "a");
  if (log == nullptr) return 2;
  std::string args = "args";
  for (int i = 1; i < argc; ++i) args += std::string(" ") + argv[i];
  std::fprintf(log, "%s\n", args.c_str());
  std::fflush(log);
  const std::string version = Env("FAKE_KVICR_VERSION", "10");
  const std::string typed = Env("FAKE_KVICR_TYPE");
  for (;;) {
    std::uint8_t b[24];
    const ssize_t n = recv(kChannel, b, sizeof b, 0);
    if (n <= 0) break;
    if (n != 24 || Get(b, 4) != 1334) continue;
    const auto value = static_cast<std::int64_t>(Get(b + 8, 8));
    const auto code = static_cast<std::int64_t>(Get(b + 16, 8));
    std::fprintf(log, "%lld %s\n", static_cast<long long>(code), value != 0 ? "x" : "0");
    std::fflush(log);
    if (code == 2 && version != "none") Answer(0x537, 0, std::atoi(version.c_str()));
    if (code == 4) Answer(0x538, value == 0 ? 1 : 0, 0);
    if (code == 0 && value != 0) {
      for (char c : typed) Answer(0x53A, static_cast<unsigned char>(c), 0);
      if (!typed.empty()) Answer(0x53A, 13, 0);
    }
    if (code == 3) {
      // A ready answer that comes too late, then the end.
      Answer(0x537, 0, 10);
      Answer(0x537, 1, 0);
      break;
    }
  }
  std::fclose(log);
  return 0;
}
