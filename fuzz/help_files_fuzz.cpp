// Feeds one input to the help viewer as its index file and as its page file, as a damaged or
// foreign help file in the language folder would reach it: the lookup takes the input's first key
// as what it asks for, and a page found is shown on the headless console and paged through with a
// fixed script of keys. Then the input is shown as a page file under an index that names all of
// it. What must hold for any input: no crash, no undefined behaviour, no read beyond the files (a
// page whose offsets pass the page file's end is not shown), every key of the script taken.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target help_files_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/help_files_fuzz -max_total_time=3600 <copy> fuzz/corpus/help_files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/ports/seams.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "fuzz/scratch_state.h"
#include "shell/console/crt_text.h"
#include "shell/help/help_files.h"
#include "shell/help/help_viewer.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Down, page down twice, up, F1, F2, page up, then Esc; counts what it gave.
class TScript final : public kv::TInputEventPort {
 public:
  bool ReadInputEvent(kv::TInputEvent&) override { return false; }
  std::int16_t ReadKey() override {
    static constexpr std::int16_t kKeys[] = {336, 337, 337, 328, 315, 316, 329, 27};
    return next < sizeof kKeys / sizeof kKeys[0] ? kKeys[next++] : 0;
  }
  std::size_t next = 0;
};

const std::string& Folder() {
  static const std::string folder = [] {
    kv::fuzz::UseScratchStateFolder("help_files_fuzz");
    std::string f = std::string(std::getenv("XDG_STATE_HOME")) + "/help/";
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

void Write(const std::string& name, std::string_view bytes) {
  std::ofstream(Folder() + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PutInt32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Shows the page the lookup finds; the script must have been read to its end when it shows.
void LookAndShow(std::string_view menu, std::string_view topic) {
  TScript script;
  kv::InstallPort<kv::TInputEventPort>(&script);
  kv::THelpEntry entry;
  if (kv::HelpLookup(entry, "H", menu, topic) && kv::ShowHelpPage(entry, "H", menu, topic)) Check(script.next == 8);
  kv::InstallPort<kv::TInputEventPort>(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  const std::string folder = Folder();
  kv::ResetContext();
  kv::AllocSystemVariables();
  kv::Hooks().messageText = [](int n) {
    return n == kv::kCrtSchemeMessage ? std::string("711311611070470731030170") : std::string();
  };
  kv::Sys().msgDelimiter = '~';
  kv::InitCrt(false, 0);
  kv::SetConfiguredPath(6, folder);

  // The input as both files; the first record's key (when there is one) as the question.
  Write("H.idx", bytes);
  Write("H.hlp", bytes);
  std::string key(16, ' ');
  if (bytes.size() > 5) key.replace(0, std::min<std::size_t>(16, bytes.size() - 5), bytes.substr(5, 16));
  LookAndShow(key.substr(8, 8), key.substr(0, 8));
  LookAndShow(kv::HelpName8("M"), kv::HelpName8(""));

  // The input as a page file under an index that names all of it.
  std::string index(1, '*');
  PutInt32(index, 1);
  index += "PAGE    *       ";
  PutInt32(index, 0);
  PutInt32(index, static_cast<std::uint32_t>(bytes.size()));
  Write("H.idx", index);
  TScript script;
  kv::InstallPort<kv::TInputEventPort>(&script);
  kv::THelpEntry entry;
  Check(kv::HelpLookup(entry, "H", kv::HelpName8("ANY"), kv::HelpName8("PAGE")));
  Check(kv::ShowHelpPage(entry, "H", kv::HelpName8("ANY"), kv::HelpName8("PAGE")));
  Check(script.next == 8);
  kv::InstallPort<kv::TInputEventPort>(nullptr);
  return 0;
}
