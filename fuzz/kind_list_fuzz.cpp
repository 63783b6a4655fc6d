// Kind list files and text-link files through their readers: one input is written as the kind list
// and as a delimited text file, the kinds are loaded and every line of the file is resolved by the
// names of its own header. What must hold for any input: no crash, no undefined behaviour, at most
// 25 kinds each with an 8-character code, at most 100 columns, no resolved text past its limit.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "annotation/text_links/text_links.h"
#include "catalogue/linked_values/linked_values.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/seams.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

class TKindListFuzzPaths final : public kv::TPathPort {
 public:
  std::string PathSlot(int) override { return folder; }
  std::string HomeFolder() override { return folder; }
  std::string folder;
};

TKindListFuzzPaths& FuzzPaths() {
  static TKindListFuzzPaths paths;
  if (paths.folder.empty()) {
    std::string folder = "/tmp/kv_kind_list_fuzz_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    paths.folder = folder + "/";
    kv::AllocSystemVariables();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(FuzzPaths().folder, ignored);
    });
  }
  kv::InstallPort<kv::TPathPort>(&paths);
  kv::Hooks().messageText = [](int n) -> std::string {
    if (n == 899) return "DBALIAS.TXT";
    if (n == 2274) return "ARTIKL  |Artikl";
    if (n == kv::kTextLinkExtensionMessage) return ".TXT";
    return {};
  };
  return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TKindListFuzzPaths& paths = FuzzPaths();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"DBALIAS.TXT", "LINKS.TXT"}) {
    std::ofstream(paths.folder + name, std::ios::binary) << text;
  }
  const auto kinds = kv::LoadComponentKinds();
  Check(kinds.size() <= static_cast<std::size_t>(kv::kComponentKindsMax));
  for (const kv::TComponentKind& kind : kinds) Check(kind.code.size() == kv::kComponentKindCodeLength);

  const std::string header = text.substr(0, text.find_first_of("\r\n"));
  const int fields = kv::CountDelimitedFields(header, 0);
  Check(fields >= 0 && fields <= static_cast<int>(header.size()));
  kv::TTextLinkQuery q;
  kv::InitTextLinkQuery(q);
  kv::SetTextLinkSource(q, paths.folder + "LINKS", kv::kTextLinkTextFile);
  kv::SetTextLinkKeyDelimited(q, header);
  if (kv::PrepareTextLink(q) == 0) {
    Check(q.ColumnCount >= 0 && q.ColumnCount <= kv::kTextLinkColumnsMax);
    q.Delimiter = q.LineBuffer.empty() ? ';' : q.LineBuffer.back();
    for (int line = 1; line <= 8; ++line) {
      q.LineNumber = static_cast<std::int16_t>(line);
      std::string out;
      if (kv::ResolveTextLink(q, 40, out) != 0) break;
      Check(out.size() <= 40);
    }
  }
  kv::InstallPort<kv::TPathPort>(nullptr);
  return 0;
}
