#pragma once
// Tests of Windows fonts see the same fonts on every machine: a fontconfig configuration of their
// own that knows four faces of Debian's fonts-dejavu-core and nothing else: DejaVu Sans regular and
// bold, DejaVu Sans Mono and DejaVu Serif. So an italic is always the slanted regular face, and a
// bold DejaVu Serif the emboldened regular one.
// The font library reads its configuration once per process, so every test that uses it calls
// UseDejaVuFontsOnly() first; the configuration's folder stays until the process ends.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace veviviz::testing {

inline constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

class TDejaVuConfig {
 public:
  TDejaVuConfig() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "kv_dejavu_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir_ = pattern;
    std::error_code ec;
    fs::create_directory(dir_ / "fonts", ec);
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"}) {
      const fs::path file = fs::path(kDejaVuFolder) / face;
      if (!fs::exists(file)) return;
      fs::create_symlink(file, dir_ / "fonts" / face, ec);
      if (ec) return;
    }
    std::ofstream(dir_ / "fonts.conf") << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                       << "<fontconfig>\n  <dir>" << (dir_ / "fonts").string() << "</dir>\n"
                                       << "  <cachedir>" << (dir_ / "cache").string() << "</cachedir>\n"
                                       << "</fontconfig>\n";
    ok_ = setenv("FONTCONFIG_FILE", (dir_ / "fonts.conf").c_str(), 1) == 0;
  }
  ~TDejaVuConfig() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  TDejaVuConfig(const TDejaVuConfig&) = delete;
  TDejaVuConfig& operator=(const TDejaVuConfig&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::filesystem::path dir_;
  bool ok_ = false;
};

// False when the faces are not installed.
inline bool UseDejaVuFontsOnly() {
  static const TDejaVuConfig config;
  return config.Ok();
}

}  // namespace veviviz::testing
