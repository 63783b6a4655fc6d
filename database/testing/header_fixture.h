#pragma once
// A new drawing with the header of a new drawing, for the tests of the header block: the drawing
// fixture's store and scratch layer, the defaults of DefaultDrawingHeader taken with a fixed
// environment (the font "STANDARD", symbol folder C:\KAVREL\SYMBOLY\, the texts of the header's
// messages from data/messages.txt in the OEM code page; every other message reads "{n}"), then
// the layers "L0", ... with the first current. Trace lines are collected.
//
//   kv::testing::THeaderFixture h;          // two layers
//   WriteDrawingHeader();
//   auto block = h.BlockZero();
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "database/drawing/drawing_header.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/files/paths.h"
#include "foundation/testing/source_dir.h"
#include "platform/text/codepages.h"

namespace kv::testing {

// The header's messages as data/messages.txt gives them, in the OEM code page.
inline std::map<int, std::string> HeaderMessages() {
  static const int wanted[] = {627, 1222, 1384, 1849, 2889, 6546, 6547, 6549, 6677};
  std::map<int, std::string> texts;
  std::ifstream in(kv::testing::SourceDir() + "/data/messages.txt");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    const int n = std::stoi(line.substr(0, tab));
    for (int w : wanted) {
      if (w == n) texts[n] = platform::Utf8ToOem(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
    }
  }
  return texts;
}

using TBlockImage = std::array<std::uint8_t, kBlockSize>;

class THeaderFixture : public TDrawingFixture {
 public:
  explicit THeaderFixture(int layerCount = 2) : TDrawingFixture(0) {
    Hooks().messageText = [texts = HeaderMessages()](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : "{" + std::to_string(n) + "}";
    };
    Hooks().trace = [this](std::string_view line) { traces.emplace_back(line); };
    Dev().fontName = "STANDARD";
    SetConfiguredPath(2, "C:\\KAVREL\\SYMBOLY\\");
    DefaultDrawingHeader();
    for (int i = 0; i < layerCount; ++i) layers.push_back(NewLayer("L" + std::to_string(i)));
    if (layerCount > 0) MakeLayerCurrent(layers[0], false);
  }
  ~THeaderFixture() { Hooks().trace = nullptr; }
  THeaderFixture(const THeaderFixture&) = delete;
  THeaderFixture& operator=(const THeaderFixture&) = delete;

  // Block 0 of the drawing store as the cache holds it.
  static TBlockImage BlockZero() {
    TBlockImage block{};
    TStorePage* page = nullptr;
    if (LoadBlock(DrawingStore(), 0, page, false) && page) std::memcpy(block.data(), page->bytes, kBlockSize);
    return block;
  }
  static void SetBlockZero(const TBlockImage& block) {
    TStorePage* page = nullptr;
    if (LoadBlock(DrawingStore(), 0, page, true) && page) std::memcpy(page->bytes, block.data(), kBlockSize);
  }

  std::vector<std::string> traces;
};

}  // namespace kv::testing
